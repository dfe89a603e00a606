// The keyboard terminal in raw mode, and the signals that must give it back.
// One PosixTerminal at a time: it owns the process's handlers for SIGINT,
// SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGWINCH and every signal whose default
// action ends the process (SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGIO, SIGPWR, SIGSTKFLT and the real-time signals) while it lives. SIGPIPE
// and SIGXFSZ are left alone: the program ignores them, so that a write to a
// pipe without a reader or past a file-size limit fails instead.
//
// Raw mode: no flow control (Ctrl+S, Ctrl+Q), no CR to LF, no line editing or
// echo, 8 bits. Ctrl+\ and Ctrl+Z arrive as bytes. Ctrl+C ends the process
// with SIGINT, as it ends any command, until the program reads keys or holds
// its end requests: nothing asks for a key yet, and a definition file that
// never ends loading (a FIFO, a terminal) must still be broken off; from then
// on it is a byte too. The
// output processing is switched off only when standard output is the same
// terminal. Raw mode is applied with TCSANOW, so keys typed ahead are kept;
// how many bytes were already queued is noted, for they were translated under
// the settings in force when they were typed (with ICRNL, Enter came as LF).
//
// Every way out restores exactly the settings found at start: the destructor,
// an exit() that skips it, and the fatal signals, whose handler also resets
// colours, cursor visibility and shape on a terminal output (without waiting
// for an output that takes nothing), then dies of the same signal.
//
// SIGTERM and SIGHUP are fatal in the same way until holdEndRequests(). From
// then on the first of them is held for the program, which ends the run
// itself at its next safe point (the keyboard and the output stop waiting at
// once); the destructor, after giving the terminal back, dies of the held
// signal, so that the exit status still tells what ended the run. Those that
// come while one is held change nothing (a hang-up often brings SIGHUP twice,
// or SIGHUP and SIGTERM); SIGQUIT still ends the process at once.
//
// Every handler also writes a byte to a wake-up pipe: a wait that polls it
// beside the terminal cannot sleep through a signal that came just before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <signal.h>
#include <termios.h>
#include <unistd.h>

namespace dudi {

// What the terminal did to the bytes typed before raw mode: Enter (CR) came
// as LF under ICRNL, Ctrl+J (LF) as CR under INLCR.
struct InputTranslation {
    bool crToLf = false;
    bool lfToCr = false;
};

// Gives the bytes back as they were typed.
void undoInputTranslation(char* bytes, std::size_t count, InputTranslation translation);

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

    // The bytes that were queued when raw mode began, and what the settings
    // then in force did to them.
    std::size_t typedAhead() const { return typedAhead_; }
    InputTranslation typedAheadTranslation() const { return typedAheadTranslation_; }

    // Throws away the bytes the terminal holds unread.
    void discardInput();

    // Gives the terminal its settings back ahead of the destructor (for an end
    // that prints after it). Raw mode is not applied again afterwards.
    void restore();

    // The display is the stream of text, even on a terminal (TERM=dumb): a
    // fatal signal then gives the settings back without resetting colours
    // and cursor, which the run never changed.
    void omitDisplayReset();

    // SIGINT arrived (from kill, or from a Ctrl+C that no longer ends the
    // process). Taken once.
    bool takeInterrupt();
    // What the display showed may be lost: a resize, a continue after a stop.
    // Taken once.
    bool takeRedraw();

    // From now on SIGTERM and SIGHUP are held for the program, and Ctrl+C is
    // a key (see above).
    void holdEndRequests();
    // From now on Ctrl+C is a key: the program reads the keyboard.
    void readingKeys();
    // The held SIGTERM or SIGHUP, 0 for none. It stays until the process ends.
    int endRequest() const;

    // The read end of the wake-up pipe (-1 when there is none), and taking
    // the bytes out of it once a poll has seen it readable.
    int wakeFd() const { return wakeRead_; }
    void drainWake();

private:
    int fd_;
    bool isTerminal_ = false;
    std::uint8_t eraseCharacter_ = 0x7F;
    std::size_t typedAhead_ = 0;
    InputTranslation typedAheadTranslation_;
    std::vector<std::pair<int, struct sigaction>> previousHandlers_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
};

}  // namespace dudi
