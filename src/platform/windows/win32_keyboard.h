// The keyboard on Windows: key events of the console input (ReadConsoleInputW)
// turned into keys by translateKeyEvent, or, when standard input is not the
// console, each byte read taken as the character typed.
//
// Console mode while the keyboard lives: no line input, no echo, no processed
// input (Ctrl+C is a key), no mouse events; window events on, for the resize
// that asks for a redraw. The mode found at start is given back on
// destruction.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/byte_stream_keys.h"
#include "platform/keyboard.h"
#include "platform/windows/console_break.h"

namespace dudi {

class WindowsKeyboard : public Keyboard {
public:
    // `input` is the standard input handle (a HANDLE); `isConsole` as the DOS
    // console services found it. `consoleBreak` reports the control events
    // and lives as long.
    WindowsKeyboard(ConsoleBreak& consoleBreak, void* input, bool isConsole);
    ~WindowsKeyboard() override;
    WindowsKeyboard(const WindowsKeyboard&) = delete;
    WindowsKeyboard& operator=(const WindowsKeyboard&) = delete;

    // The console: the next key, Ctrl+Break for a break reported by the
    // control handler, Redraw after a change of the buffer's size. Not the
    // console: the next byte; empty at the end. Either: empty at once while
    // an end request (the console closed, a log-off, a shutdown) is held.
    std::optional<Key> readKey() override;
    void discardTypeAhead() override;
    bool endRequested() const override;
    void holdEndRequests() override;

    // `task` runs once, when the keyboard first waits for its input: work that
    // the program has no need of before then is done while what it has shown
    // travels to the user and the answer comes back.
    void whenFirstWaiting(std::function<void()> task) { firstWait_ = std::move(task); }

private:
    std::optional<Key> readConsoleKey();
    std::optional<Key> readByte();
    // Waits for input records and turns them into keys; false when the
    // console cannot be read any more.
    bool readRecords();
    void runFirstWait();

    ConsoleBreak& consoleBreak_;
    void* input_;
    bool isConsole_;
    unsigned long savedMode_ = 0;
    bool modeSet_ = false;
    std::deque<Key> keys_;   // read from the console, not yet taken
    ByteStreamKeys stream_;  // an input that is not the console
    bool ended_ = false;
    std::function<void()> firstWait_;
};

}  // namespace dudi
