// The display when standard output is not a terminal or the console (a file,
// a pipe), or is a terminal that takes no escape sequences (terminal_type.h):
// the written text goes out as a stream of characters, without positions or
// colours.
//
// - Each character written into a cell goes out as its code page 437 glyph in
//   the character set given (character_set.h: UTF-8, or an 8-bit set with
//   ASCII stand-ins; printable ASCII is itself, code 0 is a space), so no byte
//   of a cell is ever written as a control character.
// - Each line end asked for (newLine, CR or LF in a text) is the line end
//   given: LF for a file or a pipe on POSIX, CR LF on Windows and on a dumb
//   terminal. Wraps, cursor moves and colours leave no trace.
// - present() writes what has gathered since the last one, in one write;
//   release() does the same and ends an unfinished last line.
// - For a file or a pipe, beep() writes nothing. A terminal that only prints
//   gets BEL for a beep and BS for a step back, with which the line input
//   shows its line as it is typed (text_stream.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/character_set.h"
#include "platform/display.h"
#include "platform/text_stream.h"

namespace dudi {

// Where the stream goes: a file or a pipe, or a terminal that only prints.
enum class StreamTarget { FileOrPipe, Terminal };

class StreamDisplay : public Display, public TextStream {
public:
    // `write` takes the bytes of one present and writes all of them.
    using Writer = std::function<void(std::string_view bytes)>;
    StreamDisplay(Writer write, std::string_view lineEnd, CharacterSet set = CharacterSet::Utf8,
                  StreamTarget target = StreamTarget::FileOrPipe);

    // The model is the standard 80 x 25 screen.
    DisplayGeometry geometry() override { return DisplayGeometry{}; }
    void present(const Frame& frame) override;
    void invalidate() override {}
    void release(const Frame& frame) override;
    void beep() override;

    // The written text (see console/screen.h for what it holds).
    void character(std::uint8_t code) override;
    void lineEnd() override;
    bool showsTyping() const override { return target_ == StreamTarget::Terminal; }
    void stepBack() override;

private:
    void flush();

    Writer write_;
    const GlyphTable& glyphs_;
    std::string lineEnd_;
    StreamTarget target_;
    std::string pending_;
    bool lineOpen_ = false;  // characters written since the last line end
};

}  // namespace dudi
