// The run state: everything the selector holds for its one run.
#pragma once

#include <cstdint>
#include <string>

#include "selector/dudi_table.h"
#include "selector/statements.h"

namespace dudi {

// The one channel the selector's files go through, one at a time: the
// definition file, then the hand-off file or the error hand-off file.
inline constexpr int kChannel = 1;

struct RunState {
    DudiTable table;
    std::string answer;
    std::int16_t selectionNumber = 0;

    // Where the selector is: just after the start of the statement in progress.
    std::uint32_t failurePoint = 0;

    // A statement number, looked up in the statement table when the program
    // is compiled rather than at each step.
    struct Statement {
        consteval Statement(std::uint16_t number) : point(failurePointIn(number)) {}
        std::uint32_t point;
    };

    // Each step states its number where it begins.
    void at(Statement statement) { failurePoint = statement.point; }
};

}  // namespace dudi
