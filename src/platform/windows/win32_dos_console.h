// The DOS console services on Windows. A standard handle is the console when
// it is a character device whose console mode can be read: NUL and the
// serial ports are character devices too, and a file or a pipe is neither.
// Decided once, at start.
#pragma once

#include <string_view>

#include "platform/dos_console.h"

namespace dudi {

// Whether `handle` (a HANDLE) is a console handle (GetFileType, GetConsoleMode).
bool isConsoleHandle(void* handle);

class WindowsDosConsole : public DosConsole {
public:
    WindowsDosConsole();

    bool standardInputIsConsole() const override { return inputIsConsole_; }
    bool standardOutputIsConsole() const override { return outputIsConsole_; }
    // WriteFile to the standard output handle as it is (a console shows the
    // bytes in its output code page).
    void writeStandardOutput(std::string_view bytes) override;

private:
    void* output_;
    bool inputIsConsole_;
    bool outputIsConsole_;
};

}  // namespace dudi
