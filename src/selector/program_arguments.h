// The programs take nothing from their command line but a request for their
// usage or their version, given as the only argument. Any other command line
// is ignored: the run goes on as without one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "selector/build_profile.h"

namespace dudi {

enum class ArgumentStyle {
    Posix,    // --help, --version
    Windows,  // /? as well
};

// The text to write to standard output instead of running (the program then
// ends with 0, having touched no file), or none. `argv` holds `argc` entries,
// the program's name first, as main receives them.
std::optional<std::string> informationAsked(const BuildProfile& profile, std::string_view version,
                                            int argc, const char* const* argv, ArgumentStyle style);

}  // namespace dudi
