// DOS files through the Win32 API.
#include "platform/windows/win32_files.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/output_replacement.h"
#include "platform/staging_names.h"
#include "platform/win32_errors.h"
#include "platform/win32_names.h"
#include "platform/windows/win32_api.h"
#include "platform/windows/win32_directory.h"

namespace dudi {

namespace {

[[noreturn]] void fail(int errorNumber) {
    throw FileFailure{errorNumber};
}

// The error code belongs to the last Win32 call on this thread, so this must be called right after
// the call that failed, before another call can replace it.
[[noreturn]] void failWithLastError(FileStep step) {
    fail(win32ErrorNumber(step, GetLastError()));
}

// A wchar_t holds one UTF-16 unit on Windows, so the units are copied one for one and a surrogate
// pair stays a pair; narrowUnits is the same step backwards.
std::wstring wide(std::string_view bytes) {
    const std::u16string text = utf16Of(bytes);
    return std::wstring(text.begin(), text.end());
}

std::u16string narrowUnits(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// Raises 68 or 71 unless `letter` is a drive that can be used.
void checkDrive(char letter) {
    // Only capital letters pass; a small letter ends here as an unavailable device, so callers
    // hand over the letter already in upper case.
    if (letter < 'A' || letter > 'Z') {
        fail(err::DeviceUnavailable);
    }
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    const UINT type = GetDriveTypeW(root);
    // Stays 0 when the drive type already says that there is no usable root; otherwise reading the
    // root's attributes finds a drive that exists but cannot be read, such as one without a
    // medium.
    DWORD rootError = 0;
    if (type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR &&
        GetFileAttributesW(root) == INVALID_FILE_ATTRIBUTES) {
        rootError = GetLastError();
    }
    if (const int number = driveErrorNumber(type, rootError); number != 0) {
        fail(number);
    }
}

// The name for the system, after the checks of its drive.
std::wstring systemName(std::string_view resolvedName, std::string_view spelling) {
    // The shortest name accepted is a root such as "C:\". A name like "C:LIST" fails here as a bad
    // file name, before its drive is looked at.
    if (resolvedName.size() < 3 || resolvedName[1] != ':' || resolvedName[2] != '\\') {
        fail(err::BadFileName);
    }
    checkDrive(resolvedName[0]);
    return wide(hostName(resolvedName, spelling));
}

class InputFile final : public DosInputFile {
public:
    explicit InputFile(HANDLE handle) : handle_(handle) {}
    ~InputFile() override {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    std::size_t read(std::span<std::uint8_t> buffer) override {
        DWORD got = 0;
        // The cap keeps the cast to DWORD from cutting off high bits; a larger buffer is filled
        // only in part, and the caller learns the count from the result.
        const auto size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1U << 30));
        if (ReadFile(handle_, buffer.data(), size, &got, nullptr) == 0) {
            const DWORD code = GetLastError();
            // A pipe whose writer has gone and a read past the end are both the end of the file,
            // reported as 0 bytes and not as an error.
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
                return 0;
            }
            fail(win32ErrorNumber(FileStep::Read, code));
        }
        return got;
    }

    void close() override {
        // The member is emptied before the handle is closed, so that the destructor does not close
        // it a second time when a failing close throws.
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        if (CloseHandle(handle) == 0) {
            failWithLastError(FileStep::Close);
        }
    }

private:
    HANDLE handle_;
};

// The name of an existing file with its last part as the directory spells it,
// so that the file that replaces it keeps that spelling.
std::wstring existingSpelling(const std::wstring& name) {
    // The search gives the name as it is stored: for "C:\WORK\LIST.TXT" stored as "List.txt" the
    // result is "C:\WORK\List.txt". The directory part keeps the caller's spelling, and a name
    // that is not found comes back unchanged.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return name;
    }
    FindClose(search);
    const std::size_t cut = name.find_last_of(L"\\/");
    return (cut == std::wstring::npos ? L"" : name.substr(0, cut + 1)) + found.cFileName;
}

// An existing file on a write-protected medium: the system says so when it
// is opened for writing.
bool onWriteProtectedMedium(const std::wstring& name) {
    // OPEN_EXISTING makes this a test only: it neither creates the file nor cuts it. Any other
    // failure, a missing file included, counts as not write-protected here.
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return false;
    }
    return GetLastError() == ERROR_WRITE_PROTECT;
}

}  // namespace

WindowsFiles::WindowsFiles() {
    DWORD previous = 0;
    // The error mode belongs to the calling thread, so the object must be destroyed on the thread
    // that made it for the saved mode to go back where it came from.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    savedErrorMode_ = previous;
    // Held so that it is not renamed or removed under the run.
    workingDirectory_ = CreateFileW(L".", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

WindowsFiles::~WindowsFiles() {
    // The constructor does not fail when the directory cannot be opened, so there may be no handle
    // to close.
    if (workingDirectory_ != INVALID_HANDLE_VALUE) {
        CloseHandle(workingDirectory_);
    }
    SetThreadErrorMode(savedErrorMode_, nullptr);
}

char WindowsFiles::currentDrive() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    // On success the length leaves out the terminating null; when the buffer is too small it is
    // the size needed with the null. A directory of 300 characters first gives 301, the buffer
    // grows to 302, and the second call gives 300.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    // Bounded by the buffer, because the directory may have become longer between the two calls
    // and the length would then be a size needed, not characters written.
    const std::wstring directory(buffer.data(), std::min<std::size_t>(length, buffer.size()));
    return driveLetterOf(narrowUnits(directory)).value_or('C');
}

std::string WindowsFiles::currentDirectory(char drive) {
    checkDrive(drive);
    // "D:" alone names the current directory of drive D.
    const wchar_t relative[] = {static_cast<wchar_t>(drive), L':', L'\0'};
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length =
        GetFullPathNameW(relative, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length =
            GetFullPathNameW(relative, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    }
    if (length == 0 || length >= buffer.size()) {
        return "";  // the root
    }
    return directoryBelowRoot(narrowUnits(std::wstring(buffer.data(), length)));
}

std::unique_ptr<DosInputFile> WindowsFiles::openInput(std::string_view resolvedName,
                                                      std::string_view spelling) {
    const std::wstring name = systemName(resolvedName, spelling);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        failWithLastError(FileStep::OpenInput);
    }
    // Tested before the open, so that a directory gets its own error number without depending on
    // how CreateFileW refuses it.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        fail(err::PathFileAccessError);
    }
    // Others may read and write the file meanwhile, but without FILE_SHARE_DELETE it cannot be
    // deleted or renamed while it is being read.
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError(FileStep::OpenInput);
    }
    return std::make_unique<InputFile>(handle);
}

std::unique_ptr<DosOutputFile> WindowsFiles::openOutput(std::string_view resolvedName,
                                                        std::string_view spelling) {
    const std::wstring name = existingSpelling(systemName(resolvedName, spelling));
    const std::size_t cut = name.find_last_of(L"\\/");
    if (cut == std::wstring::npos) {
        fail(err::BadFileName);
    }
    // The backslash stays on the directory: for "C:\LIST.TXT" this asks about "C:\", whereas "C:"
    // would mean the current directory of that drive.
    const DWORD directoryAttributes = GetFileAttributesW(name.substr(0, cut + 1).c_str());
    if (directoryAttributes == INVALID_FILE_ATTRIBUTES ||
        (directoryAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        fail(directoryAttributes == INVALID_FILE_ATTRIBUTES
                 ? win32ErrorNumber(FileStep::OpenOutput, GetLastError())
                 : err::PathNotFound);
    }
    std::wstring directory = name.substr(0, cut + 1);
    std::string last = utf8Of(narrowUnits(name.substr(cut + 1)));
    auto swept = std::make_shared<bool>(false);
    // Recorded before the directory and name are moved from below. The flag is shared with the
    // directory object, so tidyStaging sees whether the first staging file has already done the
    // sweep.
    untidied_.push_back(Untidied{directory, last, swept});
    return openReplacedOutput(openWin32Directory(std::move(directory), std::move(swept)),
                              std::move(last), onWriteProtectedMedium(name));
}

void WindowsFiles::tidyStaging() {
    // The list is taken out of the member before the loop, so each output is tried at most once
    // here, even if a sweep throws.
    for (const Untidied& output : std::exchange(untidied_, {})) {
        // The directory is opened anew only for an output not yet swept; setting the shared flag
        // afterwards spares the output's own directory object the same work.
        if (!*output.swept) {
            sweepLeftOvers(*openWin32Directory(output.directory, output.swept), output.name);
            *output.swept = true;
        }
    }
}

}  // namespace dudi
