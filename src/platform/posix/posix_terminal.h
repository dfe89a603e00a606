// The keyboard terminal in raw mode, and the signals that must give it back.
// One PosixTerminal at a time. The first one installs the process's handlers,
// for good: for SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU,
// and the signals of a fault of the program itself (SIGABRT, SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS, and SIGEMT where the system has it), which
// no mask holds back. A signal the parent left ignored stays ignored.
// SIGWINCH, SIGCONT and every other signal whose default action ends the
// process (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, and where
// the system has them SIGPOLL, SIGPWR, SIGSTKFLT and the real-time signals)
// are taken where the program waits: the keyboard, the output and a read of
// an input file that has to wait (a FIFO, a pipe, a device) poll the
// terminal's signal descriptor. One that comes while the program does not wait
// (it reads a definition file that is there, it writes the hand-off file) is
// taken at the next wait, or at the end, when the terminal has been given
// back. SIGPIPE and SIGXFSZ are left alone: the program ignores them, so that
// a write to a pipe without a reader or past a file-size limit fails instead.
//
// The signal descriptor is a signalfd where the build uses Linux's own calls
// (the signals it takes are blocked and queued in it); elsewhere it is the
// reading end of a pipe, into which a handler for each of those signals writes
// the signal's number and whether the terminal raised it (a self-pipe). Both
// are polled at the same places and keep the same promises.
//
// Raw mode: no flow control (Ctrl+S, Ctrl+Q), no CR to LF, no line editing or
// echo, 8 bits. Ctrl+\ and Ctrl+Z arrive as bytes. Ctrl+C ends the process
// with SIGINT, as it ends any command, until the program reads keys or holds
// its end requests: nothing asks for a key yet, and a definition file that
// never ends loading (a FIFO, a terminal) must still be broken off; from then
// on it is a byte too, and SIGINT is taken from the descriptor. A SIGINT sent
// by a process (kill) is the break key instead, held for the first question;
// but one that comes while, or before, an input file's read waits ends the
// process as the Ctrl+C does. The kernel marks the terminal's SIGINT where it
// has the mark (SI_KERNEL); elsewhere a SIGINT that names no sending process
// and is not marked as sent by one is taken as the terminal's.
//
// The output processing is switched off only when standard output is the
// same terminal. Raw mode is applied with TCSANOW, so keys typed ahead are
// kept; how many bytes were already queued is noted, for they were translated
// under the settings in force when they were typed (with ICRNL, Enter came as
// LF).
//
// Every way out restores exactly the settings found at start: the destructor,
// an exit() that skips it, and the fatal signals, whose handler also drops
// the output the terminal has not taken yet and resets colours, cursor
// visibility and shape on a terminal output (without waiting for an output
// that takes nothing), then dies of the same signal. SIGTSTP, SIGTTIN and
// SIGTTOU give the terminal back in the same way before the process stops,
// and take it again when it continues.
//
// SIGTERM and SIGHUP are fatal in the same way until holdEndRequests(). From
// then on they are taken from the descriptor, and the first of them is held
// for the program, which ends the run itself at its next safe point (the
// keyboard and the output stop waiting at once); the destructor, after giving
// the terminal back, dies of the held signal, so that the exit status still
// tells what ended the run. Those that come while one is held change nothing
// (a hang-up often brings SIGHUP twice, or SIGHUP and SIGTERM); SIGQUIT still
// ends the process at once.
#pragma once

#include <cstddef>
#include <cstdint>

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
    // Raw mode when `fd` is a terminal; the handlers (by the first one) and
    // the signal descriptor either way.
    explicit PosixTerminal(int fd = STDIN_FILENO);
    ~PosixTerminal();
    PosixTerminal(const PosixTerminal&) = delete;
    PosixTerminal& operator=(const PosixTerminal&) = delete;

    int fd() const { return fd_; }
    bool isTerminal() const { return isTerminal_; }
    // Standard output is a terminal, as asked once at start.
    bool outputIsTerminal() const { return outputIsTerminal_; }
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
    // fatal signal, or an output given up, then leaves colours and cursor
    // alone, which the run never changed.
    void omitDisplayReset();

    // The terminal output `fd` is given up at an end, stalled: what it holds
    // unwritten is dropped, and it is sent the reset of colours, cursor
    // visibility and shape without waiting (unless omitted, as above), so
    // that at least the reset arrives.
    void abandonOutput(int fd) const;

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

    // Waits until the input `fd` can be read (or tells of its end or failure),
    // acting meanwhile on the signals as the keyboard's wait does. Until the
    // keys are read, a SIGINT held or coming meanwhile ends the process as a
    // Ctrl+C does. Returns at once, after one poll, when `fd` has its bytes.
    void waitReadable(int fd);

    // The signal descriptor (-1 when there is none), and acting on the
    // signals in it once a poll has seen it readable: the flags above are
    // set, and a signal that ends the process ends it.
    int signalFd() const { return signalFd_; }
    void takeSignals();

private:
    // Takes SIGINT (and, with `endRequests`, SIGTERM and SIGHUP) from the
    // descriptor from now on.
    void takeSignalsFromNowOn(bool endRequests);
    // Acts on one signal taken from the descriptor; `fromTerminal`: the
    // terminal raised it.
    void act(int signal, bool fromTerminal);

    int fd_;
    bool isTerminal_ = false;
    bool outputIsTerminal_ = false;
    std::uint8_t eraseCharacter_ = 0x7F;
    std::size_t typedAhead_ = 0;
    InputTranslation typedAheadTranslation_;
    int signalFd_ = -1;
    sigset_t originalMask_{};  // the mask found at start, put back at the end
    sigset_t asked_{};         // the signals whose disposition is known
};

}  // namespace dudi
