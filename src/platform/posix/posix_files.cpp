// DOS files on a POSIX host. Every failing host call goes through
// fileErrorNumber(); every call that can be interrupted is retried.
//
// errno            open in  open out  create  read  write  close
// ENOENT              53       76       76     57     57     57   missing file / missing path
// ENOTDIR, ELOOP      76       76       76     57     57     57   a path that cannot be followed
// ENAMETOOLONG        64       64       64     57     57     57
// EACCES, EPERM       75       75       75     75     75     75   access refused
// EISDIR, EBADF       75       75       75     75     75     75
// EBUSY, ETXTBSY,     70       70       70     70     70     70   sharing or lock violation
//   EAGAIN
// EROFS               70       70       70     70     70     70   write-protected disk
// ENOSPC, EDQUOT,     53       67       67     57     61     61   no room (a short write)
//   EFBIG
// EMFILE, ENFILE      53       67       67     57     57     57   no handle left
// EIO                 57       57       57     57     57     57
// ENXIO, ENOMEDIUM    71       71       71     71     71     71   no disk in the drive
// ENODEV              68       68       68     68     68     68   no such drive
// EMEDIUMTYPE         72       72       72     72     72     72   unknown medium
// anything else       53       67       67     57     57     57
#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/dos_letters.h"

namespace dudi {

namespace {

using Numbers = std::array<int, 6>;  // by FileOperation

struct ErrnoRow {
    int errorCode;
    Numbers numbers;
};

constexpr Numbers kMissingPath{76, 76, 76, 57, 57, 57};
constexpr Numbers kRefused{75, 75, 75, 75, 75, 75};
constexpr Numbers kLocked{70, 70, 70, 70, 70, 70};
constexpr Numbers kNoRoom{53, 67, 67, 57, 61, 61};
constexpr Numbers kNoHandle{53, 67, 67, 57, 57, 57};
constexpr Numbers kNoDisk{71, 71, 71, 71, 71, 71};
constexpr Numbers kOtherFailure{53, 67, 67, 57, 57, 57};

constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, {53, 76, 76, 57, 57, 57}},
    {ENOTDIR, kMissingPath},
    {ELOOP, kMissingPath},
    {ENAMETOOLONG, {64, 64, 64, 57, 57, 57}},
    {EACCES, kRefused},
    {EPERM, kRefused},
    {EISDIR, kRefused},
    {EBADF, kRefused},
    {EBUSY, kLocked},
    {ETXTBSY, kLocked},
    {EAGAIN, kLocked},
    {EROFS, kLocked},
    {ENOSPC, kNoRoom},
    {EDQUOT, kNoRoom},
    {EFBIG, kNoRoom},
    {EMFILE, kNoHandle},
    {ENFILE, kNoHandle},
    {EIO, {57, 57, 57, 57, 57, 57}},
    {ENXIO, kNoDisk},
    {ENODEV, {68, 68, 68, 68, 68, 68}},
#ifdef ENOMEDIUM
    {ENOMEDIUM, kNoDisk},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, {72, 72, 72, 72, 72, 72}},
#endif
};

[[noreturn]] void fail(FileOperation operation, int errorCode) {
    throw FileFailure{fileErrorNumber(operation, errorCode)};
}

[[noreturn]] void fail(int errorNumber) {
    throw FileFailure{errorNumber};
}

constexpr int kDeviceUnavailable = 68;
constexpr int kPermissionDenied = 70;
constexpr int kDiskNotReady = 71;
constexpr int kFileNotFound = 53;
constexpr int kBadFileName = 64;
constexpr int kPathFileAccess = 75;
constexpr int kPathNotFound = 76;

std::vector<std::string> splitOn(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            if (i > start) {
                parts.emplace_back(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return parts;
}

std::string joinHost(const std::string& directory, std::string_view entry) {
    std::string path = directory;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += entry;
    return path;
}

bool entryExists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The entry of `directory` that stands for `upper`: the one spelled as the
// program spelled it, else the one in upper case, else the first in byte order
// of those that match without regard to case.
std::optional<std::string> findEntry(const std::string& directory, std::string_view upper,
                                     std::string_view spelled, FileOperation operation) {
    for (std::string_view exact : {spelled, upper}) {
        if (!exact.empty() && entryExists(joinHost(directory, exact))) {
            return std::string(exact);
        }
    }
    const std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory.c_str()));
    if (!listing) {
        fail(operation, errno);
    }
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !sameIgnoringCase(name, upper)) {
            continue;
        }
        if (!best || name < *best) {
            best = std::string(name);
        }
    }
    return best;
}

class PosixFile final : public DosFile {
public:
    PosixFile(int fd, bool writeProtected, bool regular)
        : fd_(fd), writeProtected_(writeProtected), regular_(regular) {}
    ~PosixFile() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    std::size_t read(std::span<std::uint8_t> buffer) override {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                fail(FileOperation::Read, errno);
            }
        }
    }

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        if (writeProtected_) {
            fail(kPermissionDenied);
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (put > 0) {
                done += static_cast<std::size_t>(put);
                continue;
            }
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
                break;  // the disk is full: a short write
            }
            fail(FileOperation::Write, errno);
        }
        return done;
    }

    void truncate() override {
        if (writeProtected_) {
            fail(kPermissionDenied);
        }
        if (!regular_) {
            return;  // a device has no length to cut
        }
        while (::ftruncate(fd_, 0) != 0) {
            if (errno != EINTR) {
                fail(FileOperation::Write, errno);
            }
        }
        if (::lseek(fd_, 0, SEEK_SET) < 0) {
            fail(FileOperation::Write, errno);
        }
    }

    void close() override {
        const int fd = fd_;
        fd_ = -1;
        // After EINTR the descriptor is gone all the same; it is not closed twice.
        if (::close(fd) != 0 && errno != EINTR) {
            fail(FileOperation::Close, errno);
        }
    }

private:
    int fd_;
    bool writeProtected_;
    bool regular_;
};

// The program's spelling of each part: `spelling` may spell the whole path, as
// "B:\\control.bat", or be the name as given, as "b:control.bat", which spells
// the last part only. A part it does not spell is left empty.
std::vector<std::string> spellingOfParts(const std::vector<std::string>& parts,
                                         std::string_view spelling) {
    std::vector<std::string> spelled(parts.size());
    if (parts.empty()) {
        return spelled;
    }
    if (spelling.size() >= 3 && spelling[1] == ':' && spelling[2] == '\\') {
        const std::vector<std::string> whole = splitOn(spelling.substr(3), '\\');
        bool aligned = whole.size() == parts.size();
        for (std::size_t i = 0; aligned && i < parts.size(); ++i) {
            aligned = sameIgnoringCase(parts[i], whole[i]);
        }
        if (aligned) {
            return whole;
        }
    }
    const std::size_t cut = spelling.find_last_of("\\/:");
    const std::string_view last =
        cut == std::string_view::npos ? spelling : spelling.substr(cut + 1);
    if (sameIgnoringCase(last, parts.back())) {
        spelled.back() = std::string(last);
    }
    return spelled;
}

std::string processWorkingDirectory() {
    std::array<char, PATH_MAX> buffer{};
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return "/";
    }
    return buffer.data();
}

}  // namespace

int fileErrorNumber(FileOperation operation, int errorCode) {
    const auto column = static_cast<std::size_t>(operation);
    for (const ErrnoRow& row : kErrnoTable) {
        if (row.errorCode == errorCode) {
            return row.numbers[column];
        }
    }
    return kOtherFailure[column];
}

std::optional<std::string> processEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

PosixFiles::PosixFiles(EnvironmentLookup environment)
    : PosixFiles(std::move(environment), processWorkingDirectory()) {}

PosixFiles::PosixFiles(EnvironmentLookup environment, std::string workingDirectory)
    : environment_(std::move(environment)), workingDirectory_(std::move(workingDirectory)) {}

char PosixFiles::currentDrive() {
    return 'C';
}

PosixFiles::Drive PosixFiles::drive(char letter) const {
    letter = dosUpperCase(letter);
    if (letter < 'A' || letter > 'Z') {
        fail(kDeviceUnavailable);
    }
    const std::optional<std::string> root = environment_(std::string("DUDI_DRIVE_") + letter);
    if (!root) {
        return Drive{"/", false, false};
    }
    if (root->empty()) {
        fail(kDeviceUnavailable);
    }
    struct stat status {};
    if (::stat(root->c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        fail(kDiskNotReady);
    }
    return Drive{*root, true, (status.st_mode & S_IWUSR) == 0};
}

std::string PosixFiles::currentDirectory(char letter) {
    if (drive(letter).mapped) {
        return "";
    }
    std::string directory;
    for (const std::string& part : splitOn(workingDirectory_, '/')) {
        if (!directory.empty()) {
            directory += '\\';
        }
        directory += part;
    }
    return directory;
}

struct PosixFiles::Location {
    Drive drive;
    std::string directory;            // host path of the directory that holds the file
    std::optional<std::string> path;  // host path of the file when it exists
    std::string createName;           // the program's spelling of the last part
};

PosixFiles::Location PosixFiles::locate(std::string_view resolvedName, std::string_view spelling,
                                        FileOperation operation) const {
    if (resolvedName.size() < 3 || resolvedName[1] != ':' || resolvedName[2] != '\\') {
        fail(kBadFileName);
    }
    Location location{drive(resolvedName[0]), {}, {}, {}};
    const std::vector<std::string> parts = splitOn(resolvedName.substr(3), '\\');
    const std::vector<std::string> spelled = spellingOfParts(parts, spelling);

    location.directory = location.drive.root;
    if (parts.empty()) {
        location.path = location.directory;  // the root itself
        return location;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::optional<std::string> entry =
            findEntry(location.directory, parts[i], spelled[i], operation);
        if (!entry) {
            fail(kPathNotFound);
        }
        location.directory = joinHost(location.directory, *entry);
    }
    const std::optional<std::string> entry =
        findEntry(location.directory, parts.back(), spelled.back(), operation);
    if (entry) {
        location.path = joinHost(location.directory, *entry);
    }
    location.createName = spelled.back().empty() ? parts.back() : spelled.back();
    return location;
}

std::unique_ptr<DosFile> PosixFiles::openInput(std::string_view resolvedName) {
    return openInputSpelled(resolvedName, "");
}

std::unique_ptr<DosFile> PosixFiles::openInputSpelled(std::string_view resolvedName,
                                                      std::string_view spelling) {
    const Location location = locate(resolvedName, spelling, FileOperation::OpenInput);
    if (!location.path) {
        fail(kFileNotFound);
    }
    const int fd = openRetrying(*location.path, O_RDONLY);
    if (fd < 0) {
        fail(FileOperation::OpenInput, errno);
    }
    auto file = std::make_unique<PosixFile>(fd, false, true);
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        fail(kPathFileAccess);
    }
    return file;
}

std::unique_ptr<DosFile> PosixFiles::openOutput(std::string_view resolvedName,
                                                std::string_view spelling) {
    const Location location = locate(resolvedName, spelling, FileOperation::OpenOutput);
    const bool writeProtected = location.drive.writeProtected;
    if (location.path) {
        struct stat status {};
        if (::stat(location.path->c_str(), &status) == 0 &&
            (S_ISDIR(status.st_mode) || (status.st_mode & S_IWUSR) == 0)) {
            fail(kPathFileAccess);
        }
        const int fd = openRetrying(*location.path, O_WRONLY);
        if (fd < 0) {
            fail(FileOperation::OpenOutput, errno);
        }
        return std::make_unique<PosixFile>(fd, writeProtected, S_ISREG(status.st_mode));
    }
    if (writeProtected) {
        fail(kPermissionDenied);
    }
    // 0666 is narrowed by the umask, as for any file the user creates.
    const int fd =
        openRetrying(joinHost(location.directory, location.createName), O_WRONLY | O_CREAT, 0666);
    if (fd < 0) {
        fail(FileOperation::Create, errno);
    }
    return std::make_unique<PosixFile>(fd, false, true);
}

}  // namespace dudi
