#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/run_error.h"
#include "fakes/memory_display.h"
#include "fakes/memory_dos_console.h"
#include "fakes/scripted_keyboard.h"
#include "platform/stream_display.h"

namespace dudi {
namespace {

constexpr std::uint8_t kPrompt = 0x60;  // black on brown, the selection prompt's pair

// Keys from a list; at each wait it notes where the display showed the
// cursor and with which shape.
class WatchingKeyboard : public test::ScriptedKeyboard {
public:
    explicit WatchingKeyboard(const test::MemoryDisplay& display) : display_(display) {}

    std::optional<Key> readKey() override {
        shown.push_back({display_.cursorRow, display_.cursorColumn, display_.cursorShape});
        visible.push_back(display_.cursorVisible);
        return ScriptedKeyboard::readKey();
    }

    struct Shown {
        int row;
        int column;
        CursorShape shape;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    std::vector<Shown> shown;
    std::vector<bool> visible;

private:
    const test::MemoryDisplay& display_;
};

// A console with the question asked at (row, column) in (0, 14), as the
// selection prompt does.
class LineInputTest : public ::testing::Test {
protected:
    void askAt(int row, int column) {
        console.clearScreen();
        console.moveCursor(row, column);
        console.setColour(0, 14);
    }

    // The characters of `row` from `column` on, `length` of them.
    std::string cells(int row, int column, int length) const {
        std::string text;
        for (int c = column; c < column + length; ++c) {
            text.push_back(static_cast<char>(console.screen().cell(row, c).code));
        }
        return text;
    }
    std::uint8_t attribute(int row, int column) const {
        return console.screen().cell(row, column).attribute;
    }
    std::pair<int, int> cursor() const {
        return {console.screen().cursorRow(), console.screen().cursorColumn()};
    }
    // Where the cursor was shown while the last key was awaited.
    std::pair<int, int> shownCursor() const { return {display.cursorRow, display.cursorColumn}; }

    // Asks with the keys given so far and expects the keys to run out.
    void expectEndOfInput() {
        try {
            console.inputText("");
            FAIL() << "no error at the end of the input";
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), err::InputPastEndOfFile);
        }
    }

    test::MemoryDisplay display{25, 80};
    WatchingKeyboard keyboard{display};
    test::MemoryDosConsole dos;
    Console console{display, keyboard, dos, &display};
};

TEST_F(LineInputTest, EchoesAfterTheQuestionMarkInTheCurrentColour) {
    askAt(22, 40);
    keyboard.type("3ab\r");
    EXPECT_EQ(console.inputText(""), "3ab");
    EXPECT_EQ(cells(22, 39, 7), " ? 3ab ");
    for (int c = 40; c <= 44; ++c) {
        EXPECT_EQ(attribute(22, c), kPrompt) << "column " << c;
    }
    EXPECT_EQ(attribute(22, 45), 0x07);
    EXPECT_EQ(cursor(), std::make_pair(23, 1));
    EXPECT_EQ(display.beeps, 0);
}

// Keys read in one go (a paste, an answer and its Enter) are shown once, when
// the console next waits: the same screen as key by key, fewer frames.
TEST_F(LineInputTest, KeysReadTogetherAreShownAtTheNextWait) {
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "read together" : "key by key");
        askAt(22, 40);
        display.presents = 0;
        keyboard.together = together;
        keyboard.type("3ab");
        expectEndOfInput();
        EXPECT_EQ(display.presents, together ? 1 : 4);
        EXPECT_EQ(display.rowText(22).substr(38, 7), " ? 3ab ");
        EXPECT_EQ(shownCursor(), std::make_pair(22, 45));
    }
}

TEST_F(LineInputTest, PrintsThePromptText) {
    askAt(5, 1);
    keyboard.type("x\r");
    EXPECT_EQ(console.inputText("Name"), "x");
    EXPECT_EQ(cells(5, 1, 7), "Name? x");
}

// Enter goes to column 1 of the row below the end of the text. A text that
// ends on the last column leaves the wrap pending: no row is left empty, and
// the window scrolls only when the line end runs past its bottom.
TEST_F(LineInputTest, EnterMovesBelowTheEndOfTheText) {
    const struct {
        const char* name;
        int typed;
        std::vector<Key> then;
        std::size_t length;  // of the answer
        std::pair<int, int> after;
        int questionRow;  // of the "? " afterwards
    } cases[] = {
        {"empty line", 0, {}, 0, {23, 1}, 22},
        {"text up to the last column", 39, {}, 39, {23, 1}, 22},
        {"cut back to the last column", 40, {Key::typed(0x08)}, 39, {23, 1}, 22},
        {"wrapped text, cursor at its start", 45, {Key::of(KeyCode::Home)}, 45, {24, 1}, 22},
        {"ending on the last column of row 23", 119, {}, 119, {24, 1}, 22},
        {"ending on the last column of row 24", 199, {}, 199, {24, 1}, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        askAt(22, 40);
        keyboard.type(std::string(static_cast<std::size_t>(c.typed), 'a'));
        for (const Key& k : c.then) {
            keyboard.push(k);
        }
        keyboard.type("\r");
        EXPECT_EQ(console.inputText("").size(), c.length);
        EXPECT_EQ(cursor(), c.after);
        EXPECT_EQ(cells(c.questionRow, 40, 2), "? ");
    }
}

// While the text ends on the last column, the wrap waits: the cursor is shown
// on the next row's first cell where that row is in the window, on the last
// column where the next character would scroll the window first.
TEST_F(LineInputTest, AFullRowWaitsForTheNextCharacter) {
    const struct {
        const char* name;
        int column;  // where the question is asked, on row 22
        std::string typed;
        std::pair<int, int> text;   // the screen's cursor afterwards
        std::pair<int, int> shown;  // where the cursor is shown
    } cases[] = {
        {"row 22 full", 40, std::string(39, 'a'), {22, 81}, {23, 1}},
        {"row 23 full", 40, std::string(119, 'a'), {23, 81}, {24, 1}},
        {"row 24 full", 40, std::string(199, 'a'), {24, 81}, {24, 80}},
        {"cut back to a full row", 40, std::string(40, 'a') + "\b", {22, 81}, {23, 1}},
        {"question ends on the last column", 79, "", {22, 81}, {23, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        askAt(22, c.column);
        keyboard.type(c.typed);
        expectEndOfInput();
        EXPECT_EQ(cursor(), c.text);
        EXPECT_EQ(shownCursor(), c.shown);
        EXPECT_EQ(cells(22, c.column, 2), "? ");
    }
}

TEST_F(LineInputTest, WrapsAtTheRightEdgeAndMovesLeftIntoTheRowAbove) {
    askAt(22, 40);
    keyboard.type(std::string(39, 'a') + "bcdefg");
    for (int i = 0; i < 7; ++i) {
        keyboard.push(Key::of(KeyCode::Left));
    }
    expectEndOfInput();
    EXPECT_EQ(cells(22, 79, 2), "aa");
    EXPECT_EQ(cells(23, 1, 7), "bcdefg ");
    EXPECT_EQ(attribute(23, 6), kPrompt);
    using Shown = WatchingKeyboard::Shown;
    const std::vector<Shown> last(keyboard.shown.end() - 3, keyboard.shown.end());
    EXPECT_EQ(last, (std::vector<Shown>{{23, 2, CursorShape::Underline},
                                        {23, 1, CursorShape::Underline},
                                        {22, 80, CursorShape::Underline}}));
}

TEST_F(LineInputTest, ShowsTheModeInTheCursorShape) {
    askAt(22, 40);
    keyboard.type("ab");
    keyboard.push(Key::of(KeyCode::Insert));
    keyboard.type("c");
    keyboard.push(Key::of(KeyCode::Left));
    expectEndOfInput();
    using Shown = WatchingKeyboard::Shown;
    EXPECT_EQ(keyboard.shown, (std::vector<Shown>{{22, 42, CursorShape::Underline},
                                                  {22, 43, CursorShape::Underline},
                                                  {22, 44, CursorShape::Underline},
                                                  {22, 44, CursorShape::Block},
                                                  {22, 45, CursorShape::Block},
                                                  {22, 44, CursorShape::Underline}}));
    EXPECT_TRUE(display.cursorVisible);
}

TEST_F(LineInputTest, BlanksTheCellsAShorterTextNoLongerUses) {
    const struct {
        const char* name;
        std::vector<Key> keys;
        std::string row22;  // columns 40 to 80
        std::string row23;  // columns 1 to 6
        std::pair<int, int> cursor;
    } cases[] = {
        {"Esc after 20 characters",
         {Key::typed(0x1B)},
         "? " + std::string(39, ' '),
         "      ",
         {22, 42}},
        {"Backspace across the wrap",
         {Key::typed(0x08), Key::typed(0x08), Key::typed(0x08), Key::typed(0x08), Key::typed(0x08),
          Key::typed(0x08), Key::typed(0x08)},
         "? " + std::string(38, 'a') + " ",
         "      ",
         {22, 80}},
        {"Del at the start shifts the rest",
         {Key::of(KeyCode::Home), Key::of(KeyCode::Delete)},
         "? " + std::string(38, 'a') + "b",
         "cdefg ",
         {22, 42}},
    };
    const std::string typedTexts[] = {std::string(20, 'a'), std::string(39, 'a') + "bcdefg",
                                      std::string(39, 'a') + "bcdefg"};
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        askAt(22, 40);
        keyboard.type(typedTexts[i++]);
        for (const Key& k : c.keys) {
            keyboard.push(k);
        }
        expectEndOfInput();
        EXPECT_EQ(cells(22, 40, 41), c.row22);
        EXPECT_EQ(cells(23, 1, 6), c.row23);
        EXPECT_EQ(attribute(22, 60), kPrompt);
        EXPECT_EQ(shownCursor(), c.cursor);
    }
}

TEST_F(LineInputTest, ScrollsTheWindowWhenTheTextRunsPastItsBottom) {
    askAt(24, 70);
    console.setColour(7, 0);
    console.moveCursor(25, 1);
    console.writeText("bottom");
    console.moveCursor(24, 70);
    console.setColour(0, 14);
    keyboard.type("123456789abcdefghijk");
    keyboard.push(Key::of(KeyCode::Home));
    expectEndOfInput();
    EXPECT_EQ(cells(23, 70, 11), "? 123456789");
    EXPECT_EQ(cells(24, 1, 12), "abcdefghijk ");
    EXPECT_EQ(cells(25, 1, 6), "bottom");
    EXPECT_EQ(shownCursor(), std::make_pair(23, 72));
}

TEST_F(LineInputTest, RedoFromStartAsksAgainTwoRowsBelow) {
    askAt(10, 40);
    keyboard.type("1,2\r3\r");
    EXPECT_EQ(console.inputText(""), "3");
    EXPECT_EQ(cells(10, 40, 5), "? 1,2");
    EXPECT_EQ(cells(11, 1, 80), std::string(80, ' '));
    EXPECT_EQ(cells(12, 1, 16), "Redo from start ");
    EXPECT_EQ(attribute(12, 1), kPrompt);
    EXPECT_EQ(cells(13, 1, 4), "? 3 ");
    EXPECT_EQ(cursor(), std::make_pair(14, 1));
}

TEST_F(LineInputTest, RedoFromStartAtTheSelectionPromptScrolls) {
    const struct {
        const char* name;
        std::string refused;
    } cases[] = {
        {"short", "\"a\"b"},
        {"up to the last column", "1,2" + std::string(36, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        askAt(22, 40);
        keyboard.type(c.refused + "\r\r");
        EXPECT_EQ(console.inputText(""), "");
        // Two line ends at the bottom of the window moved everything up twice.
        EXPECT_EQ(cells(20, 40, 2 + c.refused.size()), "? " + c.refused);
        EXPECT_EQ(cells(21, 1, 80), std::string(80, ' '));
        EXPECT_EQ(cells(22, 1, 15), "Redo from start");
        EXPECT_EQ(cells(23, 1, 3), "?  ");
        EXPECT_EQ(cursor(), std::make_pair(24, 1));
    }
}

TEST_F(LineInputTest, BreakLeavesTheCursorAfterTheText) {
    const struct {
        const char* name;
        Key key;
    } cases[] = {{"Ctrl+C", Key::typed(0x03)}, {"Ctrl+Break", Key::of(KeyCode::CtrlBreak)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        askAt(22, 40);
        keyboard.type("abc");
        keyboard.push(Key::of(KeyCode::Home));
        keyboard.push(c.key);
        keyboard.type("x\r");
        EXPECT_THROW(console.inputText(""), BreakRequested);
        EXPECT_EQ(cursor(), std::make_pair(22, 45));
        EXPECT_EQ(keyboard.pending(), 2u);  // the keys after the break are not read
        keyboard.discardTypeAhead();
    }
}

TEST_F(LineInputTest, EndOfInputRaises62) {
    askAt(22, 40);
    keyboard.type("12");
    expectEndOfInput();
    EXPECT_EQ(cells(22, 40, 4), "? 12");
}

TEST_F(LineInputTest, BeepsForRefusedKeysOnly) {
    askAt(22, 40);
    keyboard.push(Key::of(KeyCode::Up));
    keyboard.push(Key::of(KeyCode::Function));
    keyboard.push(Key{KeyCode::AltCharacter, 'a'});
    keyboard.type(std::string(256, 'z'));
    // Eight blanks refused, each with its beep.
    keyboard.push(Key::of(KeyCode::Home));
    keyboard.push(Key::of(KeyCode::Insert));
    keyboard.type("\t\r");
    EXPECT_EQ(console.inputText(""), std::string(255, 'z'));
    EXPECT_EQ(display.beeps, 2 + 1 + 8);  // Up and Alt+A, the 256th character, the blanks
}

TEST_F(LineInputTest, StreamsOnlyTheFinishedLine) {
    askAt(5, 1);
    keyboard.type("abd");
    keyboard.push(Key::typed(0x08));
    keyboard.push(Key::of(KeyCode::Home));
    keyboard.push(Key::of(KeyCode::End));
    keyboard.type("c\r");
    EXPECT_EQ(console.inputText(""), "abc");
    EXPECT_EQ(display.stream, "? abc\n");
}

// On a terminal that only prints, each change is shown as it is typed: a
// character typed at the end as itself, Backspace there as BS, blank, BS,
// other changes by stepping back and writing over; a refused key beeps.
TEST(LineInputOnAPrintingTerminal, EchoesEachChangeAsItIsTyped) {
    const std::string full(255, 'z');
    const struct {
        const char* name;
        std::string typed;
        std::vector<Key> then;
        std::string answer;
        std::string bytes;
    } cases[] = {
        {"typed", "ab", {}, "ab", "? ab\r\n"},
        {"Backspace at the end", "ab\x08", {}, "a", "? ab\b \b\r\n"},
        {"overwritten at the start", "abc\x0BX", {}, "Xbc", "? abc\b\b\bXbc\r\n"},
        {"deleted at the start",
         "abc\x0B",
         {Key::of(KeyCode::Delete)},
         "bc",
         "? abc\b\b\bbc \b\b\bbc\r\n"},
        {"cleared", "ab\x1B", {}, "", "? ab\b\b  \b\b\r\n"},
        {"a refused key", "a", {Key::of(KeyCode::Up)}, "a", "? a\a\r\n"},
        {"the 256th character", full + "z", {}, full, "? " + full + "\a\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string written;
        StreamDisplay display([&](std::string_view bytes) { written.append(bytes); }, "\r\n",
                              CharacterSet::Utf8, StreamTarget::Terminal);
        test::ScriptedKeyboard keyboard;
        test::MemoryDosConsole dos;
        Console console{display, keyboard, dos, &display};
        keyboard.type(c.typed);
        for (const Key& k : c.then) {
            keyboard.push(k);
        }
        keyboard.type("\r");
        EXPECT_EQ(console.inputText(""), c.answer);
        console.handBack();
        EXPECT_EQ(written, c.bytes);
    }
}

// The key prompt of the ends waits for a key as the line input does: with
// the cursor shown after its text, also when the screen had it hidden.
TEST_F(LineInputTest, TheKeyPromptShowsTheCursor) {
    askAt(5, 1);
    console.flush();
    keyboard.type("q");
    console.keyPrompt();
    ASSERT_EQ(keyboard.visible.size(), 1u);
    EXPECT_TRUE(keyboard.visible[0]);
    EXPECT_EQ(keyboard.shown[0].row, 6);
    EXPECT_EQ(keyboard.shown[0].column, 32);
}

TEST_F(LineInputTest, QuestionEndingAtTheRightEdgeKeepsItsPendingWrap) {
    askAt(5, 79);
    keyboard.type("\r");
    EXPECT_EQ(console.inputText(""), "");
    EXPECT_EQ(cursor(), std::make_pair(6, 1));

    askAt(5, 79);
    keyboard.type("ab\r");
    EXPECT_EQ(console.inputText(""), "ab");
    EXPECT_EQ(cells(6, 1, 2), "ab");
    EXPECT_EQ(cursor(), std::make_pair(7, 1));
}

}  // namespace
}  // namespace dudi
