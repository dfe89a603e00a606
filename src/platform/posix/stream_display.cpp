// The stream display: text gathered between presents.
#include "platform/posix/stream_display.h"

#include "platform/cp437.h"

namespace dudi {

// Characters and line ends gather in one string, which goes to the output at a present or release;
// the frame itself is not looked at.
StreamDisplay::StreamDisplay(int fd) : StreamDisplay(descriptorOutput(fd)) {}

StreamDisplay::StreamDisplay(std::unique_ptr<DisplayOutput> output) : output_(std::move(output)) {}

void StreamDisplay::streamCharacter(std::uint8_t code) {
    pending_ += cp437Utf8(code);
    lineOpen_ = true;
}

void StreamDisplay::streamLineEnd() {
    pending_ += '\n';
    lineOpen_ = false;
}

void StreamDisplay::flush() {
    if (!pending_.empty()) {
        output_->write(pending_);
        pending_.clear();
    }
}

void StreamDisplay::present(const Frame& /*frame*/) {
    flush();
}

void StreamDisplay::release(const Frame& /*frame*/) {
    // lineOpen_ outlives a flush, so text already presented without its line end still gets one
    // here.
    if (lineOpen_) {
        streamLineEnd();
    }
    flush();
}

}  // namespace dudi
