// A directory's replacement primitives through the Win32 API.
#include "platform/windows/win32_directory.h"

#include <aclapi.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "platform/output_replacement.h"
#include "platform/staging_names.h"
#include "platform/win32_errors.h"
#include "platform/win32_names.h"
#include "platform/windows/win32_api.h"

namespace dudi {

namespace {

[[noreturn]] void failHost(DWORD code) {
    throw win32HostFailure(code);
}

[[noreturn]] void failHostWithLastError() {
    failHost(GetLastError());
}

std::wstring wide(std::string_view bytes) {
    const std::u16string text = utf16Of(bytes);
    return std::wstring(text.begin(), text.end());
}

std::string narrow(std::wstring_view text) {
    return utf8Of(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

// Runs `attempt` (true when it succeeded) again while another run's move may
// hold the file: the system says it is in use or refused. Returns 0 once it
// succeeds, else the last error code.
template <typename Attempt>
DWORD besideMoves(Attempt&& attempt) {
    constexpr int kAttempts = 40;
    DWORD code = 0;
    for (int round = 0; round < kAttempts; ++round) {
        if (attempt()) {
            return 0;
        }
        code = GetLastError();
        if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) {
            break;
        }
        Sleep(round < 10 ? 1 : 25);
    }
    return code;
}

// CreateFileW, tried again beside a move; INVALID_HANDLE_VALUE with the last
// error set when it fails.
HANDLE openBesideMoves(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                       DWORD flags) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    const DWORD code = besideMoves([&] {
        handle = CreateFileW(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
        return handle != INVALID_HANDLE_VALUE;
    });
    SetLastError(code);
    return handle;
}

// A handle closed when it goes.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    // False when the system refused the close.
    bool close() {
        const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
        return handle == INVALID_HANDLE_VALUE || CloseHandle(handle) != 0;
    }

private:
    HANDLE handle_;
};

// The hold: an exclusive lock on every byte a file may have. False when
// another holds it.
bool tryHold(HANDLE file) {
    OVERLAPPED whole{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole) != 0;
}

std::optional<BY_HANDLE_FILE_INFORMATION> informationOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file, &information) == 0) {
        return std::nullopt;
    }
    return information;
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information) {
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// A plain file on a disk: not a directory, a link (reparse point) or a device.
bool isPlainFile(HANDLE file, const BY_HANDLE_FILE_INFORMATION& information) {
    return GetFileType(file) == FILE_TYPE_DISK &&
           (information.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// The last part of a path.
std::wstring_view lastPart(std::wstring_view path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

// Whether `file` was opened by its own name, the last part of `path`, and
// not through a link to it: under Wine a symbolic link is followed whatever
// the flags ask and shows as the file it points to (whose deletion through
// the handle would delete that file); the file's final path tells. Nothing
// when the system cannot say.
std::optional<bool> openedByItsOwnName(HANDLE file, std::wstring_view path) {
    std::vector<wchar_t> final(MAX_PATH + 1);
    constexpr DWORD kForm = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    DWORD length =
        GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), kForm);
    if (length >= final.size()) {
        final.resize(length + 1);
        length =
            GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), kForm);
    }
    if (length == 0 || length >= final.size()) {
        return std::nullopt;
    }
    const std::wstring_view own = lastPart(path);
    const std::wstring_view found = lastPart(std::wstring_view(final.data(), length));
    return CompareStringOrdinal(own.data(), static_cast<int>(own.size()), found.data(),
                                static_cast<int>(found.size()), TRUE) == CSTR_EQUAL;
}

// The file the name refers to now, looked at without following a link;
// nothing when there is none, or a link stands there.
std::optional<BY_HANDLE_FILE_INFORMATION> informationAt(const std::wstring& path) {
    const Handle look(openBesideMoves(path, FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
    if (!look || openedByItsOwnName(look.get(), path) == false) {
        return std::nullopt;
    }
    return informationOf(look.get());
}

// Whether the file's owner is the user this process runs as.
bool ownedByThisUser(HANDLE file) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, &descriptor) != ERROR_SUCCESS) {
        return false;
    }
    bool own = false;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) != 0) {
        std::vector<unsigned char> user(256);
        DWORD size = 0;
        if (GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()),
                                &size) == 0 &&
            GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
            user.resize(size);
        }
        if (GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()),
                                &size) != 0) {
            own = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) != 0;
        }
        CloseHandle(token);
    }
    LocalFree(descriptor);
    return own;
}

// Last written at least kSettledAge ago.
bool settled(const BY_HANDLE_FILE_INFORMATION& information) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    };
    constexpr std::uint64_t kTicksPerSecond = 10'000'000;  // of 100 ns
    const std::uint64_t written = ticks(information.ftLastWriteTime);
    return ticks(now) >= written &&
           ticks(now) - written >=
               static_cast<std::uint64_t>(kSettledAge.count()) * kTicksPerSecond;
}

// Marks the file to be deleted when its last handle closes (`doomed`), or
// takes the mark back.
bool setDeleteAtClose(HANDLE file, bool doomed) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = doomed ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

bool deleteThroughHandle(HANDLE file) {
    return setDeleteAtClose(file, true);
}

std::size_t writeAll(HANDLE file, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
        if (WriteFile(file, bytes.data() + done, size, &put, nullptr) == 0) {
            const DWORD code = GetLastError();
            if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) {
                break;  // the disk is full: a short write
            }
            failHost(code);
        }
        if (put == 0) {
            break;
        }
        done += put;
    }
    return done;
}

// An empty file is left as it is: under Wine the cut of an empty file to
// length 0 fails on a full disk.
void emptyFile(HANDLE file) {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) != 0 && size.QuadPart == 0) {
        return;
    }
    if (SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN) == 0 ||
        SetEndOfFile(file) == 0) {
        failHostWithLastError();
    }
}

class Win32Staging final : public StagingFile {
public:
    Win32Staging(HANDLE handle, std::wstring target) : file_(handle), target_(std::move(target)) {}
    ~Win32Staging() override {
        if (file_) {
            deleteThroughHandle(file_.get());
        }
    }
    Win32Staging(const Win32Staging&) = delete;
    Win32Staging& operator=(const Win32Staging&) = delete;

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        return writeAll(file_.get(), bytes);
    }
    void empty() override { emptyFile(file_.get()); }
    // Deletes it: a staging file closed without its name has no use.
    void close() override {
        deleteThroughHandle(file_.get());
        if (!file_.close()) {
            failHostWithLastError();
        }
    }

    // Renamed through its own handle, held all the while, over whatever
    // stands at the name. Another run replacing the same name at this moment
    // makes the rename fail with "access denied" for a short while.
    void takeName() override {
        std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) +
                                          target_.size() * sizeof(wchar_t));
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->ReplaceIfExists = TRUE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(target_.size() * sizeof(wchar_t));
        std::copy(target_.begin(), target_.end(), rename->FileName);
        if (!setDeleteAtClose(file_.get(), false)) {
            failHostWithLastError();
        }
        const DWORD code = besideMoves([&] {
            return SetFileInformationByHandle(file_.get(), FileRenameInfo, rename,
                                              static_cast<DWORD>(buffer.size())) != 0;
        });
        if (code != 0) {
            failHost(code);  // deleted as it is dropped
        }
        if (!file_.close()) {
            failHostWithLastError();
        }
    }

private:
    Handle file_;
    std::wstring target_;  // the path of the name it takes
};

class Win32InPlace final : public InPlaceFile {
public:
    Win32InPlace(HANDLE handle, std::wstring path) : file_(handle), path_(std::move(path)) {}

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        return writeAll(file_.get(), bytes);
    }
    void empty() override { emptyFile(file_.get()); }
    void close() override {
        if (!file_.close()) {
            failHostWithLastError();
        }
    }

    void holdAgainstOtherRuns() override {
        const auto until = std::chrono::steady_clock::now() + kHoldWait;
        while (!tryHold(file_.get())) {
            const DWORD code = GetLastError();
            if (code != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= until) {
                failHost(code);
            }
            Sleep(10);
        }
    }

    // The room asked for as the file's allocation, its length unchanged.
    bool reserve(std::uint64_t bytes) override {
        FILE_ALLOCATION_INFO allocation{};
        allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes);
        if (SetFileInformationByHandle(file_.get(), FileAllocationInfo, &allocation,
                                       sizeof allocation) != 0) {
            return true;
        }
        const DWORD code = GetLastError();
        if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) {
            return false;
        }
        return true;  // the system cannot tell: the write will
    }

    bool aloneAtItsName() override {
        const std::optional<BY_HANDLE_FILE_INFORMATION> held = informationOf(file_.get());
        if (!held) {
            failHostWithLastError();
        }
        const std::optional<BY_HANDLE_FILE_INFORMATION> named = informationAt(path_);
        return named && sameFile(*held, *named) && held->nNumberOfLinks == 1;
    }

private:
    Handle file_;
    std::wstring path_;
};

class Win32Directory final : public HostDirectory {
public:
    Win32Directory(std::wstring path, std::shared_ptr<bool> swept)
        : path_(std::move(path)),
          swept_(std::move(swept)),
          held_(CreateFileW(path_.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {}

    NameFacts facts(std::string_view name) override {
        const std::wstring path = pathOf(name);
        DWORD attributes = INVALID_FILE_ATTRIBUTES;
        const DWORD code = besideMoves([&] {
            attributes = GetFileAttributesW(path.c_str());
            return attributes != INVALID_FILE_ATTRIBUTES;
        });
        if (code == ERROR_FILE_NOT_FOUND) {
            return NameFacts{};
        }
        if (code != 0) {
            failHost(code);
        }
        NameFacts facts;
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
        facts.marks.mode =
            attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
        const Handle look(openBesideMoves(path, FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
        if (look) {
            if (GetFileType(look.get()) != FILE_TYPE_DISK) {
                facts.kind = NameKind::Other;  // a device: it cannot be replaced whole
            } else if (openedByItsOwnName(look.get(), path) == false) {
                facts.kind = NameKind::Link;
            } else if (const auto information = informationOf(look.get())) {
                facts.names = information->nNumberOfLinks;
                facts.identity = identityOf(*information);
            }
        }
        return facts;
    }

    // A file made to ask, which the system deletes at its close, or when
    // this process dies before it.
    std::optional<HostFailure> newFileRefusal() override {
        DWORD code = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring probe = path_ + L".probe." + std::to_wstring(GetCurrentProcessId()) +
                                       L"." + std::to_wstring(++count_);
            const Handle file(CreateFileW(probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                          CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
            if (file) {
                return std::nullopt;
            }
            code = GetLastError();
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
                break;
            }
        }
        return win32HostFailure(code);
    }

    void createEmpty(std::string_view name) override {
        const Handle file(openBesideMoves(pathOf(name), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL));
        if (!file) {
            failHostWithLastError();
        }
        if (GetFileType(file.get()) != FILE_TYPE_DISK) {
            failHost(win32::kAccessDenied);  // a device or a pipe cannot be replaced whole
        }
    }

    std::unique_ptr<StagingFile> makeStaging(std::string_view name,
                                             const std::optional<KeptMarks>& kept) override {
        if (!*swept_) {
            // A run killed before its staging file took the name left it behind.
            sweepLeftOvers(*this, name);
            *swept_ = true;
        }
        const DWORD attributes =
            kept ? static_cast<DWORD>(kept->mode) | FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_NORMAL;
        DWORD code = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::wstring candidate =
                path_ + wide(stagingName(name, GetCurrentProcessId(), ++count_));
            // Shared with no one, and held, while it exists.
            Handle file(CreateFileW(candidate.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                    CREATE_NEW, attributes, nullptr));
            if (file) {
                // Deleted at its close from now on, by the system also when
                // this process dies first; the mark is taken back for the
                // rename.
                if (!tryHold(file.get()) || !setDeleteAtClose(file.get(), true)) {
                    code = GetLastError();
                    deleteThroughHandle(file.get());
                    failHost(code);
                }
                return std::make_unique<Win32Staging>(file.release(), pathOf(name));
            }
            code = GetLastError();
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
                break;
            }
        }
        failHost(code);
    }

    std::unique_ptr<InPlaceFile> openInPlace(std::string_view name) override {
        const std::wstring path = pathOf(name);
        Handle file(openBesideMoves(path, GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT));
        if (!file) {
            failHostWithLastError();
        }
        const std::optional<BY_HANDLE_FILE_INFORMATION> information = informationOf(file.get());
        if (!information || !isPlainFile(file.get(), *information) ||
            openedByItsOwnName(file.get(), path) == false) {
            // A device, or a link: written in place it would be followed.
            failHost(win32::kAccessDenied);
        }
        return std::make_unique<Win32InPlace>(file.release(), path);
    }

    std::vector<std::string> entryNames() override {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW((path_ + L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            names.push_back(narrow(found.cFileName));
        } while (FindNextFileW(search, &found) != 0);
        FindClose(search);
        return names;
    }

    // Opened with no sharing and without following a link; what the handle
    // shows decides, and the handle deletes it.
    void removeIfDeadRunsStaging(std::string_view entry) override {
        const std::wstring path = pathOf(entry);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                           FILE_ATTRIBUTE_DEVICE)) != 0) {
            return;
        }
        const Handle file(CreateFileW(path.c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file) {
            return;  // shared with no one: a live run's, or not this user's to open
        }
        const std::optional<BY_HANDLE_FILE_INFORMATION> opened = informationOf(file.get());
        if (!opened) {
            return;
        }
        LeftOverFacts facts;
        facts.plainFile = isPlainFile(file.get(), *opened) && opened->nNumberOfLinks == 1 &&
                          openedByItsOwnName(file.get(), path) == true;
        facts.ownUser = facts.plainFile && ownedByThisUser(file.get());
        facts.notBeingMade = settled(*opened);
        facts.unheld =
            facts.plainFile && facts.ownUser && facts.notBeingMade && tryHold(file.get());
        const std::optional<BY_HANDLE_FILE_INFORMATION> named = informationAt(path);
        facts.unchanged = named && sameFile(*named, *opened);
        if (isDeadRunsStaging(facts)) {
            deleteThroughHandle(file.get());
        }
    }

private:
    std::wstring pathOf(std::string_view name) const { return path_ + wide(name); }

    std::wstring path_;
    std::shared_ptr<bool> swept_;
    Handle held_;
    unsigned long count_ = 0;  // of the staging names this directory gave
};

}  // namespace

std::unique_ptr<HostDirectory> openWin32Directory(std::wstring path, std::shared_ptr<bool> swept) {
    return std::make_unique<Win32Directory>(std::move(path), std::move(swept));
}

unsigned long replaceHostFile(const std::wstring& path, std::string_view bytes) {
    const std::size_t cut = path.find_last_of(L"\\/:");
    const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
    if (name.empty() || name == L"." || name == L"..") {
        return ERROR_DIRECTORY;
    }
    Win32Directory directory(cut == std::wstring::npos ? L".\\" : path.substr(0, cut + 1),
                             std::make_shared<bool>(false));
    try {
        replaceWhole(directory, narrow(name),
                     {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    } catch (const HostFailure& refusal) {
        if (refusal.systemCode != 0) {
            return static_cast<unsigned long>(refusal.systemCode);
        }
        return refusal.kind == failure::kNoRoom ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
    }
    return 0;
}

}  // namespace dudi
