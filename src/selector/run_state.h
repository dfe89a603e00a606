// The run state: everything the selector holds for its one run.
#pragma once

#include <cstdint>
#include <string>

#include "selector/dudi_table.h"
#include "selector/statements.h"

namespace dudi {

struct RunState {
    DudiTable table;
    std::string answer;
    std::int16_t selectionNumber = 0;

    // Where the selector is: just after the start of the statement in progress.
    std::uint32_t failurePoint = 0;

    // Each step states its number where it begins.
    void at(std::uint16_t statement) { failurePoint = failurePointIn(statement); }
};

}  // namespace dudi
