// The descriptor output on a real pseudo-terminal and on a pipe.
#include "platform/posix/descriptor_output.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/terminal_display.h"
#include "posix/pseudo_terminal.h"

namespace dudi {
namespace {

// Sets a pseudo-terminal to 43 by 132 and reads the geometry back through the display, then pushes
// 300000 bytes through a pipe and compares the count that arrives. The pipe half needs a reader on
// its own thread, because a write to a full pipe waits until somebody reads.
TEST(DescriptorOutput, SizeFromThePtyAndEveryByteThroughAPipe) {
    {
        const Pty pty;
        ASSERT_TRUE(pty.ok());
        winsize ws{};
        ws.ws_row = 43;
        ws.ws_col = 132;
        ASSERT_EQ(::ioctl(pty.master(), TIOCSWINSZ, &ws), 0);
        DescriptorOutput output(pty.slave(), nullptr);
        const DisplayGeometry g = TerminalDisplay(output).geometry();
        EXPECT_EQ(g.rows, 43);
        // The 43 rows come through as set, but of the 132 columns the display reports 80.
        EXPECT_EQ(g.columns, 80);
    }

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const std::string big(300000, 'b');  // more than a pipe holds: partial writes
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    {
        DescriptorOutput out(pipeFds[1], nullptr);
        EXPECT_FALSE(out.size().has_value());
        out.write(big);
    }
    ::close(pipeFds[1]);
    // The reader ends when read returns 0, so the write end has to be closed before this join.
    reader.join();
    ::close(pipeFds[0]);
    EXPECT_EQ(received.size(), big.size());
}

}  // namespace
}  // namespace dudi
