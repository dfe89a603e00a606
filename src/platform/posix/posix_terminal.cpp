// Raw mode, the signal handlers and the signal descriptor. The handlers use
// only async-signal-safe calls (write, fcntl, tcflush, tcsetattr or ioctl,
// tcgetpgrp, getpgrp, sigaction, sigprocmask, raise).
#include "platform/posix/posix_terminal.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "platform/posix/posix_features.h"

#if DUDI_HAVE_SIGNALFD
#include <sys/signalfd.h>
#endif

namespace dudi {

namespace {

// Signals are noted in the self-pipe as one byte each, and each is noted
// once until it is taken, as a blocked signal is pending once.
constexpr int kNotedSignals = 256;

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
    // Where SIGINT, and SIGTERM and SIGHUP, go: to the signal descriptor, or
    // (0) to what their handlers do on their own.
    volatile std::sig_atomic_t interruptTaken = 0;
    volatile std::sig_atomic_t endsTaken = 0;
    // The self-pipe's writing end (-1 without one), and the signals noted in
    // it and not yet taken.
    volatile std::sig_atomic_t pipeWrite = -1;
    volatile std::sig_atomic_t noted[kNotedSignals] = {};
    bool installed = false;    // the handlers, once per process
    sigset_t parentIgnored{};  // as the handlers found them
};

HandlerState state;

// Sets the terminal. The ioctl does it in one system call, where the C
// library's tcsetattr reads the settings before and after (three calls); the
// settings are the library's own, as tcgetattr gave them, and the kernel's
// part of them comes first.
void setTerminal(int fd, const termios& settings) {
#if DUDI_HAVE_TCSETS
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

// A SIGINT that the terminal raised for a Ctrl+C, not one a process sent.
// Linux and the BSDs mark the kernel's own signals; elsewhere a process's is
// marked as sent by one (kill, sigqueue) or names its sender.
bool raisedByTerminal(int code, [[maybe_unused]] pid_t sender) {
#ifdef SI_KERNEL
    return code == SI_KERNEL;
#else
    return code != SI_USER && code != SI_QUEUE && sender == 0;
#endif
}

// Notes `signal` in the self-pipe for the next wait; false when there is no
// self-pipe (the signal is then the handler's to act on). A signal already
// noted and not yet taken is not noted again.
bool note(int signal, bool fromTerminal) {
    const int fd = state.pipeWrite;
    if (fd < 0 || signal <= 0 || signal >= kNotedSignals) {
        return false;
    }
    if (state.noted[signal] == 0) {
        state.noted[signal] = 1;
        const int savedErrno = errno;
        const unsigned char bytes[2] = {static_cast<unsigned char>(signal),
                                        static_cast<unsigned char>(fromTerminal ? 1 : 0)};
        [[maybe_unused]] const ssize_t n = ::write(fd, bytes, sizeof bytes);
        errno = savedErrno;
    }
    return true;
}

// A Ctrl+C that the terminal turned into SIGINT ends the process until the
// keys are read; any other SIGINT is the break key, held for the next
// question. Where the signal descriptor takes SIGINT (once the keys are read,
// and while the load waits for an input file) it goes there instead.
void onInterrupt(int signal, siginfo_t* info, void*) {
    const bool fromTerminal = info != nullptr && raisedByTerminal(info->si_code, info->si_pid);
    if (state.keysRead == 0 && fromTerminal) {
        onFatalSignal(signal);
        return;
    }
    if (state.interruptTaken != 0 && note(signal, fromTerminal)) {
        return;
    }
    state.interrupt = 1;
}

// SIGTERM and SIGHUP: fatal until the program holds its end requests, then
// taken from the signal descriptor.
void onEndRequest(int signal) {
    if (state.endsTaken != 0 && note(signal, false)) {
        return;
    }
    onFatalSignal(signal);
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

// Without SA_RESTART a waiting poll, read or write returns EINTR.
void install(int signal, void (*handler)(int), int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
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
// a definition file included: those that end or stop it at once and those
// the kernel raises for a fault of the program itself, which no mask holds
// back.
struct Handler {
    int signal;
    void (*handler)(int);
};
constexpr Handler kHandlers[] = {
    {SIGTERM, onEndRequest},  {SIGHUP, onEndRequest},   {SIGQUIT, onFatalSignal},
    {SIGTSTP, onStop},        {SIGTTIN, onStop},        {SIGTTOU, onStop},
    {SIGABRT, onFatalSignal}, {SIGSEGV, onFatalSignal}, {SIGBUS, onFatalSignal},
    {SIGFPE, onFatalSignal},  {SIGILL, onFatalSignal},  {SIGTRAP, onFatalSignal},
    {SIGSYS, onFatalSignal},
#ifdef SIGEMT
    {SIGEMT, onFatalSignal},
#endif
};

// The signals taken from the signal descriptor where the program waits, from
// the start: a resize, a continue, and every other one whose default action
// ends the process, but SIGPIPE and SIGXFSZ (ignored: the write fails
// instead), and SIGKILL and SIGSTOP, which nothing can take. SIGPOLL is
// Linux's SIGIO, which ends a process; the BSDs' SIGIO is ignored unless
// handled, and is left so.
constexpr int kWaitedSignals[] = {
    SIGWINCH,  SIGCONT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// One past the highest signal number: the real-time signals can lie beyond NSIG.
int signalLimit() {
    int limit = NSIG;
#ifdef SIGRTMAX
    if (SIGRTMAX >= limit) {
        limit = SIGRTMAX + 1;
    }
#endif
    return limit;
}

sigset_t waitedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kWaitedSignals) {
        sigaddset(&set, signal);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        sigaddset(&set, signal);
    }
#endif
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

#if DUDI_HAVE_SIGNALFD

// The waited signals keep their default action: blocked, they never reach it.
void installWaitedHandlers() {}

// The signals taken are blocked and queued in a signalfd; it is opened for
// the waited signals, and for SIGINT, SIGTERM and SIGHUP once they are
// blocked in their turn, none the parent blocked. One mask for all of them
// costs one system call where a handler each would cost fifty.
int openSignalDescriptor(const sigset_t& originalMask) {
    sigset_t taken = waitedSignals();
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&taken, signal);
    }
    const int limit = signalLimit();
    for (int signal = 1; signal < limit; ++signal) {
        if (sigismember(&taken, signal) == 1 && sigismember(&originalMask, signal) == 1) {
            sigdelset(&taken, signal);
        }
    }
    const int fd = ::signalfd(-1, &taken, SFD_NONBLOCK | SFD_CLOEXEC);
    sigset_t blocked = waitedSignals();
    sigorset(&blocked, &blocked, &originalMask);
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
    return fd;
}

// `signals` go to the descriptor from now on (`taken`), or back to their
// handlers; one the parent blocked stays blocked.
void takeFromDescriptor(std::initializer_list<int> signals, bool taken,
                        const sigset_t& originalMask) {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : signals) {
        if (sigismember(&originalMask, signal) == 0) {
            sigaddset(&set, signal);
        }
    }
    ::sigprocmask(taken ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// The next signal in the descriptor; false when it holds none.
bool nextSignal(int fd, int& signal, bool& fromTerminal) {
    signalfd_siginfo info{};
    if (fd < 0 || ::read(fd, &info, sizeof info) != sizeof info) {
        return false;
    }
    signal = static_cast<int>(info.ssi_signo);
    fromTerminal = raisedByTerminal(info.ssi_code, static_cast<pid_t>(info.ssi_pid));
    return true;
}

// The process's mask as it was found; what the descriptor held is let
// through with it, the handlers acting on it as their own.
void closeSignalDescriptor(int fd, const sigset_t& originalMask) {
    if (fd >= 0) {
        ::close(fd);
    }
    ::sigprocmask(SIG_SETMASK, &originalMask, nullptr);
}

#else

// A handler for each waited signal notes it in the self-pipe. Without one
// (no terminal object lives, or it has no pipe) the signal acts at once: one
// that ends the process ends it, the terminal given back if it is held.
// SA_RESTART: the signal interrupts no call but the waits, as a blocked one.
void onWaitedSignal(int signal) {
    if (note(signal, false)) {
        return;
    }
    if (signal == SIGWINCH || signal == SIGCONT) {
        state.redraw = 1;
    } else if (state.owned != 0) {
        onFatalSignal(signal);
    } else {
        raiseWithDefaultAction(signal);
    }
}

bool nonBlockingAndClosedOnExec(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    const int fdFlags = ::fcntl(fd, F_GETFD);
    return flags != -1 && fdFlags != -1 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != -1 &&
           ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC) != -1;
}

void installWaitedHandlers() {
    const sigset_t waited = waitedSignals();
    const int limit = signalLimit();
    for (int signal = 1; signal < limit; ++signal) {
        if (sigismember(&waited, signal) == 1) {
            install(signal, onWaitedSignal, SA_RESTART);
        }
    }
}

// The self-pipe, its reading end returned, its writing end for the handlers;
// -1 when it cannot be had (the waits then see no signal, which the handlers
// then act on themselves). The mask is put back as it was found.
int openSignalDescriptor(const sigset_t& originalMask) {
    for (volatile std::sig_atomic_t& noted : state.noted) {
        noted = 0;
    }
    int ends[2] = {-1, -1};
    if (::pipe(ends) == 0 && nonBlockingAndClosedOnExec(ends[0]) &&
        nonBlockingAndClosedOnExec(ends[1])) {
        state.pipeWrite = ends[1];
    } else {
        for (int end : ends) {
            if (end >= 0) {
                ::close(end);
            }
        }
        ends[0] = -1;
    }
    ::sigprocmask(SIG_SETMASK, &originalMask, nullptr);
    return ends[0];
}

// The handlers note what the descriptor takes while the flags say so.
void takeFromDescriptor(std::initializer_list<int> signals, bool taken, const sigset_t&) {
    for (int signal : signals) {
        if (signal == SIGINT) {
            state.interruptTaken = taken ? 1 : 0;
        } else {
            state.endsTaken = taken ? 1 : 0;
        }
    }
}

bool nextSignal(int fd, int& signal, bool& fromTerminal) {
    unsigned char bytes[2] = {};
    if (fd < 0 || ::read(fd, bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    signal = bytes[0];
    fromTerminal = bytes[1] != 0;
    state.noted[signal] = 0;
    return true;
}

// The notes left act as the signals would have acted had they been let
// through now: SIGTERM and SIGHUP by their handler, the waited ones that end
// the process by their default action.
void closeSignalDescriptor(int fd, const sigset_t&) {
    const int pipeWrite = state.pipeWrite;
    state.pipeWrite = -1;
    if (pipeWrite >= 0) {
        ::close(pipeWrite);
    }
    int signal = 0;
    bool fromTerminal = false;
    while (nextSignal(fd, signal, fromTerminal)) {
        if (sigismember(&state.parentIgnored, signal) == 1 || signal == SIGINT ||
            signal == SIGWINCH || signal == SIGCONT) {
            continue;
        }
        if (signal == SIGTERM || signal == SIGHUP) {
            onFatalSignal(signal);
        } else {
            raiseWithDefaultAction(signal);
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

#endif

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
    state.interruptTaken = 0;
    state.endsTaken = 0;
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
        for (int c : {
                 VQUIT,
                 VSUSP,
                 VSTART,
                 VSTOP,
#ifdef VLNEXT
                 VLNEXT,
#endif
#ifdef VDISCARD
                 VDISCARD,
#endif
#ifdef VDSUSP
                 VDSUSP,
#endif
#ifdef VSTATUS
                 VSTATUS,
#endif
             }) {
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
        installWaitedHandlers();
        std::atexit(restoreAtExit);
        state.installed = true;
    }
    sigemptyset(&asked_);
    for (const Handler& h : kHandlers) {
        sigaddset(&asked_, h.signal);
    }
    sigaddset(&asked_, SIGINT);
    signalFd_ = openSignalDescriptor(originalMask_);  // and the mask set for the run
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
// depends on them. What the descriptor took and did not yet act on is let
// through now, the terminal being given back: a signal that ends the process
// and came too late to be taken ends it here.
PosixTerminal::~PosixTerminal() {
    restore();
    state.keysRead = 0;
    state.interruptTaken = 0;
    state.endsTaken = 0;
    state.owned = 0;
    closeSignalDescriptor(signalFd_, originalMask_);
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
    if (state.keysRead == 0) {
        // First the flag, which a stop's handler follows when it takes the
        // terminal again, then the settings: either order of the two ends in
        // the settings without ISIG.
        state.keysRead = 1;
        if (state.rawMode != 0) {
            setTerminal(state.fd, state.rawKeys);
        }
        // One call for all that goes to the descriptor now.
        if (endRequests) {
            takeFromDescriptor({SIGINT, SIGTERM, SIGHUP}, true, originalMask_);
        } else {
            takeFromDescriptor({SIGINT}, true, originalMask_);
        }
    } else if (endRequests) {
        takeFromDescriptor({SIGTERM, SIGHUP}, true, originalMask_);
    }
}

int PosixTerminal::endRequest() const {
    return state.endSignal;
}

void PosixTerminal::waitReadable(int fd) {
    std::array<pollfd, 2> wait{{{fd, POLLIN, 0}, {signalFd_, POLLIN, 0}}};
    if (::poll(wait.data(), 1, 0) != 0) {
        return;  // bytes, the end, or a failure, which the read tells
    }
    // Until the keys are read, a SIGINT is the end of a load that waits: the
    // descriptor takes it for the wait, so that none slips in between the
    // look at the flag and the poll.
    const bool loading = state.keysRead == 0;
    if (loading) {
        takeFromDescriptor({SIGINT}, true, originalMask_);
    }
    for (;;) {
        if (loading && state.interrupt != 0) {
            onFatalSignal(SIGINT);
        }
        const int ready = ::poll(wait.data(), wait.size(), -1);
        if (ready > 0 && wait[1].revents != 0) {
            takeSignals();
            continue;
        }
        if (ready > 0 || errno != EINTR) {
            break;
        }
    }
    if (loading) {
        takeFromDescriptor({SIGINT}, false, originalMask_);
    }
}

void PosixTerminal::takeSignals() {
    int signal = 0;
    bool fromTerminal = false;
    while (nextSignal(signalFd_, signal, fromTerminal)) {
        if (!leftIgnored(signal, asked_)) {
            act(signal, fromTerminal);
        }
    }
}

void PosixTerminal::act(int signal, bool fromTerminal) {
    switch (signal) {
        case SIGINT:
            if (fromTerminal && state.keysRead == 0) {
                onFatalSignal(signal);  // a Ctrl+C while the load waits
            }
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
