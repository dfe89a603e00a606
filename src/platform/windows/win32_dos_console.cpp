#include "platform/windows/win32_dos_console.h"

#include <algorithm>

#include "platform/windows/win32_api.h"

namespace dudi {

bool isConsoleHandle(void* handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

void* openHandleOrNull(void* handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    // GetFileType gives FILE_TYPE_UNKNOWN for an open handle of no known
    // type too; only the error code tells a handle that is not open.
    SetLastError(NO_ERROR);
    if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        return nullptr;
    }
    return handle;
}

StandardHandles StandardHandles::ofProcess() {
    StandardHandles handles;
    handles.input = openHandleOrNull(GetStdHandle(STD_INPUT_HANDLE));
    handles.output = openHandleOrNull(GetStdHandle(STD_OUTPUT_HANDLE));
    return handles;
}

WindowsDosConsole::WindowsDosConsole(const StandardHandles& handles)
    : output_(handles.output),
      inputIsConsole_(isConsoleHandle(handles.input)),
      outputIsConsole_(isConsoleHandle(handles.output)) {}

void WindowsDosConsole::writeStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
        // The direct console output cannot fail: a closed output, or a pipe
        // whose reader has gone (ERROR_NO_DATA, ERROR_BROKEN_PIPE), loses the text.
        if (output_ == nullptr || WriteFile(output_, bytes.data(), size, &written, nullptr) == 0 ||
            written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

}  // namespace dudi
