// The terminal display: the encoder's bytes written to the terminal.
#include "platform/posix/terminal_display.h"

#include "platform/screen_geometry.h"

namespace dudi {

// Frames pass through the encoder, and the bytes it returns go straight to the output. The
// terminal's size is read at construction and again by geometry() and invalidate(); a present in
// between encodes for the size last read.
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
    // 43 rows stay 43, while 44 give the 25-row model; the encoder still has the real size.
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
