// DOS console services for tests: chosen device information, captured output.
#pragma once

#include <string>

#include "platform/dos_console.h"

namespace dudi::test {

// Answers both console questions with the values given at construction and gathers output in
// memory, so a test can pose as redirected input or output.
class MemoryDosConsole : public DosConsole {
public:
    MemoryDosConsole(bool inputIsConsole = true, bool outputIsConsole = true)
        : input_(inputIsConsole), output_(outputIsConsole) {}

    bool standardInputIsConsole() const override { return input_; }
    bool standardOutputIsConsole() const override { return output_; }
    // Successive writes join in order, with nothing added between them.
    void writeStandardOutput(std::string_view bytes) override { out.append(bytes); }

    std::string out;

private:
    bool input_;
    bool output_;
};

}  // namespace dudi::test
