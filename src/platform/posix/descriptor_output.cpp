#include "platform/posix/descriptor_output.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/posix/posix_features.h"

namespace dudi {

namespace {

// A blocking output (a pipe, a file) is written at most this much at a time:
// once poll has seen a pipe writable, a write of PIPE_BUF bytes does not wait.
constexpr std::size_t kBlockingChunk = PIPE_BUF;

// A description of the terminal `fd` of our own, non-blocking; -1 when it
// cannot be had. The descriptor's entry in /proc opens the terminal itself in
// one call; without it, the terminal is opened by its name.
int openNonBlocking(int fd) {
    constexpr int kFlags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
#if DUDI_HAVE_PROC_FD
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    if (const int own = ::open(entry.c_str(), kFlags); own >= 0) {
        return own;
    }
#endif
    std::array<char, 256> name{};
    if (::ttyname_r(fd, name.data(), name.size()) != 0) {
        return -1;
    }
    return ::open(name.data(), kFlags);
}

}  // namespace

DescriptorOutput::DescriptorOutput(int fd, PosixTerminal* terminal)
    : fd_(fd),
      isTerminal_(terminal != nullptr && fd == STDOUT_FILENO ? terminal->outputIsTerminal()
                                                             : ::isatty(fd) == 1),
      terminal_(terminal) {
    if (isTerminal_) {
        ownFd_ = openNonBlocking(fd);
    }
    if (ownFd_ >= 0) {
        fd_ = ownFd_;
    }
}

DescriptorOutput::~DescriptorOutput() {
    if (ownFd_ >= 0) {
        ::close(ownFd_);
    }
}

void DescriptorOutput::write(std::string_view bytes) {
    const bool blocking = ownFd_ < 0;
    while (!bytes.empty() && !abandoned_) {
        if (blocking && terminal_ != nullptr && !waitWritable()) {
            break;
        }
        const std::size_t chunk = blocking ? std::min(bytes.size(), kBlockingChunk) : bytes.size();
        const ssize_t n = ::write(fd_, bytes.data(), chunk);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitWritable()) {
                break;
            }
        } else {
            return;  // nothing is left to report to
        }
    }
}

bool DescriptorOutput::waitWritable() {
    for (;;) {
        int timeout = -1;
        if (terminal_ != nullptr && terminal_->endRequest() != 0) {
            const auto now = std::chrono::steady_clock::now();
            if (!giveUpAt_) {
                giveUpAt_ = now + kEndGrace;
            }
            timeout = static_cast<int>(std::max<long long>(
                0,
                std::chrono::duration_cast<std::chrono::milliseconds>(*giveUpAt_ - now).count()));
        }
        std::array<pollfd, 2> wait{{{fd_, POLLOUT, 0}, {-1, POLLIN, 0}}};
        if (terminal_ != nullptr) {
            wait[1].fd = terminal_->signalFd();
        }
        const int ready = ::poll(wait.data(), wait.size(), timeout);
        if (ready == 0) {
            abandoned_ = true;
            if (ownFd_ >= 0) {
                terminal_->abandonOutput(fd_);
            }
            return false;
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return true;  // the write tells what is wrong
        }
        if (wait[0].revents != 0) {
            return true;
        }
        if (wait[1].revents != 0 && terminal_ != nullptr) {
            // A signal came. The keyboard still sees what it was by the flags.
            terminal_->takeSignals();
        }
    }
}

std::optional<DisplayGeometry> DescriptorOutput::size() {
    winsize ws{};
    if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
        return std::nullopt;
    }
    return DisplayGeometry{ws.ws_row, ws.ws_col};
}

}  // namespace dudi
