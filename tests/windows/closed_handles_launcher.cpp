// Starts a program with some of its standard handles missing, as a process
// started without them gets it: launcher WHICH VALUE PROGRAM [ARGUMENT...].
// WHICH holds the letters of the handles given VALUE (i input, o output,
// e error); VALUE is "null", "invalid" (INVALID_HANDLE_VALUE) or "stale" (a
// number that is no open handle) or "detached" (null, and no console at all).
// The other handles are passed on. The exit
// code is the program's; 255 when it could not be started, 254 when it did not
// end within 30 seconds.
#include <windows.h>

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        return 255;
    }
    const std::wstring which = argv[1];
    const std::wstring value = argv[2];
    HANDLE missing = nullptr;
    const DWORD flags = value == L"detached" ? DETACHED_PROCESS : 0;
    if (value == L"invalid") {
        missing = INVALID_HANDLE_VALUE;
    } else if (value == L"stale") {
        missing = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x1F4));
    }
    std::wstring command;
    for (int i = 3; i < argc; ++i) {
        command += std::wstring(i > 3 ? L" \"" : L"\"") + argv[i] + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    auto pick = [&](wchar_t letter, DWORD standard) {
        return which.find(letter) != std::wstring::npos ? missing : GetStdHandle(standard);
    };
    startup.hStdInput = pick(L'i', STD_INPUT_HANDLE);
    startup.hStdOutput = pick(L'o', STD_OUTPUT_HANDLE);
    startup.hStdError = pick(L'e', STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                       &startup, &process) == 0) {
        return 255;
    }
    DWORD code = 254;
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 254);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
