// The keyboard when standard input is not the console, the control handler's
// breaks, and how the standard handles are told apart.
#include "platform/windows/win32_keyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/windows/console_break.h"
#include "platform/windows/win32_api.h"
#include "platform/windows/win32_dos_console.h"

namespace dudi {
namespace {

// A pipe holding `bytes`, its writing end closed: the reading end's handle.
class FilledPipe {
public:
    // The bytes are written before anyone reads, so they must fit into the pipe's buffer, or
    // WriteFile would wait for ever.
    explicit FilledPipe(std::string_view bytes) {
        HANDLE write = nullptr;
        EXPECT_NE(CreatePipe(&read_, &write, nullptr, 0), 0);
        DWORD written = 0;
        WriteFile(write, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        // With no writer left, a reader gets the bytes and then the end, instead of waiting for
        // more.
        CloseHandle(write);
    }
    ~FilledPipe() { CloseHandle(read_); }
    // A copy would close the same handle twice.
    FilledPipe(const FilledPipe&) = delete;
    FilledPipe& operator=(const FilledPipe&) = delete;
    HANDLE handle() const { return read_; }

private:
    HANDLE read_ = nullptr;
};

// Does not stop at the end of the input: an empty result is kept like a key, so a test can check
// that the end is reported again.
std::vector<std::optional<Key>> readKeys(Keyboard& keyboard, int count) {
    std::vector<std::optional<Key>> keys;
    for (int i = 0; i < count; ++i) {
        keys.push_back(keyboard.readKey());
    }
    return keys;
}

TEST(WindowsKeyboard, BytesOfAnInputThatIsNotTheConsoleAreKeys) {
    ConsoleBreak consoleBreak;
    // The length is given because the last byte is a NUL, at which a plain literal would be cut to
    // five bytes.
    FilledPipe pipe(std::string_view("3\x03\r\xC9\x1e\0", 6));
    WindowsKeyboard keyboard(consoleBreak, pipe.handle(), false);
    const std::vector<std::optional<Key>> expected{Key::typed('3'),
                                                   Key::typed(0x03),
                                                   Key::typed('\r'),
                                                   Key::typed(0xC9),
                                                   Key{KeyCode::StreamCharacter, 0x1E},
                                                   Key::of(KeyCode::CtrlTwo),
                                                   std::nullopt,
                                                   std::nullopt};
    EXPECT_EQ(readKeys(keyboard, 8), expected)
        << "each byte as it is (1Eh typed, NUL the refused Ctrl+2); then the end, and again";
}

// One key is read first, so that '2' is still waiting in the pipe when the breaks arrive and must
// come after them.
TEST(WindowsKeyboard, ABreakFromTheControlHandlerComesFirst) {
    ConsoleBreak consoleBreak;
    FilledPipe pipe("12");
    WindowsKeyboard keyboard(consoleBreak, pipe.handle(), false);
    EXPECT_EQ(keyboard.readKey(), Key::typed('1'));

    EXPECT_TRUE(consoleBreak.handle(CTRL_C_EVENT));
    // A timeout of 0 only looks at the signal. The break itself stays pending, and the next
    // readKey returns it.
    EXPECT_EQ(WaitForSingleObject(consoleBreak.signal(), 0), WAIT_OBJECT_0) << "wakes a wait";
    EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::CtrlBreak));
    EXPECT_TRUE(consoleBreak.handle(CTRL_BREAK_EVENT));
    EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::CtrlBreak)) << "Ctrl+Break the same";
    EXPECT_EQ(keyboard.readKey(), Key::typed('2')) << "taken once";

    // Both the break and whatever is left in the pipe must go, so the next read finds the end.
    EXPECT_TRUE(consoleBreak.handle(CTRL_C_EVENT));
    keyboard.discardTypeAhead();
    EXPECT_EQ(keyboard.readKey(), std::nullopt) << "a break is thrown away with the type-ahead";

    // False tells Windows to go on to its own handling. No end request is held here, so the call
    // returns at once, and it leaves no break to take.
    EXPECT_FALSE(consoleBreak.handle(CTRL_CLOSE_EVENT)) << "left to the system";
    EXPECT_FALSE(consoleBreak.handle(CTRL_LOGOFF_EVENT));
    EXPECT_FALSE(consoleBreak.take());
}

TEST(WindowsKeyboard, AHeldCloseEndsTheWaitAndWaitsForTheRunsEnd) {
    ConsoleBreak consoleBreak;
    FilledPipe pipe("12");
    WindowsKeyboard keyboard(consoleBreak, pipe.handle(), false);
    EXPECT_EQ(keyboard.readKey(), Key::typed('1'));
    // From here on a close request makes `handle` wait until finishRun, instead of returning at
    // once.
    keyboard.holdEndRequests();
    EXPECT_FALSE(keyboard.endRequested());

    // Atomic, since the handler's thread sets it while this one reads it.
    std::atomic<bool> returned{false};
    // On a thread of its own, because the call blocks: made here, it would never reach finishRun.
    std::thread handler([&consoleBreak, &returned] {
        EXPECT_FALSE(consoleBreak.handle(CTRL_CLOSE_EVENT)) << "then the system ends the process";
        returned = true;
    });
    EXPECT_EQ(WaitForSingleObject(consoleBreak.signal(), 2000), WAIT_OBJECT_0) << "wakes a wait";
    EXPECT_TRUE(keyboard.endRequested());
    EXPECT_EQ(keyboard.readKey(), std::nullopt) << "the key typed ahead is not read";
    std::thread logoff([&consoleBreak] { consoleBreak.handle(CTRL_LOGOFF_EVENT); });
    // Time for a handler that does not wait to return and be noticed.
    Sleep(100);
    EXPECT_FALSE(returned) << "the handler waits while the run makes its end";

    // Lets both waiting handlers go, so it must come before the joins, which would otherwise not
    // end.
    EXPECT_TRUE(consoleBreak.finishRun()) << "the run ended for the request";
    handler.join();
    logoff.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(consoleBreak.handle(CTRL_SHUTDOWN_EVENT)) << "after the run: at once";
}

// Holding alone is no request: finishRun gives true when one came in during the run, as in the
// test above, and false here.
TEST(WindowsKeyboard, ARunEndedWithoutARequestSaysSo) {
    ConsoleBreak consoleBreak;
    consoleBreak.holdEndRequests();
    EXPECT_FALSE(consoleBreak.finishRun());
}

TEST(WindowsDosConsole, OnlyAConsoleHandleIsTheConsole) {
    FilledPipe pipe("");
    EXPECT_FALSE(isConsoleHandle(pipe.handle()));

    // NUL has the same file type as a console, FILE_TYPE_CHAR, so the type alone cannot tell them
    // apart.
    const HANDLE nul =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(nul, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR));
    EXPECT_FALSE(isConsoleHandle(nul)) << "a character device, but no console";
    CloseHandle(nul);

    wchar_t directory[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, directory), 0u);
    wchar_t name[MAX_PATH + 1];
    // With 0 as the number, the call picks a free name and creates the file. It is opened again
    // below with delete on close, so that closing the handle removes it.
    ASSERT_NE(GetTempFileNameW(directory, L"dudi", 0, name), 0u);
    const HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(isConsoleHandle(file));
    CloseHandle(file);

    EXPECT_FALSE(isConsoleHandle(nullptr));
    EXPECT_FALSE(isConsoleHandle(INVALID_HANDLE_VALUE));
}

// Standard handles missing at start: the process got none, INVALID_HANDLE_VALUE,
// or a value that is no open handle of its own (here one just closed).
TEST(WindowsDosConsole, AMissingStandardHandleIsClosed) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_NE(CreatePipe(&read, &write, nullptr, 0), 0);
    EXPECT_EQ(openHandleOrNull(read), read);
    // Only the reading end is closed; `write` stays open for the pipe without a reader at the end.
    CloseHandle(read);
    // Checked before anything else is opened, as Windows may give the number of a closed handle to
    // a new one.
    EXPECT_EQ(openHandleOrNull(read), nullptr) << "closed";
    EXPECT_EQ(openHandleOrNull(nullptr), nullptr);
    EXPECT_EQ(openHandleOrNull(INVALID_HANDLE_VALUE), nullptr);

    ConsoleBreak consoleBreak;
    WindowsKeyboard keyboard(consoleBreak, nullptr, false);
    EXPECT_EQ(readKeys(keyboard, 2), (std::vector<std::optional<Key>>{std::nullopt, std::nullopt}))
        << "a closed standard input is at its end";

    // Both handles are null, so neither is the console, and writing must simply return.
    WindowsDosConsole closed(StandardHandles{});
    EXPECT_FALSE(closed.standardInputIsConsole());
    EXPECT_FALSE(closed.standardOutputIsConsole());
    closed.writeStandardOutput("lost\r\n");

    // A pipe whose reader has gone: the writes fail and the text is lost.
    WindowsDosConsole piped(StandardHandles{nullptr, write});
    piped.writeStandardOutput("lost\r\n");
    // More than a pipe's buffer usually holds: with a reader present but idle the write could
    // block, but with none it fails at once.
    piped.writeStandardOutput(std::string(100000, 'x'));
    CloseHandle(write);
}

}  // namespace
}  // namespace dudi
