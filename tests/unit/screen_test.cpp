// The writing rules of the text screen, on the 25 x 80 screen unless a case
// says otherwise.
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/run_error.h"
#include "fakes/error_number.h"
#include "fakes/golden_menu.h"
#include "fakes/selector_harness.h"

namespace dudi {
namespace {

// Records what leaves the model: the bells, and the text stream with its
// characters as they are and a line end as '\n'.
struct RecordingObserver : ScreenObserver, TextStream {
    void beep() override { ++bells; }
    void character(std::uint8_t code) override { stream.push_back(static_cast<char>(code)); }
    void lineEnd() override { stream.push_back('\n'); }
    // One object takes both roles, and the screen is handed its address, so the recorder must
    // still exist whenever that screen reports something.
    void watch(Screen& screen) {
        screen.setObserver(this);
        screen.setTextStream(this);
    }
    int bells = 0;
    std::string stream;
};

class ScreenTest : public ::testing::Test {
protected:
    // The body runs after both members are built, so the observer is ready although it is declared
    // after the screen.
    ScreenTest() { observer.watch(screen); }

    // Takes a 1-based row and returns the raw cell codes, so a cell holding code 0 puts a NUL
    // inside the string instead of ending it.
    std::string rowText(int row) const {
        std::string text;
        for (int c = 1; c <= screen.columns(); ++c) {
            text.push_back(static_cast<char>(screen.cell(row, c).code));
        }
        return text;
    }
    // Fills every row with its own letter, A on row 1.
    void fillRows() {
        for (int r = 1; r <= screen.rows(); ++r) {
            screen.moveCursor(r, 1);
            // Exactly 80 characters fill the row and leave the wrap pending, and the next
            // moveCursor drops it. One character more would move on to another row, and from row
            // 24 that scrolls the window. Row 24 ends up as X and row 25 as Y.
            screen.writeText(std::string(80, static_cast<char>('A' + r - 1)));
        }
    }
    void expectCursor(int row, int column) const {
        EXPECT_EQ(screen.cursorRow(), row);
        EXPECT_EQ(screen.cursorColumn(), column);
    }

    Screen screen{25, 80};
    RecordingObserver observer;
};

TEST_F(ScreenTest, SetColourFormsTheAttributeOrFailsWithoutChange) {
    // A foreground of 0 to 31 and a background of 0 to 15 are accepted. The low four bits of the
    // foreground go to bits 0 to 3, the low three bits of the background to bits 4 to 6, and the
    // foreground's 16 to bit 7. So (0, 14) gives 14 & 7 = 6 and 0x60, and (12, 8) loses its 8 and
    // gives 0x0C. The value 256 is listed because it would pass as 0 if it were cut to a byte
    // before the range check.
    struct Case {
        int foreground, background;
        int attribute;  // -1: error 5
    } cases[] = {
        {7, 0, 0x07},  {12, 8, 0x0C},  {12, 0, 0x0C}, {0, 14, 0x60}, {16, 0, 0x80},
        {31, 0, 0x8F}, {31, 15, 0xFF}, {14, 0, 0x0E}, {32, 0, -1},   {-1, 0, -1},
        {0, 16, -1},   {0, -1, -1},    {256, 0, -1},  {0, 300, -1},  {-32768, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.foreground << ", " << c.background << ")");
        // A known starting colour, attribute 0x13, lets a refused call show that it changed
        // neither part.
        screen.setColour(3, 1);
        const int error =
            test::errorNumberOf([&] { screen.setColour(c.foreground, c.background); });
        if (c.attribute < 0) {
            EXPECT_EQ(error, err::IllegalFunctionCall);
            EXPECT_EQ(screen.foreground(), 3);
            EXPECT_EQ(screen.background(), 1);
            EXPECT_EQ(screen.attribute(), 0x13);
        } else {
            EXPECT_EQ(error, 0);
            // The getters give back the arguments as passed, not what is left of them in the
            // attribute: after (12, 8) the background is 8 although bits 4 to 6 are 0.
            EXPECT_EQ(screen.foreground(), c.foreground);
            EXPECT_EQ(screen.background(), c.background);
            EXPECT_EQ(screen.attribute(), c.attribute);
        }
    }
}

TEST_F(ScreenTest, MoveCursorKeepsInsideTheScreen) {
    struct Case {
        int row, column;
        bool allowed;
    } cases[] = {
        {25, 1, true},  {1, 80, true}, {1, 1, true},   {26, 1, false},  {0, 1, false},
        {1, 81, false}, {1, 0, false}, {-1, 1, false}, {256, 1, false}, {1, 256, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.row << ", " << c.column << ")");
        // The starting place (7, 9) is where the cursor must still be after a refused move.
        screen.moveCursor(7, 9);
        const int error = test::errorNumberOf([&] { screen.moveCursor(c.row, c.column); });
        EXPECT_EQ(error, c.allowed ? 0 : err::IllegalFunctionCall);
        expectCursor(c.allowed ? c.row : 7, c.allowed ? c.column : 9);
    }
    // Cursor moves write nothing, so the row visited before each case is still blank.
    EXPECT_EQ(rowText(7), std::string(80, ' '));
}

TEST_F(ScreenTest, AFullRowLeavesTheWrapPending) {
    screen.moveCursor(5, 1);
    screen.writeText(std::string(80, 'x'));
    // Column 81 is one past the row: the wrap is owed but not yet made.
    expectCursor(5, 81);

    // Three copies start from the same pending wrap, so one way of resolving it cannot influence
    // the next.
    Screen wrapped = screen;
    wrapped.writeText("y");
    EXPECT_EQ(wrapped.cell(6, 1).code, 'y');
    EXPECT_EQ(wrapped.cursorRow(), 6);
    EXPECT_EQ(wrapped.cursorColumn(), 2);

    Screen ended = screen;
    // The line end uses up the pending wrap. The cursor goes from row 5 to row 6, not to row 7 by
    // way of an empty row.
    ended.newLine();
    EXPECT_EQ(ended.cursorRow(), 6);
    EXPECT_EQ(ended.cursorColumn(), 1);

    Screen moved = screen;
    // An explicit move cancels the pending wrap. The z then overwrites column 80 and makes the
    // wrap pending again.
    moved.moveCursor(5, 80);
    moved.writeText("z");
    EXPECT_EQ(moved.cell(5, 80).code, 'z');
    EXPECT_EQ(moved.cursorColumn(), 81);
}

// On the window's last row the wrap waits as well: the window scrolls once,
// when a character lands past the row or a line end follows, never before.
TEST_F(ScreenTest, AFullLastWindowRowScrollsOnlyForWhatFollows) {
    fillRows();
    screen.moveCursor(24, 1);
    screen.writeText(std::string(80, 'x'));
    expectCursor(24, 81);
    EXPECT_EQ(screen.cell(1, 1).code, 'A');
    // The expected column also tells the cases apart further down: 2 means that a y was written
    // after the scroll, 1 that the new row stays blank.
    const struct {
        const char* name;
        std::function<void(Screen&)> then;
        int column;
    } cases[] = {{"a character", [](Screen& s) { s.writeText("y"); }, 2},
                 {"a line end", [](Screen& s) { s.newLine(); }, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s = screen;
        c.then(s);
        // A B on row 1 means exactly one scroll, since a second one would have brought up C.
        EXPECT_EQ(s.cell(1, 1).code, 'B');
        EXPECT_EQ(s.cell(23, 80).code, 'x');
        EXPECT_EQ(s.cell(24, 1).code, c.column == 2 ? 'y' : ' ');
        EXPECT_EQ(s.cursorRow(), 24);
        EXPECT_EQ(s.cursorColumn(), c.column);
    }
}

TEST_F(ScreenTest, ALineEndAtTheWindowBottomScrollsTheWindowOnly) {
    fillRows();
    screen.setColour(14, 1);
    // A line end on row 25, below the window, also scrolls the window and brings the cursor back
    // to row 24.
    for (int start : {24, 25}) {
        SCOPED_TRACE(testing::Message() << "line end on row " << start);
        Screen s = screen;
        s.moveCursor(start, 5);
        s.newLine();
        EXPECT_EQ(s.cursorRow(), 24);
        EXPECT_EQ(s.cursorColumn(), 1);
        EXPECT_EQ(s.cell(1, 1).code, 'B');
        // The X row has moved up from 24 to 23, while the Y row on 25 has stayed where it was.
        EXPECT_EQ(s.cell(23, 80).code, 'X');
        // The row that scrolls in is blank in the current colour, (14, 1) or 0x1E, not in the
        // colour of the rows around it.
        EXPECT_EQ(s.cell(24, 1), (ScreenCell{' ', 0x1E}));
        EXPECT_EQ(s.cell(25, 1).code, 'Y');
    }
    // The loop worked on copies, so this screen is still unscrolled and can show that a line end
    // higher up just moves the cursor.
    screen.moveCursor(10, 1);
    screen.newLine();
    EXPECT_EQ(screen.cell(1, 1).code, 'A');
    expectCursor(11, 1);
}

TEST_F(ScreenTest, TextThatDoesNotFitStartsOnTheNextRow) {
    // From column 75 six cells are left, 75 to 80. Six characters fit and leave the cursor at 81;
    // ten do not, so they go whole to row 6 and end at column 11. A hundred characters from column
    // 1 cannot fit in any row and wrap, 80 on row 5 and 20 on row 6. Empty text does not move the
    // cursor.
    struct Case {
        const char* name;
        int column;
        std::size_t length;
        int startRow, startColumn;  // where the first character lands
        int endRow, endColumn;      // the cursor afterwards
    } cases[] = {
        {"10 at column 75", 75, 10, 6, 1, 6, 11},
        {"6 at column 75 fits", 75, 6, 5, 75, 5, 81},
        {"100 at column 1 wraps", 1, 100, 5, 1, 6, 21},
        {"empty at column 75", 75, 0, 5, 75, 5, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen s(25, 80);
        s.moveCursor(5, c.column);
        s.writeText(std::string(c.length, 'q'));
        EXPECT_EQ(s.cursorRow(), c.endRow);
        EXPECT_EQ(s.cursorColumn(), c.endColumn);
        if (c.length > 0) {
            EXPECT_EQ(s.cell(c.startRow, c.startColumn).code, 'q');
        }
        // The rest of the old row must not have received the first part of the text.
        if (c.startRow == 6) {
            EXPECT_EQ(s.cell(5, c.column).code, ' ');
        }
    }
}

TEST_F(ScreenTest, TabToWritesBlanksOverTheRow) {
    // A target below 1 counts as 1, and one beyond the 80 columns is reduced by 80, so 100 becomes
    // 20 and 81 becomes 1. If the cursor is already past the target, the tab goes on to the next
    // row: from column 30 to 20 it writes 19 blanks on row 6.
    struct Case {
        int column, target;
        int endRow, endColumn;
        int blanks;  // reported characters
    } cases[] = {
        {1, 20, 5, 20, 19}, {20, 20, 5, 20, 0},  {30, 20, 6, 20, 19}, {1, 0, 5, 1, 0},
        {1, 1, 5, 1, 0},    {1, 81, 5, 1, 0},    {5, 81, 6, 1, 0},    {1, 10, 5, 10, 9},
        {1, -5, 5, 1, 0},   {1, 100, 5, 20, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tabTo(" << c.target << ") at column " << c.column);
        Screen s(25, 80);
        RecordingObserver seen;
        s.moveCursor(5, 1);
        s.writeText(std::string(80, 'x'));
        s.moveCursor(5, c.column);
        // Attached after the row is filled, so that the stream holds nothing but what tabTo
        // writes.
        seen.watch(s);
        s.tabTo(c.target);
        EXPECT_EQ(s.cursorRow(), c.endRow);
        EXPECT_EQ(s.cursorColumn(), c.endColumn);
        // The step to the next row is not reported as a line end, so the stream is blanks alone.
        EXPECT_EQ(seen.stream, std::string(static_cast<std::size_t>(c.blanks), ' '));
        // The x filler is on row 5 only, so overwriting can be seen just there. The blanks stop
        // before the target column, whose x remains.
        if (c.blanks > 0 && c.endRow == 5) {
            EXPECT_EQ(s.cell(5, c.column).code, ' ');
            EXPECT_EQ(s.cell(5, c.endColumn).code, 'x');
        }
    }
}

TEST_F(ScreenTest, WriteUsingRightAlignsTheNumber) {
    // The number is set to the right in the width of the first field, and a minus sign takes up a
    // place. A number that is too wide is written in full after a %, so -10 in ## gives %-10. The
    // picture's text is written up to a second field and stops there, which is why "##. and ##"
    // ends in a blank.
    struct Case {
        const char* picture;
        int number;
        const char* written;
    } cases[] = {
        {"##. ", 1, " 1. "},     {"##. ", 9, " 9. "},     {"##. ", 10, "10. "},
        {"##. ", 32, "32. "},    {"##. ", 100, "%100. "}, {"##. ", -5, "-5. "},
        {"##. ", -10, "%-10. "}, {"No ##!", 7, "No  7!"}, {"##. and ##", 3, " 3. and "},
        {"#.##", 5, "5.00"},     {"###", 42, " 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture << " with " << c.number);
        Screen s(25, 80);
        s.moveCursor(3, 10);
        s.writeUsing(c.picture, c.number);
        const std::string expected = c.written;
        std::string got;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            got.push_back(static_cast<char>(s.cell(3, 10 + static_cast<int>(i)).code));
        }
        EXPECT_EQ(got, expected);
        // The cursor check catches characters written beyond the expected ones, which the cell
        // comparison would not see.
        EXPECT_EQ(s.cursorColumn(), 10 + static_cast<int>(expected.size()));
    }
}

TEST_F(ScreenTest, APictureWithoutANumberFieldIsWrittenThenFails) {
    screen.moveCursor(2, 1);
    // The error comes after the text is out: the nine characters are on the screen and the cursor
    // is at column 10.
    EXPECT_EQ(test::errorNumberOf([&] { screen.writeUsing("no field.", 5); }),
              err::IllegalFunctionCall);
    EXPECT_EQ(rowText(2).substr(0, 10), "no field. ");
    expectCursor(2, 10);
}

TEST_F(ScreenTest, ControlCodesMoveAtTheEdges) {
    // The cursor moves 28 to 31 pass from row to row inside rows 1 to 24 but do not cross between
    // row 24 and row 25, where they stay put. Tab stops lie eight columns apart, at 9, 17 and so
    // on: from 12 the tab goes to 17, and from 80 to the pending wrap at 81.
    struct Case {
        int code;
        int row, column;
        int endRow, endColumn;
    } cases[] = {
        {8, 3, 1, 3, 1},      {8, 3, 5, 3, 4},      {28, 3, 5, 3, 6},   {28, 3, 80, 4, 1},
        {28, 24, 80, 24, 80}, {28, 25, 80, 25, 80}, {29, 3, 5, 3, 4},   {29, 3, 1, 2, 80},
        {29, 1, 1, 1, 1},     {29, 25, 1, 25, 1},   {30, 3, 5, 2, 5},   {30, 1, 5, 1, 5},
        {30, 25, 5, 25, 5},   {31, 3, 5, 4, 5},     {31, 24, 5, 24, 5}, {31, 25, 5, 25, 5},
        {11, 10, 10, 1, 1},   {10, 3, 5, 4, 1},     {13, 3, 5, 4, 1},   {7, 3, 5, 3, 5},
        {9, 3, 1, 3, 9},      {9, 3, 9, 3, 17},     {9, 3, 12, 3, 17},  {9, 3, 80, 3, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "code " << c.code << " at (" << c.row << ", " << c.column << ")");
        Screen s(25, 80);
        s.moveCursor(c.row, 1);
        s.writeText(std::string(80, 'x'));
        s.moveCursor(c.row, c.column);
        s.writeText(std::string(1, static_cast<char>(c.code)));
        EXPECT_EQ(s.cursorRow(), c.endRow);
        EXPECT_EQ(s.cursorColumn(), c.endColumn);
        // Tab blanks from the cell it starts on. Backspace blanks the cell it moves to, but at
        // column 1 it has nowhere to go and leaves the x. The other codes leave the text alone.
        const bool blanks = c.code == 9 || (c.code == 8 && c.column > 1);
        EXPECT_EQ(s.cell(c.row, c.code == 8 ? c.endColumn : c.column).code, blanks ? ' ' : 'x');
    }
}

TEST_F(ScreenTest, BackspaceAndTabAtThePendingWrap) {
    screen.moveCursor(3, 1);
    // At the pending wrap the backspace returns to column 80 and blanks the last x.
    screen.writeText(std::string(80, 'x') + "\b");
    expectCursor(3, 80);
    EXPECT_EQ(screen.cell(3, 80).code, ' ');

    screen.moveCursor(4, 1);
    // The tab makes the wrap first and then advances from column 1 of row 5 to column 9.
    screen.writeText(std::string(80, 'x') + "\t");
    expectCursor(5, 9);
    EXPECT_EQ(rowText(5).substr(0, 9), std::string(9, ' '));
}

TEST_F(ScreenTest, OtherLowCodesAreGlyphsAndTwelveClears) {
    screen.moveCursor(2, 1);
    // The length is passed because the text begins with a NUL; without it the string would be
    // empty.
    screen.writeText(std::string("\x00\x01\x06\x0E\x1B", 5));
    for (int c = 1; c <= 5; ++c) {
        EXPECT_EQ(screen.cell(2, c).code, static_cast<std::uint8_t>("\x00\x01\x06\x0E\x1B"[c - 1]));
    }
    screen.setColour(12, 8);
    screen.writeText("\x0C");
    expectCursor(1, 1);
    // This 0x0C is the attribute formed from (12, 8), not the code just written.
    EXPECT_EQ(screen.cell(2, 1), (ScreenCell{' ', 0x0C}));
    EXPECT_EQ(screen.cell(25, 80), (ScreenCell{' ', 0x0C}));
}

TEST_F(ScreenTest, ClearScreenBlanksEveryCellInTheCurrentAttribute) {
    fillRows();
    screen.setColour(12, 8);
    screen.clearScreen();
    expectCursor(1, 1);
    // The assertion ends the test at the first wrong cell instead of reporting up to 2000 of them.
    for (const ScreenCell& cell : screen.cells()) {
        ASSERT_EQ(cell, (ScreenCell{' ', 0x0C}));
    }
}

TEST_F(ScreenTest, TheObserverSeesTheWrittenStream) {
    screen.moveCursor(3, 78);
    screen.writeText("ab");
    screen.writeText("\t");      // one blank, to column 81
    screen.writeText("c\a");     // does not fit: row 4, with no line end reported
    screen.writeText("d\be\r");  // the blank the backspace leaves is not reported
    screen.writeText(std::string(80, 'w'));
    // Row 5 is full with its wrap pending, so this adds one line end to the stream and puts the
    // cursor on row 6.
    screen.newLine();
    screen.writeUsing("##. ", 4);
    screen.tabTo(8);
    // After the number the cursor is at column 5, so tabTo(8) adds three blanks to the one that
    // ends the picture.
    EXPECT_EQ(observer.stream, "ab cde\n" + std::string(80, 'w') + "\n 4.    ");
    EXPECT_EQ(observer.bells, 1);
    EXPECT_EQ(screen.cell(4, 1).code, 'c');
    expectCursor(6, 8);
}

TEST_F(ScreenTest, CarriageReturnAndBottomRow) {
    screen.moveCursor(25, 1);
    screen.writeText(std::string(80, 'z'));
    // Unlike code 13 in a text, this stays on the row: it takes the cursor from 81 back to column
    // 1.
    screen.carriageReturn();
    expectCursor(25, 1);
    screen.blankBottomRow(0x07);
    EXPECT_EQ(rowText(25), std::string(80, ' '));
    EXPECT_EQ(screen.cell(25, 80).attribute, 0x07);
}

TEST(TextOperations, Join) {
    EXPECT_EQ(joinTexts(" ", "\xBA"), " \xBA");
    // The longest result allowed is 32767 characters: 16384 + 16383 reaches it, and 16384 twice is
    // one too many.
    const std::string half(16384, 'h');
    EXPECT_EQ(joinTexts(half, std::string(16383, 'i')).size(), 32767u);
    EXPECT_EQ(test::errorNumberOf([&] { joinTexts(half, half); }), err::IllegalFunctionCall);
}

// The program's menu of one selection, written through the screen, is the
// golden screen cell for cell.
TEST(ScreenMenu, TheProgramsMenuIsTheGoldenScreen) {
    test::SelectorHarness h;
    h.file("C:\\SELBOX1.DAT") = std::string(test::kGoldenDefinition);
    h.run();  // the input ends at the prompt (62 at 600), which draws nothing
    const std::vector<ScreenCell> golden = test::goldenCells();
    ASSERT_EQ(h.display.cells.size(), golden.size());
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            // The golden cells lie row by row from index 0, so (2, 1) is index 80. The size check
            // above keeps this index in range.
            const ScreenCell& want = golden[static_cast<std::size_t>((r - 1) * 80 + c - 1)];
            ASSERT_EQ(h.display.cell(r, c), want)
                << "(" << r << ", " << c << "): code " << int{h.display.cell(r, c).code}
                << " attribute " << int{h.display.cell(r, c).attribute};
        }
    }
}

}  // namespace
}  // namespace dudi
