// Raw mode, the signal handlers and the signal descriptor. The handlers use
// only async-signal-safe calls (write, fcntl, tcflush, ioctl, tcgetpgrp,
// getpgrp, sigaction, sigprocmask, raise).
#include "platform/posix/posix_terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>

namespace dudi {

namespace {

// The state the handlers need. It is written only while the handlers that
// read it cannot run (before they are installed, or with `rawMode` clear);
// the flags are the handlers' only writes.
struct HandlerState {
    int fd = -1;
    termios saved{};
    termios raw{};                           // Ctrl+C still raises SIGINT
    termios rawKeys{};                       // Ctrl+C is a key: from readingKeys() on
    volatile std::sig_atomic_t rawMode = 0;  // the terminal is ours to restore
    volatile std::sig_atomic_t outputIsTerminal = 0;
    volatile std::sig_atomic_t interrupt = 0;
    volatile std::sig_atomic_t redraw = 0;
    volatile std::sig_atomic_t keysRead = 0;   // Ctrl+C is a key, no longer the end
    volatile std::sig_atomic_t endSignal = 0;  // the one held, 0 for none
    volatile std::sig_atomic_t owned = 0;      // a PosixTerminal exists
    bool installed = false;                    // the handlers, once per process
    sigset_t parentIgnored{};                  // as the handlers found them
};

HandlerState state;

// Sets the terminal in one system call: the C library's tcsetattr reads the
// settings before and after (three calls). The settings are the library's
// own, as tcgetattr gave them; the kernel's part of them comes first.
void setTerminal(int fd, const termios& settings) {
#ifdef TCSETS
    ::ioctl(fd, TCSETS, &settings);
#else
    ::tcsetattr(fd, TCSANOW, &settings);
#endif
}

const termios& rawSettings() {
    return state.keysRead != 0 ? state.rawKeys : state.raw;
}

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
        // What a stalled terminal holds unwritten goes first, so that the reset
        // arrives. After a hang-up the terminal may be gone; nothing to do about it.
        ::tcflush(STDOUT_FILENO, TCOFLUSH);
        writeWithoutWaiting(STDOUT_FILENO, kResetSequences, sizeof kResetSequences - 1);
    }
    if (state.rawMode != 0) {
        setTerminal(state.fd, state.saved);
    }
}

void applyRawModeInForeground() {
    // A background process that sets the terminal is stopped by SIGTTOU.
    if (state.rawMode != 0 && ::tcgetpgrp(state.fd) == ::getpgrp()) {
        setTerminal(state.fd, rawSettings());
    }
}

void unblock(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void raiseWithDefaultAction(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    unblock(signal);
    ::raise(signal);
}

void onFatalSignal(int signal) {
    giveTerminalBack(true);
    raiseWithDefaultAction(signal);
}

// A Ctrl+C that the terminal turned into SIGINT (the kernel sends it, not a
// process) ends the process until the keys are read; any other SIGINT is the
// break key, held for the next question. From readingKeys() on SIGINT is
// blocked and taken from the signal descriptor.
void onInterrupt(int signal, siginfo_t* info, void*) {
    if (state.keysRead == 0 && info != nullptr && info->si_code == SI_KERNEL) {
        onFatalSignal(signal);
        return;
    }
    state.interrupt = 1;
}

// Installs `action` for `signal`, but a signal the parent left ignored stays so.
void install(int signal, const struct sigaction& action) {
    struct sigaction previous {};
    ::sigaction(signal, &action, &previous);
    if (previous.sa_handler == SIG_IGN) {
        ::sigaction(signal, &previous, nullptr);
        sigaddset(&state.parentIgnored, signal);
    }
}

void install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a waiting poll, read or write returns EINTR
    install(signal, action);
}

// SIGTSTP, and SIGTTIN and SIGTTOU (a background run that touches the
// terminal, or a kill): the terminal given back, the process stopped by the
// same signal, and on continuing raw mode again. The SIGCONT that continued
// it wakes the waits through the signal descriptor, which asks for a redraw.
void onStop(int signal) {
    const int savedErrno = errno;
    giveTerminalBack(true);
    raiseWithDefaultAction(signal);  // stops here until SIGCONT
    install(signal, onStop);
    applyRawModeInForeground();
    state.redraw = 1;
    errno = savedErrno;
}

void restoreAtExit() {
    giveTerminalBack(false);
}

// The signals whose handler runs wherever the program is, a blocking read of
// a definition file from a FIFO included: those that end or stop it at once
// and those the kernel raises for a fault of the program itself, which no
// mask holds back.
struct Handler {
    int signal;
    void (*handler)(int);
};
constexpr Handler kHandlers[] = {
    // SIGTERM and SIGHUP until holdEndRequests(); from then on they are
    // blocked and taken from the signal descriptor.
    {SIGTERM, onFatalSignal}, {SIGHUP, onFatalSignal},  {SIGQUIT, onFatalSignal},
    {SIGTSTP, onStop},        {SIGTTIN, onStop},        {SIGTTOU, onStop},
    {SIGABRT, onFatalSignal}, {SIGSEGV, onFatalSignal}, {SIGBUS, onFatalSignal},
    {SIGFPE, onFatalSignal},  {SIGILL, onFatalSignal},  {SIGTRAP, onFatalSignal},
    {SIGSYS, onFatalSignal},
};

// The signals blocked from the start and taken from the signal descriptor
// where the program waits: a resize, a continue, and every other one whose
// default action ends the process, but SIGPIPE and SIGXFSZ (ignored: the
// write fails instead), and SIGKILL and SIGSTOP, which nothing can take. One
// mask for all of them costs one system call where a handler each would cost
// fifty.
sigset_t waitedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGWINCH, SIGCONT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                       SIGIO, SIGPWR, SIGSTKFLT}) {
        sigaddset(&set, signal);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        sigaddset(&set, signal);
    }
    return set;
}

// Whether `signal`, which has no handler of ours, was left ignored by the
// parent: then it changes nothing. Asked once per signal, when it first comes.
bool leftIgnored(int signal, sigset_t& asked) {
    if (sigismember(&asked, signal) == 0) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            sigaddset(&state.parentIgnored, signal);
        }
        sigaddset(&asked, signal);
    }
    return sigismember(&state.parentIgnored, signal) == 1;
}

// The terminal `other` is the terminal `fd`: then the output processing is ours.
bool sameTerminal(int fd, int other) {
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && S_ISCHR(a.st_mode) &&
           S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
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
    state.interrupt = 0;
    state.redraw = 0;
    state.keysRead = 0;
    state.endSignal = 0;
    termios settings{};
    isTerminal_ = ::tcgetattr(fd, &settings) == 0;
    outputIsTerminal_ = fd == STDOUT_FILENO ? isTerminal_ : ::isatty(STDOUT_FILENO) == 1;
    state.outputIsTerminal = outputIsTerminal_ ? 1 : 0;
    if (isTerminal_) {
        state.saved = settings;
        eraseCharacter_ = settings.c_cc[VERASE];
        typedAheadTranslation_.crToLf = (settings.c_iflag & ICRNL) != 0;
        typedAheadTranslation_.lfToCr = (settings.c_iflag & INLCR) != 0;
        termios& raw = state.raw;
        raw = settings;
        raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                              ICRNL | IXON | IXOFF);
        if (state.outputIsTerminal != 0 && sameTerminal(fd, STDOUT_FILENO)) {
            raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        }
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
        raw.c_lflag |= ISIG;  // for VINTR alone, until readingKeys()
        raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        raw.c_cflag |= CS8;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        // No other control character keeps a meaning of its own.
        for (int c : {VQUIT, VSUSP, VSTART, VSTOP, VLNEXT, VDISCARD}) {
            raw.c_cc[c] = _POSIX_VDISABLE;
        }
        state.rawKeys = raw;
        state.rawKeys.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    }
    // Every signal held while the handlers and the mask are set up: one that
    // the parent left ignored and that comes meanwhile is dropped when SIG_IGN
    // is put back.
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &originalMask_);
    if (!state.installed) {
        sigemptyset(&state.parentIgnored);
        for (const Handler& h : kHandlers) {
            install(h.signal, h.handler);
        }
        struct sigaction interrupt {};
        interrupt.sa_sigaction = onInterrupt;
        sigemptyset(&interrupt.sa_mask);
        interrupt.sa_flags = SA_SIGINFO;
        install(SIGINT, interrupt);
        std::atexit(restoreAtExit);
        state.installed = true;
    }
    sigemptyset(&asked_);
    for (const Handler& h : kHandlers) {
        sigaddset(&asked_, h.signal);
    }
    sigaddset(&asked_, SIGINT);
    // The descriptor takes the waited signals and, once they are blocked in
    // their turn, SIGINT, SIGTERM and SIGHUP; none the parent blocked.
    sigset_t taken = waitedSignals();
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&taken, signal);
    }
    for (int signal = 1; signal < NSIG; ++signal) {
        if (sigismember(&taken, signal) == 1 && sigismember(&originalMask_, signal) == 1) {
            sigdelset(&taken, signal);
        }
    }
    signalFd_ = ::signalfd(-1, &taken, SFD_NONBLOCK | SFD_CLOEXEC);
    sigset_t blocked = waitedSignals();
    sigorset(&blocked, &blocked, &originalMask_);
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    if (isTerminal_) {
        state.rawMode = 1;
        setTerminal(fd, state.raw);
        int queued = 0;
        if (::ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) {
            typedAhead_ = static_cast<std::size_t>(queued);
        }
    }
}

// The handlers stay: the process ends soon after, and nothing else of it
// depends on them. What was blocked for the descriptor is let through now,
// the terminal being given back: a signal that ends the process and came too
// late to be taken ends it here.
PosixTerminal::~PosixTerminal() {
    restore();
    if (signalFd_ >= 0) {
        ::close(signalFd_);
    }
    state.keysRead = 0;
    state.owned = 0;
    ::sigprocmask(SIG_SETMASK, &originalMask_, nullptr);
    if (const int signal = state.endSignal; signal != 0) {
        raiseWithDefaultAction(signal);  // the run has made its end: now die of the signal
    }
}

void PosixTerminal::restore() {
    if (state.rawMode != 0) {
        state.rawMode = 0;  // first, so that a SIGCONT now does not apply raw mode again
        setTerminal(fd_, state.saved);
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
    takeSignalsFromNowOn(true);
}

void PosixTerminal::readingKeys() {
    if (state.keysRead == 0) {
        takeSignalsFromNowOn(false);
    }
}

void PosixTerminal::takeSignalsFromNowOn(bool endRequests) {
    sigset_t taken;
    sigemptyset(&taken);
    if (state.keysRead == 0) {
        // First the flag, which a stop's handler follows when it takes the
        // terminal again, then the settings: either order of the two ends in
        // the settings without ISIG.
        state.keysRead = 1;
        if (state.rawMode != 0) {
            setTerminal(state.fd, state.rawKeys);
        }
        sigaddset(&taken, SIGINT);
    }
    if (endRequests) {
        sigaddset(&taken, SIGTERM);
        sigaddset(&taken, SIGHUP);
    }
    ::sigprocmask(SIG_BLOCK, &taken, nullptr);
}

int PosixTerminal::endRequest() const {
    return state.endSignal;
}

void PosixTerminal::takeSignals() {
    signalfd_siginfo info{};
    while (signalFd_ >= 0 && ::read(signalFd_, &info, sizeof info) == sizeof info) {
        const int signal = static_cast<int>(info.ssi_signo);
        if (leftIgnored(signal, asked_)) {
            continue;
        }
        switch (signal) {
            case SIGINT:
                state.interrupt = 1;
                break;
            case SIGTERM:
            case SIGHUP:
                // A hang-up often comes twice, or with a SIGTERM: the first is the end.
                if (state.endSignal == 0) {
                    state.endSignal = signal;
                }
                break;
            case SIGCONT:
                applyRawModeInForeground();
                state.redraw = 1;
                break;
            case SIGWINCH:
                state.redraw = 1;
                break;
            default:
                onFatalSignal(signal);  // no handler of ours: it dies of it
        }
    }
}

bool PosixTerminal::takeRedraw() {
    if (state.redraw == 0) {
        return false;
    }
    state.redraw = 0;
    return true;
}

void PosixTerminal::abandonOutput(int fd) const {
    ::tcflush(fd, TCOFLUSH);
    if (state.outputIsTerminal != 0) {
        writeWithoutWaiting(fd, kResetSequences, sizeof kResetSequences - 1);
    }
}

}  // namespace dudi
