// Reading keys: poll and read, then the decoder. The decoder's wait for the
// rest of a key is 50 ms in all, enough for a local terminal and ssh;
// multiplexers have already held a lone Esc for their own escape time.
#include "platform/posix/posix_keyboard.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include <poll.h>
#include <unistd.h>

namespace dudi {

namespace {

constexpr std::chrono::milliseconds kSequenceWait{50};
constexpr std::size_t kReadSize = 256;

}  // namespace

PosixKeyboard::PosixKeyboard(PosixTerminal& terminal, bool utf8)
    : terminal_(terminal),
      decoder_(terminal.eraseCharacter(), utf8),
      typedAhead_(terminal.typedAhead()) {}

std::optional<Key> PosixKeyboard::readKey() {
    terminal_.readingKeys();
    return terminal_.isTerminal() ? readTerminalKey() : readByte();
}

std::optional<Key> PosixKeyboard::signalledKey() {
    if (terminal_.takeInterrupt()) {
        return Key::of(KeyCode::CtrlBreak);
    }
    if (terminal_.takeRedraw()) {
        return Key::of(KeyCode::Redraw);
    }
    return std::nullopt;
}

std::optional<Key> PosixKeyboard::readTerminalKey() {
    std::string read;
    for (;;) {
        if (endRequested()) {
            return std::nullopt;
        }
        if (std::optional<Key> key = signalledKey()) {
            return key;
        }
        if (std::optional<Key> key = decoder_.next()) {
            waitingSince_.reset();
            return key;
        }
        if (ended_) {
            // The terminal hung up. The kernel sends its SIGHUP to the session's
            // leader, which need not pass it on: the hang-up is taken as that
            // signal (held in the signal descriptor once end requests are).
            ::raise(SIGHUP);
            terminal_.takeSignals();
            return std::nullopt;
        }
        int timeout = -1;
        if (!decoder_.waiting()) {
            waitingSince_.reset();  // what was waited for made a key or was dropped
        } else {
            const auto now = std::chrono::steady_clock::now();
            if (!waitingSince_) {
                waitingSince_ = now;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *waitingSince_ + kSequenceWait - now);
            if (left.count() <= 0) {
                decoder_.expire();
                waitingSince_.reset();
                continue;
            }
            timeout = static_cast<int>(left.count());
        }
        read.clear();
        if (fill(read, timeout)) {
            decoder_.feed(read);
        }
    }
}

std::optional<Key> PosixKeyboard::readByte() {
    for (;;) {
        if (endRequested()) {
            return std::nullopt;
        }
        if (std::optional<Key> key = signalledKey()) {
            return key;
        }
        if (std::optional<Key> key = stream_.next()) {
            return key;
        }
        if (ended_) {
            return std::nullopt;
        }
        std::string read;
        if (fill(read, -1)) {
            stream_.feed(read);
        }
    }
}

bool PosixKeyboard::keyWaiting() const {
    return terminal_.isTerminal() ? decoder_.keyReady() : stream_.holdsInput();
}

bool PosixKeyboard::fill(std::string& into, int timeoutMilliseconds) {
    if (firstWait_) {
        std::exchange(firstWait_, nullptr)();
    }
    std::array<pollfd, 2> wait{{{terminal_.fd(), POLLIN, 0}, {terminal_.signalFd(), POLLIN, 0}}};
    const int ready = ::poll(wait.data(), wait.size(), timeoutMilliseconds);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
        return false;
    }
    if (ready > 0 && wait[1].revents != 0) {
        terminal_.takeSignals();  // a signal came: the caller looks at the flags first
        return false;
    }
    std::array<char, kReadSize> buffer{};
    const ssize_t n = ready < 0 ? -1 : ::read(terminal_.fd(), buffer.data(), buffer.size());
    if (n > 0) {
        const auto count = static_cast<std::size_t>(n);
        const std::size_t typedAhead = std::min(count, typedAhead_);
        undoInputTranslation(buffer.data(), typedAhead, terminal_.typedAheadTranslation());
        typedAhead_ -= typedAhead;
        into.append(buffer.data(), count);
        return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return false;
    }
    ended_ = true;  // the end of the input, a hang-up, or an input that cannot be read
    return false;
}

void PosixKeyboard::discardTypeAhead() {
    if (terminal_.isTerminal()) {
        terminal_.discardInput();
        typedAhead_ = 0;
        decoder_.clear();
        waitingSince_.reset();
    }
}

}  // namespace dudi
