// The DOS console services on Windows. A standard handle is the console when
// it is a character device whose console mode can be read: NUL and the
// serial ports are character devices too, and a file or a pipe is neither.
// Decided once, at start.
//
// A standard handle may be missing: a process started without a console, or
// with its standard handles set to nothing or to values that are no handles of
// its own. Such a handle is taken as closed (null): an input at its end, an
// output that takes the text silently.
#pragma once

#include <string_view>

#include "platform/dos_console.h"

namespace dudi {

// Whether `handle` (a HANDLE) is a console handle (GetFileType, GetConsoleMode).
bool isConsoleHandle(void* handle);

// `handle` (a HANDLE), or null when it is null, INVALID_HANDLE_VALUE or no
// open handle of this process.
void* openHandleOrNull(void* handle);

// The standard input and output handles, each null when closed. Read before
// the program makes a handle of its own: a value that is not open now could
// be given to one of them later, and the text would then go there.
struct StandardHandles {
    void* input = nullptr;
    void* output = nullptr;

    static StandardHandles ofProcess();
};

class WindowsDosConsole : public DosConsole {
public:
    explicit WindowsDosConsole(const StandardHandles& handles);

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
