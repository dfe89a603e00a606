// The console presenter. Coordinates in the console buffer count from 0; the
// frame's rows and columns from 1.
#include "platform/windows/console_display.h"

#include <algorithm>
#include <vector>

#include "platform/screen_geometry.h"
#include "platform/windows/win32_api.h"

namespace dudi {

namespace {

// Shows frames in the console window by writing the changed rectangle and then setting the cursor.
// present() and release() both go through draw(), which asks the canvas what changed and shifts
// that rectangle by the window's place in the screen buffer. The last cursor settings are
// remembered so that repeated ones cost no console call. invalidate() forgets them and the canvas,
// which makes the next draw read the window again and start a new canvas.
constexpr int kDefaultCursorSize = 25;

}  // namespace

ConsoleDisplay::ConsoleDisplay(void* output) : output_(output) {
    // The attribute and cursor size are taken here, before anything is drawn, because release()
    // puts them back. If the query fails, the attribute keeps its default from the header.
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info) != 0) {
        savedAttributes_ = info.wAttributes;
    }
    CONSOLE_CURSOR_INFO cursor{};
    savedCursorSize_ = GetConsoleCursorInfo(output_, &cursor) != 0 ? static_cast<int>(cursor.dwSize)
                                                                   : kDefaultCursorSize;
    window_ = readWindow();
}

ConsoleDisplay::Window ConsoleDisplay::readWindow() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(output_, &info) == 0) {
        // A failed query yields the default window, 25 rows by 80 columns at the buffer's origin.
        return Window{};
    }
    Window window;
    window.top = info.srWindow.Top;
    window.left = info.srWindow.Left;
    // Bottom and Right are inclusive, so Top 0 and Bottom 24 make 25 rows. The floor of 1 keeps
    // the upper bounds in moveCursor from falling below 1 on the window's account.
    window.rows = std::max(info.srWindow.Bottom - info.srWindow.Top + 1, 1);
    window.columns = std::max(info.srWindow.Right - info.srWindow.Left + 1, 1);
    return window;
}

DisplayGeometry ConsoleDisplay::geometry() {
    window_ = readWindow();
    return modelGeometry(window_.rows);
}

void ConsoleDisplay::setCursor(bool visible, int size) {
    // The size does not matter while the cursor stays hidden. An empty cursorVisible_ equals
    // neither value, so an unknown state always reaches the console.
    if (cursorVisible_ == visible && (!visible || cursorSize_ == size)) {
        return;
    }
    CONSOLE_CURSOR_INFO cursor{static_cast<DWORD>(size), visible ? TRUE : FALSE};
    SetConsoleCursorInfo(output_, &cursor);
    cursorVisible_ = visible;
    cursorSize_ = size;
}

void ConsoleDisplay::draw(const Frame& frame) {
    if (!canvas_) {
        window_ = readWindow();
        canvas_.emplace(window_.rows, window_.columns);
    }
    const std::optional<ConsoleWrite> write = canvas_->update(frame);
    if (!write) {
        return;
    }
    // Comes after the check for changes, so an unchanged frame does not make the cursor flicker.
    // The console takes a size even when hiding, hence the fallback to the saved one.
    setCursor(false, cursorSize_.value_or(savedCursorSize_));
    std::vector<CHAR_INFO> cells(write->cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].Char.UnicodeChar = static_cast<WCHAR>(write->cells[i].glyph);
        cells[i].Attributes = write->cells[i].attribute;
    }
    const COORD size{static_cast<SHORT>(write->columns), static_cast<SHORT>(write->rows)};
    // The region's edges are inclusive, hence the -1: a window at column 10 with a write at left 0
    // and 5 columns wide covers 10 to 14.
    SMALL_RECT region{static_cast<SHORT>(window_.left + write->left),
                      static_cast<SHORT>(window_.top + write->top),
                      static_cast<SHORT>(window_.left + write->left + write->columns - 1),
                      static_cast<SHORT>(window_.top + write->top + write->rows - 1)};
    WriteConsoleOutputW(output_, cells.data(), size, COORD{0, 0}, &region);
}

void ConsoleDisplay::moveCursor(const Frame& frame) {
    // Held within both the frame and the window, as release() comes here without checking that the
    // cursor is inside the window.
    const int row = std::clamp(frame.cursorRow, 1, std::min(frame.rows, window_.rows));
    const int column = std::clamp(frame.cursorColumn, 1, std::min(frame.columns, window_.columns));
    if (cursorAt_ == std::pair{row, column}) {
        return;
    }
    // Frame positions count from 1 and the buffer from 0: column 1 in a window whose left edge is
    // 10 lands on buffer column 10.
    SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(window_.left + column - 1),
                                            static_cast<SHORT>(window_.top + row - 1)});
    cursorAt_ = std::pair{row, column};
}

void ConsoleDisplay::present(const Frame& frame) {
    draw(frame);
    if (!frame.cursorVisible ||
        !cursorInWindow(frame, DisplayGeometry{window_.rows, window_.columns})) {
        setCursor(false, cursorSize_.value_or(savedCursorSize_));
        return;
    }
    moveCursor(frame);
    setCursor(true, cursorSize(frame.cursorShape));
}

void ConsoleDisplay::invalidate() {
    canvas_.reset();
    cursorVisible_.reset();
    cursorSize_.reset();
    cursorAt_.reset();
}

void ConsoleDisplay::release(const Frame& frame) {
    draw(frame);
    moveCursor(frame);
    SetConsoleTextAttribute(output_, savedAttributes_);
    // With the visibility forgotten, setCursor cannot skip the call, so the saved shape is sent to
    // the console whatever was set last.
    cursorVisible_.reset();
    setCursor(true, savedCursorSize_);
}

void ConsoleDisplay::beep() {
    DWORD written = 0;
    WriteConsoleW(output_, L"\a", 1, &written, nullptr);
}

}  // namespace dudi
