// The command line of dudicheck:
//   dudicheck [--build selbox1|selbox2|utlbox] [--encoding cp437|utf-8]
//             [--preview [--svg FILE] [--color[=WHEN]]] FILE
//   dudicheck [--build ...] [--encoding ...] --fix OUT [--commands] [--force] FILE
//   dudicheck --help | /? | --version
// Options may come in any order, as "--build NAME" or "--build=NAME" (but
// "--color" or "--color=WHEN" only, WHEN auto, always or never); "--" ends
// the options (so "-- /?" names a file). Pure.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "checker/text_encoding.h"
#include "selector/build_profile.h"

namespace dudi {

struct CheckerOptions {
    enum class Action { Check, Help, Version };
    Action action = Action::Check;
    const BuildProfile* build = nullptr;  // none given: chosen by the file's name
    EncodingChoice encoding = EncodingChoice::Judged;
    bool preview = false;
    enum class Colour { Auto, Always, Never };
    Colour colour = Colour::Auto;  // auto: when standard output is a terminal
    std::optional<std::string> svgFile;
    std::optional<std::string> fixFile;  // --fix: where the corrected copy goes
    bool fixCommands = false;            // --commands: command lines converted too
    bool force = false;                  // --force: written with "?" for what has no glyph
    std::string file;
    std::string error;  // a usage error; the rest is then meaningless
};

CheckerOptions parseCheckerOptions(std::span<const std::string_view> arguments);

// The last part of a path: after its last "/", or "\\" as on Windows.
std::string_view baseName(std::string_view path);

// The build whose definition file has this name (without regard to letter
// case, as the builds find it); SELBOX1 for any other name.
const BuildProfile& buildForFile(std::string_view path);

// The build of this name: "selbox1", "selbox2" or "utlbox", in either case.
const BuildProfile* buildNamed(std::string_view name);

}  // namespace dudi
