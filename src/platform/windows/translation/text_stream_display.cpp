// The text stream display: text gathered between presents.
#include "platform/windows/translation/text_stream_display.h"

#include <utility>

#include "platform/cp437.h"

namespace dudi {

TextStreamDisplay::TextStreamDisplay(Writer write) : write_(std::move(write)) {}

void TextStreamDisplay::streamCharacter(std::uint8_t code) {
    pending_ += cp437Utf8(code);
    lineOpen_ = true;
}

void TextStreamDisplay::streamLineEnd() {
    pending_ += "\r\n";
    lineOpen_ = false;
}

void TextStreamDisplay::flush() {
    // With no text gathered the writer is not called, so a present with nothing new puts out no
    // bytes.
    if (!pending_.empty()) {
        write_(pending_);
        pending_.clear();
    }
}

void TextStreamDisplay::present(const Frame& /*frame*/) {
    flush();
}

void TextStreamDisplay::release(const Frame& /*frame*/) {
    // A line left open is ended first, so that what follows the stream starts on a new line.
    if (lineOpen_) {
        streamLineEnd();
    }
    flush();
}

}  // namespace dudi
