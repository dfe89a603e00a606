// DOS files through the Win32 API.
#include "platform/windows/win32_files.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "platform/win32_errors.h"
#include "platform/win32_names.h"
#include "platform/windows/win32_api.h"

namespace dudi {

namespace {

[[noreturn]] void fail(int errorNumber) {
    throw FileFailure{errorNumber};
}

[[noreturn]] void failWithLastError(Win32FileStep step) {
    fail(win32ErrorNumber(step, GetLastError()));
}

std::wstring wide(std::string_view bytes) {
    const std::u16string text = utf16Of(bytes);
    return std::wstring(text.begin(), text.end());
}

std::u16string narrowUnits(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// Raises 68 or 71 unless `letter` is a drive that can be used.
void checkDrive(char letter) {
    if (letter < 'A' || letter > 'Z') {
        fail(err::DeviceUnavailable);
    }
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    const UINT type = GetDriveTypeW(root);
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
    if (resolvedName.size() < 3 || resolvedName[1] != ':' || resolvedName[2] != '\\') {
        fail(err::BadFileName);
    }
    checkDrive(resolvedName[0]);
    return wide(hostName(resolvedName, spelling));
}

// A file opened for input (output files are ReplacedFiles).
class InputFile final : public DosFile {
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
        const auto size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1U << 30));
        if (ReadFile(handle_, buffer.data(), size, &got, nullptr) == 0) {
            const DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
                return 0;
            }
            fail(win32ErrorNumber(Win32FileStep::Read, code));
        }
        return got;
    }

    std::size_t write(std::span<const std::uint8_t>) override { fail(err::PathFileAccessError); }
    void truncate() override { fail(err::PathFileAccessError); }

    void close() override {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (CloseHandle(handle) == 0) {
            failWithLastError(Win32FileStep::Close);
        }
    }

private:
    HANDLE handle_;
};

// The name of an existing file with its last part as the directory spells it,
// so that the file that replaces it keeps that spelling.
std::wstring existingSpelling(const std::wstring& name) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return name;
    }
    FindClose(search);
    const std::size_t cut = name.find_last_of(L"\\/");
    return (cut == std::wstring::npos ? L"" : name.substr(0, cut + 1)) + found.cFileName;
}

// A new file beside `target`, named ".NAME.XXXXXX" with six random
// characters and made with CREATE_NEW, so that no other file or run is met
// there. Deleted again when the holder goes, unless it was moved away.
class StagingFile {
public:
    // On failure `error()` tells why and the object holds nothing.
    StagingFile(const std::wstring& target, DWORD attributes) {
        const std::size_t cut = target.find_last_of(L"\\/");
        const std::wstring directory = cut == std::wstring::npos ? L"" : target.substr(0, cut + 1);
        const std::wstring name = cut == std::wstring::npos ? target : target.substr(cut + 1);
        constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device device;
        std::mt19937 random(device() ^ GetCurrentProcessId() ^
                            static_cast<unsigned>(GetTickCount64()));
        std::uniform_int_distribution<std::size_t> pick(0, 35);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring candidate = directory + L"." + name + L".";
            for (int i = 0; i < 6; ++i) {
                candidate += kLetters[pick(random)];
            }
            handle_ = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  attributes, nullptr);
            if (handle_ != INVALID_HANDLE_VALUE) {
                path_ = std::move(candidate);
                return;
            }
            error_ = GetLastError();
            if (error_ != ERROR_FILE_EXISTS && error_ != ERROR_ALREADY_EXISTS) {
                return;
            }
        }
    }
    ~StagingFile() { remove(); }
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }
    DWORD error() const { return error_; }

    // Writes the file to the disk and moves it over `target` in one step that
    // is on the disk when it returns. Returns 0 or the code of the failed
    // step; the staging file is gone either way.
    DWORD replace(const std::wstring& target) {
        DWORD code = 0;
        if (FlushFileBuffers(handle_) == 0) {
            code = GetLastError();
        }
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (CloseHandle(handle) == 0 && code == 0) {
            code = GetLastError();
        }
        if (code == 0 && MoveFileExW(path_.c_str(), target.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
            code = GetLastError();
        }
        if (code == 0) {
            path_.clear();
        }
        remove();
        return code;
    }

private:
    void remove() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
        if (!path_.empty()) {
            DeleteFileW(path_.c_str());
            path_.clear();
        }
    }

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DWORD error_ = 0;
    std::wstring path_;
};

// A file opened for output, replaced and never written in place: the cut moves
// an empty new file over it, the content goes to another new file that is
// moved over it at the close.
class ReplacedFile final : public DosFile {
public:
    ReplacedFile(std::wstring name, DWORD attributes, bool writeProtected)
        : name_(std::move(name)), attributes_(attributes), writeProtected_(writeProtected) {}

    std::size_t read(std::span<std::uint8_t>) override { fail(err::PathFileAccessError); }

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        if (writeProtected_) {
            fail(err::PermissionDenied);
        }
        if (!staging_) {
            staging_ = stage();
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD put = 0;
            const auto size =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
            if (WriteFile(staging_->handle(), bytes.data() + done, size, &put, nullptr) == 0) {
                const DWORD code = GetLastError();
                if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) {
                    break;  // the disk is full: a short write
                }
                fail(win32ErrorNumber(Win32FileStep::Write, code));
            }
            if (put == 0) {
                break;
            }
            done += put;
        }
        return done;
    }

    void truncate() override {
        if (writeProtected_) {
            fail(err::PermissionDenied);
        }
        staging_.reset();
        const auto empty = std::make_unique<StagingFile>(name_, attributes_);
        if (!*empty) {
            // No new file can be had here (the directory or the disk filled up
            // since the opening): the old content must go all the same, so the
            // file is emptied where it stands.
            if (!emptyInPlace()) {
                fail(win32ErrorNumber(Win32FileStep::Write, empty->error()));
            }
            return;
        }
        if (const DWORD code = empty->replace(name_); code != 0) {
            fail(win32ErrorNumber(Win32FileStep::Write, code));
        }
    }

    void close() override {
        const std::unique_ptr<StagingFile> staging = std::move(staging_);
        if (staging) {
            if (const DWORD code = staging->replace(name_); code != 0) {
                fail(win32ErrorNumber(Win32FileStep::Close, code));
            }
        }
    }

private:
    // Cuts the file that has the name to nothing and writes that to the disk;
    // false when there is no such disk file or it cannot be cut. A link (a
    // reparse point) is not followed: the replacement would have put a file
    // in its place, not written to what it points to.
    bool emptyInPlace() const {
        const HANDLE handle = CreateFileW(
            name_.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return false;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        const bool emptied = GetFileType(handle) == FILE_TYPE_DISK &&
                             GetFileInformationByHandle(handle, &information) != 0 &&
                             (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
                             SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0 &&
                             SetEndOfFile(handle) != 0 && FlushFileBuffers(handle) != 0;
        return CloseHandle(handle) != 0 && emptied;
    }

    std::unique_ptr<StagingFile> stage() const {
        auto staging = std::make_unique<StagingFile>(name_, attributes_);
        if (!*staging) {
            fail(win32ErrorNumber(Win32FileStep::Write, staging->error()));
        }
        return staging;
    }

    std::wstring name_;
    DWORD attributes_;  // the old file's, for the new one
    bool writeProtected_;
    std::unique_ptr<StagingFile> staging_;
};

}  // namespace

WindowsFiles::WindowsFiles() {
    DWORD previous = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    savedErrorMode_ = previous;
}

WindowsFiles::~WindowsFiles() {
    SetThreadErrorMode(savedErrorMode_, nullptr);
}

char WindowsFiles::currentDrive() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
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

std::unique_ptr<DosFile> WindowsFiles::openInputSpelled(std::string_view resolvedName,
                                                        std::string_view spelling) {
    const std::wstring name = systemName(resolvedName, spelling);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        failWithLastError(Win32FileStep::OpenInput);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        fail(err::PathFileAccessError);
    }
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failWithLastError(Win32FileStep::OpenInput);
    }
    return std::make_unique<InputFile>(handle);
}

std::unique_ptr<DosFile> WindowsFiles::openOutput(std::string_view resolvedName,
                                                  std::string_view spelling) {
    const std::wstring name = systemName(resolvedName, spelling);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        fail(err::PathFileAccessError);
    }
    const Win32FileStep step = exists ? Win32FileStep::OpenOutput : Win32FileStep::Create;
    // Opened (or created) as before, to be refused as the system refuses it;
    // then closed: the file is replaced, not written.
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_WRITE_PROTECT && exists) {
            // An existing file on a write-protected medium opens; its first
            // write fails, as it does on a disk whose write protection the
            // system finds only when it writes.
            return std::make_unique<ReplacedFile>(name, FILE_ATTRIBUTE_NORMAL, true);
        }
        fail(win32ErrorNumber(step, code));
    }
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (type != FILE_TYPE_DISK) {
        fail(err::PathFileAccessError);  // a device or a pipe cannot be replaced whole
    }
    const DWORD kept = exists ? (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                               FILE_ATTRIBUTE_ARCHIVE)) |
                                    FILE_ATTRIBUTE_NORMAL
                              : FILE_ATTRIBUTE_NORMAL;
    // A directory that takes no new file refuses the opening already.
    if (const StagingFile probe(name, kept); !probe) {
        fail(win32ErrorNumber(Win32FileStep::Create, probe.error()));
    }
    return std::make_unique<ReplacedFile>(existingSpelling(name), kept, false);
}

}  // namespace dudi
