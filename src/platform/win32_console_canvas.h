// The console window as the Windows display draws it: the console's grid of
// cells (code page 437 code, PC attribute) turned into the console's own
// cells (UTF-16 glyph, console attribute), and the one rectangle of them that
// a present must write. Pure: the display hands the result to
// WriteConsoleOutputW. Rows and columns here count from 0 within the window,
// as the console's coordinates do.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/display.h"
#include "platform/screen_cell.h"

namespace dudi {

// The console attribute of a PC attribute byte. The two share their layout
// (bits 0-3 foreground with blue, green, red, intensity; bits 4-6 background);
// bit 7, blinking on the PC, would be a bright background on the console,
// which cannot blink, so it is dropped.
std::uint16_t consoleAttribute(std::uint8_t attribute);

// The glyph of a code: its code page 437 glyph, code 0 a space.
char16_t consoleGlyph(std::uint8_t code);

// The cursor's height in percent of the cell: a thin underline in overwrite
// mode, the lower half of the cell in insert mode.
int cursorSize(CursorShape shape);

struct ConsoleCell {
    char16_t glyph = u' ';
    std::uint16_t attribute = 0x07;
    friend bool operator==(const ConsoleCell&, const ConsoleCell&) = default;
};

// A rectangle of cells to write, row by row.
struct ConsoleWrite {
    int top = 0;
    int left = 0;
    int rows = 0;
    int columns = 0;
    std::vector<ConsoleCell> cells;
};

class ConsoleCanvas {
public:
    // A window of `rows` x `columns`, whose cells are not known yet.
    ConsoleCanvas(int rows, int columns);

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    // The write that brings the window in line with `frame`, which is shown
    // from the window's top left corner as far as it fits: the smallest
    // rectangle that holds every cell that differs, or empty when none does.
    // The first update writes the whole window, its cells beyond the frame
    // blank in the frame's commonest attribute.
    std::optional<ConsoleWrite> update(const Frame& frame);

private:
    ConsoleCell& shown(int row, int column);

    int rows_;
    int columns_;
    bool known_ = false;
    std::vector<ConsoleCell> shown_;
};

}  // namespace dudi
