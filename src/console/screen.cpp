// The writing rules of the text screen. Positions are 1-based (row, column);
// the cells are stored row by row, 0-based. The text window is rows 1 to R - 1.
#include "console/screen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

#include "console/run_error.h"

namespace dudi {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::size_t kLongestText = 32767;

[[noreturn]] void illegalFunctionCall() {
    throw RunError::numbered(err::IllegalFunctionCall);
}

bool inByteRange(int value) {
    return value >= 0 && value <= 255;
}

}  // namespace

Screen::Screen(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {
    if (rows < 1 || columns < 1) {
        throw std::invalid_argument("screen without cells");
    }
}

const ScreenCell& Screen::cell(int row, int column) const {
    return cells_.at(static_cast<std::size_t>((row - 1) * columns_ + (column - 1)));
}

// Unlike cell(), this does no bounds check. A pending wrap has to be taken first, because column
// columns_ + 1 would address the first cell of the next row.
ScreenCell& Screen::at(int row, int column) {
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

void Screen::blankRow(int row, std::uint8_t attribute) {
    ScreenCell* const cells = &at(row, 1);
    std::fill(cells, cells + columns_, ScreenCell{kBlank, attribute});
}

// With 25 rows, rows 2 to 24 move to 1 to 23, row 24 is blanked in the current attribute and row
// 25 is untouched. A one-row screen has no window and nothing to scroll.
void Screen::scrollWindow() {
    const int window = rows_ - 1;
    if (window < 1) {
        return;
    }
    const auto rowStart = [this](int row) {
        return cells_.begin() + static_cast<std::ptrdiff_t>((row - 1) * columns_);
    };
    // The ranges overlap, which std::copy allows here because the destination begins before the
    // source.
    std::copy(rowStart(2), rowStart(window + 1), rowStart(1));
    blankRow(window, attribute_);
}

// This moves the cursor without telling the text stream, so wraps at the right edge do not appear
// there as line ends; newLine adds that notice.
void Screen::endLine() {
    cursorColumn_ = 1;
    if (cursorRow_ < rows_ - 1) {
        ++cursorRow_;
        return;
    }
    // On the window's last row or on row R: the window scrolls, row R stays.
    scrollWindow();
    cursorRow_ = std::max(1, rows_ - 1);
}

void Screen::writeCharacter(std::uint8_t code) {
    // Filling the last column leaves the cursor at columns_ + 1, a pending wrap. The row end is
    // taken only when another character arrives, so on 80 columns the 80th character does not
    // scroll the window but an 81st may.
    if (cursorColumn_ > columns_) {
        endLine();
    }
    at(cursorRow_, cursorColumn_) = ScreenCell{code, attribute_};
    ++cursorColumn_;
    if (stream_ != nullptr) {
        stream_->character(code);
    }
}

void Screen::writeBlanks(int count) {
    for (int i = 0; i < count; ++i) {
        writeCharacter(kBlank);
    }
}

// The run goes into the row's cells in one pass: after a pending wrap is
// taken, as many characters as the row has room for, or up to the first
// control code when those are acted on.
std::size_t Screen::writeRun(std::string_view text, bool controlsAsGlyphs) {
    if (cursorColumn_ > columns_) {
        endLine();
    }
    // The cursor is within the row by now, so the room is at least 1 for a text that is not empty.
    // At column 75 of 80 it is 6.
    const std::size_t room =
        std::min(text.size(), static_cast<std::size_t>(columns_ + 1 - cursorColumn_));
    ScreenCell* const cells = &at(cursorRow_, cursorColumn_);
    const std::uint8_t attribute = attribute_;  // a byte store could change a member
    std::size_t count = 0;
    for (; count < room; ++count) {
        const auto code = static_cast<std::uint8_t>(text[count]);
        if (code < 32 && !controlsAsGlyphs) {
            break;
        }
        cells[count] = ScreenCell{code, attribute};
    }
    cursorColumn_ += static_cast<int>(count);
    if (stream_ != nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            stream_->character(static_cast<std::uint8_t>(text[i]));
        }
    }
    return count;
}

void Screen::writeLiteral(std::string_view text) {
    // Each pass takes at least one character, since control codes are written as glyphs here and
    // cannot stop the run at 0.
    while (!text.empty()) {
        text.remove_prefix(writeRun(text, true));
    }
}

void Screen::newLine() {
    endLine();
    if (stream_ != nullptr) {
        stream_->lineEnd();
    }
}

void Screen::carriageReturn() {
    cursorColumn_ = 1;
}

// The wrap stays pending after the given row, and nothing scrolls until a character is written.
// moveCursor cannot set this state because it refuses columns_ + 1.
void Screen::placeAfterRow(int row) {
    cursorRow_ = std::clamp(row, 1, rows_);
    cursorColumn_ = columns_ + 1;
}

void Screen::clearScreen() {
    std::fill(cells_.begin(), cells_.end(), ScreenCell{kBlank, attribute_});
    cursorRow_ = 1;
    cursorColumn_ = 1;
}

void Screen::blankBottomRow(std::uint8_t attribute) {
    blankRow(rows_, attribute);
}

void Screen::moveCursor(int row, int column) {
    // The check comes before either assignment, so a refused position leaves the cursor where it
    // was.
    if (!inByteRange(row) || !inByteRange(column) || row < 1 || row > rows_ || column < 1 ||
        column > columns_) {
        illegalFunctionCall();
    }
    cursorRow_ = row;
    cursorColumn_ = column;
}

void Screen::setColour(int foreground, int background) {
    if (!inByteRange(foreground) || !inByteRange(background) || foreground > 31 ||
        background > 15) {
        illegalFunctionCall();
    }
    foreground_ = foreground;
    background_ = background;
    // Only the background's low three bits reach a cell; foregrounds 16-31 blink.
    attribute_ = static_cast<std::uint8_t>(16 * (background % 8) + foreground % 16 +
                                           (foreground >= 16 ? 0x80 : 0));
}

void Screen::controlCode(std::uint8_t code) {
    const int window = rows_ - 1;
    switch (code) {
        case 7:
            if (observer_ != nullptr) {
                observer_->beep();
            }
            break;
        case 8:
            // Stepping back stays within the row. From a pending wrap it lands on the last column
            // and blanks that cell.
            if (cursorColumn_ > 1) {
                --cursorColumn_;
                at(cursorRow_, cursorColumn_) = ScreenCell{kBlank, attribute_};
            }
            break;
        case 9:
            // Blanks to the next tab column 9, 17, ..., or to the end of the row.
            do {
                // One blank is written before the test, so a cursor already on a tab column moves
                // on a full 8: from 9 to 17. The second condition stops at the row's end, leaving
                // the wrap pending.
                writeCharacter(kBlank);
            } while ((cursorColumn_ - 1) % 8 != 0 && cursorColumn_ <= columns_);
            break;
        case 10:
        case 13:
            newLine();
            break;
        case 11:
            cursorRow_ = 1;
            cursorColumn_ = 1;
            break;
        case 12:
            clearScreen();
            break;
        case 28:
            // At the right edge the cursor goes on to the next row of the window, but at the
            // window's last row it stays put and nothing scrolls.
            if (cursorColumn_ < columns_) {
                ++cursorColumn_;
            } else if (cursorRow_ < window) {
                ++cursorRow_;
                cursorColumn_ = 1;
            }
            break;
        case 29:
            // From column 1 this goes to the end of the row above, except on row R, which the
            // cursor movements of codes 29 to 31 do not leave.
            if (cursorColumn_ > 1) {
                --cursorColumn_;
            } else if (cursorRow_ > 1 && cursorRow_ != rows_) {
                --cursorRow_;
                cursorColumn_ = columns_;
            }
            break;
        case 30:
            if (cursorRow_ > 1 && cursorRow_ != rows_) {
                --cursorRow_;
            }
            break;
        case 31:
            if (cursorRow_ < window) {
                ++cursorRow_;
            }
            break;
        default:
            writeCharacter(code);  // 0-6 and 14-27 show as glyphs
            break;
    }
}

void Screen::writeText(std::string_view text) {
    // A text that does not fit in the rest of the row starts on a fresh one, unless it already
    // begins at column 1: ten characters at column 75 of 80 have room for six and move down whole.
    // Control codes count towards the length.
    const auto rest = static_cast<std::size_t>(columns_ - (cursorColumn_ - 1));
    if (text.size() > rest && cursorColumn_ != 1) {
        endLine();
    }
    while (!text.empty()) {
        const auto code = static_cast<std::uint8_t>(text.front());
        if (code < 32) {
            controlCode(code);
            text.remove_prefix(1);
        } else {
            // The first character is no control code here, so writeRun takes at least one and the
            // loop advances.
            text.remove_prefix(writeRun(text, false));
        }
    }
}

void Screen::tabTo(int column) {
    // Columns beyond the width wrap round, and those below 1 count as 1: on 80 columns, 85 becomes
    // offset 4, which is column 5.
    const int target = (std::max(column, 1) - 1) % columns_;
    const int current = cursorColumn_ - 1;
    // A target left of the cursor is reached on the next row. With a wrap pending, current equals
    // columns_, which exceeds every target, so the next row is used then too.
    if (target >= current) {
        writeBlanks(target - current);
    } else {
        endLine();
        writeBlanks(target);
    }
}

// A picture is literal text around one number field: a run of '#' digit
// positions, optionally followed by '.' and more '#' for decimal places. Only
// the first field is used; the output ends before the next one.
void Screen::writeUsing(std::string_view picture, int number) {
    // Picture "##.## km" with number 7 has two digit positions and two decimals, and writes " 7.00
    // km".
    const std::size_t start = picture.find('#');
    writeLiteral(picture.substr(0, start));
    if (start == std::string_view::npos) {
        illegalFunctionCall();
    }
    std::size_t end = picture.find_first_not_of('#', start);
    end = std::min(end, picture.size());
    const std::size_t digitPositions = end - start;
    std::size_t decimals = 0;
    const bool point = end < picture.size() && picture[end] == '.';
    if (point) {
        // find_first_not_of gives npos when the '#' run reaches the end of the picture; min turns
        // that into the picture's length.
        const std::size_t after = std::min(picture.find_first_not_of('#', end + 1), picture.size());
        decimals = after - (end + 1);
        end = after;
    }

    std::array<char, 12> text{};
    const auto length = static_cast<std::size_t>(
        std::to_chars(text.data(), text.data() + text.size(), number).ptr - text.data());
    // A minus sign takes up a digit position. A number too long for the field is written whole
    // behind a '%': 123 in "##" shows as "%123".
    if (length > digitPositions) {
        writeCharacter('%');
    } else {
        writeBlanks(static_cast<int>(digitPositions - length));
    }
    writeLiteral(std::string_view(text.data(), length));
    if (point) {
        writeCharacter('.');
        // The number is an integer, so its decimal places are all zeros.
        for (std::size_t i = 0; i < decimals; ++i) {
            writeCharacter('0');
        }
    }

    const std::size_t next = picture.find('#', end);
    // The trailing literal stops before the next '#', so "# of #" with 7 writes "7 of ". Without
    // another field, npos as the count takes the rest.
    writeLiteral(picture.substr(end, next == std::string_view::npos ? next : next - end));
}

std::string joinTexts(std::string_view left, std::string_view right) {
    // Exactly 32767 characters are still accepted, and the check comes before any memory is
    // reserved.
    if (left.size() + right.size() > kLongestText) {
        illegalFunctionCall();
    }
    std::string joined;
    joined.reserve(left.size() + right.size());
    joined.append(left);
    joined.append(right);
    return joined;
}

}  // namespace dudi
