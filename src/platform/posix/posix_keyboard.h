// The keyboard on POSIX: keys decoded from the terminal on standard input, or,
// when standard input is not a terminal, each byte read taken as the
// character typed.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_stream_keys.h"
#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/posix/posix_terminal.h"

namespace dudi {

class PosixKeyboard : public Keyboard {
public:
    // `terminal` outlives the keyboard. `utf8`: the terminal sends UTF-8 (else
    // Latin-1), as the locale's character set says (localeCharacterSet()).
    PosixKeyboard(PosixTerminal& terminal, bool utf8);

    // A terminal: the next key, or Ctrl+Break for a SIGINT, or Redraw after a
    // resize or a continue. Not a terminal: the next byte; empty at the end.
    // Either: empty at once while a SIGTERM or SIGHUP is held. A terminal that
    // hangs up counts as a SIGHUP.
    std::optional<Key> readKey() override;
    void discardTypeAhead() override;
    void expectKeys() override { terminal_.readingKeys(); }
    bool keyWaiting() const override;
    bool endRequested() const override { return terminal_.endRequest() != 0; }
    void holdEndRequests() override { terminal_.holdEndRequests(); }

    // `task` runs once, when the keyboard first waits for its input: work that
    // the program has no need of before then is done while what it has shown
    // travels to the user and the answer comes back.
    void whenFirstWaiting(std::function<void()> task) { firstWait_ = std::move(task); }

private:
    // Ctrl+Break for a SIGINT, Redraw after a resize or a continue, taken
    // before any key waiting; empty when neither came.
    std::optional<Key> signalledKey();
    std::optional<Key> readTerminalKey();
    std::optional<Key> readByte();
    // One poll (of the input and the terminal's signal descriptor) and read of up
    // to 256 bytes; false when `timeout` ran out or a signal came. Sets ended_
    // at the end of the input. The bytes typed ahead of raw mode come back as
    // they were typed.
    bool fill(std::string& into, int timeoutMilliseconds);

    PosixTerminal& terminal_;
    KeyDecoder decoder_;
    std::optional<std::chrono::steady_clock::time_point> waitingSince_;
    ByteStreamKeys stream_;   // an input that is not a terminal
    std::size_t typedAhead_;  // bytes queued before raw mode, not yet read
    bool ended_ = false;
    std::function<void()> firstWait_;
};

}  // namespace dudi
