// A picture of the screen as SVG, for documentation: a grid of cells 10 by 20
// pixels, the 16 PC colours, text in a monospace font, the line and block
// glyphs of code page 437 drawn as lines and boxes so that frames join up,
// and blinking cells that blink. Pure.
#pragma once

#include <string>
#include <string_view>

#include "checker/menu_preview.h"

namespace dudi {

// `title` names the picture (the SVG title element).
std::string svgPicture(const MenuPicture& picture, std::string_view title);

}  // namespace dudi
