// The stream display: text gathered between presents.
#include "platform/stream_display.h"

#include <utility>

namespace dudi {

StreamDisplay::StreamDisplay(Writer write, std::string_view lineEnd, CharacterSet set,
                             StreamTarget target)
    : write_(std::move(write)), glyphs_(glyphTable(set)), lineEnd_(lineEnd), target_(target) {}

void StreamDisplay::beep() {
    if (target_ == StreamTarget::Terminal) {
        pending_ += '\a';
    }
}

// The backspace joins the pending text in order, so it lands after the characters it steps back
// over; lineOpen_ stays as it was.
void StreamDisplay::stepBack() {
    if (target_ == StreamTarget::Terminal) {
        pending_ += '\b';
    }
}

void StreamDisplay::character(std::uint8_t code) {
    pending_ += glyphs_[code].view();
    lineOpen_ = true;
}

void StreamDisplay::lineEnd() {
    pending_ += lineEnd_;
    lineOpen_ = false;
}

void StreamDisplay::flush() {
    // With nothing gathered the writer is not called. The text is cleared only after the write, so
    // if the writer throws, it stays pending.
    if (!pending_.empty()) {
        write_(pending_);
        pending_.clear();
    }
}

void StreamDisplay::present(const Frame& /*frame*/) {
    flush();
}

void StreamDisplay::release(const Frame& /*frame*/) {
    // Text "ab" with no line end goes out as "ab" plus the line end. lineEnd() also resets
    // lineOpen_, so a second release() adds nothing.
    if (lineOpen_) {
        lineEnd();
    }
    flush();
}

}  // namespace dudi
