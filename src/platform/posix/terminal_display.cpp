// The terminal display: the encoder's bytes written to the terminal.
#include "platform/posix/terminal_display.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/locale_character_set.h"
#include "platform/screen_geometry.h"

namespace dudi {

namespace {

class DescriptorOutput : public DisplayOutput {
public:
    explicit DescriptorOutput(int fd) : fd_(fd) {}

    void write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, -1);
            } else {
                return;
            }
        }
    }

    std::optional<DisplayGeometry> size() override {
        winsize ws{};
        if (::ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) {
            return std::nullopt;
        }
        return DisplayGeometry{ws.ws_row, ws.ws_col};
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<DisplayOutput> descriptorOutput(int fd) {
    return std::make_unique<DescriptorOutput>(fd);
}

TerminalDisplay::TerminalDisplay(int fd)
    : TerminalDisplay(descriptorOutput(fd), localeCharacterSet()) {}

TerminalDisplay::TerminalDisplay(std::unique_ptr<DisplayOutput> output, CharacterSet set)
    : output_(std::move(output)), encoder_(set) {
    readTerminalSize();
}

void TerminalDisplay::readTerminalSize() {
    const DisplayGeometry size = output_->size().value_or(DisplayGeometry{});
    rows_ = size.rows;
    encoder_.setTerminalSize(size);
}

DisplayGeometry TerminalDisplay::geometry() {
    readTerminalSize();
    return modelGeometry(rows_);
}

void TerminalDisplay::send(std::string_view bytes) {
    if (!bytes.empty()) {
        output_->write(bytes);
    }
}

void TerminalDisplay::present(const Frame& frame) {
    send(encoder_.present(frame));
}

void TerminalDisplay::invalidate() {
    readTerminalSize();
    encoder_.invalidate();
}

void TerminalDisplay::release(const Frame& frame) {
    send(encoder_.release(frame));
}

void TerminalDisplay::beep() {
    output_->write("\a");
}

}  // namespace dudi
