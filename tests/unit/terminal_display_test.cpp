// The terminal presenter, checked by replaying its bytes on the virtual
// terminal of tests/fakes/, which knows exactly the sequences the presenter
// may send and fails on anything else.
#include "platform/terminal_display.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fakes/golden_menu.h"
#include "fakes/memory_dos_console.h"
#include "fakes/memory_files.h"
#include "fakes/virtual_terminal.h"
#include "platform/keyboard.h"
#include "platform/terminal_type.h"
#include "selector/build_profile.h"
#include "selector/driver.h"

namespace dudi {
namespace {

// Captures each write; answers the size it is given.
struct FakeOutput : DisplayOutput {
    // Writes are kept apart, not joined, so that tests can count them and replay just the latest.
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }
    std::optional<DisplayGeometry> size() override {
        // Counted because the tests check when the presenter asks for the size, not only what it
        // makes of the answer.
        ++sizeQueries;
        return terminalSize;
    }
    std::string all() const {
        std::string joined;
        for (const std::string& w : writes) {
            joined += w;
        }
        return joined;
    }
    std::vector<std::string> writes;
    std::optional<DisplayGeometry> terminalSize = DisplayGeometry{25, 80};
    int sizeQueries = 0;
};

using test::Glyph;
using test::showsCell;
using test::VirtualTerminal;

// The virtual terminal; what it cannot take fails the test.
VirtualTerminal terminal(int rows, int columns, bool crOnLineFeed = false) {
    // A failure is added without stopping the test, so the replay goes on after a sequence the
    // terminal cannot take.
    return VirtualTerminal(
        rows, columns, [](const std::string& what) { ADD_FAILURE() << what; }, crOnLineFeed);
}

// A frame that owns its cells.
struct TestFrame {
    TestFrame(int r = 25, int c = 80)
        : rows(r), columns(c), cells(static_cast<std::size_t>(r * c)) {}
    ScreenCell& at(int r, int c) {
        // Takes 1-based positions in row order: on 80 columns (2, 1) is index 80.
        return cells[static_cast<std::size_t>((r - 1) * columns + c - 1)];
    }
    Frame view() const {
        return Frame{rows, columns, cells, cursorRow, cursorColumn, cursorVisible, shape};
    }
    int rows, columns;
    std::vector<ScreenCell> cells;
    int cursorRow = 1;
    int cursorColumn = 1;
    bool cursorVisible = false;
    CursorShape shape = CursorShape::Underline;
};

// The terminal shows the frame in every cell that fits, and the cursor.
void expectShows(const VirtualTerminal& vt, const TestFrame& f, int rows, int columns,
                 bool withShape = true, bool direct = false) {
    for (int r = 1; r <= std::min(rows, f.rows); ++r) {
        for (int c = 1; c <= std::min(columns, f.columns); ++c) {
            const ScreenCell cell = f.cells[static_cast<std::size_t>((r - 1) * f.columns + c - 1)];
            const Glyph& g = vt.at(r, c);
            if (!showsCell(g, cell, direct)) {
                ADD_FAILURE() << "cell (" << r << ", " << c << ") code " << int{cell.code}
                              << " attribute " << int{cell.attribute} << " shows U+" << std::hex
                              << static_cast<std::uint32_t>(g.ch) << std::dec << " " << g.fg << "/"
                              << g.bg << (g.blink ? " blinking" : "");
                return;
            }
        }
    }
    // A cursor outside the terminal's window is hidden.
    const bool visible = f.cursorVisible && f.cursorRow <= rows && f.cursorColumn <= columns;
    EXPECT_EQ(vt.cursorVisible, visible);
    if (visible) {
        EXPECT_EQ(vt.row, f.cursorRow);
        EXPECT_EQ(vt.column, f.cursorColumn);
        if (withShape) {
            EXPECT_EQ(vt.shape, f.shape == CursorShape::Block ? 2 : 4);
        }
    }
}

class TerminalDisplayTest : public ::testing::Test {
protected:
    TerminalDisplayTest() : TerminalDisplayTest(DisplayGeometry{25, 80}) {}
    explicit TerminalDisplayTest(std::optional<DisplayGeometry> size) {
        fake.terminalSize = size;
        display = std::make_unique<TerminalDisplay>(fake);
    }
    // Presents and replays the bytes of that present.
    std::string show(const TestFrame& f) {
        // The count taken before tells a present that wrote nothing from one that did. In the
        // first case the result is empty; taking the last write regardless would replay old bytes.
        const std::size_t before = output->writes.size();
        display->present(f.view());
        EXPECT_LE(output->writes.size(), before + 1) << "one write per present";
        const std::string bytes = output->writes.size() > before ? output->writes.back() : "";
        vt.apply(bytes);
        return bytes;
    }

    FakeOutput fake;
    FakeOutput* output = &fake;
    // Held by pointer because it is built in the constructor's body, once the fake output has been
    // given its size.
    std::unique_ptr<TerminalDisplay> display;
    VirtualTerminal vt = terminal(25, 80);
};

// The golden menu screen, the cursor in its answer field (hidden).
TestFrame menuFrame() {
    TestFrame f;
    f.cells = test::goldenCells();
    f.cursorRow = test::kGoldenCursorRow;
    f.cursorColumn = test::kGoldenCursorColumn;
    return f;
}

TEST(TerminalGeometry, ModelSizeFromTheTerminal) {
    // The width is 80 whatever the terminal has. Heights of 43 and 50 rows are taken over, while
    // the others here, 44 and 24 among them, give 25, as does a terminal that tells no size.
    struct Case {
        std::optional<DisplayGeometry> terminal;
        int rows, columns;
    } cases[] = {
        {DisplayGeometry{25, 80}, 25, 80},  {DisplayGeometry{24, 80}, 25, 80},
        {DisplayGeometry{43, 132}, 43, 80}, {DisplayGeometry{50, 100}, 50, 80},
        {DisplayGeometry{44, 80}, 25, 80},  {DisplayGeometry{30, 70}, 25, 80},
        {DisplayGeometry{25, 40}, 25, 80},  {std::nullopt, 25, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expect " << c.rows << "x" << c.columns);
        FakeOutput fake;
        fake.terminalSize = c.terminal;
        FakeOutput* out = &fake;
        TerminalDisplay display(fake);
        const DisplayGeometry g = display.geometry();
        EXPECT_EQ(g.rows, c.rows);
        EXPECT_EQ(g.columns, c.columns);
        // An invalidate ahead of the first frame must not draw anything either.
        display.invalidate();
        EXPECT_TRUE(out->writes.empty()) << "nothing drawn before the first present";
    }
}

TEST_F(TerminalDisplayTest, ColoursInAnsiOrder) {
    // The attribute has blue in bit 0 and red in bit 2, and ANSI has them the other way round, so
    // 1 becomes 34 and 4 becomes 31. Bit 3 moves the foreground to the bright range from 90, bits
    // 4 to 6 give the background, and bit 7 the blinking. 0x9F is thus bright white on blue,
    // blinking: 97, 44.
    struct Case {
        std::uint8_t attribute;
        int fg, bg;
        bool blink;
    } cases[] = {
        {0x01, 34, 40, false}, {0x04, 31, 40, false}, {0x06, 33, 40, false}, {0x03, 36, 40, false},
        {0x02, 32, 40, false}, {0x05, 35, 40, false}, {0x07, 37, 40, false}, {0x08, 90, 40, false},
        {0x09, 94, 40, false}, {0x0C, 91, 40, false}, {0x0E, 93, 40, false}, {0x0F, 97, 40, false},
        {0x10, 30, 44, false}, {0x40, 30, 41, false}, {0x60, 30, 43, false}, {0x30, 30, 46, false},
        {0x8C, 91, 40, true},  {0x9F, 97, 44, true},
    };
    TestFrame f;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The cases sit side by side in one row and go out in one present, so the changes from one
        // attribute to the next are checked as well.
        f.at(1, static_cast<int>(i) + 1) = ScreenCell{'X', cases[i].attribute};
    }
    show(f);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "attribute " << int{cases[i].attribute});
        const Glyph& g = vt.at(1, static_cast<int>(i) + 1);
        EXPECT_EQ(g.ch, U'X');
        EXPECT_EQ(g.fg, cases[i].fg);
        EXPECT_EQ(g.bg, cases[i].bg);
        EXPECT_EQ(g.blink, cases[i].blink);
    }
}

// Where the terminal takes direct colour, the PC's own colours exactly:
// brown is AA5500, not the terminal's dark yellow.
TEST(TerminalDisplayDirectColour, ThePcColoursExactly) {
    const struct {
        std::uint8_t attribute;
        int fg, bg;
    } cases[] = {
        {0x06, 0xAA5500, 0x000000}, {0x01, 0x0000AA, 0x000000}, {0x04, 0xAA0000, 0x000000},
        {0x07, 0xAAAAAA, 0x000000}, {0x08, 0x555555, 0x000000}, {0x0E, 0xFFFF55, 0x000000},
        {0x0F, 0xFFFFFF, 0x000000}, {0x09, 0x5555FF, 0x000000}, {0x60, 0x000000, 0xAA5500},
        {0x1E, 0xFFFF55, 0x0000AA}, {0x3B, 0x55FFFF, 0x00AAAA}, {0xCF, 0xFFFFFF, 0xAA0000},
    };
    FakeOutput output;
    TerminalDisplay display(output, CharacterSet::Utf8, TerminalColours::Direct);
    TestFrame f;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        f.at(1, static_cast<int>(i) + 1) = ScreenCell{'X', cases[i].attribute};
    }
    display.present(f.view());
    VirtualTerminal vt = terminal(25, 80);
    vt.apply(output.all());
    expectShows(vt, f, 25, 80, true, true);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::Message() << "attribute " << int{cases[i].attribute});
        const Glyph& g = vt.at(1, static_cast<int>(i) + 1);
        EXPECT_EQ(g.fg, test::kDirect + cases[i].fg);
        EXPECT_EQ(g.bg, test::kDirect + cases[i].bg);
    }
}

// The menu's first frame in direct colour: each colour part set only where
// it changes, so the frame stays within a quarter more than in sixteen colours.
TEST(TerminalDisplayDirectColour, TheMenuSetsOnlyWhatChanges) {
    FakeOutput sixteen;
    TerminalDisplay(sixteen).present(menuFrame().view());
    FakeOutput direct;
    TerminalDisplay display(direct, CharacterSet::Utf8, TerminalColours::Direct);
    display.present(menuFrame().view());
    VirtualTerminal vt = terminal(25, 80);
    vt.apply(direct.all());
    expectShows(vt, menuFrame(), 25, 80, true, true);
    // 957 bytes beside 798 when written.
    EXPECT_LE(direct.all().size(), sixteen.all().size() * 5 / 4);
}

// Direct colour where COLORTERM says the terminal takes it; DUDI_COLOURS
// keeps the terminal's palette, or asks for direct colour, whatever COLORTERM says.
TEST(TerminalColourChoice, ColortermAndTheSetting) {
    const std::optional<std::string_view> none;
    const struct {
        std::optional<std::string_view> colorTerm, setting;
        TerminalColours colours;
    } cases[] = {
        {none, none, TerminalColours::Sixteen},
        {"truecolor", none, TerminalColours::Direct},
        {"24bit", none, TerminalColours::Direct},
        {"yes", none, TerminalColours::Sixteen},
        {"", none, TerminalColours::Sixteen},
        {"truecolor", "terminal", TerminalColours::Sixteen},
        {none, "pc", TerminalColours::Direct},
        {"truecolor", "other", TerminalColours::Direct},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.colorTerm.value_or("(none)") << " " << c.setting.value_or("(none)"));
        EXPECT_EQ(terminalColours(c.colorTerm, c.setting), c.colours);
    }
}

TEST_F(TerminalDisplayTest, HostileCellsNeverReachTheTerminalAsControls) {
    TestFrame f;
    // A fixed seed gives the same attributes in every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t i = 0; i < f.cells.size(); ++i) {
        // With 2000 cells each of the 256 codes comes up at least seven times.
        f.cells[i] = ScreenCell{static_cast<std::uint8_t>(i % 256),
                                static_cast<std::uint8_t>(random() % 256)};
    }
    for (std::uint8_t code : {0x1B, 0x9B, 0x7F, 0x07, 0x0A, 0x0D, 0x08, 0x00, 0xFF}) {
        // The codes most likely to act as controls are placed once more in a plain attribute.
        // Their columns differ: 0x1B lands in 28 and 0x9B, which is 155, in 76.
        f.at(1, 1 + code % 80) = ScreenCell{code, 0x07};
    }
    const std::string bytes = show(f);
    expectShows(vt, f, 25, 80);
    // Below 20h only ESC and the presenter's own CR and LF; every ESC starts a CSI.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Bytes from 80h up are not judged here; the test of the 8-bit sets covers 80h to 9Fh.
        ASSERT_FALSE(b == 0x7F || (b < 0x20 && b != 0x1B && b != '\r' && b != '\n')) << i;
        if (b == 0x1B) {
            // If ESC were the last byte, the index would equal the size. A std::string then gives
            // a NUL, so the check fails without reading past the end.
            ASSERT_EQ(bytes[i + 1], '[') << i;
        }
    }
}

// The terminal is asked its size once before the first frame, and once again
// after an invalidate (a resize), which the next present then follows.
TEST(TerminalGeometry, TheSizeIsAskedOnceUntilInvalidated) {
    FakeOutput fake;
    TerminalDisplay display(fake);
    // Building the display does not ask for the size; the first call of geometry does, and the
    // present below uses that answer again.
    EXPECT_EQ(fake.sizeQueries, 0);
    display.geometry();
    display.geometry();
    TestFrame f;
    f.at(1, 1) = ScreenCell{'A', 0x07};
    display.present(f.view());
    EXPECT_EQ(fake.sizeQueries, 1);

    fake.terminalSize = DisplayGeometry{20, 60};
    display.invalidate();
    // The invalidate only marks the size as out of date. The question waits for the next present.
    EXPECT_EQ(fake.sizeQueries, 1);
    // This cell lies outside the new 20 x 60 window and must not be sent.
    f.at(25, 80) = ScreenCell{'Z', 0x07};
    display.present(f.view());
    EXPECT_EQ(fake.sizeQueries, 2);
    // A new terminal has seen none of the earlier bytes, so the last write must hold the whole
    // visible part of the frame.
    VirtualTerminal small = terminal(20, 60);
    small.apply(fake.writes.back());
    expectShows(small, f, 20, 60);
}

// In an 8-bit character set every cell is one byte, and none of them is a
// control code there: below 20h only the presenter's ESC, CR and LF, and
// nothing from 7Fh to 9Fh.
TEST(TerminalDisplayCharacterSet, EightBitTerminalsGetNoControlBytes) {
    for (CharacterSet set : {CharacterSet::Latin1, CharacterSet::Koi8R, CharacterSet::Ascii}) {
        SCOPED_TRACE(testing::Message() << "set " << static_cast<int>(set));
        FakeOutput fake;
        FakeOutput& output = fake;
        TerminalDisplay display(fake, set);
        TestFrame f;
        for (std::size_t i = 0; i < f.cells.size(); ++i) {
            f.cells[i] = ScreenCell{static_cast<std::uint8_t>(i % 256), 0x07};
        }
        display.present(f.view());
        const std::string bytes = output.all();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            // Stricter than the check on the default output, because 80h to 9Fh would be control
            // codes in an 8-bit set.
            ASSERT_FALSE((b < 0x20 && b != 0x1B && b != '\r' && b != '\n') ||
                         (b >= 0x7F && b < 0xA0))
                << i;
        }
    }
    // The double box lines of the menu are KOI8-R's own.
    FakeOutput fake;
    FakeOutput& output = fake;
    TerminalDisplay display(fake, CharacterSet::Koi8R);
    display.present(menuFrame().view());
    // Finding the four bytes next to each other also shows that no move or colour change comes
    // between them.
    EXPECT_NE(output.all().find("\xA5\xA0\xA0\xA0"), std::string::npos);
}

TEST_F(TerminalDisplayTest, FirstPresentTakesTheScreenOver) {
    TestFrame f = menuFrame();
    const std::string bytes = show(f);
    expectShows(vt, f, 25, 80);
    // Searching backwards from position 0 can match only at the start, so this tests what the
    // bytes begin with.
    EXPECT_EQ(bytes.rfind("\x1b[?25l", 0), 0u) << "the cursor is hidden first";
    EXPECT_EQ(vt.clears, 1);
    EXPECT_EQ(bytes.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
    // The menu's budget: its glyphs alone are some 700 bytes.
    EXPECT_LE(bytes.size(), 900u);
}

// The whole screen is cleared in the attribute most cells have, the lowest of
// those that tie, so that those cells need not be sent.
TEST(TerminalDisplayClear, TakesTheAttributeMostCellsHave) {
    // The leads are small on purpose. In the first case 1001 cells have 0x1E and 999 have 0x07. In
    // the second both have 1000 and the lower value, 0x17, must win although 0x70 comes first. In
    // the last, 0x8C has 1333 cells without ever filling a long run.
    const struct {
        const char* name;
        std::uint8_t (*attributeOf)(int cell);  // of the frame's 2000 cells, row by row
        const char* clear;
    } cases[] = {
        {"a run across rows",
         [](int i) -> std::uint8_t { return i >= 499 && i < 1500 ? 0x1E : 0x07; }, "\x1b[0;93;44m"},
        {"a tie, the higher first", [](int i) -> std::uint8_t { return i < 1000 ? 0x70 : 0x17; },
         "\x1b[0;37;44m"},
        {"short runs", [](int i) -> std::uint8_t { return i % 7 < 4 ? 0x70 : 0x07; },
         "\x1b[0;30;47m"},
        {"lone cells in runs, a narrow lead elsewhere",
         [](int i) -> std::uint8_t {
             // Five of the seven entries are 0x70, which makes 500 of these 700 cells, though they
             // are split up by others. 0x17 has 550 and wins by 50; 0x4F and 0x2A have 375 each.
             constexpr std::uint8_t kRuns[] = {0x60, 0x70, 0x0E, 0x70, 0x70, 0x70, 0x70};
             return i < 550 ? 0x17 : i < 1250 ? kRuns[(i - 550) % 7] : i < 1625 ? 0x4F : 0x2A;
         },
         "\x1b[0;37;44m"},
        {"single cells", [](int i) -> std::uint8_t { return i % 3 == 0 ? 0x07 : 0x8C; },
         "\x1b[0;5;91;40m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOutput output;
        TerminalDisplay display(output);
        TestFrame f;
        for (int i = 0; i < 2000; ++i) {
            f.cells[static_cast<std::size_t>(i)] = ScreenCell{'x', c.attributeOf(i)};
        }
        display.present(f.view());
        // The colour must be set before the clear, because the clear fills the screen with the
        // background in force at that moment.
        EXPECT_EQ(output.all().rfind(std::string("\x1b[?25l") + c.clear + "\x1b[H\x1b[2J", 0), 0u);
        VirtualTerminal vt = terminal(25, 80);
        vt.apply(output.all());
        expectShows(vt, f, 25, 80);
    }
}

TEST_F(TerminalDisplayTest, OnlyTheDifferenceIsSent) {
    TestFrame f = menuFrame();
    show(f);
    EXPECT_EQ(show(f), "") << "an unchanged frame sends nothing";

    f.at(10, 40) = ScreenCell{'Z', 0x07};
    const std::string one = show(f);
    expectShows(vt, f, 25, 80);
    // A full move to (10, 40) takes eight bytes, which leaves eight for the colour and the
    // character.
    EXPECT_LE(one.size(), 16u) << one;

    // The answer typed into the prompt field: adjacent cells, no moves between them.
    for (int c = 40; c < 43; ++c) {
        // Puts 1, 2 and 3 in columns 40 to 42.
        f.at(22, c) = ScreenCell{static_cast<std::uint8_t>('1' + c - 40), 0x60};
    }
    f.cursorVisible = true;
    // Column 43 is where the terminal's cursor stands after the third digit, so the position needs
    // no long sequence of its own.
    f.cursorColumn = 43;
    const std::string typed = show(f);
    expectShows(vt, f, 25, 80);
    EXPECT_EQ(typed.find("\x1b[2J"), std::string::npos);
    EXPECT_LE(typed.size(), 40u) << typed;
    EXPECT_EQ(show(f), "") << "the cursor where it is already";

    f.shape = CursorShape::Block;
    // A change of shape alone sends the shape sequence and nothing else, and hiding the cursor
    // below is just as bare.
    EXPECT_EQ(show(f), "\x1b[2 q");
    f.cursorVisible = false;
    EXPECT_EQ(show(f), "\x1b[?25l");
}

// Cells on two rows are drawn with the cursor hidden; one row's cells go in
// one write with the cursor as it is.
TEST_F(TerminalDisplayTest, TheCursorIsHiddenWhileDrawingRows) {
    TestFrame f = menuFrame();
    f.cursorVisible = true;
    show(f);
    EXPECT_TRUE(vt.cursorVisible);
    // Two changed rows mean a jump across the screen, which would be seen if the cursor stayed
    // visible.
    f.at(5, 24) = ScreenCell{'w', 0x06};
    f.at(7, 24) = ScreenCell{'w', 0x06};
    const std::string rows = show(f);
    EXPECT_EQ(rows.rfind("\x1b[?25l", 0), 0u);
    EXPECT_NE(rows.find("\x1b[?25h"), std::string::npos);
    expectShows(vt, f, 25, 80);

    f.at(5, 26) = ScreenCell{'x', 0x06};
    // Column 27 between the two is unchanged, so even a gap within the row must not bring the hide
    // and show sequences.
    f.at(5, 28) = ScreenCell{'y', 0x06};
    const std::string row = show(f);
    EXPECT_EQ(row.find("\x1b[?25"), std::string::npos) << row;
    expectShows(vt, f, 25, 80);
}

TEST_F(TerminalDisplayTest, InvalidateSendsTheWholeFrameAgain) {
    TestFrame f = menuFrame();
    f.cursorVisible = true;
    show(f);
    // Spoils what the terminal holds without the presenter knowing. Since the frame is the same as
    // before, only a complete redraw can put it right.
    vt.scramble();
    display->invalidate();
    show(f);
    expectShows(vt, f, 25, 80);
    // One clear for the first present and one for the redraw.
    EXPECT_EQ(vt.clears, 2);
}

TEST_F(TerminalDisplayTest, ReleaseHandsTheTerminalBack) {
    TestFrame f = menuFrame();
    f.cursorVisible = true;
    f.shape = CursorShape::Block;
    show(f);
    // The cursor moves after the last present, so release has to bring the terminal up to date
    // with the frame it is given before it resets anything.
    f.cursorRow = 24;
    f.cursorColumn = 1;
    display->release(f.view());
    vt.apply(output->writes.back());
    // The shape is left out because release gives up the block for shape 0, the terminal's
    // default, as checked below.
    expectShows(vt, f, 25, 80, false);
    // 39 and 49 are the default foreground and background, so later output does not take on the
    // colours of the last cell drawn.
    EXPECT_EQ(vt.fg, 39);
    EXPECT_EQ(vt.bg, 49);
    EXPECT_EQ(vt.shape, 0);
    EXPECT_TRUE(vt.cursorVisible);
    EXPECT_EQ(vt.clears, 1) << "the screen keeps what it shows";
}

TEST_F(TerminalDisplayTest, ReleaseAsTheOnlyPresentDrawsAndResets) {
    TestFrame f = menuFrame();
    f.cursorVisible = true;
    // Without an earlier present, release must do the first full draw itself, clear included, and
    // in the same write as the reset.
    display->release(f.view());
    ASSERT_EQ(output->writes.size(), 1u);
    vt.apply(output->writes.back());
    EXPECT_EQ(vt.clears, 1);
    EXPECT_EQ(output->writes.back().find("\x1b[0 q"), std::string::npos) << "no shape was set";
    EXPECT_EQ(vt.fg, 39);
    EXPECT_TRUE(vt.cursorVisible);
}

TEST_F(TerminalDisplayTest, BeepIsOneBel) {
    // The bell goes out at once and does not wait for a present.
    display->beep();
    ASSERT_EQ(output->writes.size(), 1u);
    EXPECT_EQ(output->writes[0], "\a");
}

// Keys at the prompt of a run, each changing one run of cells: a few bytes
// each, the cursor not hidden around them, and the terminal right after each.
TEST(TerminalDisplayAtThePrompt, OneKeyIsAFewBytes) {
    struct Keys : Keyboard {
        std::optional<Key> readKey() override {
            // Notes how many writes had gone out each time a key is asked for. The writes between
            // mark k and mark k + 1 are therefore the answer to key k, and those before mark 0 are
            // the menu. The note comes before the end check so that the last request is marked
            // too.
            marks.push_back(output->writes.size());
            if (next == keys.size()) {
                return std::nullopt;
            }
            return keys[next++];
        }
        void discardTypeAhead() override {}
        FakeOutput* output = nullptr;
        // A digit typed and taken back, then 12 wiped by Esc, then X and Enter to leave.
        std::vector<Key> keys{Key::typed('1'), Key::typed(8),   Key::typed('1'), Key::typed('2'),
                              Key::typed(27),  Key::typed('X'), Key::typed('\r')};
        std::size_t next = 0;
        std::vector<std::size_t> marks;
    } keyboard;
    FakeOutput fake;
    // Must be set before the run, since readKey follows this pointer on its first call.
    keyboard.output = &fake;
    FakeOutput& output = fake;
    TerminalDisplay display(fake);
    test::MemoryDosConsole dos{true, true};
    test::MemoryFiles files;
    for (int i = 1; i <= 12; ++i) {
        files.files["C:\\SELBOX1.DAT"] +=
            "***Item " + std::to_string(i) + "\r\necho " + std::to_string(i) + "\r\n";
    }
    runSelector(kSELBOX1, display, keyboard, dos, files, nullptr);
    // That X was taken shows that Esc had emptied the field, and that the run went through every
    // key measured below.
    ASSERT_EQ(files.files["C:\\CONTROL.BAT"], "CLS\r\n");

    VirtualTerminal vt = terminal(25, 80);
    const auto writesBetween = [&](std::size_t from, std::size_t to) {
        std::string bytes;
        for (std::size_t w = from; w < to; ++w) {
            bytes += output.writes[w];
        }
        return bytes;
    };
    vt.apply(writesBetween(0, keyboard.marks.at(0)));  // the menu
    const char* names[] = {"first digit", "Backspace", "a digit", "a second digit", "Esc"};
    // The five names match the keys up to Esc; X and Enter, which end the run, are not measured.
    for (std::size_t k = 0; k < std::size(names); ++k) {
        SCOPED_TRACE(names[k]);
        const std::string bytes = writesBetween(keyboard.marks.at(k), keyboard.marks.at(k + 1));
        vt.apply(bytes);
        // Sixteen bytes leave no room for redrawing the row.
        EXPECT_LE(bytes.size(), 16u) << testing::PrintToString(bytes);
        EXPECT_EQ(bytes.find("\x1b[?25"), std::string::npos) << testing::PrintToString(bytes);
        EXPECT_TRUE(vt.cursorVisible);
        EXPECT_EQ(vt.row, 22);
    }
}

// A terminal smaller than the screen is a window onto its top left: the
// menu's cells that fit, nothing written so that it wraps or scrolls (the
// virtual terminal fails on either), the cursor hidden while it lies beyond,
// shown again once it is back inside; at the hand-back the cursor is held to
// the window.
TEST(SmallTerminal, IsAWindowOntoTheScreen) {
    // One size lacks rows and the other columns. The cursor at (22, 42) is below the first window
    // and to the right of the second, so it is hidden in both, for different reasons.
    for (const DisplayGeometry size : {DisplayGeometry{20, 60}, DisplayGeometry{25, 40}}) {
        SCOPED_TRACE(testing::Message() << size.rows << "x" << size.columns);
        FakeOutput fake;
        fake.terminalSize = size;
        FakeOutput& output = fake;
        TerminalDisplay display(fake);
        // The model stays 80 columns wide; only the part of it that is sent shrinks.
        EXPECT_EQ(display.geometry().columns, 80);
        VirtualTerminal small = terminal(size.rows, size.columns);
        TestFrame f = menuFrame();
        f.cursorVisible = true;
        f.cursorRow = 22;
        f.cursorColumn = 42;
        display.present(f.view());
        small.apply(output.writes.back());
        expectShows(small, f, size.rows, size.columns);
        EXPECT_FALSE(small.cursorVisible);

        f.at(22, 42) = ScreenCell{'7', 0x60};  // typed beyond the window: nothing shows
        f.cursorRow = 5;
        f.cursorColumn = 3;
        // The cursor's return has to be sent even though the changed cell cannot be shown.
        display.present(f.view());
        small.apply(output.writes.back());
        expectShows(small, f, size.rows, size.columns);
        EXPECT_TRUE(small.cursorVisible);

        f.cursorRow = 25;
        f.cursorColumn = 80;
        display.release(f.view());
        small.apply(output.writes.back());
        EXPECT_TRUE(small.cursorVisible);
        // From (25, 80) the cursor is held to (20, 60) in the first window and to (25, 40) in the
        // second.
        EXPECT_EQ(small.row, size.rows);
        EXPECT_EQ(small.column, size.columns);
    }
}

// Frames that change at random, some cells, some runs, the cursor, now and
// then everything; after each present the terminal must show the frame.
void randomFrames(int terminalRows, int terminalColumns, bool crOnLineFeed,
                  TerminalColours colours = TerminalColours::Sixteen) {
    const bool direct = colours == TerminalColours::Direct;
    SCOPED_TRACE(testing::Message()
                 << terminalRows << "x" << terminalColumns << (crOnLineFeed ? " with CR on LF" : "")
                 << (direct ? " in direct colour" : ""));
    FakeOutput fake;
    fake.terminalSize = DisplayGeometry{terminalRows, terminalColumns};
    FakeOutput* output = &fake;
    TerminalDisplay display(fake, CharacterSet::Utf8, colours);
    VirtualTerminal vt = terminal(terminalRows, terminalColumns, crOnLineFeed);
    std::mt19937 random(20240611);
    const auto pick = [&random](int n) {
        return static_cast<int>(random() % static_cast<unsigned>(n));
    };
    const std::uint8_t palette[] = {0x07, 0x0C, 0x0E, 0x60, 0x06, 0x8A, 0x17, 0x70};

    TestFrame f;
    for (int step = 0; step < 300; ++step) {
        const int kind = pick(10);
        const int changes = kind < 5 ? 1 + pick(4) : kind < 9 ? 20 : 2000;
        for (int i = 0; i < changes; ++i) {
            const int r = 1 + pick(f.rows);
            const int c = 1 + pick(f.columns);
            const int run = 1 + pick(kind < 5 ? 12 : 3);
            const std::uint8_t attribute = palette[pick(8)];
            for (int k = 0; k < run && c + k <= f.columns; ++k) {
                const int what = pick(4);
                const auto code = static_cast<std::uint8_t>(what == 0   ? ' '
                                                            : what == 1 ? pick(256)
                                                                        : 'a' + pick(26));
                f.at(r, c + k) = ScreenCell{code, attribute};
            }
        }
        f.cursorVisible = pick(2) == 0;
        f.shape = pick(4) == 0 ? CursorShape::Block : CursorShape::Underline;
        f.cursorRow = 1 + pick(f.rows);
        f.cursorColumn = 1 + pick(f.columns);
        if (pick(40) == 0) {
            vt.scramble();
            display.invalidate();
        }
        const std::size_t before = output->writes.size();
        display.present(f.view());
        ASSERT_LE(output->writes.size(), before + 1);
        if (output->writes.size() > before) {
            vt.apply(output->writes.back());
        }
        SCOPED_TRACE(testing::Message() << "step " << step);
        expectShows(vt, f, terminalRows, terminalColumns, true, direct);
        if (testing::Test::HasFatalFailure() || testing::Test::HasNonfatalFailure()) {
            return;
        }
    }
}

TEST(TerminalDisplayRandom, EveryPresentLeavesTheFrameShown) {
    randomFrames(25, 80, false);
    randomFrames(25, 80, true);
    randomFrames(30, 100, false);
    randomFrames(20, 60, true);
    randomFrames(25, 80, false, TerminalColours::Direct);
    randomFrames(20, 60, true, TerminalColours::Direct);
}

}  // namespace
}  // namespace dudi
