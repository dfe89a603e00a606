// Reading keys: wait for the console input or the break, read the records,
// translate the key events.
#include "platform/windows/win32_keyboard.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/win32_key_translation.h"
#include "platform/windows/win32_api.h"

namespace dudi {

namespace {

constexpr std::size_t kRecordsPerRead = 64;
constexpr DWORD kReadSize = 256;

// The repeat count is not carried over; readRecords applies it after the translation.
ConsoleKeyEvent keyEventOf(const KEY_EVENT_RECORD& record) {
    ConsoleKeyEvent event;
    event.keyDown = record.bKeyDown != 0;
    event.virtualKey = record.wVirtualKeyCode;
    event.character = static_cast<char16_t>(record.uChar.UnicodeChar);
    event.controlKeyState = record.dwControlKeyState;
    return event;
}

}  // namespace

WindowsKeyboard::WindowsKeyboard(ConsoleBreak& consoleBreak, void* input, bool isConsole)
    : consoleBreak_(consoleBreak), input_(input), isConsole_(isConsole) {
    DWORD mode = 0;
    if (isConsole_ && GetConsoleMode(input_, &mode) != 0) {
        // The mode is saved only once it has been read, and modeSet_ is true only if the change
        // succeeded, so the destructor gives back nothing that was not changed.
        savedMode_ = mode;
        // Virtual terminal input is turned off too, so that special keys arrive as key events and
        // not as escape sequences.
        mode &= ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                    ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
        mode |= ENABLE_WINDOW_INPUT;
        modeSet_ = SetConsoleMode(input_, mode) != 0;
    }
}

WindowsKeyboard::~WindowsKeyboard() {
    if (modeSet_) {
        SetConsoleMode(input_, savedMode_);
    }
}

std::optional<Key> WindowsKeyboard::readKey() {
    return isConsole_ ? readConsoleKey() : readByte();
}

// An end request goes before a break, and a break before keys already queued. The loop starts over
// after each read because the records may give no key at all, and because a wake by the signal
// leaves the break or request to be picked up at the top.
std::optional<Key> WindowsKeyboard::readConsoleKey() {
    for (;;) {
        if (endRequested()) {
            return std::nullopt;
        }
        if (consoleBreak_.take()) {
            return Key::of(KeyCode::CtrlBreak);
        }
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            return key;
        }
        if (ended_ || !readRecords()) {
            ended_ = true;
            return std::nullopt;  // the console is gone
        }
    }
}

void WindowsKeyboard::runFirstWait() {
    if (firstWait_) {
        // The member is emptied before the task is called, so it cannot run twice, even if it
        // throws or leads back here.
        std::exchange(firstWait_, nullptr)();
    }
}

bool WindowsKeyboard::readRecords() {
    runFirstWait();
    // The input comes first: when both are signalled the wait reports the lower index, so the
    // records are read and the break is found on the caller's next round. Without a signal handle
    // only the input is waited for.
    std::array<HANDLE, 2> waitFor{input_, consoleBreak_.signal()};
    const DWORD count = waitFor[1] != nullptr ? 2 : 1;
    const DWORD woke = WaitForMultipleObjects(count, waitFor.data(), FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 + 1) {
        return true;  // a break or an end request: the caller looks at them
    }
    if (woke != WAIT_OBJECT_0) {
        return false;
    }
    std::array<INPUT_RECORD, kRecordsPerRead> records{};
    DWORD read = 0;
    if (ReadConsoleInputW(input_, records.data(), static_cast<DWORD>(records.size()), &read) == 0) {
        return false;
    }
    for (DWORD i = 0; i < read; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            keys_.push_back(Key::of(KeyCode::Redraw));
        } else if (record.EventType == KEY_EVENT) {
            if (std::optional<Key> key = translateKeyEvent(keyEventOf(record.Event.KeyEvent))) {
                // A held key may arrive as one record with a count: 3 queues three keys, and a
                // count of 0 still queues one.
                const WORD repeats = std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1);
                keys_.insert(keys_.end(), repeats, *key);
            }
        }
    }
    return true;
}

std::optional<Key> WindowsKeyboard::readByte() {
    for (;;) {
        if (endRequested()) {
            return std::nullopt;
        }
        if (consoleBreak_.take()) {
            return Key::of(KeyCode::CtrlBreak);
        }
        if (std::optional<Key> key = stream_.next()) {
            return key;
        }
        // Tested after stream_ has been asked, so that keys still waiting there are handed out
        // before the end is reported.
        if (ended_) {
            return std::nullopt;
        }
        runFirstWait();
        std::array<char, kReadSize> bytes{};
        DWORD read = 0;
        // A pipe whose writer has gone reports ERROR_BROKEN_PIPE: its end, as 0
        // bytes are; a closed standard input (null) is at its end from the start.
        if (input_ == nullptr || ReadFile(input_, bytes.data(), kReadSize, &read, nullptr) == 0 ||
            read == 0) {
            // The end is remembered and the loop goes round once more, so stream_ is asked again
            // after the empty feed, and the input is not read again.
            ended_ = true;
            read = 0;
        }
        stream_.feed(std::string_view(bytes.data(), read));
    }
}

// A break not yet taken is dropped with the typed keys. Input that is not the console keeps its
// bytes, since stream_ is left alone.
void WindowsKeyboard::discardTypeAhead() {
    consoleBreak_.clear();
    if (isConsole_) {
        FlushConsoleInputBuffer(input_);
        keys_.clear();
    }
}

bool WindowsKeyboard::endRequested() const {
    return consoleBreak_.endRequested();
}

void WindowsKeyboard::holdEndRequests() {
    consoleBreak_.holdEndRequests();
}

}  // namespace dudi
