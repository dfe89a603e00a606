// The terminal display: the encoder's bytes handed to the output.
#include "platform/terminal_display.h"

#include "platform/screen_geometry.h"

namespace dudi {

TerminalDisplay::TerminalDisplay(DisplayOutput& output, CharacterSet set, TerminalColours colours)
    : output_(output), encoder_(set, colours) {}

DisplayGeometry TerminalDisplay::terminalSize() {
    if (!size_) {
        // The fallback is kept like a real answer, so an output that cannot tell its size is not
        // asked again until invalidate().
        size_ = output_.size().value_or(DisplayGeometry{});
        encoder_.setTerminalSize(*size_);
    }
    return *size_;
}

DisplayGeometry TerminalDisplay::geometry() {
    return modelGeometry(terminalSize().rows);
}

void TerminalDisplay::send(std::string_view bytes) {
    if (!bytes.empty()) {
        output_.write(bytes);
    }
}

void TerminalDisplay::present(const Frame& frame) {
    // Called for its effect: after invalidate() the encoder must have the new size before it
    // encodes, or it would clip the frame to the old window.
    terminalSize();
    send(encoder_.present(frame));
}

void TerminalDisplay::invalidate() {
    size_.reset();
    encoder_.invalidate();
}

void TerminalDisplay::release(const Frame& frame) {
    terminalSize();
    send(encoder_.release(frame));
}

void TerminalDisplay::beep() {
    // Goes past the encoder: BEL moves no cursor and changes no cell, so the encoder's record of
    // the screen still holds.
    output_.write("\a");
}

}  // namespace dudi
