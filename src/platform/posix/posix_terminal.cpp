// Raw mode and the signal handlers. The handlers use only async-signal-safe
// calls (write, tcsetattr, tcgetpgrp, getpgrp, sigaction, sigprocmask, raise).
#include "platform/posix/posix_terminal.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>

namespace dudi {

namespace {

// The state the handlers need. It is written only while the handlers that
// read it cannot run (before they are installed, or with `rawMode` clear);
// the flags are the handlers' only writes.
struct HandlerState {
    int fd = -1;
    termios saved{};
    termios raw{};
    volatile std::sig_atomic_t rawMode = 0;  // the terminal is ours to restore
    volatile std::sig_atomic_t outputIsTerminal = 0;
    volatile std::sig_atomic_t interrupt = 0;
    volatile std::sig_atomic_t redraw = 0;
    volatile std::sig_atomic_t holdEnd = 0;    // SIGTERM and SIGHUP are held
    volatile std::sig_atomic_t endSignal = 0;  // the one held, 0 for none
    int wakeWrite = -1;
    volatile std::sig_atomic_t owned = 0;  // a PosixTerminal exists
    volatile std::sig_atomic_t atExitRegistered = 0;
};

HandlerState state;

// Colours, cursor visibility and cursor shape back to the terminal's own.
constexpr char kResetSequences[] = "\x1b[0m\x1b[?25h\x1b[0 q";

void giveTerminalBack(bool resetDisplay) {
    if (resetDisplay && state.outputIsTerminal != 0) {
        // After a hang-up the terminal may be gone; nothing to do about it.
        [[maybe_unused]] const ssize_t n =
            ::write(STDOUT_FILENO, kResetSequences, sizeof kResetSequences - 1);
    }
    if (state.rawMode != 0) {
        ::tcsetattr(state.fd, TCSANOW, &state.saved);
    }
}

void applyRawModeInForeground() {
    // A background process that sets the terminal is stopped by SIGTTOU.
    if (state.rawMode != 0 && ::tcgetpgrp(state.fd) == ::getpgrp()) {
        ::tcsetattr(state.fd, TCSANOW, &state.raw);
    }
}

void raiseWithDefaultAction(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
}

// Ends a wait that polls the wake-up pipe; a full pipe is already enough.
void wake() {
    if (state.wakeWrite >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(state.wakeWrite, &byte, 1);
    }
}

void onFatalSignal(int signal) {
    giveTerminalBack(true);
    raiseWithDefaultAction(signal);
}

void onEndRequest(int signal) {
    if (state.holdEnd == 0) {
        onFatalSignal(signal);
        return;
    }
    if (state.endSignal != 0) {
        return;  // a hang-up often comes twice, or with a SIGTERM: the end is under way
    }
    const int savedErrno = errno;
    state.endSignal = signal;
    wake();
    errno = savedErrno;
}

void onInterrupt(int) {
    const int savedErrno = errno;
    state.interrupt = 1;
    wake();
    errno = savedErrno;
}

void onWindowChange(int) {
    const int savedErrno = errno;
    state.redraw = 1;
    wake();
    errno = savedErrno;
}

void onContinue(int) {
    const int savedErrno = errno;
    applyRawModeInForeground();
    state.redraw = 1;
    wake();
    errno = savedErrno;
}

void install(int signal, void (*handler)(int), struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting poll or read returns EINTR
    ::sigaction(signal, &action, previous);
}

void onStop(int) {
    const int savedErrno = errno;
    giveTerminalBack(true);
    raiseWithDefaultAction(SIGTSTP);  // stops here until SIGCONT
    install(SIGTSTP, onStop, nullptr);
    applyRawModeInForeground();
    state.redraw = 1;
    wake();
    errno = savedErrno;
}

void restoreAtExit() {
    giveTerminalBack(false);
}

// The signals handled, in the order of `previousHandlers_`, with their handlers.
struct Handler {
    int signal;
    void (*handler)(int);
};
constexpr std::array<Handler, 11> kHandlers{{
    {SIGTERM, onEndRequest},
    {SIGHUP, onEndRequest},
    {SIGQUIT, onFatalSignal},
    {SIGABRT, onFatalSignal},
    {SIGSEGV, onFatalSignal},
    {SIGBUS, onFatalSignal},
    {SIGFPE, onFatalSignal},
    {SIGINT, onInterrupt},
    {SIGWINCH, onWindowChange},
    {SIGCONT, onContinue},
    {SIGTSTP, onStop},
}};

}  // namespace

static_assert(kHandlers.size() == PosixTerminal::kSignalCount);

PosixTerminal::PosixTerminal(int fd) : fd_(fd) {
    if (state.owned != 0) {
        throw std::logic_error("a second PosixTerminal");
    }
    state.owned = 1;
    state.fd = fd;
    state.outputIsTerminal = ::isatty(STDOUT_FILENO) == 1 ? 1 : 0;
    state.interrupt = 0;
    state.redraw = 0;
    state.holdEnd = 0;
    state.endSignal = 0;
    int wakePipe[2];
    if (::pipe(wakePipe) == 0) {
        for (int end : wakePipe) {
            ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
        }
        wakeRead_ = wakePipe[0];
        wakeWrite_ = wakePipe[1];
        state.wakeWrite = wakeWrite_;
    }
    termios settings{};
    isTerminal_ = ::isatty(fd) == 1 && ::tcgetattr(fd, &settings) == 0;
    if (isTerminal_) {
        state.saved = settings;
        eraseCharacter_ = settings.c_cc[VERASE];
        termios& raw = state.raw;
        raw = settings;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON | IXOFF);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // Belt and braces: no control character keeps a meaning of its own.
        const long disable = ::fpathconf(fd, _PC_VDISABLE);
        if (disable != -1) {
            for (int c : {VINTR, VQUIT, VSUSP, VSTART, VSTOP, VLNEXT, VDISCARD}) {
                raw.c_cc[c] = static_cast<cc_t>(disable);
            }
        }
    }
    for (std::size_t i = 0; i < kHandlers.size(); ++i) {
        install(kHandlers[i].signal, kHandlers[i].handler, &previousHandlers_[i]);
    }
    if (isTerminal_) {
        if (state.atExitRegistered == 0) {
            std::atexit(restoreAtExit);
            state.atExitRegistered = 1;
        }
        state.rawMode = 1;
        ::tcsetattr(fd, TCSANOW, &state.raw);
    }
}

PosixTerminal::~PosixTerminal() {
    restore();
    for (std::size_t i = 0; i < kHandlers.size(); ++i) {
        ::sigaction(kHandlers[i].signal, &previousHandlers_[i], nullptr);
    }
    state.wakeWrite = -1;
    for (int end : {wakeRead_, wakeWrite_}) {
        if (end >= 0) {
            ::close(end);
        }
    }
    state.holdEnd = 0;
    state.owned = 0;
    if (const int signal = state.endSignal; signal != 0) {
        raiseWithDefaultAction(signal);  // the run has made its end: now die of the signal
    }
}

void PosixTerminal::restore() {
    if (state.rawMode != 0) {
        state.rawMode = 0;  // first, so that a SIGCONT now does not apply raw mode again
        ::tcsetattr(fd_, TCSANOW, &state.saved);
    }
}

void PosixTerminal::discardInput() {
    if (isTerminal_) {
        ::tcflush(fd_, TCIFLUSH);
    }
}

bool PosixTerminal::takeInterrupt() {
    if (state.interrupt == 0) {
        return false;
    }
    state.interrupt = 0;
    return true;
}

void PosixTerminal::holdEndRequests() {
    state.holdEnd = 1;
}

int PosixTerminal::endRequest() {
    return state.endSignal;
}

void PosixTerminal::drainWake() {
    char bytes[64];
    while (wakeRead_ >= 0 && ::read(wakeRead_, bytes, sizeof bytes) > 0) {
    }
}

bool PosixTerminal::takeRedraw() {
    if (state.redraw == 0) {
        return false;
    }
    state.redraw = 0;
    return true;
}

}  // namespace dudi
