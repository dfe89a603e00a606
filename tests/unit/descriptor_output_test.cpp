// The write loop of the standard output against outputs that misbehave: a
// pseudo-terminal nobody reads, and a pipe whose reader has gone.
#include "platform/posix/descriptor_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/posix/standard_handles.h"

namespace dudi {
namespace {

using namespace std::chrono_literals;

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
    if (::poll(&p, 1, 10000) == 1 && ::read(status[0], &run.reported, 1) != 1) {
        run.reported = '-';
    }
    ::kill(child, SIGKILL);  // in case it hangs, as it must not
    ::waitpid(child, &run.status, 0);
    run.took = std::chrono::steady_clock::now() - start;
    ::close(status[0]);
    return run;
}

TEST(DescriptorOutput, AnEndRequestEndsTheWaitForATerminalNobodyReads) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const ChildRun run = inChild([slave] {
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
    ::close(slave);
    ::close(master);
}

TEST(DescriptorOutput, APipeWithoutItsReaderSwallowsTheBytes) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    const ChildRun run = inChild([fd = fds[1]] {
        ignoreBrokenPipes();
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
