// Which terminals get the full screen, and in which colours. The terminal
// presenter needs a terminal that takes its escape sequences (see
// terminal_encoder.h); TERM=dumb says that the terminal only prints (an
// editor's shell buffer, a serial console), and it gets the stream display
// that a file or a pipe gets. Every other TERM, and none at all, is taken as
// such a terminal.
#pragma once

#include <optional>
#include <string_view>

#include "platform/pc_colours.h"

namespace dudi {

constexpr bool terminalTakesEscapes(std::optional<std::string_view> term) {
    return term != "dumb";
}

// The PC's own colours where the terminal says it takes direct colour
// (COLORTERM "truecolor" or "24bit"); its sixteen, in its own palette,
// elsewhere. DUDI_COLOURS decides first: "terminal" keeps the terminal's
// palette, "pc" takes direct colour where COLORTERM does not say it (as
// over ssh, which passes no COLORTERM on).
constexpr TerminalColours terminalColours(std::optional<std::string_view> colorTerm,
                                          std::optional<std::string_view> setting) {
    if (setting == "terminal") {
        return TerminalColours::Sixteen;
    }
    if (setting == "pc" || colorTerm == "truecolor" || colorTerm == "24bit") {
        return TerminalColours::Direct;
    }
    return TerminalColours::Sixteen;
}

}  // namespace dudi
