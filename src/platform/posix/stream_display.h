// The display when standard output is not a terminal: the written text goes
// out as a stream of characters, without positions or colours.
//
// - Each character written into a cell goes out as the UTF-8 of its code page
//   437 glyph (printable ASCII is itself; code 0 is a space), so no byte of a
//   cell is ever written as a control character.
// - Each line end asked for (newLine, CR or LF in a text) is one LF. Wraps,
//   cursor moves and colours leave no trace.
// - present() writes what has gathered since the last one, in one write;
//   release() does the same and ends an unfinished last line with an LF.
// - beep() writes nothing: a stream is text for a file or a pipe.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"
#include "platform/posix/terminal_display.h"

namespace dudi {

class StreamDisplay : public Display {
public:
    explicit StreamDisplay(int fd);
    explicit StreamDisplay(std::unique_ptr<DisplayOutput> output);

    // The model is the standard 80 x 25 screen.
    DisplayGeometry geometry() override { return DisplayGeometry{}; }
    void present(const Frame& frame) override;
    void invalidate() override {}
    void streamCharacter(std::uint8_t code) override;
    void streamLineEnd() override;
    void release(const Frame& frame) override;
    void beep() override {}

private:
    void flush();

    std::unique_ptr<DisplayOutput> output_;
    std::string pending_;
    bool lineOpen_ = false;  // characters written since the last line end
};

}  // namespace dudi
