// The PC text display on the Windows console: the console's grid of cells
// written into the console window with WriteConsoleOutputW, code page 437
// codes as their Unicode glyphs and the attribute byte as the console's own
// attribute (see console_canvas.h). Only the rectangle that changed is
// written. The cursor is placed with SetConsoleCursorPosition and shaped and
// shown with SetConsoleCursorInfo; it is hidden while cells are written.
//
// The frame is shown from the top left corner of the console window, which
// keeps the rest of the screen buffer as it was. release() gives back the
// cursor's shape and visibility and the text attribute found at start.
#pragma once

#include <optional>
#include <utility>

#include "platform/display.h"
#include "platform/win32_console_canvas.h"

namespace dudi {

class ConsoleDisplay : public Display {
public:
    // `output` is the console output handle (a HANDLE).
    explicit ConsoleDisplay(void* output);

    // The model geometry of the window's size (screen_geometry.h): a window
    // narrower than 80 columns shows the left of the screen, and the cursor
    // only while it is inside the window.
    DisplayGeometry geometry() override;
    void present(const Frame& frame) override;
    void invalidate() override;
    void release(const Frame& frame) override;
    void beep() override;

private:
    struct Window {
        int top = 0;
        int left = 0;
        int rows = 25;
        int columns = 80;
    };
    Window readWindow() const;
    void draw(const Frame& frame);
    void moveCursor(const Frame& frame);
    void setCursor(bool visible, int size);

    void* output_;
    Window window_;
    std::optional<ConsoleCanvas> canvas_;  // empty: the whole window is written next
    unsigned short savedAttributes_ = 0x07;
    int savedCursorSize_ = 25;
    // The cursor as last set; empty when not known.
    std::optional<bool> cursorVisible_;
    std::optional<int> cursorSize_;
    std::optional<std::pair<int, int>> cursorAt_;
};

}  // namespace dudi
