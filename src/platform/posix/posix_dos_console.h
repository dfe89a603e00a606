// The DOS console services on POSIX: standard input and output count as the
// console when they are terminals, decided once at start.
#pragma once

#include "platform/dos_console.h"
#include "platform/terminal_display.h"

namespace dudi {

class PosixDosConsole : public DosConsole {
public:
    // `standardOutput` writes to the standard output and outlives the console;
    // whether standard input and output are terminals was found at start.
    PosixDosConsole(DisplayOutput& standardOutput, bool inputIsConsole, bool outputIsConsole)
        : output_(standardOutput),
          inputIsConsole_(inputIsConsole),
          outputIsConsole_(outputIsConsole) {}

    bool standardInputIsConsole() const override { return inputIsConsole_; }
    bool standardOutputIsConsole() const override { return outputIsConsole_; }
    // The direct console output cannot fail: an output that is gone loses the text.
    void writeStandardOutput(std::string_view bytes) override { output_.write(bytes); }

private:
    DisplayOutput& output_;
    bool inputIsConsole_;
    bool outputIsConsole_;
};

}  // namespace dudi
