// dudicheck as a program, around one run: its standard error written after
// its standard output, and any failure inside it (a write that fails, memory
// that runs out) ending with status 2 and a line on standard error. The
// system's root (src/main/dudicheck_*.cpp) gives the arguments as UTF-8, the
// files and the outputs.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "checker/checker_files.h"
#include "checker/checker_run.h"

namespace dudi {

class ProgramOutput : public CheckerOutput {
public:
    // Writes to standard error; failures there are not reported.
    virtual void error(std::string_view text) = 0;
    // Whether a write to standard output has failed.
    virtual bool failed() const = 0;
};

int runCheckerProgram(std::span<const std::string> arguments, CheckerFiles& files,
                      ProgramOutput& output, bool terminal);

}  // namespace dudi
