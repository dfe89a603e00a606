#include "platform/posix/standard_handles.h"

#include <array>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace dudi {

void openClosedStandardHandles() {
    // One poll tells of all three: a closed one answers POLLNVAL.
    std::array<pollfd, 3> handles{
        {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}}};
    if (::poll(handles.data(), handles.size(), 0) < 0) {
        return;
    }
    for (const pollfd& handle : handles) {
        const int fd = handle.fd;
        if ((handle.revents & POLLNVAL) == 0) {
            continue;
        }
        // The lowest free descriptor: `fd` itself, as the lower ones are open.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

void ignoreWriteSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace dudi
