// The screen half of the console as a pure value: R x W cells, a cursor with
// the pending wrap at column W + 1, and the current colour pair. Rows and
// columns count from 1; row R lies outside the text window and never scrolls.
// Bad arguments raise RunError 5 and change nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_cell.h"
#include "platform/text_stream.h"

namespace dudi {

// What leaves the model while it is written: the bell, to the observer, and
// the written text, to a text stream when the display is one. The stream gets
// every character written into a cell (tab blanks and picture output included;
// not the blank a backspace leaves) and the line ends asked for: newLine, and
// CR or LF in a text. A wrap, the fit rule of writeText and the line end of
// tabTo are matters of position and are not reported.
class ScreenObserver {
public:
    virtual ~ScreenObserver() = default;
    virtual void beep() = 0;
};

class Screen {
public:
    Screen(int rows, int columns);

    void setObserver(ScreenObserver* observer) { observer_ = observer; }
    void setTextStream(TextStream* stream) { stream_ = stream; }
    TextStream* textStream() const { return stream_; }

    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }  // columns() + 1 while a wrap is pending
    int foreground() const { return foreground_; }
    int background() const { return background_; }
    std::uint8_t attribute() const { return attribute_; }
    const ScreenCell& cell(int row, int column) const;
    const std::vector<ScreenCell>& cells() const { return cells_; }

    void clearScreen();
    void moveCursor(int row, int column);
    void setColour(int foreground, int background);
    void writeText(std::string_view text);
    void newLine();
    void tabTo(int column);
    void writeUsing(std::string_view picture, int number);

    // One character by the rule for one character (no control codes acted on).
    void writeCharacter(std::uint8_t code);
    // CR of the direct console output: column 1, a pending wrap cancelled, no
    // row change (its LF is a newLine).
    void carriageReturn();
    // The cursor after the last column of `row` (1 to R), the wrap pending, as
    // writing that column leaves it. Writes nothing.
    void placeAfterRow(int row);
    // Blanks row R in the given attribute (the hand-back at the end).
    void blankBottomRow(std::uint8_t attribute);

private:
    ScreenCell& at(int row, int column);
    void endLine();
    void scrollWindow();
    void blankRow(int row, std::uint8_t attribute);
    void controlCode(std::uint8_t code);
    void writeBlanks(int count);
    // Writes characters from the start of `text` on the cursor's row, at
    // least the first unless it is a control code to act on; returns how many.
    std::size_t writeRun(std::string_view text, bool controlsAsGlyphs);
    void writeLiteral(std::string_view text);

    int rows_;
    int columns_;
    std::vector<ScreenCell> cells_;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    int foreground_ = 7;
    int background_ = 0;
    std::uint8_t attribute_ = 0x07;
    ScreenObserver* observer_ = nullptr;
    TextStream* stream_ = nullptr;
};

// Two texts joined (error 5 when the result exceeds 32,767 bytes).
std::string joinTexts(std::string_view left, std::string_view right);

}  // namespace dudi
