// Prints the output mode of the console the process is attached to, as a
// hexadecimal number ("none" without a console), whatever its standard
// handles are: console_mode > FILE.
#include <windows.h>

#include <cstdio>

int main() {
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || GetConsoleMode(console, &mode) == 0) {
        std::printf("none\n");
        return 1;
    }
    std::printf("%04lx\n", static_cast<unsigned long>(mode));
    CloseHandle(console);
    return 0;
}
