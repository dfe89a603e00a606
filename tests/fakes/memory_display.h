// A display that keeps the last frame it was shown, for tests.
#pragma once

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/text_stream.h"

namespace dudi::test {

// Records what the program shows so that a test can inspect it afterwards. Each frame, presented
// or released, replaces the cells and cursor of the one before, while plain text gathers in one
// stream and the counters only grow. cell reads the latest frame, so it needs one to have arrived
// first.
class MemoryDisplay : public Display, public TextStream {
public:
    explicit MemoryDisplay(int height = 25, int width = 80) : geometry_{height, width} {}

    DisplayGeometry geometry() override { return geometry_; }
    void present(const Frame& frame) override {
        keep(frame);
        ++presents;
    }
    void invalidate() override { ++invalidations; }
    void character(std::uint8_t code) override { stream.push_back(static_cast<char>(code)); }
    void lineEnd() override { stream.push_back('\n'); }
    // The final frame is kept like any other but not counted in presents.
    void release(const Frame& frame) override {
        keep(frame);
        released = true;
    }
    void beep() override { ++beeps; }

    // Both count from 1 and must lie within the frame: with 80 columns, cell(2, 3) is index 1 * 80
    // + 2 = 82.
    const ScreenCell& cell(int row, int column) const {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
    // The characters of one row as bytes, 1-based.
    std::string rowText(int row) const {
        std::string text;
        for (int c = 1; c <= columns; ++c) {
            text.push_back(static_cast<char>(cell(row, c).code));
        }
        return text;
    }

    // The size reported to the program, set at construction; rows and columns below come from the
    // last frame and stay 0 until one arrives.
    DisplayGeometry geometry_;
    int rows = 0;
    int columns = 0;
    std::vector<ScreenCell> cells;
    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorVisible = false;
    CursorShape cursorShape = CursorShape::Underline;
    int presents = 0;
    int invalidations = 0;
    int beeps = 0;
    bool released = false;
    std::string stream;

private:
    void keep(const Frame& frame) {
        rows = frame.rows;
        columns = frame.columns;
        // The cells are copied, so they outlast the frame's own.
        cells.assign(frame.cells.begin(), frame.cells.end());
        cursorRow = frame.cursorRow;
        cursorColumn = frame.cursorColumn;
        cursorVisible = frame.cursorVisible;
        cursorShape = frame.cursorShape;
    }
};

}  // namespace dudi::test
