// DOS files through the Win32 API.
#include "platform/windows/win32_files.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "platform/host_directory.h"
#include "platform/output_replacement.h"
#include "platform/win32_errors.h"
#include "platform/win32_names.h"
#include "platform/windows/win32_api.h"

namespace dudi {

namespace {

// Failures leave this file in two forms. This one carries a finished error number to the callers
// of WindowsFiles and of the input files; failHost below carries the Win32 code for the directory
// and output file classes.
[[noreturn]] void fail(int errorNumber) {
    throw FileFailure{errorNumber};
}

// Call it directly after the failed API call, since another call in between can overwrite the
// thread's last error. The step picks the column of the error table: a missing file is 53 when
// opened for input but 76 when opened for output.
[[noreturn]] void failWithLastError(FileStep step) {
    fail(win32ErrorNumber(step, GetLastError()));
}

// wchar_t holds one UTF-16 unit on Windows, so the units are copied one for one and surrogate
// pairs pass through unchanged.
std::wstring wide(std::string_view bytes) {
    const std::u16string text = utf16Of(bytes);
    return std::wstring(text.begin(), text.end());
}

std::u16string narrowUnits(const std::wstring& text) {
    return std::u16string(text.begin(), text.end());
}

// Raises 68 or 71 unless `letter` is a drive that can be used.
void checkDrive(char letter) {
    // Only capital letters pass; a small letter is refused with 68 like a drive that does not
    // exist.
    if (letter < 'A' || letter > 'Z') {
        fail(err::DeviceUnavailable);
    }
    const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
    const UINT type = GetDriveTypeW(root);
    DWORD rootError = 0;
    // The root is asked only when the drive type is a usable one. A letter with no drive keeps
    // rootError at 0 and gets 68 from its type alone. An empty CD drive has a valid type, but its
    // root fails with ERROR_NOT_READY, which becomes 71.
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
    // The name must be absolute, as in "C:\A.TXT". A name such as "A.TXT" has no colon at index 1
    // and fails with 64 before its first letter is taken for a drive.
    if (resolvedName.size() < 3 || resolvedName[1] != ':' || resolvedName[2] != '\\') {
        fail(err::BadFileName);
    }
    checkDrive(resolvedName[0]);
    return wide(hostName(resolvedName, spelling));
}

// Owns its handle from construction on. The destructor closes what close() has not, and drops any
// error from that; a caller that wants to hear of a failed close must call close() itself.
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
        // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB. A larger buffer is
        // filled only in part, and the caller goes by the returned count.
        const auto size = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1U << 30));
        if (ReadFile(handle_, buffer.data(), size, &got, nullptr) == 0) {
            const DWORD code = GetLastError();
            // A pipe whose writer has gone reports an error instead of a read of zero bytes. Both
            // codes are turned into 0, the same result as the end of a file.
            if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) {
                return 0;
            }
            fail(win32ErrorNumber(FileStep::Read, code));
        }
        return got;
    }

    void close() override {
        // The member is cleared before the handle is closed, so that the destructor does not close
        // it a second time when this method throws.
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        if (CloseHandle(handle) == 0) {
            failWithLastError(FileStep::Close);
        }
    }

private:
    HANDLE handle_;
};

[[noreturn]] void failHost(DWORD code) {
    throw win32HostFailure(code);
}

[[noreturn]] void failHostWithLastError() {
    failHost(GetLastError());
}

// A staging file, or a file written in place. A staging file carries its
// path, deleted when the holder goes unless it was moved away.
class Win32File final : public HostFile {
public:
    Win32File(HANDLE handle, std::wstring stagingPath)
        : handle_(handle), stagingPath_(std::move(stagingPath)) {}
    ~Win32File() override {
        // The handle must go first: a staging file is opened without sharing, and DeleteFileW
        // would fail while it is still open.
        closeHandle();
        if (!stagingPath_.empty()) {
            DeleteFileW(stagingPath_.c_str());
        }
    }
    Win32File(const Win32File&) = delete;
    Win32File& operator=(const Win32File&) = delete;

    // Returns how many bytes were written. A count below bytes.size() is how a full disk is
    // reported; other errors throw, and the count of bytes already written is then lost.
    std::size_t write(std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            DWORD put = 0;
            const auto size =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
            if (WriteFile(handle_, bytes.data() + done, size, &put, nullptr) == 0) {
                const DWORD code = GetLastError();
                if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) {
                    break;  // the disk is full: a short write
                }
                failHost(code);
            }
            // A successful write of no bytes would otherwise repeat this loop forever.
            if (put == 0) {
                break;
            }
            done += put;
        }
        return done;
    }

    void empty() override {
        // SetEndOfFile cuts at the current position, so the pointer goes to the start first. Later
        // writes then also begin at offset 0.
        if (SetFilePointerEx(handle_, LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0 ||
            SetEndOfFile(handle_) == 0) {
            failHostWithLastError();
        }
    }

    unsigned names() override {
        // A staging file answers 0 without asking the system. For a file opened in place the count
        // is that of its hard links.
        if (!stagingPath_.empty()) {
            return 0;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileInformationByHandle(handle_, &information) == 0) {
            failHostWithLastError();
        }
        return information.nNumberOfLinks;
    }

    void close() override {
        if (!closeHandle()) {
            failHostWithLastError();
        }
    }

    const std::wstring& stagingPath() const { return stagingPath_; }
    // Called once the file has been moved to its final name, after which the destructor has
    // nothing to delete.
    void forgetPath() { stagingPath_.clear(); }

private:
    // Can be called repeatedly: the first call takes the handle out of the member, and later calls
    // find none and report success. That lets the destructor run after an explicit close().
    bool closeHandle() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
    }

    HANDLE handle_;
    std::wstring stagingPath_;
};

// The digits of a process number in a staging file's name ".NAME.<process>.XXXXXX".
std::optional<DWORD> stagingProcess(std::wstring_view rest) {
    // `rest` is what follows ".NAME.". For "1234.K7Q2ZB" the dot is at index 4 and the result is
    // 1234. A name with no dot, no digits before it or more than ten of them is not a staging
    // name; ten is the length of the largest 32-bit number.
    const std::size_t dot = rest.find(L'.');
    if (dot == 0 || dot == std::wstring_view::npos || dot > 10) {
        return std::nullopt;
    }
    DWORD process = 0;
    for (const wchar_t c : rest.substr(0, dot)) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        process = process * 10 + static_cast<DWORD>(c - L'0');
    }
    return process;
}

// Answers true only on proof that the process has ended, because the caller deletes files on the
// strength of it.
bool processIsGone(DWORD process) {
    const HANDLE handle = OpenProcess(SYNCHRONIZE, FALSE, process);
    if (handle == nullptr) {
        // ERROR_INVALID_PARAMETER means that no process has this number. Any other refusal, such
        // as access denied, can come from a living process and counts as alive.
        return GetLastError() == ERROR_INVALID_PARAMETER;
    }
    // A process object outlives its process while someone holds a handle to it, so opening it
    // proves nothing yet. It is signalled once the process has ended, and the zero timeout asks
    // without waiting.
    const bool ended = WaitForSingleObject(handle, 0) == WAIT_OBJECT_0;
    CloseHandle(handle);
    return ended;
}

// The directory of an output file, held open so that it cannot be renamed
// or removed while the file is in use.
class Win32Directory final : public HostDirectory {
public:
    // `directory` ends in a backslash.
    explicit Win32Directory(std::wstring directory) : directory_(std::move(directory)) {
        // Leaving out FILE_SHARE_DELETE is what blocks renaming and removal, and
        // FILE_FLAG_BACKUP_SEMANTICS is needed to open a directory at all. A failed open is not
        // reported: the other methods work by path and do not use this handle.
        held_ =
            CreateFileW(directory_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    }
    ~Win32Directory() override {
        if (held_ != INVALID_HANDLE_VALUE) {
            CloseHandle(held_);
        }
    }
    Win32Directory(const Win32Directory&) = delete;
    Win32Directory& operator=(const Win32Directory&) = delete;

    NameFacts facts(std::string_view name) override {
        const std::wstring path = pathOf(name);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD code = GetLastError();
            // Only a missing file gives empty facts. A missing directory or a refused query
            // throws, so it is not mistaken for a free name.
            if (code == ERROR_FILE_NOT_FOUND) {
                return NameFacts{};
            }
            failHost(code);
        }
        NameFacts facts;
        // Tested before the link flag, so a junction, which carries both attributes, is reported
        // as Other and not as Link.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            facts.kind = NameKind::Other;
            return facts;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            facts.kind = NameKind::Link;
            return facts;
        }
        facts.kind = NameKind::File;
        facts.readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
        // Only the attributes that a replacement should carry over are kept; the read-only flag is
        // reported separately.
        facts.marks.mode =
            attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
        // Asking for FILE_READ_ATTRIBUTES alone, with every kind of sharing allowed, lets the
        // query succeed on files that others have open. If the open fails all the same, the facts
        // gathered so far are returned with the link count left at its default.
        const HANDLE handle =
            CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION information{};
            if (GetFileType(handle) != FILE_TYPE_DISK) {
                facts.kind = NameKind::Other;  // a device: it cannot be replaced whole
            } else if (GetFileInformationByHandle(handle, &information) != 0) {
                facts.names = information.nNumberOfLinks;
            }
            CloseHandle(handle);
        }
        return facts;
    }

    std::optional<HostFailure> newFileRefusal() override {
        // The system cannot be asked: a staging file is made and dropped.
        try {
            // The returned holder is dropped at once, and its destructor closes and deletes the
            // probe file.
            makeStaging(L"probe", std::nullopt);
        } catch (const HostFailure& refusal) {
            return refusal;
        }
        return std::nullopt;
    }

    void createEmpty(std::string_view name) override {
        // OPEN_ALWAYS creates the file when it is missing and opens an existing one without
        // cutting its content.
        const HANDLE handle =
            CreateFileW(pathOf(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            failHostWithLastError();
        }
        // The type has to be read while the handle is still open.
        const DWORD type = GetFileType(handle);
        CloseHandle(handle);
        if (type != FILE_TYPE_DISK) {
            failHost(win32::kAccessDenied);  // a device or a pipe cannot be replaced whole
        }
    }

    std::unique_ptr<HostFile> makeStaging(std::string_view besideName,
                                          const std::optional<KeptMarks>& kept) override {
        return makeStaging(wide(besideName), kept);
    }

    void renameOver(std::unique_ptr<HostFile> file, std::string_view name) override {
        // The cast relies on `file` having come from this class's makeStaging.
        auto& staging = static_cast<Win32File&>(*file);
        // The move would fail on a file held open without sharing. Closing first also brings out a
        // late write error while the old file under the target name is still untouched.
        staging.close();
        const std::wstring target = pathOf(name);
        // Another run replacing the same name at this moment makes the move
        // fail with "access denied" for a short while: tried again, up to
        // about a second.
        DWORD code = 0;
        for (int attempt = 0; attempt < 40; ++attempt) {
            if (MoveFileExW(staging.stagingPath().c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING) != 0) {
                // From here on the path no longer belongs to the holder. On the failing way out it
                // stays set, and the staging file is deleted with its holder.
                staging.forgetPath();
                return;
            }
            code = GetLastError();
            // Other codes will not pass with time, so they end the loop at once.
            if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) {
                break;
            }
            // Ten waits of 1 ms and thirty of 25 ms ask for 760 ms in all; the system may stretch
            // each one.
            Sleep(attempt < 10 ? 1 : 25);
        }
        failHost(code);
    }

    std::unique_ptr<HostFile> openInPlace(std::string_view name) override {
        // The existing content stays until empty() is called. FILE_FLAG_OPEN_REPARSE_POINT opens a
        // link itself and not its target, so that the check below can see it.
        const HANDLE handle =
            CreateFileW(pathOf(name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            failHostWithLastError();
        }
        // The handle gets its owner before the checks, so a refusal closes it. The empty path
        // marks a file that must not be deleted with its holder.
        auto file = std::make_unique<Win32File>(handle, L"");
        BY_HANDLE_FILE_INFORMATION information{};
        if (GetFileType(handle) != FILE_TYPE_DISK ||
            GetFileInformationByHandle(handle, &information) == 0 ||
            (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // A device, or a link: written in place it would be followed.
            failHost(win32::kAccessDenied);
        }
        return file;
    }

private:
    std::wstring pathOf(std::string_view name) const { return directory_ + wide(name); }

    std::unique_ptr<HostFile> makeStaging(const std::wstring& besideName,
                                          const std::optional<KeptMarks>& kept) {
        // For TEST.DAT in process 1234 this leads to a name such as ".TEST.DAT.1234.K7Q2ZB". The
        // process number lets a later run tell whether the file's maker is still alive.
        const std::wstring start = L"." + besideName + L".";
        removeLeftStaging(start);
        constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device device;
        std::mt19937 random(device() ^ GetCurrentProcessId() ^
                            static_cast<unsigned>(GetTickCount64()));
        // The bounds are inclusive: 0 to 35 covers the 26 letters and 10 digits and leaves out the
        // string's closing null at index 36.
        std::uniform_int_distribution<std::size_t> pick(0, 35);
        // FILE_ATTRIBUTE_NORMAL counts only when it stands alone, so adding it to the kept
        // attributes changes nothing, and it covers a kept mode of 0.
        const DWORD attributes =
            kept ? static_cast<DWORD>(kept->mode) | FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_NORMAL;
        const std::wstring prefix =
            directory_ + start + std::to_wstring(GetCurrentProcessId()) + L".";
        DWORD code = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::wstring candidate = prefix;
            for (int i = 0; i < 6; ++i) {
                candidate += kLetters[pick(random)];
            }
            // Shared with no one while it is open.
            const HANDLE handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_NEW, attributes, nullptr);
            // CREATE_NEW fails when the name exists, so success means that this run made the file
            // and may delete it.
            if (handle != INVALID_HANDLE_VALUE) {
                return std::make_unique<Win32File>(handle, std::move(candidate));
            }
            code = GetLastError();
            // Only a name already taken is worth another draw. A full disk or a refused directory
            // would fail for every name.
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
                break;
            }
        }
        failHost(code);
    }

    // Removes the staging files beside the name that runs no longer alive left.
    void removeLeftStaging(const std::wstring& start) const {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((directory_ + start + L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return;
        }
        // The names are gathered first and deleted after the search is closed, so the directory
        // does not change under the running search.
        std::vector<std::wstring> dead;
        do {
            const std::wstring_view name = found.cFileName;
            // The star also matches nothing at all, and a name no longer than the prefix has no
            // process number to read.
            if (name.size() > start.size()) {
                if (const auto process = stagingProcess(name.substr(start.size()));
                    process && processIsGone(*process)) {
                    dead.emplace_back(name);
                }
            }
        } while (FindNextFileW(search, &found) != 0);
        FindClose(search);
        for (const std::wstring& name : dead) {
            DeleteFileW((directory_ + name).c_str());
        }
    }

    std::wstring directory_;
    HANDLE held_ = INVALID_HANDLE_VALUE;
};

// The name of an existing file with its last part as the directory spells it,
// so that the file that replaces it keeps that spelling.
std::wstring existingSpelling(const std::wstring& name) {
    WIN32_FIND_DATAW found{};
    // The search gives the long name even when asked by a short 8.3 alias. A file that does not
    // exist yet keeps the spelling it was asked for.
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
    // OPEN_EXISTING leaves the file's content alone and creates nothing. A missing file or any
    // other error gives false here.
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
    // With these flags an empty drive or an open error comes back as an error code instead of a
    // system dialog that would halt the run; checkDrive depends on this for drives without a
    // medium. The mode belongs to the thread, so the object should be destroyed on the thread that
    // made it.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous);
    savedErrorMode_ = previous;
    // Held so that it is not renamed or removed under the run.
    workingDirectory_ = CreateFileW(L".", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

WindowsFiles::~WindowsFiles() {
    if (workingDirectory_ != INVALID_HANDLE_VALUE) {
        CloseHandle(workingDirectory_);
    }
    SetThreadErrorMode(savedErrorMode_, nullptr);
}

char WindowsFiles::currentDrive() {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    // On success the length leaves out the closing null; when the buffer is too small it is the
    // needed size with the null. A length that reaches the buffer's size therefore means a second
    // try with more room.
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    }
    // The directory can grow longer between the two calls, so the length is held to the buffer. A
    // failed call gives length 0 and an empty string.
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
    // The call failed, or the directory outgrew the buffer between the two calls.
    if (length == 0 || length >= buffer.size()) {
        return "";  // the root
    }
    return directoryBelowRoot(narrowUnits(std::wstring(buffer.data(), length)));
}

std::unique_ptr<DosInputFile> WindowsFiles::openInput(std::string_view resolvedName,
                                                      std::string_view spelling) {
    const std::wstring name = systemName(resolvedName, spelling);
    // Asked before opening, so that a missing file gives 53, a missing directory 76 and a
    // directory named as a file 75.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        failWithLastError(FileStep::OpenInput);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        fail(err::PathFileAccessError);
    }
    // Others may have the file open for reading or writing meanwhile, but it cannot be deleted or
    // renamed while this handle is open.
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
    // For "C:\DATA\test.txt" stored as "Test.txt" this gives "C:\DATA\Test.txt". The cut is at
    // index 7, which leaves "C:\DATA\" as the directory and "Test.txt" as the name.
    const std::wstring name = existingSpelling(systemName(resolvedName, spelling));
    const std::size_t cut = name.find_last_of(L"\\/");
    if (cut == std::wstring::npos) {
        fail(err::BadFileName);
    }
    // The backslash stays on the directory: "C:" alone would mean the current directory of drive C
    // and not its root, and Win32Directory appends names directly to this text.
    const DWORD directoryAttributes = GetFileAttributesW(name.substr(0, cut + 1).c_str());
    if (directoryAttributes == INVALID_FILE_ATTRIBUTES ||
        (directoryAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        fail(directoryAttributes == INVALID_FILE_ATTRIBUTES
                 ? win32ErrorNumber(FileStep::OpenOutput, GetLastError())
                 : err::PathNotFound);
    }
    return openReplacedOutput(std::make_unique<Win32Directory>(name.substr(0, cut + 1)),
                              utf8Of(narrowUnits(name.substr(cut + 1))),
                              onWriteProtectedMedium(name));
}

}  // namespace dudi
