// The PC text display on a terminal: the console's grid encoded by
// TerminalEncoder (see terminal_encoder.h for the sequences and the rules of
// the window) and handed to an output, all of one present in one write.
// Glyphs go out in the locale's character set. No system call: the output is
// the system's part (posix/descriptor_output.h).
#pragma once

#include <optional>
#include <string_view>

#include "platform/character_set.h"
#include "platform/display.h"
#include "platform/terminal_encoder.h"

namespace dudi {

// Where a presenter's bytes go, and what it can learn of the terminal.
class DisplayOutput {
public:
    virtual ~DisplayOutput() = default;
    // The bytes of one present; all of them are written before it returns.
    virtual void write(std::string_view bytes) = 0;
    // The terminal's rows and columns; empty when they cannot be told.
    virtual std::optional<DisplayGeometry> size() = 0;
};

class TerminalDisplay : public Display {
public:
    // `output` outlives the display. The terminal's size is asked when it is
    // first needed and again after each invalidate(), never before.
    // `colours`: the terminal's sixteen, or the PC's own in direct colour.
    explicit TerminalDisplay(DisplayOutput& output, CharacterSet set = CharacterSet::Utf8,
                             TerminalColours colours = TerminalColours::Sixteen);

    // The model geometry of the terminal's size (screen_geometry.h); 80 x 25
    // when the size cannot be told.
    DisplayGeometry geometry() override;
    void present(const Frame& frame) override;
    void invalidate() override;
    void release(const Frame& frame) override;
    void beep() override;

private:
    // The terminal's size, asked once until the next invalidate().
    DisplayGeometry terminalSize();
    void send(std::string_view bytes);

    DisplayOutput& output_;
    TerminalEncoder encoder_;
    std::optional<DisplayGeometry> size_;
};

}  // namespace dudi
