// The text written to the screen as a stream of characters, for a display
// that is not a terminal or the console (standard output a file or a pipe).
#pragma once

#include <cstdint>

namespace dudi {

class TextStream {
public:
    virtual ~TextStream() = default;
    // A character written into a cell, as its code page 437 code.
    virtual void character(std::uint8_t code) = 0;
    // A line end asked for (a new line, CR or LF in a text).
    virtual void lineEnd() = 0;

    // A terminal that only prints shows the line being edited as it is typed,
    // stepping back over what it shows to change it; a file or a pipe takes
    // the line once, as it stands at its end.
    virtual bool showsTyping() const { return false; }
    // One character back on such a terminal: the next one goes over it.
    virtual void stepBack() {}
};

}  // namespace dudi
