// A picture of the screen for a terminal or a console: every cell as its code
// page 437 glyph in UTF-8, in runs of one PC attribute. The ANSI form sends
// the colours as the selector's terminal presenter does (SGR 30-37 and 90-97
// foreground, 40-47 background, 5 blink; PC colours with bits 0 and 2
// swapped), each row ending with a reset and a line feed. Pure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checker/menu_preview.h"

namespace dudi {

struct ColourRun {
    std::uint8_t attribute = 0;
    std::string text;  // UTF-8
};

// Row by row. A blank shows its background alone, so it joins the run before
// it when the backgrounds agree, and begins a run of its background alone
// (foreground black) when they do not.
std::vector<std::vector<ColourRun>> colourRuns(const MenuPicture& picture);

std::string ansiPicture(const MenuPicture& picture);

}  // namespace dudi
