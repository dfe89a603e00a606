// The display and the keyboard on a real console. Under ctest standard input
// and output are pipes and these tests are skipped; tests/windows/smoke_test.sh
// runs them in a terminal, where Wine gives the program a console. The cells
// are read back from the console, the keys are put into its input buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/windows/console_break.h"
#include "platform/windows/console_display.h"
#include "platform/windows/win32_api.h"
#include "platform/windows/win32_dos_console.h"
#include "platform/windows/win32_keyboard.h"

namespace dudi {
namespace {

// The tests present a Frame through ConsoleDisplay and read the cells and the cursor back, or put
// input records and compare what readKey returns. They share one console, the process's own
// standard handles. So a display test ends with release, and a keyboard test first flushes the
// input buffer. When either handle is not the console, SetUp skips and the test body does not run.
class WindowsConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!isConsoleHandle(input_) || !isConsoleHandle(output_)) {
            GTEST_SKIP() << "standard input and output are not the console";
        }
    }

    // Asked anew on each call, so a test sees the window and the cursor as the last present left
    // them.
    CONSOLE_SCREEN_BUFFER_INFO bufferInfo() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(output_, &info);
        return info;
    }
    CONSOLE_CURSOR_INFO cursorInfo() const {
        CONSOLE_CURSOR_INFO cursor{};
        GetConsoleCursorInfo(output_, &cursor);
        return cursor;
    }
    // The cell at `row`, `column` of the window, from 1.
    CHAR_INFO cellAt(int row, int column) const {
        // The reference keeps the whole temporary alive until the end of the method. The window is
        // in buffer coordinates from 0: with Left 0 and Top 10, row 2, column 3 is the cell X 2, Y
        // 11.
        const SMALL_RECT& window = bufferInfo().srWindow;
        CHAR_INFO cell{};
        // Both corners are inclusive, so equal corners mean one cell. The call writes the region
        // it really read back here, so it cannot be const.
        SMALL_RECT region{
            static_cast<SHORT>(window.Left + column - 1), static_cast<SHORT>(window.Top + row - 1),
            static_cast<SHORT>(window.Left + column - 1), static_cast<SHORT>(window.Top + row - 1)};
        ReadConsoleOutputW(output_, &cell, COORD{1, 1}, COORD{0, 0}, &region);
        return cell;
    }
    // A failed ASSERT leaves only this helper: the calling test is marked failed but runs on.
    void putInput(const std::vector<INPUT_RECORD>& records) {
        DWORD written = 0;
        ASSERT_NE(WriteConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()),
                                     &written),
                  0);
        ASSERT_EQ(written, records.size());
    }
    // A `repeat` above 1 stands for that many presses in one record, as a held key gives them;
    // `down` false makes the release of the key.
    static INPUT_RECORD key(WORD vk, wchar_t character, DWORD state = 0, bool down = true,
                            WORD repeat = 1) {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
        record.Event.KeyEvent.wRepeatCount = repeat;
        record.Event.KeyEvent.wVirtualKeyCode = vk;
        record.Event.KeyEvent.uChar.UnicodeChar = character;
        record.Event.KeyEvent.dwControlKeyState = state;
        return record;
    }

    HANDLE input_ = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE output_ = GetStdHandle(STD_OUTPUT_HANDLE);
};

TEST_F(WindowsConsoleTest, DisplayWritesCellsAndShapesTheCursor) {
    // Taken before the display exists, to compare with the shape after release.
    const CONSOLE_CURSOR_INFO atStart = cursorInfo();
    ConsoleDisplay display(output_);
    const DisplayGeometry geometry = display.geometry();
    // The indexes below count on 80 columns: cell 81 is 1 * 80 + 1, which is row 2, column 2.
    ASSERT_EQ(geometry.columns, 80) << "the test terminal is 80 columns wide";

    std::vector<ScreenCell> cells(static_cast<std::size_t>(geometry.rows * geometry.columns));
    // A cell is a character byte and an attribute. The byte is no Unicode value: C9h is read back
    // as U+2554, and 82h below as U+00E9.
    cells[0] = ScreenCell{0xC9, 0x0C};   // light red corner
    cells[81] = ScreenCell{'x', 0x4E};   // yellow on red
    // Attribute 8Ah has the blink bit 80h set; 0Ah is what must arrive, since the console would
    // show that bit as a bright background.
    cells[82] = ScreenCell{0x82, 0x8A};  // blinking light green e acute
    // The last cell of the window: a NUL character must come out as a space, with its attribute
    // kept.
    cells[static_cast<std::size_t>(geometry.rows * 80 - 1)] = ScreenCell{0x00, 0x70};
    // The frame refers to `cells` and holds no copy, so a later change to the vector reaches the
    // next present through the same frame.
    Frame frame{geometry.rows, geometry.columns, cells, 2, 5, true, CursorShape::Block};
    display.present(frame);

    EXPECT_EQ(cellAt(1, 1).Char.UnicodeChar, L'\u2554');
    EXPECT_EQ(cellAt(1, 1).Attributes, 0x0C);
    EXPECT_EQ(cellAt(2, 2).Char.UnicodeChar, L'x');
    EXPECT_EQ(cellAt(2, 2).Attributes, 0x4E);
    EXPECT_EQ(cellAt(2, 3).Char.UnicodeChar, L'\u00E9');
    EXPECT_EQ(cellAt(2, 3).Attributes, 0x0A) << "no blink on the console";
    EXPECT_EQ(cellAt(geometry.rows, 80).Char.UnicodeChar, L' ');
    EXPECT_EQ(cellAt(geometry.rows, 80).Attributes, 0x70);
    const SMALL_RECT window = bufferInfo().srWindow;
    // Frame positions count from 1: column 5 is Left + 4 and row 2 is Top + 1.
    EXPECT_EQ(bufferInfo().dwCursorPosition.X, window.Left + 4);
    EXPECT_EQ(bufferInfo().dwCursorPosition.Y, window.Top + 1);
    EXPECT_TRUE(cursorInfo().bVisible);
    EXPECT_EQ(cursorInfo().dwSize, 50u) << "insert mode: the lower half";

    cells[81] = ScreenCell{'y', 0x1F};
    frame.cursorShape = CursorShape::Underline;
    frame.cursorColumn = 80;
    display.present(frame);
    EXPECT_EQ(cellAt(2, 2).Char.UnicodeChar, L'y');
    EXPECT_EQ(cellAt(2, 2).Attributes, 0x1F);
    EXPECT_EQ(cursorInfo().dwSize, static_cast<DWORD>(cursorSize(CursorShape::Underline)));
    EXPECT_EQ(bufferInfo().dwCursorPosition.X, window.Left + 79);
    EXPECT_TRUE(cursorInfo().bVisible);

    frame.cursorColumn = 81;  // beyond the window: not shown, the window not scrolled to it
    display.present(frame);
    EXPECT_FALSE(cursorInfo().bVisible);
    EXPECT_EQ(bufferInfo().srWindow.Left, window.Left);

    // Back inside the window, so that only cursorVisible can be the reason for the hidden cursor.
    frame.cursorColumn = 80;
    frame.cursorVisible = false;
    display.present(frame);
    EXPECT_FALSE(cursorInfo().bVisible);

    // The frame still says the cursor is hidden; release must show it all the same.
    display.release(frame);
    EXPECT_TRUE(cursorInfo().bVisible) << "shown again at the end";
    EXPECT_EQ(cursorInfo().dwSize, atStart.dwSize) << "with the shape it had";
}

TEST_F(WindowsConsoleTest, AfterInvalidateTheWholeWindowIsWrittenAgain) {
    ConsoleDisplay display(output_);
    const DisplayGeometry geometry = display.geometry();
    std::vector<ScreenCell> cells(static_cast<std::size_t>(geometry.rows * geometry.columns),
                                  ScreenCell{'.', 0x1E});
    Frame frame{geometry.rows, geometry.columns, cells, 1, 1, false, CursorShape::Underline};
    display.present(frame);

    const SMALL_RECT window = bufferInfo().srWindow;
    CHAR_INFO stranger{};
    stranger.Char.UnicodeChar = L'#';
    stranger.Attributes = 0x07;
    // Left + 9 and Top + 4 are column 10 and row 5 of the window, the cell read back below.
    SMALL_RECT region{static_cast<SHORT>(window.Left + 9), static_cast<SHORT>(window.Top + 4),
                      static_cast<SHORT>(window.Left + 9), static_cast<SHORT>(window.Top + 4)};
    // Written past the display, which compares a frame with the one it presented before and not
    // with the screen. The unchanged frame therefore leaves the '#' in place until invalidate.
    WriteConsoleOutputW(output_, &stranger, COORD{1, 1}, COORD{0, 0}, &region);
    display.present(frame);
    EXPECT_EQ(cellAt(5, 10).Char.UnicodeChar, L'#') << "only what changed in the frame is written";

    display.invalidate();
    display.present(frame);
    EXPECT_EQ(cellAt(5, 10).Char.UnicodeChar, L'.');
    EXPECT_EQ(cellAt(5, 10).Attributes, 0x1E);
    display.release(frame);
}

TEST_F(WindowsConsoleTest, KeyboardTranslatesTheConsolesEvents) {
    ConsoleBreak consoleBreak;
    WindowsKeyboard keyboard(consoleBreak, input_, true);
    // Events left from before would otherwise be read ahead of the records put here.
    FlushConsoleInputBuffer(input_);
    INPUT_RECORD resize{};
    resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
    resize.Event.WindowBufferSizeEvent.dwSize = COORD{80, 25};
    INPUT_RECORD focus{};
    focus.EventType = FOCUS_EVENT;
    // Nine records make seven keys: the first counts twice, while the release, the Shift alone and
    // the focus event give none. The resize comes out as Redraw in its place among the keys, and
    // Ctrl+C as the typed character 03h, not as a break.
    putInput({
        key('A', L'a', 0, true, 2),
        key('A', L'a', 0, false),
        key(VK_SHIFT, 0, SHIFT_PRESSED),
        key(VK_TAB, L'\t', SHIFT_PRESSED),
        focus,
        key(VK_LEFT, 0, LEFT_CTRL_PRESSED | ENHANCED_KEY),
        resize,
        key('C', 0x03, LEFT_CTRL_PRESSED),
        key(VK_F1 + 4, 0),
    });
    const std::vector<Key> expected{
        Key::typed('a'),
        Key::typed('a'),
        Key::of(KeyCode::ShiftTab),
        Key::of(KeyCode::CtrlLeft),
        Key::of(KeyCode::Redraw),
        Key::typed(0x03),
        Key{KeyCode::Function, 5},
    };
    for (const Key& want : expected) {
        EXPECT_EQ(keyboard.readKey(), want);
    }

    // The order matters: 'x' is in the buffer before the discard and 'y' comes after it, so
    // reading 'y' shows that just the earlier key went.
    putInput({key('X', L'x')});
    keyboard.discardTypeAhead();
    putInput({key('Y', L'y')});
    EXPECT_EQ(keyboard.readKey(), Key::typed('y')) << "the key typed ahead was thrown away";
}

TEST_F(WindowsConsoleTest, ABreakEndsTheWaitForAKey) {
    ConsoleBreak consoleBreak;
    WindowsKeyboard keyboard(consoleBreak, input_, true);
    // With no key left in the buffer, the break is what ends the wait.
    FlushConsoleInputBuffer(input_);
    // Windows calls a control handler on a thread of its own, as here. The pause lets readKey
    // begin its wait first.
    std::thread handler([&consoleBreak] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        consoleBreak.handle(CTRL_C_EVENT);
    });
    EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::CtrlBreak));
    // The thread uses `consoleBreak` by reference, so it must end before that goes out of scope.
    handler.join();
}

}  // namespace
}  // namespace dudi
