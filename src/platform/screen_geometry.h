// The size of the PC text screen the console models, from the size of the
// display it is shown on. The same rule for a terminal and the Windows console.
#pragma once

#include "platform/display.h"

namespace dudi {

// Always 80 columns: a display narrower than that is a window onto the left of
// the screen, as after a resize, and a wider one shows the screen at its left.
// 43 or 50 rows when the display has exactly that many, 25 otherwise (a lower
// display shows the top of the screen).
constexpr DisplayGeometry modelGeometry(int rows) {
    return DisplayGeometry{(rows == 43 || rows == 50) ? rows : 25, 80};
}

// Whether the frame's cursor lies in a display of `window` rows and columns
// showing the frame from its top left. One outside is not shown: the display
// cannot show it where it is, and anywhere else it would mislead.
constexpr bool cursorInWindow(const Frame& frame, DisplayGeometry window) {
    return frame.cursorRow <= window.rows && frame.cursorColumn <= window.columns;
}

}  // namespace dudi
