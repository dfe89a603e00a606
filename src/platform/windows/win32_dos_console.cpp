#include "platform/windows/win32_dos_console.h"

#include <algorithm>

#include "platform/windows/win32_api.h"

namespace dudi {

bool isConsoleHandle(void* handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

WindowsDosConsole::WindowsDosConsole()
    : output_(GetStdHandle(STD_OUTPUT_HANDLE)),
      inputIsConsole_(isConsoleHandle(GetStdHandle(STD_INPUT_HANDLE))),
      outputIsConsole_(isConsoleHandle(output_)) {}

void WindowsDosConsole::writeStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
        if (WriteFile(output_, bytes.data(), size, &written, nullptr) == 0 || written == 0) {
            return;  // the direct console output cannot fail; a closed output loses the text
        }
        bytes.remove_prefix(written);
    }
}

}  // namespace dudi
