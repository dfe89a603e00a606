// The menu screen cell for cell, against a picture of the finished screen
// built here from its layout rather than through the console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/selector_harness.h"

namespace dudi {
namespace {

// The size of the expected screen. Rows and columns count from 1 throughout these tests.
constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Picture {
    std::vector<ScreenCell> cells =
        std::vector<ScreenCell>(kRows * kColumns, ScreenCell{' ', 0x07});

    // Writes text from a 1-based position, one cell per byte: row 2, column 1 is index 80. A later
    // call overwrites an earlier one, which the tests use to fill in the answer field. There is no
    // bounds check, so the text must end inside the grid.
    void put(int row, int column, const std::string& text, std::uint8_t attribute) {
        for (unsigned char c : text) {
            cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)] = {c, attribute};
            ++column;
        }
    }
};

std::string times(int n, char c) {
    return std::string(static_cast<std::size_t>(n), c);
}

// The title box covers columns 20 to 51: a corner, 30 lines and a corner. In rows 2 and 3 the 19
// blanks to its left carry 0x0C too, while those in row 1 keep the default 0x07. The comparison
// includes attributes, so this difference matters.
Picture frame(const BuildProfile& profile) {
    Picture p;
    p.put(1, 20, "\xC9" + times(30, '\xCD') + "\xBB", 0x0C);
    p.put(2, 1, times(19, ' ') + "\xBA", 0x0C);
    p.put(2, 21, std::string(profile.title), 0x0E);
    p.put(2, 51, "\xBA", 0x0C);
    p.put(3, 1, times(19, ' ') + "\xC8" + times(30, '\xCD') + "\xBC", 0x0C);
    return p;
}

// The selection box covers columns 6 to 46 and the exit box 50 to 67. In row 22 the 33 characters
// of the prompt fill columns 7 to 39 and the answer field takes 40 to 44.
void boxes(Picture& p) {
    p.put(21, 6, "\xC9" + times(39, '\xCD') + "\xBB", 0x0C);
    p.put(21, 50, "\xC9" + times(16, '\xCD') + "\xBB", 0x0C);
    p.put(22, 6, "\xBA", 0x0C);
    p.put(22, 7, " Enter your selection please ... ", 0x0E);
    p.put(22, 40, "     ", 0x60);
    p.put(22, 45, " \xBA", 0x0C);
    p.put(22, 50, "\xBA", 0x0C);
    p.put(22, 51, " Type X to EXIT ", 0x0E);
    p.put(22, 67, "\xBA", 0x0C);
    p.put(23, 6, "\xC8" + times(39, '\xCD') + "\xBC", 0x0C);
    p.put(23, 50, "\xC8" + times(16, '\xCD') + "\xBC", 0x0C);
}

// Pads the number to two digits, so the text is four characters wide up to 99 and a title starts
// four columns after its entry: 24 for an entry at 20.
std::string numberText(int i) {
    return (i < 10 ? " " : "") + std::to_string(i) + ". ";
}

// Where each entry stands, from the layout rules: one column at 20 below 9
// selections, two columns (5 and 45) with row step 2 below 17, step 1 up to 32.
Picture menu(int n, const BuildProfile& profile) {
    Picture p = frame(profile);
    auto entry = [&](int i, int row, int column) {
        p.put(row, column, numberText(i) + "Item " + std::to_string(i), 0x06);
    };
    // The longest single column, 8 entries at step 2, ends in row 19, above the boxes that start
    // in row 21.
    if (n < 9) {
        for (int i = 1; i <= n; ++i) {
            entry(i, 5 + 2 * (i - 1), 20);
        }
    } else {
        // An odd count puts the extra entry on the right: 9 gives 4 on the left and 5 on the
        // right. With 32 there are 16 on each side at step 1, ending in row 20, just above the
        // boxes.
        const int half = n / 2;
        const int step = n < 17 ? 2 : 1;
        for (int i = 1; i <= half; ++i) {
            entry(i, 5 + step * (i - 1), 5);
        }
        for (int i = half + 1; i <= n; ++i) {
            entry(i, 5 + step * (i - half - 1), 45);
        }
    }
    boxes(p);
    return p;
}

// Builds a definition file of n selections, each a header and one command line. With n = 0 the
// file is empty. The titles must match those drawn by `menu`.
std::string definition(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
        text += "***Item " + std::to_string(i) + "\r\necho " + std::to_string(i) + "\r\n";
    }
    return text;
}

// Compares code and attribute of each cell and stops at the first difference, so a shifted screen
// gives one message and not hundreds. The size is checked first because the loops rely on it.
void expectScreen(const test::MemoryDisplay& display, const Picture& expected) {
    ASSERT_EQ(display.rows, kRows);
    ASSERT_EQ(display.columns, kColumns);
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
            const ScreenCell& want =
                expected.cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
            const ScreenCell& got = display.cell(row, column);
            ASSERT_EQ(got, want) << "row " << row << " column " << column << ": got code "
                                 << int(got.code) << " attribute " << int(got.attribute);
        }
    }
}

TEST(DudiScreen, FinishedScreenForEveryLayout) {
    // The counts lie on both sides of each layout change: 8 and 9 for the second column, 16 and 17
    // for the row step, with 0 and 32 as the ends.
    for (int n : {0, 1, 8, 9, 16, 17, 32}) {
        SCOPED_TRACE("N = " + std::to_string(n));
        test::SelectorHarness h;
        h.file("C:\\SELBOX1.DAT") = definition(n);
        h.keyboard.type("X\r");
        EXPECT_EQ(h.run(), 0);
        Picture expected = menu(n, kSELBOX1);
        // The answer echoed in the field, and the row after it left by Enter.
        expected.put(22, 40, "? X", 0x60);
        expectScreen(h.display, expected);
    }
}

// Answer 0 is refused and the menu is drawn again. The field must then hold just the new prompt,
// with nothing left of the refused answer.
TEST(DudiScreen, RedrawAfterARefusedAnswerIsIdentical) {
    test::SelectorHarness h;
    h.file("C:\\UTLBOX.DAT") = definition(9);
    h.keyboard.type("0\r");
    // The input ends at the second prompt (error 62 at 600), after the redraw.
    EXPECT_EQ(h.run(kUTLBOX), 0);
    Picture expected = menu(9, kUTLBOX);
    expected.put(22, 40, "? ", 0x60);
    expectScreen(h.display, expected);
    EXPECT_NE(h.file("B:\\CONTROL.BAT").find(" 62 \r\nREM  error line --->         600 \r\n"),
              std::string::npos);
}

TEST(DudiScreen, MoreThan32SelectionsAreRefusedWithTheStop) {
    test::SelectorHarness h;
    h.file("C:\\SELBOX2.DAT") = definition(33);
    h.file("C:\\CONTROL.BAT") = "old content";
    EXPECT_EQ(h.run(kSELBOX2), 0);
    // The expected picture has the title frame but neither entries nor boxes, because the count is
    // refused before the menu is drawn.
    Picture expected = frame(kSELBOX2);
    expected.put(10, 10, "TOO MANY DUDI SELECTIONS IN DUDI.DAT", 0x0C);
    expected.put(12, 10, "THERE MUST BE LESS THAN 33 SELECTIONS", 0x0C);
    expected.put(13, 1, times(9, ' ') + "IN THE MAIN DUDI", 0x0C);
    expectScreen(h.display, expected);
    // The address after this text is not compared, just its length: 9 characters for XXXX:XXXX and
    // 2 for the line end make 11.
    const std::string report = "\r\n\r\nSTOP in line 500 of module SELBOX2  at address ";
    EXPECT_EQ(h.dos.out.substr(0, report.size()), report);
    EXPECT_EQ(h.dos.out.size(), report.size() + 11);  // XXXX:XXXX, CR LF
    // The old control file must end up empty, so no earlier commands remain in it. The stop leaves
    // no error report on B:, unlike the failing runs in the other tests.
    EXPECT_EQ(h.file("C:\\CONTROL.BAT"), "");
    EXPECT_FALSE(h.exists("B:\\CONTROL.BAT"));
}

// The colour is checked when an entry is drawn, not when the file is read. Entry 1 is therefore on
// the screen, while entry 2, entry 3 and the boxes are missing.
TEST(DudiScreen, ColourOutsideTheScreenColoursFailsAt790) {
    test::SelectorHarness h;
    h.file("C:\\SELBOX1.DAT") = "***Fine\r\n***#99#Bad\r\n***After\r\n";
    EXPECT_EQ(h.run(), 0);
    Picture expected = frame(kSELBOX1);
    expected.put(5, 20, " 1. Fine", 0x06);
    expectScreen(h.display, expected);
    const std::string& trap = h.file("B:\\CONTROL.BAT");
    EXPECT_NE(trap.find("REM  error # --->            5 \r\n"), std::string::npos) << trap;
    EXPECT_NE(trap.find("REM  error line --->         790 \r\n"), std::string::npos) << trap;
}

// A model screen narrower than the menu (no terminal or console gives one: a
// narrower display is a window onto the 80 columns) fails where the menu first
// places the cursor beyond it: the exit box at 511, or the second column of
// entries at 780.
TEST(DudiScreen, ANarrowModelScreenFailsWhereTheMenuLeavesIt) {
    // With 3 selections the single column at 20 fits into 40 columns, so the run gets as far as
    // the exit box at column 50. With 12, entries 1 to 6 fit at column 5 and entry 7 fails at
    // column 45.
    struct Case {
        int selections;
        const char* line;
    } cases[] = {{3, "511"}, {12, "780"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selections << " selections");
        test::SelectorHarness h;
        h.display = test::MemoryDisplay(25, 40);
        h.file("C:\\SELBOX1.DAT") = definition(c.selections);
        h.keyboard.type("1\r");
        EXPECT_EQ(h.run(), 0);
        const std::string& trap = h.file("B:\\CONTROL.BAT");
        EXPECT_NE(trap.find("REM  error # --->            5 \r\n"), std::string::npos) << trap;
        EXPECT_NE(trap.find(std::string("REM  error line --->         ") + c.line + " \r\n"),
                  std::string::npos)
            << trap;
    }
}

// Colours from 16 up set the top bit of the attribute and keep their low four bits: 16 gives 0x80
// and 31, which is 16 + 15, gives 0x8F. Entries stand two rows apart, so the five of them are in
// rows 5, 7, 9, 11 and 13.
TEST(DudiScreen, EntryColoursAndTitlesWithControlCodes) {
    test::SelectorHarness h;
    h.file("C:\\SELBOX1.DAT") =
        "***#0#Hidden\r\n***#15#Bright\r\n***#16#Blink\r\n***#31#\r\n"
        "***a\tb\r\n";
    h.keyboard.type("X\r");
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(h.display.cell(5, 24).code, 'H');
    EXPECT_EQ(h.display.cell(5, 24).attribute, 0x00);
    EXPECT_EQ(h.display.cell(7, 24).attribute, 0x0F);
    EXPECT_EQ(h.display.cell(9, 24).attribute, 0x80);
    // This title is empty, so the colour is read from the full stop of the number at column 22.
    // The number takes the colour of its entry as well.
    EXPECT_EQ(h.display.cell(11, 22).attribute, 0x8F);
    // `substr` counts from 0, so 19 is column 20.
    EXPECT_EQ(h.display.rowText(11).substr(19, 5), " 4.  ");
    // A tab pads to the next tab column (33): 'a' at 24, blanks to 32, 'b' at 33.
    EXPECT_EQ(h.display.rowText(13).substr(23, 10), "a        b");
}

}  // namespace
}  // namespace dudi
