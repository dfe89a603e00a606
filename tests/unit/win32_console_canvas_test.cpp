// The console canvas: cells, attributes and the rectangle a present writes.
#include "platform/win32_console_canvas.h"

#include "platform/commonest_attribute.h"
#include "platform/screen_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dudi {
namespace {

// A frame of `rows` x `columns` cells, all `fill`.
struct TestFrame {
    // `frame.cells` looks into the vector and holds no copy, so a change made through at() shows
    // in the next update. A copied TestFrame would still look into the first one's cells.
    TestFrame(int rows, int columns, ScreenCell fill = {})
        : cells(static_cast<std::size_t>(rows * columns), fill) {
        frame.rows = rows;
        frame.columns = columns;
        frame.cells = cells;
    }
    ScreenCell& at(int row, int column) {  // from 0
        return cells[static_cast<std::size_t>(row * frame.columns + column)];
    }

    std::vector<ScreenCell> cells;
    Frame frame;
};

// Rows follow each other without a separator, so the expected text is one long string.
std::u16string glyphs(const ConsoleWrite& write) {
    std::u16string text;
    for (const ConsoleCell& cell : write.cells) {
        text += cell.glyph;
    }
    return text;
}

// Bit 80h is cleared and the other seven pass through: 8Ch becomes 0Ch, FFh becomes 7Fh.
TEST(ConsoleCells, AttributesAreTheConsolesOwnWithoutBlink) {
    EXPECT_EQ(consoleAttribute(0x07), 0x07);
    EXPECT_EQ(consoleAttribute(0x4E), 0x4E) << "yellow on red";
    EXPECT_EQ(consoleAttribute(0x1C), 0x1C) << "light red on blue";
    EXPECT_EQ(consoleAttribute(0x70), 0x70) << "black on white";
    EXPECT_EQ(consoleAttribute(0x8C), 0x0C) << "blinking light red: the blink is dropped";
    EXPECT_EQ(consoleAttribute(0xFF), 0x7F);
}

// Code 0 shows as a plain blank, but FFh as a no-break space, so these two stay different glyphs.
TEST(ConsoleCells, GlyphsOfCodePage437) {
    EXPECT_EQ(consoleGlyph(0x00), u' ');
    EXPECT_EQ(consoleGlyph('A'), u'A');
    EXPECT_EQ(consoleGlyph(0x01), u'\u263A');
    EXPECT_EQ(consoleGlyph(0xC9), u'\u2554');
    EXPECT_EQ(consoleGlyph(0xCD), u'\u2550');
    EXPECT_EQ(consoleGlyph(0xFF), u'\u00A0');
}

// The rule the terminal and the console share: always 80 columns (a narrower
// display is a window onto the left of the screen), 43 or 50 rows only when
// the display has exactly that many; the cursor shown only inside the window.
TEST(ScreenGeometry, ModelOfTheDisplaySize) {
    // 44 rows give 25 and not 43: the larger models need an exact match. A display of 20 rows
    // still gets the model of 25.
    struct Case {
        int rows, modelRows;
    } cases[] = {{25, 25}, {24, 25}, {43, 43}, {50, 50}, {44, 25}, {20, 25}, {9001, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        EXPECT_EQ(modelGeometry(c.rows).rows, c.modelRows);
        EXPECT_EQ(modelGeometry(c.rows).columns, 80);
    }
    // The cursor is at row 22, column 42, counted from 1. A display of 22 by 42 therefore just
    // holds it, and one column or one row less does not.
    Frame frame{25, 80, {}, 22, 42, true, CursorShape::Underline};
    EXPECT_TRUE(cursorInWindow(frame, DisplayGeometry{25, 80}));
    EXPECT_TRUE(cursorInWindow(frame, DisplayGeometry{22, 42}));
    EXPECT_FALSE(cursorInWindow(frame, DisplayGeometry{25, 41}));
    EXPECT_FALSE(cursorInWindow(frame, DisplayGeometry{21, 80}));
}

// The size is the percentage of the cell's height that the cursor fills; the console accepts 1 to
// 100.
TEST(ConsoleCells, CursorSizeShowsTheMode) {
    EXPECT_GE(cursorSize(CursorShape::Underline), 1);
    EXPECT_LE(cursorSize(CursorShape::Underline), 15) << "a thin underline";
    EXPECT_EQ(cursorSize(CursorShape::Block), 50) << "the lower half of the cell";
}

TEST(ConsoleCells, CommonestAttribute) {
    const std::vector<ScreenCell> cells{{'a', 0x1E}, {'b', 0x07}, {'c', 0x1E}, {' ', 0x40}};
    EXPECT_EQ(commonestAttribute(cells), 0x1E);
    // Each occurs once and 07h wins though it comes second, so the order of the cells does not
    // favour the first. No cells at all also give 07h.
    const std::vector<ScreenCell> tie{{'a', 0x40}, {'b', 0x07}};
    EXPECT_EQ(commonestAttribute(tie), 0x07);
    EXPECT_EQ(commonestAttribute({}), 0x07);
}

TEST(ConsoleCanvas, FirstUpdateWritesTheWholeWindow) {
    // The window is larger than the 3 by 4 frame, so two columns on the right and one row at the
    // bottom have no cell of their own.
    ConsoleCanvas canvas(4, 6);
    TestFrame f(3, 4, ScreenCell{' ', 0x1F});
    f.at(0, 0) = ScreenCell{0xC9, 0x1C};
    f.at(2, 3) = ScreenCell{'x', 0x8E};
    const std::optional<ConsoleWrite> write = canvas.update(f.frame);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->top, 0);
    EXPECT_EQ(write->left, 0);
    EXPECT_EQ(write->rows, 4);
    EXPECT_EQ(write->columns, 6);
    EXPECT_EQ(glyphs(*write),
              u"\u2554     "
              u"      "
              u"   x  "
              u"      ");
    ASSERT_EQ(write->cells.size(), 24u);
    EXPECT_EQ(write->cells[0].attribute, 0x1C);
    // Index 15 is row 2, column 3 of a window 6 wide: 2 * 6 + 3. In the frame the same cell has
    // index 11.
    EXPECT_EQ(write->cells[15].attribute, 0x0E) << "the blink dropped";
    // 1Fh is the attribute of 10 of the frame's 12 cells.
    EXPECT_EQ(write->cells[5].attribute, 0x1F) << "beyond the frame: its commonest attribute";
    EXPECT_EQ(write->cells[23].attribute, 0x1F);
}

TEST(ConsoleCanvas, LaterUpdatesWriteTheRectangleOfTheChanges) {
    ConsoleCanvas canvas(25, 80);
    TestFrame f(25, 80);
    // The first update writes everything, and the later ones are compared with what it showed.
    ASSERT_TRUE(canvas.update(f.frame));
    EXPECT_FALSE(canvas.update(f.frame)) << "nothing changed";

    f.at(21, 40) = ScreenCell{'7', 0x60};
    std::optional<ConsoleWrite> write = canvas.update(f.frame);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->top, 21);
    EXPECT_EQ(write->left, 40);
    EXPECT_EQ(write->rows, 1);
    EXPECT_EQ(write->columns, 1);
    ASSERT_EQ(write->cells.size(), 1u);
    EXPECT_EQ(write->cells[0], (ConsoleCell{u'7', 0x60}));

    // Two changes in opposite corners give one rectangle around both: rows 2 to 4 make 3, columns
    // 10 to 70 make 61. Its first cell, row 2 and column 10, is itself unchanged.
    f.at(2, 70) = ScreenCell{'a', 0x07};
    f.at(4, 10) = ScreenCell{'b', 0x07};
    write = canvas.update(f.frame);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->top, 2);
    EXPECT_EQ(write->left, 10);
    EXPECT_EQ(write->rows, 3);
    EXPECT_EQ(write->columns, 61);
    EXPECT_EQ(write->cells.front(), (ConsoleCell{u' ', 0x07})) << "unchanged cells as shown";
    // Index 60 is the end of the first row, where 'a' is. Two rows of 61 further on, the third row
    // starts with 'b'.
    EXPECT_EQ(write->cells[60], (ConsoleCell{u'a', 0x07}));
    EXPECT_EQ(write->cells[2 * 61], (ConsoleCell{u'b', 0x07}));

    f.at(4, 10) = ScreenCell{0, 0x07};
    write = canvas.update(f.frame);
    ASSERT_TRUE(write) << "code 0 and a blank look alike, but the cell was 'b'";
    EXPECT_EQ(write->cells[0], (ConsoleCell{u' ', 0x07}));
    f.at(4, 10) = ScreenCell{' ', 0x07};
    // The comparison is between cells as the console shows them, not between the codes in the
    // frame.
    EXPECT_FALSE(canvas.update(f.frame)) << "a blank where code 0 was shows the same";
}

TEST(ConsoleCanvas, AFrameLargerThanTheWindowShowsWhatFits) {
    // Only the top left 2 by 3 cells of the frame can be seen, so the first write has six.
    ConsoleCanvas canvas(2, 3);
    TestFrame f(25, 80, ScreenCell{'.', 0x07});
    std::optional<ConsoleWrite> write = canvas.update(f.frame);
    ASSERT_TRUE(write);
    EXPECT_EQ(glyphs(*write), u"......");
    f.at(10, 10) = ScreenCell{'x', 0x07};
    EXPECT_FALSE(canvas.update(f.frame)) << "a change outside the window";
    // The last cell inside the window, so the rectangle starts there.
    f.at(1, 2) = ScreenCell{'y', 0x07};
    write = canvas.update(f.frame);
    ASSERT_TRUE(write);
    EXPECT_EQ(write->top, 1);
    EXPECT_EQ(write->left, 2);
}

}  // namespace
}  // namespace dudi
