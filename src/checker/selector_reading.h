// The definition file read by the selector's own reader (statements 60 to
// 300 over a text channel), as each build reads it at its start.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "checker/definition_layout.h"
#include "selector/build_profile.h"
#include "selector/dudi_table.h"

namespace dudi {

struct ReadFailure {
    int number = 0;               // the error number
    std::uint16_t statement = 0;  // the statement the error hand-off file names
    std::size_t lineIndex = 0;    // index in DefinitionLayout::lines of the line it met
};

struct SelectorReading {
    DudiTable table;  // as far as the reader came
    std::optional<ReadFailure> failure;
};

// `layout` is scanDefinition(bytes); it tells which line a failure met.
SelectorReading readAsSelector(std::string_view bytes, const DefinitionLayout& layout,
                               const BuildProfile& profile);

}  // namespace dudi
