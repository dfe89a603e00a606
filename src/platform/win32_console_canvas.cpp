// The console canvas: cells compared as the console shows them.
#include "platform/win32_console_canvas.h"

#include <algorithm>

#include "platform/commonest_attribute.h"
#include "platform/cp437.h"

namespace dudi {

namespace {

// Turns a frame's cells into console cells, compares them with a remembered copy of the window and
// returns the rectangle around the differences. The copy is brought up to date while the write is
// built, so a caller that drops a returned write leaves window and copy apart until those cells
// change again.
constexpr int kUnderlineSize = 10;
constexpr int kHalfCellSize = 50;

// Conversion comes before comparison, so cells that differ only in bit 7, or as code 0 against a
// space, cause no write.
ConsoleCell consoleCell(const ScreenCell& cell) {
    return ConsoleCell{consoleGlyph(cell.code), consoleAttribute(cell.attribute)};
}

}  // namespace

std::uint16_t consoleAttribute(std::uint8_t attribute) {
    return static_cast<std::uint16_t>(attribute & 0x7F);
}

char16_t consoleGlyph(std::uint8_t code) {
    return code == 0 ? u' ' : cp437ToUnicode(code);
}

int cursorSize(CursorShape shape) {
    return shape == CursorShape::Block ? kHalfCellSize : kUnderlineSize;
}

// The product uses the clamped members, which are declared before shown_: 0 x 80 becomes 1 x 80,
// 80 cells.
ConsoleCanvas::ConsoleCanvas(int rows, int columns)
    : rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      shown_(static_cast<std::size_t>(rows_ * columns_)) {}

ConsoleCell& ConsoleCanvas::shown(int row, int column) {
    return shown_[static_cast<std::size_t>(row * columns_ + column)];
}

std::optional<ConsoleWrite> ConsoleCanvas::update(const Frame& frame) {
    const int rows = std::min(frame.rows, rows_);
    const int columns = std::min(frame.columns, columns_);
    const auto wanted = [&](int row, int column) {
        // The stride is the frame's full width, not the clipped one: with 100 columns, row 1
        // starts at index 100 even in a window 80 wide.
        return consoleCell(frame.cells[static_cast<std::size_t>(row * frame.columns + column)]);
    };

    int top = 0;
    int left = 0;
    int bottom = rows_ - 1;
    int right = columns_ - 1;
    if (!known_) {
        const ConsoleCell blank{u' ', consoleAttribute(commonestAttribute(frame.cells))};
        std::fill(shown_.begin(), shown_.end(), blank);
        known_ = true;
    } else {
        // Inverted bounds let the first difference set all four. Differences at (2,5) and (4,3)
        // give top 2, left 3 and a 3 x 3 write; bottom stays -1 only when nothing differs.
        top = rows;
        left = columns;
        bottom = -1;
        right = -1;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                if (wanted(r, c) != shown(r, c)) {
                    top = std::min(top, r);
                    bottom = std::max(bottom, r);
                    left = std::min(left, c);
                    right = std::max(right, c);
                }
            }
        }
        if (bottom < 0) {
            return std::nullopt;
        }
    }

    ConsoleWrite write{top, left, bottom - top + 1, right - left + 1, {}};
    write.cells.reserve(static_cast<std::size_t>(write.rows * write.columns));
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            // Only the first update reaches cells beyond the frame; they go out as the blanks
            // filled in above.
            if (r < rows && c < columns) {
                shown(r, c) = wanted(r, c);
            }
            write.cells.push_back(shown(r, c));
        }
    }
    return write;
}

}  // namespace dudi
