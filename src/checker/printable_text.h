// Text from outside (a file name, an argument) made safe to show on a
// terminal and in XML: printable ASCII and valid UTF-8 of printable code
// points stay as they are; every other byte (C0 and C1 controls, DEL, bytes
// of no valid sequence, noncharacters) is written as \xNN. Pure.
#pragma once

#include <string>
#include <string_view>

namespace dudi {

std::string printableText(std::string_view text);

}  // namespace dudi
