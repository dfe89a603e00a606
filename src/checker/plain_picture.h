// The menu screen as plain text: each cell's glyph in UTF-8, one line a row,
// no colours, for a console that takes no escape sequences. Pure.
#pragma once

#include <string>

#include "checker/menu_preview.h"

namespace dudi {

std::string plainPicture(const MenuPicture& picture);

}  // namespace dudi
