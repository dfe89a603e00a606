// The keyboard on a real pseudo-terminal: raw mode, the wait for the rest of
// a key, signals, and the input that is not a terminal. The write loop of the
// standard output against outputs that misbehave: a pseudo-terminal nobody
// reads, and a pipe whose reader has gone.
#include "platform/posix/posix_keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/descriptor_output.h"
#include "platform/posix/standard_handles.h"
#include "posix/pseudo_terminal.h"

namespace dudi {
namespace {

using namespace std::chrono_literals;

bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class PosixKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!pty.ok()) {
            GTEST_SKIP() << "no pseudo-terminal here";
        }
        before = pty.settings();
    }
    Pty pty;
    termios before{};
};

TEST_F(PosixKeyboardTest, RawModeWhileItLivesAndTheSameSettingsAfter) {
    {
        PosixTerminal terminal(pty.slave());
        ASSERT_TRUE(terminal.isTerminal());
        EXPECT_EQ(terminal.eraseCharacter(), before.c_cc[VERASE]);
        termios raw = pty.settings();
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
        EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
        EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        // Standard output is not this terminal: its output processing stays.
        EXPECT_EQ(raw.c_oflag, before.c_oflag);
        // Until the run holds its end requests, Ctrl+C ends the process, and
        // it alone: Ctrl+\ and Ctrl+Z have no meaning of their own.
        EXPECT_NE(raw.c_lflag & ISIG, 0u);
        EXPECT_EQ(raw.c_cc[VINTR], before.c_cc[VINTR]);
        EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
        EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);

        PosixKeyboard keyboard(terminal, true);
        keyboard.holdEndRequests();
        raw = pty.settings();
        EXPECT_EQ(raw.c_lflag & ISIG, 0u);
        pty.type("\x03\r\x1a\x13");  // Ctrl+C, Enter, Ctrl+Z, Ctrl+S arrive as bytes
        for (std::uint8_t c : {0x03, 0x0D, 0x1A, 0x13}) {
            EXPECT_EQ(keyboard.readKey(), Key::typed(c));
        }
    }
    EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST_F(PosixKeyboardTest, TellsEscFromTheStartOfASequenceByTheWait) {
    PosixTerminal terminal(pty.slave());
    PosixKeyboard keyboard(terminal, true);

    pty.type("\x1b[1;5D");
    EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::CtrlLeft));

    pty.type("\x1b");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(keyboard.readKey(), Key::typed(0x1B));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
    pty.type("[D");
    EXPECT_EQ(keyboard.readKey(), Key::typed('['));
    EXPECT_EQ(keyboard.readKey(), Key::typed('D'));

    // The rest of a sequence 10 ms behind its Esc still makes one key.
    std::thread slowLine([&] {
        pty.type("\x1b");
        std::this_thread::sleep_for(10ms);
        pty.type("[");
        std::this_thread::sleep_for(10ms);
        pty.type("D");
    });
    EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::Left));
    slowLine.join();

    // A sequence that makes no key (Ctrl+Up, split after its Esc) ends its
    // wait: the next sequence split the same way has the whole wait again.
    std::thread droppedThenSlow([&] {
        pty.type("\x1b");
        std::this_thread::sleep_for(10ms);
        pty.type("[1;5A");
        std::this_thread::sleep_for(80ms);
        pty.type("\x1b");
        std::this_thread::sleep_for(10ms);
        pty.type("[D");
    });
    EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::Left));
    droppedThenSlow.join();
}

TEST_F(PosixKeyboardTest, SignalsBecomeKeys) {
    PosixTerminal terminal(pty.slave());
    PosixKeyboard keyboard(terminal, true);
    pty.type("a");
    // Sent before the keys are read (while the menu is drawn): held for the
    // first question. Each SIGINT is one Ctrl+Break, before and after.
    std::raise(SIGINT);
    EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::CtrlBreak));
    std::raise(SIGWINCH);
    EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::Redraw));
    std::raise(SIGINT);
    EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::CtrlBreak));
    EXPECT_EQ(keyboard.readKey(), Key::typed('a'));

    // A signal while the keyboard waits ends the wait.
    const pthread_t waiting = ::pthread_self();
    std::thread later([waiting] {
        std::this_thread::sleep_for(20ms);
        ::pthread_kill(waiting, SIGINT);
    });
    EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::CtrlBreak));
    later.join();
}

TEST_F(PosixKeyboardTest, DiscardsTheTypeAhead) {
    PosixTerminal terminal(pty.slave());
    PosixKeyboard keyboard(terminal, true);
    pty.type("xyz\x1b[");
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(keyboard.readKey(), Key::typed('x'));
    keyboard.discardTypeAhead();
    pty.type("q");
    EXPECT_EQ(keyboard.readKey(), Key::typed('q'));
}

TEST_F(PosixKeyboardTest, AFatalSignalGivesTheTerminalBackAndKillsWithThatSignal) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PosixTerminal terminal(pty.slave());
        std::raise(SIGTERM);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(sameSettings(pty.settings(), before));
}

TEST_F(PosixKeyboardTest, KeysTypedBeforeRawModeAreReadAsTheyWereTyped) {
    pty.type("3\r");  // cooked, with ICRNL: the terminal queues "3\n"
    pollfd line{pty.slave(), POLLIN, 0};
    ASSERT_EQ(::poll(&line, 1, 5000), 1);  // the line discipline has taken the line
    PosixTerminal terminal(pty.slave());
    EXPECT_EQ(terminal.typedAhead(), 2u);
    PosixKeyboard keyboard(terminal, true);
    EXPECT_EQ(keyboard.readKey(), Key::typed('3'));
    EXPECT_EQ(keyboard.readKey(), Key::typed(0x0D));  // Enter
    pty.type("\n");                                   // in raw mode: Ctrl+J
    EXPECT_EQ(keyboard.readKey(), Key::typed(0x0A));
}

TEST(UndoInputTranslation, GivesBackTheLineEndsTyped) {
    std::string bytes = "a\nb\r";
    undoInputTranslation(bytes.data(), bytes.size(), {true, false});
    EXPECT_EQ(bytes, "a\rb\r");
    bytes = "a\nb\r";
    undoInputTranslation(bytes.data(), bytes.size(), {true, true});  // the two swapped
    EXPECT_EQ(bytes, "a\rb\n");
    bytes = "a\nb\r";
    undoInputTranslation(bytes.data(), bytes.size(), {});
    EXPECT_EQ(bytes, "a\nb\r");
}

TEST(PosixKeyboard, InputThatIsNotATerminalGivesEachByteAsTyped) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string_view bytes("a\x1b[A\r\x1e\x1f\0", 8);
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), 8);
    ::close(fds[1]);
    {
        PosixTerminal terminal(fds[0]);
        EXPECT_FALSE(terminal.isTerminal());
        PosixKeyboard keyboard(terminal, true);
        for (unsigned char c : bytes.substr(0, 5)) {
            EXPECT_EQ(keyboard.readKey(), Key::typed(c));
        }
        // No character key gives 1Eh or 1Fh: typed as they are. A NUL is the
        // keyboard's Ctrl+2.
        EXPECT_EQ(keyboard.readKey(), (Key{KeyCode::StreamCharacter, 0x1E}));
        EXPECT_EQ(keyboard.readKey(), (Key{KeyCode::StreamCharacter, 0x1F}));
        EXPECT_EQ(keyboard.readKey(), Key::of(KeyCode::CtrlTwo));
        EXPECT_EQ(keyboard.readKey(), std::nullopt);
        EXPECT_EQ(keyboard.readKey(), std::nullopt);
    }
    ::close(fds[0]);
}

// In a child: `body` runs, then the child writes 'r' to the status pipe and
// ends. Returns what the parent saw: the status byte ('-' for none), the way
// the child ended, and how long it took.
struct ChildRun {
    char reported = '-';
    int status = 0;
    std::chrono::steady_clock::duration took{};
};

template <typename Body>
ChildRun inChild(Body body) {
    int status[2];
    EXPECT_EQ(::pipe(status), 0);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(status[0]);
        body();
        [[maybe_unused]] const ssize_t n = ::write(status[1], "r", 1);
        ::_exit(0);
    }
    ::close(status[1]);
    ChildRun run;
    pollfd p{status[0], POLLIN, 0};
    if (::poll(&p, 1, 10000) != 1) {
        ::kill(child, SIGKILL);  // it hangs, as it must not
    } else if (::read(status[0], &run.reported, 1) != 1) {
        run.reported = '-';  // it died before it could report
    }
    ::waitpid(child, &run.status, 0);
    run.took = std::chrono::steady_clock::now() - start;
    ::close(status[0]);
    return run;
}

// A definition file that waits for its bytes (a FIFO whose writer stays):
// every signal that ends a program ends the wait, a SIGINT sent before it
// included, with the terminal given back; one whose bytes are there is read
// at once.
TEST_F(PosixKeyboardTest, ASignalThatEndsTheProgramEndsTheWaitOfALoad) {
    struct Case {
        int signal;
        bool beforeTheWait;
    };
    for (const Case c : {Case{SIGUSR1, false}, Case{SIGALRM, false}, Case{SIGVTALRM, false},
                         Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGINT, true}}) {
        const ChildRun run = inChild([&] {
            int input[2];
            if (::pipe(input) != 0) {
                std::_Exit(2);
            }
            PosixTerminal terminal(pty.slave());
            if (c.beforeTheWait) {
                std::raise(c.signal);
            }
            const pthread_t waiting = ::pthread_self();
            std::thread([waiting, c] {
                std::this_thread::sleep_for(50ms);
                ::pthread_kill(waiting, c.signal);
            }).detach();
            terminal.waitReadable(input[0]);
        });
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == c.signal)
            << "signal " << c.signal << ": status " << run.status;
        EXPECT_TRUE(sameSettings(pty.settings(), before)) << "signal " << c.signal;
    }
    const ChildRun ready = inChild([&] {
        int input[2];
        if (::pipe(input) != 0 || ::write(input[1], "x", 1) != 1) {
            std::_Exit(2);
        }
        PosixTerminal terminal(pty.slave());
        terminal.waitReadable(input[0]);
    });
    EXPECT_EQ(ready.reported, 'r');
}

TEST(DescriptorOutput, AnEndRequestEndsTheWaitForATerminalNobodyReads) {
    const Pty pty;
    ASSERT_TRUE(pty.ok());
    const ChildRun run = inChild([slave = pty.slave()] {
        int input[2];
        if (::pipe(input) != 0) {
            std::_Exit(2);
        }
        PosixTerminal terminal(input[0]);
        terminal.holdEndRequests();
        DescriptorOutput output(slave, &terminal);
        std::thread([] {
            std::this_thread::sleep_for(200ms);
            ::kill(::getpid(), SIGTERM);
        }).detach();
        output.write(std::string(1 << 20, 'x'));  // far more than the terminal holds
        output.write("and this is dropped at once");
        // Before the terminal's destructor, which would die of the held signal.
        std::_Exit(terminal.endRequest() == SIGTERM ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_LT(run.took, 2s);
}

TEST(DescriptorOutput, APipeWithoutItsReaderSwallowsTheBytes) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const ChildRun run = inChild([fd = fds[1]] {
        ignoreWriteSignals();
        DescriptorOutput output(fd, nullptr);
        output.write("lost");
        output.write(std::string(100000, 'y'));
    });
    EXPECT_EQ(run.reported, 'r');
    EXPECT_TRUE(WIFEXITED(run.status));
    ::close(fds[1]);
}

}  // namespace
}  // namespace dudi
