// The DOS console services: device information of the standard handles, taken
// once at start, and direct console output to standard output.
#pragma once

#include <string_view>

namespace dudi {

class DosConsole {
public:
    virtual ~DosConsole() = default;

    virtual bool standardInputIsConsole() const = 0;
    virtual bool standardOutputIsConsole() const = 0;

    // Bytes to standard output as they are (no break check, no translation).
    virtual void writeStandardOutput(std::string_view bytes) = 0;
};

}  // namespace dudi
