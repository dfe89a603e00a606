// The keyboard terminal in raw mode, and the signals that must give it back.
// One PosixTerminal at a time: it owns the process's handlers for SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGTSTP, SIGCONT
// and SIGWINCH while it lives.
//
// Raw mode: no signals from keys (Ctrl+C, Ctrl+\ and Ctrl+Z arrive as bytes),
// no flow control (Ctrl+S, Ctrl+Q), no CR to LF, no line editing or echo, no
// output processing, 8 bits. It is applied with TCSANOW, so keys typed ahead
// are kept. Every way out restores exactly the settings found at start: the
// destructor, an exit() that skips it, and the fatal signals, whose handler
// also resets colours, cursor visibility and shape on a terminal output, then
// dies of the same signal.
//
// SIGTERM and SIGHUP are fatal in the same way until holdEndRequests(). From
// then on the first of them is held for the program, which ends the run
// itself at its next safe point (the keyboard stops waiting at once); the
// destructor, after giving the terminal back, dies of the held signal, so
// that the exit status still tells what ended the run. Those that come while
// one is held change nothing (a hang-up often brings SIGHUP twice, or SIGHUP
// and SIGTERM); SIGQUIT still ends the process at once.
//
// Every handler also writes a byte to a wake-up pipe: a wait that polls it
// beside the terminal cannot sleep through a signal that came just before it.
#pragma once

#include <array>
#include <cstdint>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace dudi {

class PosixTerminal {
public:
    // Raw mode when `fd` is a terminal; the handlers are installed either way.
    explicit PosixTerminal(int fd = STDIN_FILENO);
    ~PosixTerminal();
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    int fd() const { return fd_; }
    bool isTerminal() const { return isTerminal_; }
    // The terminal's erase character (VERASE) as found at start; 7Fh without a terminal.
    std::uint8_t eraseCharacter() const { return eraseCharacter_; }

    // Throws away the bytes the terminal holds unread.
    void discardInput();

    // Gives the terminal its settings back ahead of the destructor (for an end
    // that prints after it). Raw mode is not applied again afterwards.
    void restore();

    // SIGINT arrived (only from kill: Ctrl+C is a byte in raw mode). Taken once.
    static bool takeInterrupt();
    // What the display showed may be lost: a resize, a continue after a stop.
    // Taken once.
    static bool takeRedraw();

    // From now on SIGTERM and SIGHUP are held for the program (see above).
    void holdEndRequests();
    // The held SIGTERM or SIGHUP, 0 for none. It stays until the process ends.
    static int endRequest();

    // The read end of the wake-up pipe (-1 when there is none), and taking
    // the bytes out of it once a poll has seen it readable.
    int wakeFd() const { return wakeRead_; }
    void drainWake();

    static constexpr std::size_t kSignalCount = 11;

private:
    int fd_;
    bool isTerminal_ = false;
    std::uint8_t eraseCharacter_ = 0x7F;
    std::array<struct sigaction, kSignalCount> previousHandlers_{};
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
};

}  // namespace dudi
