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
};

}  // namespace dudi
