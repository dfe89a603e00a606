// Which terminals get the full screen. The terminal presenter needs a terminal
// that takes its escape sequences (see terminal_encoder.h); TERM=dumb says that
// the terminal only prints (an editor's shell buffer, a serial console), and
// it gets the stream display that a file or a pipe gets. Every other TERM, and
// none at all, is taken as such a terminal.
#pragma once

#include <optional>
#include <string_view>

namespace dudi {

constexpr bool terminalTakesEscapes(std::optional<std::string_view> term) {
    return term != "dumb";
}

}  // namespace dudi
