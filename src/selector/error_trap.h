// The error trap, statements 860 to 970: armed at statement 40, it takes the
// first numbered failure of the run and writes the error hand-off file.
#pragma once

#include <cstdint>
#include <string>

#include "selector/build_profile.h"

namespace dudi {

class TextChannels;
struct RunState;

// A number as the text channel prints it: sign position, digits, one blank.
std::string numberField(std::int32_t value);
// Blanks up to the start of the next 14-column print zone: 1 to 14 of them.
std::string zoneSeparator(int column);

class ErrorTrap {
public:
    void arm() { armed_ = true; }
    bool armed() const { return armed_; }
    bool active() const { return active_; }

    void take(std::int16_t errorNumber, std::int32_t errorLine) {
        errorNumber_ = errorNumber;
        errorLine_ = errorLine;
        active_ = true;
    }
    std::int16_t errorNumber() const { return errorNumber_; }
    std::int32_t errorLine() const { return errorLine_; }

    // Statements 860 to 960; the caller ends the program (970).
    void writeErrorHandOff(RunState& run, TextChannels& channels,
                           const BuildProfile& profile) const;

private:
    bool armed_ = false;   // statement 40 was passed: failures go to 860
    bool active_ = false;  // a failure was taken: the next one is fatal
    std::int16_t errorNumber_ = 0;
    std::int32_t errorLine_ = 0;
};

}  // namespace dudi
