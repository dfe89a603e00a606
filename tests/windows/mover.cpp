// A stand-in for another run's close, for tests/windows/replacement_test.sh:
// moves a fresh file holding "echo M" CR LF onto NAME again and again, as
// the close of a run moves its list, until the file STOP exists. Exit code 0
// when at least one move was made.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::wstring target = argv[1];
    const std::wstring stop = argv[2];
    const std::wstring staging = target + L".mover";
    unsigned long moves = 0;
    while (GetFileAttributesW(stop.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const HANDLE file =
            CreateFileW(staging.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            continue;
        }
        DWORD put = 0;
        WriteFile(file, "echo M\r\n", 8, &put, nullptr);
        CloseHandle(file);
        if (MoveFileExW(staging.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) {
            ++moves;
        }
    }
    return moves > 0 ? 0 : 1;
}
