// Raw mode and the signal handlers. The handlers use only async-signal-safe
// calls (write, fcntl, tcsetattr, tcgetpgrp, getpgrp, sigaction, sigprocmask,
// raise).
#include "platform/posix/posix_terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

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
    volatile std::sig_atomic_t keysRead = 0;   // Ctrl+C is a key, no longer the end
    volatile std::sig_atomic_t endSignal = 0;  // the one held, 0 for none
    int wakeWrite = -1;
    volatile std::sig_atomic_t owned = 0;  // a PosixTerminal exists
    volatile std::sig_atomic_t atExitRegistered = 0;
};

HandlerState state;

// Colours, cursor visibility and cursor shape back to the terminal's own.
constexpr char kResetSequences[] = "\x1b[0m\x1b[?25h\x1b[0 q";

// One write that takes what the output accepts now: a terminal whose output is
// stopped, or whose other side reads nothing, must not hold up the end. The
// open file description is shared with the shell, so its flags are put back
// at once.
void writeWithoutWaiting(int fd, const char* bytes, std::size_t count) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1) {
        return;
    }
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    [[maybe_unused]] const ssize_t n = ::write(fd, bytes, count);
    ::fcntl(fd, F_SETFL, flags);
}

void giveTerminalBack(bool resetDisplay) {
    if (resetDisplay && state.outputIsTerminal != 0) {
        // After a hang-up the terminal may be gone; nothing to do about it.
        writeWithoutWaiting(STDOUT_FILENO, kResetSequences, sizeof kResetSequences - 1);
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

// A Ctrl+C that the terminal turned into SIGINT (the kernel sends it, not a
// process) ends the process until the keys are read; any other SIGINT is the
// break key, held for the next question.
void onInterrupt(int signal, siginfo_t* info, void*) {
    if (state.keysRead == 0 && info != nullptr && info->si_code == SI_KERNEL) {
        onFatalSignal(signal);
        return;
    }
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
    action.sa_flags = 0;  // no SA_RESTART: a waiting poll, read or write returns EINTR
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

using Saved = struct sigaction;

struct Handler {
    int signal;
    void (*handler)(int);
};

// The signals handled with a plain handler: those the program acts on, and
// every one whose default action ends the process, but SIGPIPE and SIGXFSZ
// (ignored: the write fails instead), SIGINT (below), and SIGKILL and
// SIGSTOP, which no handler can take.
std::vector<Handler> plainHandlers() {
    std::vector<Handler> handlers{
        {SIGTERM, onEndRequest},    {SIGHUP, onEndRequest},     {SIGWINCH, onWindowChange},
        {SIGCONT, onContinue},      {SIGTSTP, onStop},          {SIGQUIT, onFatalSignal},
        {SIGABRT, onFatalSignal},   {SIGSEGV, onFatalSignal},   {SIGBUS, onFatalSignal},
        {SIGFPE, onFatalSignal},    {SIGILL, onFatalSignal},    {SIGTRAP, onFatalSignal},
        {SIGSYS, onFatalSignal},    {SIGUSR1, onFatalSignal},   {SIGUSR2, onFatalSignal},
        {SIGALRM, onFatalSignal},   {SIGVTALRM, onFatalSignal}, {SIGPROF, onFatalSignal},
        {SIGXCPU, onFatalSignal},
#ifdef SIGIO
        {SIGIO, onFatalSignal},
#endif
#ifdef SIGPWR
        {SIGPWR, onFatalSignal},
#endif
#ifdef SIGSTKFLT
        {SIGSTKFLT, onFatalSignal},
#endif
#ifdef SIGEMT
        {SIGEMT, onFatalSignal},
#endif
#ifdef SIGLOST
        {SIGLOST, onFatalSignal},
#endif
    };
#ifdef SIGRTMIN
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        handlers.push_back({signal, onFatalSignal});
    }
#endif
    return handlers;
}

// Standard output shows on the terminal `fd`: then the output processing is ours.
bool sameTerminal(int fd, int other) {
    struct stat a {};
    struct stat b {};
    return ::isatty(other) == 1 && ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 &&
           S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

}  // namespace

void undoInputTranslation(char* bytes, std::size_t count, InputTranslation translation) {
    for (std::size_t i = 0; i < count; ++i) {
        if (translation.crToLf && bytes[i] == '\n') {
            bytes[i] = '\r';
        } else if (translation.lfToCr && bytes[i] == '\r') {
            bytes[i] = '\n';
        }
    }
}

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
    state.keysRead = 0;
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
        typedAheadTranslation_.crToLf = (settings.c_iflag & ICRNL) != 0;
        typedAheadTranslation_.lfToCr = (settings.c_iflag & INLCR) != 0;
        termios& raw = state.raw;
        raw = settings;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON | IXOFF);
        if (sameTerminal(fd, STDOUT_FILENO)) {
            raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        }
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
        raw.c_lflag |= ISIG;  // for VINTR alone, until readingKeys()
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // No other control character keeps a meaning of its own.
        const long disable = ::fpathconf(fd, _PC_VDISABLE);
        if (disable != -1) {
            for (int c : {VQUIT, VSUSP, VSTART, VSTOP, VLNEXT, VDISCARD}) {
                raw.c_cc[c] = static_cast<cc_t>(disable);
            }
#ifdef VDSUSP
            raw.c_cc[VDSUSP] = static_cast<cc_t>(disable);
#endif
        } else {
            raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
        }
    }
    for (const Handler& h : plainHandlers()) {
        previousHandlers_.emplace_back(h.signal, Saved{});
        install(h.signal, h.handler, &previousHandlers_.back().second);
    }
    struct sigaction interrupt {};
    interrupt.sa_sigaction = onInterrupt;
    sigemptyset(&interrupt.sa_mask);
    interrupt.sa_flags = SA_SIGINFO;
    previousHandlers_.emplace_back(SIGINT, Saved{});
    ::sigaction(SIGINT, &interrupt, &previousHandlers_.back().second);
    if (isTerminal_) {
        if (state.atExitRegistered == 0) {
            std::atexit(restoreAtExit);
            state.atExitRegistered = 1;
        }
        state.rawMode = 1;
        ::tcsetattr(fd, TCSANOW, &state.raw);
        int queued = 0;
        if (::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) {
            typedAhead_ = static_cast<std::size_t>(queued);
        }
    }
}

PosixTerminal::~PosixTerminal() {
    restore();
    for (const auto& [signal, previous] : previousHandlers_) {
        ::sigaction(signal, &previous, nullptr);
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

void PosixTerminal::omitDisplayReset() {
    state.outputIsTerminal = 0;
}

void PosixTerminal::discardInput() {
    if (isTerminal_) {
        ::tcflush(fd_, TCIFLUSH);
    }
    typedAhead_ = 0;
}

bool PosixTerminal::takeInterrupt() {
    if (state.interrupt == 0) {
        return false;
    }
    state.interrupt = 0;
    return true;
}

void PosixTerminal::holdEndRequests() {
    readingKeys();
    state.holdEnd = 1;
}

void PosixTerminal::readingKeys() {
    if (state.keysRead != 0) {
        return;
    }
    // The raw settings change under the handlers that read them: none runs
    // meanwhile (and a SIGTTOU blocked lets a background run set them too).
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previous);
    if (state.rawMode != 0 && (state.raw.c_lflag & ISIG) != 0) {
        state.raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
        ::tcsetattr(state.fd, TCSANOW, &state.raw);
    }
    state.keysRead = 1;
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

int PosixTerminal::endRequest() const {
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
