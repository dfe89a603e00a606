// Taking the answer from the line typed at a question: one item, unquoted or
// between double quotation marks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dudi {

// The answer the line holds, or nothing when its form is refused (a comma
// after an unquoted item, anything but blanks after a quoted one): the
// question then answers "Redo from start".
std::optional<std::string> takeAnswer(std::string_view line);

}  // namespace dudi
