// DOS files on a POSIX host. Every failing host call goes through the one
// errno table; every call that can be interrupted is retried.
#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "platform/dos_letters.h"
#include "platform/host_directory.h"
#include "platform/output_replacement.h"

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

HostFailure hostFailure(int errorCode) {
    for (const ErrnoRow& row : kErrnoTable) {
        if (row.errorCode == errorCode) {
            return HostFailure{row.numbers};
        }
    }
    return HostFailure{failure::kOther};
}

[[noreturn]] void failHost(int errorCode) {
    throw hostFailure(errorCode);
}

[[noreturn]] void fail(FileStep step, int errorCode) {
    throw FileFailure{hostFailure(errorCode).at(step)};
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

// openat(), tried again when a signal interrupts it; -1 and errno on failure.
int openAt(int directory, const std::string& name, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::openat(directory, name.c_str(), flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR) {
            return fd;
        }
    }
}

bool entryExists(int directory, const std::string& name) {
    struct stat status {};
    return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// The names in `directory`, "." and ".." left out; false when it cannot be read.
template <typename Visit>
bool forEachEntry(int directory, Visit&& visit) {
    const int fd = openAt(directory, ".", O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
        return false;
    }
    const std::unique_ptr<DIR, DirectoryCloser> listing(::fdopendir(fd));
    if (!listing) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            visit(name);
        }
    }
    return true;
}

// The entry of `directory` that stands for `upper`: the one spelled as the
// program spelled it, else the one in upper case, else the first in byte order
// of those that match without regard to case.
std::optional<std::string> findEntry(int directory, const std::string& upper,
                                     const std::string& spelled, FileStep step) {
    for (const std::string* exact : {&spelled, &upper}) {
        if (!exact->empty() && entryExists(directory, *exact)) {
            return *exact;
        }
    }
    std::optional<std::string> best;
    const bool listed = forEachEntry(directory, [&](std::string_view name) {
        if (sameIgnoringCase(name, upper) && (!best || name < *best)) {
            best = std::string(name);
        }
    });
    if (!listed) {
        fail(step, errno);
    }
    return best;
}

class InputFile final : public DosInputFile {
public:
    explicit InputFile(Descriptor fd) : fd_(std::move(fd)) {}

    std::size_t read(std::span<std::uint8_t> buffer) override {
        for (;;) {
            const ssize_t got = ::read(fd_.get(), buffer.data(), buffer.size());
            if (got >= 0) {
                return static_cast<std::size_t>(got);
            }
            if (errno != EINTR) {
                fail(FileStep::Read, errno);
            }
        }
    }

    void close() override {
        if (const int error = fd_.close(); error != 0) {
            fail(FileStep::Close, error);
        }
    }

private:
    Descriptor fd_;
};

// A staging file or a file written in place. A staging file that is not
// unnamed carries its name, removed when the holder goes.
class HostFileOnDisk final : public HostFile {
public:
    HostFileOnDisk(Descriptor fd, int directory, std::string stagingName, bool unnamed)
        : fd_(std::move(fd)),
          directory_(directory),
          stagingName_(std::move(stagingName)),
          unnamed_(unnamed) {}
    ~HostFileOnDisk() override { removeName(); }
    HostFileOnDisk(const HostFileOnDisk&) = delete;
    HostFileOnDisk& operator=(const HostFileOnDisk&) = delete;

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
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
            failHost(errno);
        }
        return done;
    }

    void empty() override {
        while (::ftruncate(fd_.get(), 0) != 0) {
            if (errno != EINTR) {
                failHost(errno);
            }
        }
    }

    unsigned names() override {
        struct stat status {};
        if (::fstat(fd_.get(), &status) != 0) {
            failHost(errno);
        }
        return static_cast<unsigned>(status.st_nlink);
    }

    void close() override {
        if (const int error = fd_.close(); error != 0) {
            failHost(error);
        }
    }

    int fd() const { return fd_.get(); }
    bool unnamed() const { return unnamed_; }
    const std::string& stagingName() const { return stagingName_; }
    // The name is the file's own now (it was renamed over its target).
    void forgetName() { stagingName_.clear(); }
    void setName(std::string name) { stagingName_ = std::move(name); }

private:
    void removeName() {
        if (!stagingName_.empty()) {
            ::unlinkat(directory_, stagingName_.c_str(), 0);
            stagingName_.clear();
        }
    }

    Descriptor fd_;
    int directory_;
    std::string stagingName_;
    bool unnamed_;
};

// ".NAME.<process>." : the start of a staging file's name.
std::string stagingPrefix(std::string_view besideName, pid_t process) {
    return "." + std::string(besideName) + "." + std::to_string(process) + ".";
}

// Removes the staging files that runs no longer alive left beside `besideName`.
void removeLeftStaging(int directory, std::string_view besideName) {
    const std::string start = "." + std::string(besideName) + ".";
    std::vector<std::string> dead;
    forEachEntry(directory, [&](std::string_view name) {
        if (!name.starts_with(start)) {
            return;
        }
        const std::string_view rest = name.substr(start.size());
        const std::size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string_view::npos ||
            !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(dot),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return;
        }
        const long process = std::strtol(std::string(rest.substr(0, dot)).c_str(), nullptr, 10);
        if (process > 0 && ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH) {
            dead.emplace_back(name);
        }
    });
    for (const std::string& name : dead) {
        ::unlinkat(directory, name.c_str(), 0);
    }
}

// A name ".NAME.<process>.XXXXXX" that `tryName` takes; it returns false,
// with errno EEXIST while the name is taken. Raises when none is had.
template <typename TryName>
std::string freshStagingName(std::string_view besideName, TryName&& tryName) {
    constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    const std::string prefix = stagingPrefix(besideName, ::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix;
        for (int i = 0; i < 6; ++i) {
            candidate += kLetters[pick(random)];
        }
        if (tryName(candidate)) {
            return candidate;
        }
        if (errno != EEXIST) {
            failHost(errno);
        }
    }
    failHost(EEXIST);
}

// The directory of an output file, held open.
class PosixDirectory final : public HostDirectory {
public:
    explicit PosixDirectory(Descriptor directory) : directory_(std::move(directory)) {}

    NameFacts facts(std::string_view name) override {
        struct stat status {};
        if (::fstatat(directory_.get(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) !=
            0) {
            if (errno == ENOENT) {
                return NameFacts{};
            }
            failHost(errno);
        }
        NameFacts facts;
        if (S_ISREG(status.st_mode)) {
            facts.kind = NameKind::File;
            facts.names = static_cast<unsigned>(status.st_nlink);
            facts.readOnly = (status.st_mode & S_IWUSR) == 0;
            facts.marks = KeptMarks{static_cast<std::uint32_t>(status.st_mode & 07777),
                                    static_cast<std::uint32_t>(status.st_uid),
                                    static_cast<std::uint32_t>(status.st_gid)};
        } else {
            facts.kind = S_ISLNK(status.st_mode) ? NameKind::Link : NameKind::Other;
        }
        return facts;
    }

    std::optional<HostFailure> newFileRefusal() override {
        if (::faccessat(directory_.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
            return hostFailure(errno);
        }
        struct statvfs disk {};
        // A file system that counts no inodes (f_files 0) always has room.
        if (::fstatvfs(directory_.get(), &disk) == 0 && disk.f_files > 0 && disk.f_favail == 0) {
            return hostFailure(ENOSPC);
        }
        return std::nullopt;
    }

    void createEmpty(std::string_view name) override {
        // 0666 is narrowed by the umask, as for any file the user creates.
        Descriptor fd(
            openAt(directory_.get(), std::string(name), O_WRONLY | O_CREAT | O_NOFOLLOW, 0666));
        if (!fd) {
            failHost(errno);
        }
        if (const int error = fd.close(); error != 0) {
            failHost(error);
        }
    }

    std::unique_ptr<HostFile> makeStaging(std::string_view besideName,
                                          const std::optional<KeptMarks>& kept) override {
        // Made for its owner alone when it is to have another file's marks;
        // those are given before the first byte.
        const mode_t initial = kept ? static_cast<mode_t>(kept->mode & 0700) : 0666;
        // A run killed between the naming of its staging file and the rename
        // left it behind.
        removeLeftStaging(directory_.get(), besideName);
        std::unique_ptr<HostFileOnDisk> staging;
#ifdef O_TMPFILE
        if (Descriptor fd(openAt(directory_.get(), ".", O_TMPFILE | O_WRONLY, initial)); fd) {
            staging = std::make_unique<HostFileOnDisk>(std::move(fd), directory_.get(), "", true);
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            failHost(errno);
        }
#endif
        if (!staging) {
            Descriptor fd;
            std::string name = freshStagingName(besideName, [&](const std::string& candidate) {
                fd = Descriptor(openAt(directory_.get(), candidate,
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, initial));
                return static_cast<bool>(fd);
            });
            staging = std::make_unique<HostFileOnDisk>(std::move(fd), directory_.get(),
                                                       std::move(name), false);
        }
        if (kept) {
            // As far as the system lets the user give them: the owner only to
            // root, so the owner first, the mode (set-id bits included) after.
            static_cast<void>(::fchown(staging->fd(), kept->owner, kept->group));
            if (::fchmod(staging->fd(), static_cast<mode_t>(kept->mode)) != 0) {
                failHost(errno);
            }
        }
        return staging;
    }

    void renameOver(std::unique_ptr<HostFile> file, std::string_view name) override {
        auto& staging = static_cast<HostFileOnDisk&>(*file);
        if (staging.unnamed()) {
            // Named for the moment of the rename only.
            const std::string path = "/proc/self/fd/" + std::to_string(staging.fd());
            std::string linked = freshStagingName(name, [&](const std::string& candidate) {
                if (::linkat(AT_FDCWD, path.c_str(), directory_.get(), candidate.c_str(),
                             AT_SYMLINK_FOLLOW) == 0) {
                    return true;
                }
#ifdef AT_EMPTY_PATH
                if (errno == ENOENT) {  // no /proc: a privileged user can link the descriptor
                    return ::linkat(staging.fd(), "", directory_.get(), candidate.c_str(),
                                    AT_EMPTY_PATH) == 0;
                }
#endif
                return false;
            });
            staging.setName(std::move(linked));
        }
        staging.close();
        if (::renameat(directory_.get(), staging.stagingName().c_str(), directory_.get(),
                       std::string(name).c_str()) != 0) {
            failHost(errno);
        }
        staging.forgetName();
    }

    std::unique_ptr<HostFile> openInPlace(std::string_view name) override {
        Descriptor fd(
            openAt(directory_.get(), std::string(name), O_WRONLY | O_NOFOLLOW | O_NONBLOCK));
        if (!fd) {
            failHost(errno);
        }
        struct stat status {};
        if (::fstat(fd.get(), &status) != 0) {
            failHost(errno);
        }
        if (!S_ISREG(status.st_mode)) {
            failHost(EISDIR);  // no plain file: refused
        }
        return std::make_unique<HostFileOnDisk>(std::move(fd), directory_.get(), "", false);
    }

private:
    Descriptor directory_;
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

// A copy of a held directory that can go with a file.
Descriptor duplicate(int fd) {
    return Descriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

}  // namespace

int fileErrorNumber(FileStep step, int errorCode) {
    return hostFailure(errorCode).at(step);
}

std::optional<std::string> processEnvironment(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

PosixFiles::PosixFiles(const EnvironmentLookup& environment)
    : PosixFiles(environment, processWorkingDirectory()) {}

PosixFiles::PosixFiles(const EnvironmentLookup& environment,
                       std::optional<std::string> workingDirectory)
    : hostRoot_(openAt(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY)) {
    if (workingDirectory) {
        workingDirectory_ = Descriptor(openAt(AT_FDCWD, *workingDirectory, O_RDONLY | O_DIRECTORY));
        if (workingDirectory_) {
            workingPath_ = std::move(workingDirectory);
        }
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        Drive& drive = drives_[static_cast<std::size_t>(letter - 'A')];
        const std::optional<std::string> root = environment(std::string("DUDI_DRIVE_") + letter);
        if (!root) {
            continue;
        }
        drive.mapped = true;
        if (root->empty()) {
            drive.error = err::DeviceUnavailable;
            continue;
        }
        drive.root = Descriptor(openAt(AT_FDCWD, *root, O_RDONLY | O_DIRECTORY));
        if (!drive.root) {
            drive.error = errno == ENAMETOOLONG ? err::BadFileName : err::DiskNotReady;
            continue;
        }
    }
    // A write beyond the file-size limit is to fail (a short write, 61), not
    // to end the process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, &previousFileSizeAction_);
}

bool PosixFiles::Drive::writeProtected() const {
    struct stat status {};
    return root && ::fstat(root.get(), &status) == 0 && (status.st_mode & S_IWUSR) == 0;
}

PosixFiles::~PosixFiles() {
    ::sigaction(SIGXFSZ, &previousFileSizeAction_, nullptr);
}

char PosixFiles::currentDrive() {
    return 'C';
}

const PosixFiles::Drive& PosixFiles::drive(char letter) const {
    letter = dosUpperCase(letter);
    if (letter < 'A' || letter > 'Z') {
        fail(err::DeviceUnavailable);
    }
    const Drive& found = drives_[static_cast<std::size_t>(letter - 'A')];
    if (found.error != 0) {
        fail(found.error);
    }
    // A root removed since the start is a disk taken out of its drive.
    struct stat status {};
    if (found.root && (::fstat(found.root.get(), &status) != 0 || status.st_nlink == 0)) {
        fail(err::DiskNotReady);
    }
    return found;
}

std::string PosixFiles::currentDirectory(char letter) {
    if (drive(letter).mapped) {
        return "";
    }
    if (!workingPath_) {
        fail(err::DeviceUnavailable);  // the drive has no current directory: 68, never the root
    }
    return dosPathOf(*workingPath_);
}

struct PosixFiles::Location {
    const Drive* drive = nullptr;
    Descriptor directory;             // the directory that holds the file
    std::optional<std::string> name;  // its entry there, when it exists
    std::string createName;           // the program's spelling of the last part
};

PosixFiles::Location PosixFiles::locate(std::string_view resolvedName, std::string_view spelling,
                                        FileStep step) const {
    if (resolvedName.size() < 3 || resolvedName[1] != ':' || resolvedName[2] != '\\') {
        fail(err::BadFileName);
    }
    Location location;
    location.drive = &drive(resolvedName[0]);
    const std::vector<std::string> parts = splitOn(resolvedName.substr(3), '\\');
    if (parts.empty()) {
        fail(err::PathFileAccessError);  // the root itself
    }
    const std::vector<std::string> spelled = spellingOfParts(parts, spelling);

    int from = location.drive->mapped ? location.drive->root.get() : hostRoot_.get();
    std::size_t first = 0;
    if (!location.drive->mapped && workingPath_) {
        // A name below the working directory is found from there, the
        // directory held since the start: the working directory's names are
        // the host's, with their letter case and any "\\" in them, never DOS
        // names.
        const std::vector<std::string> working = splitOn(dosPathOf(*workingPath_), '\\');
        if (working.size() < parts.size() &&
            std::equal(
                working.begin(), working.end(), parts.begin(),
                [](const std::string& a, const std::string& b) { return dosUpperCase(a) == b; })) {
            from = workingDirectory_.get();
            first = working.size();
        }
    }
    location.directory = duplicate(from);
    if (!location.directory) {
        fail(step, errno);
    }
    for (std::size_t i = first; i + 1 < parts.size(); ++i) {
        const std::optional<std::string> entry =
            findEntry(location.directory.get(), parts[i], spelled[i], step);
        if (!entry) {
            fail(err::PathNotFound);
        }
        Descriptor next(openAt(location.directory.get(), *entry, O_RDONLY | O_DIRECTORY));
        if (!next) {
            fail(step, errno == ENOENT ? ENOTDIR : errno);
        }
        location.directory = std::move(next);
    }
    location.name = findEntry(location.directory.get(), parts.back(), spelled.back(), step);
    location.createName = spelled.back().empty() ? parts.back() : spelled.back();
    return location;
}

std::unique_ptr<DosInputFile> PosixFiles::openInput(std::string_view resolvedName,
                                                    std::string_view spelling) {
    const Location location = locate(resolvedName, spelling, FileStep::OpenInput);
    if (!location.name) {
        fail(err::FileNotFound);
    }
    Descriptor fd(openAt(location.directory.get(), *location.name, O_RDONLY));
    if (!fd) {
        fail(FileStep::OpenInput, errno);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        fail(err::PathFileAccessError);
    }
    return std::make_unique<InputFile>(std::move(fd));
}

std::unique_ptr<DosOutputFile> PosixFiles::openOutput(std::string_view resolvedName,
                                                      std::string_view spelling) {
    Location location = locate(resolvedName, spelling, FileStep::OpenOutput);
    std::string name = location.name ? *location.name : location.createName;
    return openReplacedOutput(std::make_unique<PosixDirectory>(std::move(location.directory)),
                              std::move(name), location.drive->writeProtected());
}

}  // namespace dudi
