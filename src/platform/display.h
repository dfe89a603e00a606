// The PC text display as the console sees it: a size and cursor reported at
// start, and a presenter that brings the real display in line with the
// console's grid of cells. Rows and columns count from 1.
#pragma once

#include <cstdint>
#include <span>

#include "platform/screen_cell.h"

namespace dudi {

enum class CursorShape {
    Underline,  // overwrite mode of the line input
    Block,      // insert mode of the line input
};

// What the display reports when the program starts. Nothing is drawn to learn it.
struct DisplayGeometry {
    int rows = 25;
    int columns = 80;
};

// The grid the console holds, handed to the presenter. `cells` has rows x columns
// entries, row by row. `cursorColumn` is already held to 1..columns.
struct Frame {
    int rows = 0;
    int columns = 0;
    std::span<const ScreenCell> cells;
    int cursorRow = 1;
    int cursorColumn = 1;
    bool cursorVisible = false;
    CursorShape cursorShape = CursorShape::Underline;
};

class Display {
public:
    virtual ~Display() = default;

    // Size of the display at start (the console's model geometry). Draws nothing.
    virtual DisplayGeometry geometry() = 0;

    // Bring what the display shows in line with `frame`. The first call takes the
    // display over (a terminal is cleared first); a run that never calls it
    // leaves the display untouched.
    virtual void present(const Frame& frame) = 0;

    // Everything shown so far may be lost (resize, continue after a stop): the
    // next present() sends the whole frame.
    virtual void invalidate() = 0;

    // At every end, only when present() ran: shows `frame` (whose last row the
    // console has blanked) and hands the display back: colours reset, cursor
    // shown at the frame's cursor with the shape it had at start.
    virtual void release(const Frame& frame) = 0;

    // The BEL character to the console output.
    virtual void beep() = 0;
};

}  // namespace dudi
