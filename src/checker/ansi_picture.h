// A picture of the screen for a terminal: every cell as its code page 437
// glyph in UTF-8, colours as the selector's terminal presenter sends them
// (SGR 30-37 and 90-97 foreground, 40-47 background, 5 blink; PC colours
// with bits 0 and 2 swapped). Each row ends with a reset and a line feed. Pure.
#pragma once

#include <string>

#include "checker/menu_preview.h"

namespace dudi {

std::string ansiPicture(const MenuPicture& picture);

}  // namespace dudi
