// One run of dudicheck over its arguments: the options, the file read, the
// report, the preview or the corrected copy written, and the exit status: 0
// the menu works (warnings allowed; with --fix, a copy written that works), 1
// the menu is broken (or the copy not written), 2 dudicheck could not do what
// it was asked (a usage error, a file that cannot be read or written). The
// files and the outputs are the caller's.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "checker/checker_files.h"
#include "checker/menu_preview.h"

namespace dudi {

inline constexpr int kCheckUsable = 0;
inline constexpr int kCheckBroken = 1;
inline constexpr int kCheckCouldNotRun = 2;

// Standard output: UTF-8 text, and the preview's picture when it is shown in
// colour.
class CheckerOutput {
public:
    virtual ~CheckerOutput() = default;
    virtual void text(std::string_view text) = 0;
    virtual void colourPicture(const MenuPicture& picture) = 0;
};

// `terminal`: standard output is a terminal or a console that shows colour
// (the preview's colours for --color=auto).
int runChecker(std::span<const std::string_view> arguments, CheckerFiles& files,
               CheckerOutput& output, std::ostream& err, bool terminal);

}  // namespace dudi
