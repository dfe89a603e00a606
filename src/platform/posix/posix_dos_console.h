// The DOS console services on POSIX: standard input and output count as the
// console when they are terminals, decided once at start.
#pragma once

#include "platform/dos_console.h"

namespace dudi {

class PosixDosConsole : public DosConsole {
public:
    PosixDosConsole();

    bool standardInputIsConsole() const override { return inputIsConsole_; }
    bool standardOutputIsConsole() const override { return outputIsConsole_; }
    void writeStandardOutput(std::string_view bytes) override;

private:
    bool inputIsConsole_;
    bool outputIsConsole_;
};

}  // namespace dudi
