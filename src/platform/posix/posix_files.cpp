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
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "platform/dos_letters.h"

namespace dudi {

namespace {

struct ErrnoRow {
    int errorCode;
    StepNumbers numbers;
};

constexpr ErrnoRow kErrnoTable[] = {
    {ENOENT, failure::kMissingFile},
    {ENOTDIR, failure::kMissingPath},
    {ELOOP, failure::kMissingPath},
    {ENAMETOOLONG, failure::kBadName},
    {EACCES, failure::kRefused},
    {EPERM, failure::kRefused},
    {EISDIR, failure::kRefused},
    {EBADF, failure::kRefused},
    {EBUSY, failure::kLocked},
    {ETXTBSY, failure::kLocked},
    {EAGAIN, failure::kLocked},
    {EROFS, failure::kLocked},
    {ENOSPC, failure::kNoRoom},
    {EDQUOT, failure::kNoRoom},
    {EFBIG, failure::kNoRoom},
    {EMFILE, failure::kNoHandle},
    {ENFILE, failure::kNoHandle},
    {EIO, failure::kDiskFailure},
    {ENXIO, failure::kNoMedium},
    {ENODEV, failure::kNoDrive},
#ifdef ENOMEDIUM
    {ENOMEDIUM, failure::kNoMedium},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, failure::kUnknownMedium},
#endif
};

[[noreturn]] void fail(FileOperation operation, int errorCode) {
    throw FileFailure{fileErrorNumber(operation, errorCode)};
}

[[noreturn]] void fail(int errorNumber) {
    throw FileFailure{errorNumber};
}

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

// A file opened for input (output files are ReplacedFiles).
class InputFile final : public DosFile {
public:
    explicit InputFile(int fd) : fd_(fd) {}
    ~InputFile() override {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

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

    std::size_t write(std::span<const std::uint8_t>) override { fail(err::PathFileAccessError); }
    void truncate() override { fail(err::PathFileAccessError); }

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
};

// An open descriptor, closed when the holder goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now and reports what the system said (0, or an errno value).
    int close() {
        const int fd = std::exchange(fd_, -1);
        // After EINTR the descriptor is gone all the same; it is not closed twice.
        return fd < 0 || ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    }

private:
    void reset() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    int fd_ = -1;
};

int syncRetrying(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// A new file beside `name` in `directory`, named ".NAME.XXXXXX" with six
// random characters and made with O_EXCL, so that no other file, link or run
// can be met there. The umask narrows its mode as for any file the user
// makes. Removed again when the holder goes, unless it was renamed away.
class StagingFile {
public:
    // On failure error() tells why (an errno value) and the object holds nothing.
    StagingFile(int directory, const std::string& name) : directory_(directory) {
        constexpr std::string_view kLetters =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = "." + name + ".";
            for (int i = 0; i < 6; ++i) {
                candidate += kLetters[pick(random)];
            }
            int fd = -1;
            do {
                fd = ::openat(directory, candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            } while (fd < 0 && errno == EINTR);
            if (fd >= 0) {
                fd_ = Descriptor(fd);
                name_ = std::move(candidate);
                return;
            }
            error_ = errno;
            if (error_ != EEXIST) {
                return;
            }
        }
    }
    ~StagingFile() { remove(); }
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    explicit operator bool() const { return static_cast<bool>(fd_); }
    int fd() const { return fd_.get(); }
    int error() const { return error_; }

    // Writes the file to the disk and renames it over `target`, then writes
    // the directory, so that the new name lasts through a crash. Returns 0 or
    // the errno value of the step that failed; the file is gone either way.
    int replace(const std::string& target) {
        int error = syncRetrying(fd_.get());
        if (error == 0) {
            error = fd_.close();
        }
        if (error == 0 && ::renameat(directory_, name_.c_str(), directory_, target.c_str()) != 0) {
            error = errno;
        }
        if (error != 0) {
            remove();
            return error;
        }
        name_.clear();
        const int directoryError = syncRetrying(directory_);
        // Some file systems cannot write a directory on its own (EINVAL); only
        // a failing device counts.
        return directoryError == EIO ? EIO : 0;
    }

private:
    void remove() {
        fd_ = Descriptor();
        if (!name_.empty()) {
            ::unlinkat(directory_, name_.c_str(), 0);
            name_.clear();
        }
    }

    int directory_;
    Descriptor fd_;
    std::string name_;
    int error_ = 0;
};

// A file opened for output: the name `name_` in the directory held open, which
// is replaced, never written in place. The cut renames an empty new file over
// it; the content is written to another new file that is renamed over it at
// the close. A name that is a symbolic link is replaced by the file: the link's
// target is never written.
class ReplacedFile final : public DosFile {
public:
    // The old file's mode and owner, kept; none for a new file or a link.
    struct Kept {
        mode_t mode;
        uid_t owner;
        gid_t group;
    };

    ReplacedFile(Descriptor directory, std::string name, std::optional<Kept> kept,
                 bool writeProtected)
        : directory_(std::move(directory)),
          name_(std::move(name)),
          kept_(kept),
          writeProtected_(writeProtected) {}

    std::size_t read(std::span<std::uint8_t>) override { fail(err::PathFileAccessError); }

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        if (writeProtected_) {
            fail(err::PermissionDenied);
        }
        if (!staging_) {
            staging_ = stage(FileOperation::Write);
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(staging_->fd(), bytes.data() + done, bytes.size() - done);
            if (put > 0) {
                done += static_cast<std::size_t>(put);
                continue;
            }
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
                break;  // the disk is full, or the file-size limit reached: a short write
            }
            fail(FileOperation::Write, errno);
        }
        return done;
    }

    void truncate() override {
        if (writeProtected_) {
            fail(err::PermissionDenied);
        }
        staging_.reset();
        try {
            const std::unique_ptr<StagingFile> empty = stage(FileOperation::Write);
            if (const int error = empty->replace(name_); error != 0) {
                fail(FileOperation::Write, error);
            }
        } catch (const FileFailure&) {
            // No new file can be had here (the directory filled up since the
            // opening): the old content must go all the same, so the file is
            // emptied where it stands.
            if (!emptyInPlace()) {
                throw;
            }
        }
    }

    void close() override {
        const std::unique_ptr<StagingFile> staging = std::move(staging_);
        if (staging) {
            if (const int error = staging->replace(name_); error != 0) {
                fail(FileOperation::Close, error);
            }
        }
        if (const int error = directory_.close(); error != 0) {
            fail(FileOperation::Close, error);
        }
    }

private:
    // Cuts the file that has the name to nothing and writes that to the disk;
    // false when there is no such regular file or it cannot be cut.
    bool emptyInPlace() const {
        int fd = -1;
        do {
            fd = ::openat(directory_.get(), name_.c_str(),
                          O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            return false;
        }
        Descriptor file(fd);
        struct stat status {};
        return ::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) &&
               syncRetrying(file.get()) == 0 && file.close() == 0;
    }

    std::unique_ptr<StagingFile> stage(FileOperation operation) const {
        auto staging = std::make_unique<StagingFile>(directory_.get(), name_);
        if (!*staging) {
            fail(operation, staging->error());
        }
        if (kept_) {
            // As far as the system lets the user give them: the owner only
            // to root, so the owner first, the mode (set-id bits included) after.
            static_cast<void>(::fchown(staging->fd(), kept_->owner, kept_->group));
            ::fchmod(staging->fd(), kept_->mode);
        }
        return staging;
    }

    Descriptor directory_;
    std::string name_;
    std::optional<Kept> kept_;
    bool writeProtected_;
    std::unique_ptr<StagingFile> staging_;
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

// Nothing when the working directory cannot be had: removed, or longer than
// the host's paths.
std::optional<std::string> processWorkingDirectory() {
    std::array<char, PATH_MAX> buffer{};
    if (::getcwd(buffer.data(), buffer.size()) == nullptr || buffer[0] != '/') {
        return std::nullopt;
    }
    return std::string(buffer.data());
}

// The host path as a DOS path below its root: "/home/a\b" gives "home\a\b",
// which the name resolution then takes apart as the DOS path it is.
std::string dosPathOf(std::string_view hostPath) {
    std::string directory;
    for (const std::string& part : splitOn(hostPath, '/')) {
        for (const std::string& piece : splitOn(part, '\\')) {
            if (!directory.empty()) {
                directory += '\\';
            }
            directory += piece;
        }
    }
    return directory;
}

}  // namespace

int fileErrorNumber(FileOperation operation, int errorCode) {
    for (const ErrnoRow& row : kErrnoTable) {
        if (row.errorCode == errorCode) {
            return row.numbers.at(operation);
        }
    }
    return failure::kOther.at(operation);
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

PosixFiles::PosixFiles(EnvironmentLookup environment, std::optional<std::string> workingDirectory)
    : environment_(std::move(environment)), workingDirectory_(std::move(workingDirectory)) {
    // A write beyond the file-size limit is to fail (a short write, 61), not
    // to end the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previousFileSizeAction_);
}

PosixFiles::~PosixFiles() {
    ::sigaction(SIGXFSZ, &previousFileSizeAction_, nullptr);
}

char PosixFiles::currentDrive() {
    return 'C';
}

PosixFiles::Drive PosixFiles::drive(char letter) const {
    letter = dosUpperCase(letter);
    if (letter < 'A' || letter > 'Z') {
        fail(err::DeviceUnavailable);
    }
    const std::optional<std::string> root = environment_(std::string("DUDI_DRIVE_") + letter);
    if (!root) {
        return Drive{"/", false, false};
    }
    if (root->empty()) {
        fail(err::DeviceUnavailable);
    }
    struct stat status {};
    if (::stat(root->c_str(), &status) != 0) {
        fail(errno == ENAMETOOLONG ? err::BadFileName : err::DiskNotReady);
    }
    if (!S_ISDIR(status.st_mode)) {
        fail(err::DiskNotReady);
    }
    return Drive{*root, true, (status.st_mode & S_IWUSR) == 0};
}

std::string PosixFiles::currentDirectory(char letter) {
    if (drive(letter).mapped) {
        return "";
    }
    if (!workingDirectory_) {
        fail(err::DeviceUnavailable);  // the drive has no current directory: 68, never the root
    }
    return dosPathOf(*workingDirectory_);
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
        fail(err::BadFileName);
    }
    Location location{drive(resolvedName[0]), {}, {}, {}};
    const std::vector<std::string> parts = splitOn(resolvedName.substr(3), '\\');
    const std::vector<std::string> spelled = spellingOfParts(parts, spelling);

    location.directory = location.drive.root;
    if (parts.empty()) {
        location.path = location.directory;  // the root itself
        return location;
    }
    std::size_t first = 0;
    if (!location.drive.mapped && workingDirectory_) {
        // A name below the working directory is found from there, by the
        // host's own path: the working directory's names are the host's, with
        // their letter case and any "\\" in them, never DOS names.
        const std::vector<std::string> working = splitOn(dosPathOf(*workingDirectory_), '\\');
        if (working.size() < parts.size() &&
            std::equal(
                working.begin(), working.end(), parts.begin(),
                [](const std::string& a, const std::string& b) { return dosUpperCase(a) == b; })) {
            location.directory = *workingDirectory_;
            first = working.size();
        }
    }
    for (std::size_t i = first; i + 1 < parts.size(); ++i) {
        const std::optional<std::string> entry =
            findEntry(location.directory, parts[i], spelled[i], operation);
        if (!entry) {
            fail(err::PathNotFound);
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

std::unique_ptr<DosFile> PosixFiles::openInputSpelled(std::string_view resolvedName,
                                                      std::string_view spelling) {
    const Location location = locate(resolvedName, spelling, FileOperation::OpenInput);
    if (!location.path) {
        fail(err::FileNotFound);
    }
    const int fd = openRetrying(*location.path, O_RDONLY);
    if (fd < 0) {
        fail(FileOperation::OpenInput, errno);
    }
    auto file = std::make_unique<InputFile>(fd);
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        fail(err::PathFileAccessError);
    }
    return file;
}

std::unique_ptr<DosFile> PosixFiles::openOutput(std::string_view resolvedName,
                                                std::string_view spelling) {
    const Location location = locate(resolvedName, spelling, FileOperation::OpenOutput);
    const bool writeProtected = location.drive.writeProtected;
    const int directoryFd = openRetrying(location.directory, O_RDONLY | O_DIRECTORY);
    if (directoryFd < 0) {
        fail(FileOperation::OpenOutput, errno);
    }
    Descriptor directory(directoryFd);
    const std::string name =
        location.path ? location.path->substr(location.path->rfind('/') + 1) : location.createName;

    std::optional<ReplacedFile::Kept> kept;
    if (location.path) {
        struct stat status {};
        if (::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(FileOperation::OpenOutput, errno);
        }
        if (S_ISREG(status.st_mode)) {
            if ((status.st_mode & S_IWUSR) == 0) {
                fail(err::PathFileAccessError);  // read-only
            }
            // Refused as the system refuses writing it (another owner's file).
            const int fd = ::openat(directory.get(), name.c_str(),
                                    O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                fail(FileOperation::OpenOutput, errno);
            }
            ::close(fd);
            kept = ReplacedFile::Kept{static_cast<mode_t>(status.st_mode & 07777), status.st_uid,
                                      status.st_gid};
        } else if (!S_ISLNK(status.st_mode)) {
            // A directory, a pipe, a device: it cannot be replaced whole, and a
            // pipe would hold the run until some reader came.
            fail(err::PathFileAccessError);
        }
    } else {
        if (writeProtected) {
            fail(err::PermissionDenied);
        }
        // 0666 is narrowed by the umask, as for any file the user creates.
        const int fd = ::openat(directory.get(), name.c_str(),
                                O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            fail(FileOperation::Create, errno);
        }
        ::close(fd);
    }
    if (!writeProtected) {
        // The file is replaced at the close: a directory that takes no new
        // file refuses the opening already. Asked of the system rather than
        // tried with a file, which would cost a tenth of a millisecond of
        // every start.
        if (::faccessat(directory.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
            fail(FileOperation::Create, errno);
        }
        struct statvfs disk {};
        // A file system that counts no inodes (f_files 0) always has room.
        if (::fstatvfs(directory.get(), &disk) == 0 && disk.f_files > 0 && disk.f_favail == 0) {
            fail(FileOperation::Create, ENOSPC);
        }
    }
    return std::make_unique<ReplacedFile>(std::move(directory), name, kept, writeProtected);
}

}  // namespace dudi
