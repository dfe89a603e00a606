// DOS files on a POSIX host. Every failing host call goes through the one
// errno table; every call that can be interrupted is retried.
#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/dos_letters.h"
#include "platform/host_directory.h"
#include "platform/output_replacement.h"
#include "platform/posix/posix_features.h"
#include "platform/staging_names.h"

// The process's environment, which <unistd.h> declares only on some systems.
extern "C" {
extern char** environ;
}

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
            return HostFailure{row.numbers, errorCode};
        }
    }
    return HostFailure{failure::kOther, errorCode};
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

bool entryExists(int directory, const std::string& name, struct stat& status) {
    return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// The names in `directory`, "." and ".." left out; the errno when it cannot
// be read, else 0.
template <typename Visit>
int forEachEntry(int directory, Visit&& visit) {
    Descriptor listing(openAt(directory, ".", O_RDONLY | O_DIRECTORY));
    if (!listing) {
        return errno;
    }
#if DUDI_HAVE_GETDENTS64
    // Read straight into a buffer of its own: no allocation, and none of the
    // calls a directory stream makes to set itself up.
    alignas(dirent64) std::array<char, 8192> buffer;
    for (;;) {
        const ssize_t got = ::getdents64(listing.get(), buffer.data(), buffer.size());
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + at);
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                visit(name);
            }
            at += entry->d_reclen;
        }
    }
#else
    DIR* const stream = ::fdopendir(listing.get());
    if (stream == nullptr) {
        return errno;
    }
    static_cast<void>(listing.release());  // the stream has it now
    int error = 0;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            visit(name);
        }
    }
    ::closedir(stream);
    return error;
#endif
}

// The entry of `directory` that stands for `upper`: the one spelled as the
// program spelled it, else the one in upper case, else the first in byte order
// of those that match without regard to case. `known` takes what the system
// told of an entry found by its exact name.
std::optional<std::string> findEntry(int directory, const std::string& upper,
                                     const std::string& spelled, FileStep step,
                                     std::optional<struct stat>* known = nullptr) {
    for (const std::string* exact : {&spelled, &upper}) {
        struct stat status {};
        if (!exact->empty() && entryExists(directory, *exact, status)) {
            if (known != nullptr) {
                *known = status;
            }
            return *exact;
        }
    }
    std::optional<std::string> best;
    const int error = forEachEntry(directory, [&](std::string_view name) {
        if (sameIgnoringCase(name, upper) && (!best || name < *best)) {
            best = std::string(name);
        }
    });
    if (error != 0) {
        fail(step, error);
    }
    return best;
}

class InputFile final : public DosInputFile {
public:
    // `wait`: empty, or the wait before each read of a file that can hold it up.
    InputFile(Descriptor fd, std::function<void(int fd)> wait)
        : fd_(std::move(fd)), wait_(std::move(wait)) {}

    std::size_t read(std::span<std::uint8_t> buffer) override {
        for (;;) {
            if (wait_) {
                wait_(fd_.get());
            }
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
    std::function<void(int fd)> wait_;
};

// Writes all of `bytes`; fewer when the disk is full or the file-size limit
// is reached (a short write).
std::size_t writeWhole(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            break;
        }
        failHost(errno);
    }
    return done;
}

void emptyFile(int fd) {
    while (::ftruncate(fd, 0) != 0) {
        if (errno != EINTR) {
            failHost(errno);
        }
    }
}

// A directory opened from the host's root or the working directory, held by
// the files and by every output file in it; an invalid descriptor when it
// cannot be opened (errno tells why).
SharedDescriptor openDirectory(const std::string& path) {
    return std::make_shared<const Descriptor>(openAt(AT_FDCWD, path, O_RDONLY | O_DIRECTORY));
}

// Holds the open file against every other holder (another run's staging
// file sweep, another run writing it in place) until it is closed; waits
// while another holds it, or, when `wait` is false, gives up at once. The
// hold belongs to the open file, not to the process: another opening of the
// same file, in this process or another, does not take it over or end it.
// With it goes a record lock on every byte, the lock that the Windows build
// takes under Wine, so that runs of both builds on one folder see each
// other's holds (a descriptor open for reading only takes a read lock, which
// conflicts with a hold all the same).
bool holdFile(int fd, bool wait) {
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;  // from 0, l_len 0: every byte it has or will have
    while (::fcntl(fd, wait ? F_SETLKW : F_SETLK, &whole) != 0) {
        if (errno == EBADF && whole.l_type == F_WRLCK) {
            whole.l_type = F_RDLCK;
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// A directory held for one step: shared by the runs that make a named
// staging file (from its making until it is held), exclusive for a sweep that
// looks at one, so that a sweep never finds a live run's file before its
// hold. Nothing is held where the file system takes no hold on a directory.
class DirectoryHold {
public:
    DirectoryHold(int directory, int kind) : directory_(directory) {
        while (!(held_ = ::flock(directory, kind) == 0) && errno == EINTR) {
        }
    }
    ~DirectoryHold() {
        if (held_) {
            ::flock(directory_, LOCK_UN);
        }
    }
    DirectoryHold(const DirectoryHold&) = delete;
    DirectoryHold& operator=(const DirectoryHold&) = delete;
    bool held() const { return held_; }

private:
    int directory_;
    bool held_ = false;
};

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The marks of the replaced file, as far as the system lets the user give
// them: the owner only to root, so the owner first, the mode (set-id bits
// included) after. What the file has already is not given again.
void giveMarks(int fd, const KeptMarks& kept) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        failHost(errno);
    }
    const bool owned = status.st_uid == kept.owner && status.st_gid == kept.group;
    if (!owned) {
        static_cast<void>(::fchown(fd, kept.owner, kept.group));
    }
    if ((!owned || (status.st_mode & 07777) != kept.mode) &&
        ::fchmod(fd, static_cast<mode_t>(kept.mode)) != 0) {
        failHost(errno);
    }
}

// The part of an output file's directory that its files share with it.
struct DirectoryState {
    SharedDescriptor directory;
    StagingFiles staging;
    bool exchanges = true;     // the file system swaps two names at once
    bool linkChecked = false;  // /proc names this directory's unnamed files
    unsigned counter = 0;      // of the staging names this run gave here
    int shortWrite = 0;        // why the last short write of a staging file was short
};

// A name ".NAME.<process>.<n>" that `tryName` takes; it returns false, with
// errno EEXIST while the name is taken, and the count then moves on. Raises
// when none is had.
template <typename TryName>
std::string freshStagingName(std::string_view name, DirectoryState& state, TryName&& tryName) {
    const auto process = static_cast<unsigned long>(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = stagingName(name, process, state.counter++);
        if (tryName(candidate)) {
            return candidate;
        }
        if (errno != EEXIST) {
            failHost(errno);
        }
    }
    failHost(EEXIST);
}

#if DUDI_HAVE_UNNAMED_FILES
// The path through which an unnamed file held as `fd` can be linked.
std::string linkablePath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}
#endif

// The staging file and the plain file it replaces swap names at once, and
// the old file then goes under the staging name. The same as a rename over
// it for every reader, but the file system takes it as a new name, not as
// the replacement of a file written without a sync, after which some (ext4)
// write the new file's data out at once, on the run's time. False where
// nothing was swapped: no file of that name, a file system without the swap,
// or a refusal, which the rename then gives for itself.
bool exchangeWith(DirectoryState& state, const std::string& stagingName,
                  const std::string& target) {
#if DUDI_HAVE_RENAME_EXCHANGE
    const int directory = state.directory->get();
    if (!state.exchanges || ::renameat2(directory, stagingName.c_str(), directory, target.c_str(),
                                        RENAME_EXCHANGE) != 0) {
        state.exchanges =
            state.exchanges && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP;
        return false;
    }
    if (::unlinkat(directory, stagingName.c_str(), 0) == 0) {
        return true;
    }
    // What held the name is no plain file (a directory that took it
    // meanwhile): it gets its name back, and the rename says why not. If it
    // cannot, the list keeps the name and the other stays beside it.
    return ::renameat2(directory, stagingName.c_str(), directory, target.c_str(),
                       RENAME_EXCHANGE) != 0;
#else
    static_cast<void>(state);
    static_cast<void>(stagingName);
    static_cast<void>(target);
    return false;
#endif
}

// A staging file, held (holdFile) from before it has a name until it goes.
// An unnamed one is named for the moment of its rename only.
class PosixStaging final : public StagingFile {
public:
    PosixStaging(Descriptor fd, std::shared_ptr<DirectoryState> state, std::string name,
                 std::string stagingName)
        : fd_(std::move(fd)),
          state_(std::move(state)),
          name_(std::move(name)),
          stagingName_(std::move(stagingName)) {}
    ~PosixStaging() override { removeName(); }
    PosixStaging(const PosixStaging&) = delete;
    PosixStaging& operator=(const PosixStaging&) = delete;

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        errno = 0;
        const std::size_t put = writeWhole(fd_.get(), bytes);
        if (put < bytes.size()) {
            state_->shortWrite = errno != 0 ? errno : ENOSPC;
        }
        return put;
    }
    void empty() override { emptyFile(fd_.get()); }
    void close() override {
        if (const int error = fd_.close(); error != 0) {
            failHost(error);
        }
    }

    // Renamed while it is still open and held: a sweep of another run never
    // finds it unheld under its staging name.
    void takeName() override {
        const int directory = state_->directory->get();
#if DUDI_HAVE_UNNAMED_FILES
        if (stagingName_.empty()) {
            const std::string path = linkablePath(fd_.get());
            stagingName_ = freshStagingName(name_, *state_, [&](const std::string& candidate) {
                return ::linkat(AT_FDCWD, path.c_str(), directory, candidate.c_str(),
                                AT_SYMLINK_FOLLOW) == 0;
            });
        }
#endif
        if (!exchangeWith(*state_, stagingName_, name_) &&
            ::renameat(directory, stagingName_.c_str(), directory, name_.c_str()) != 0) {
            failHost(errno);
        }
        stagingName_.clear();  // the name is the file's own now
        close();
    }

private:
    void removeName() {
        if (!stagingName_.empty()) {
            ::unlinkat(state_->directory->get(), stagingName_.c_str(), 0);
            stagingName_.clear();
        }
    }

    Descriptor fd_;
    std::shared_ptr<DirectoryState> state_;
    std::string name_;         // the name it takes
    std::string stagingName_;  // its own, while it has one
};

// A plain file written where it stands.
class PosixInPlace final : public InPlaceFile {
public:
    PosixInPlace(Descriptor fd, SharedDescriptor directory, std::string name)
        : fd_(std::move(fd)), directory_(std::move(directory)), name_(std::move(name)) {}

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        return writeWhole(fd_.get(), bytes);
    }
    void empty() override { emptyFile(fd_.get()); }
    void close() override {
        if (const int error = fd_.close(); error != 0) {
            failHost(error);
        }
    }
    void holdAgainstOtherRuns() override {
        if (!holdFile(fd_.get(), true)) {
            failHost(errno);
        }
    }
    bool aloneAtItsName() override {
        struct stat held {};
        struct stat named {};
        if (::fstat(fd_.get(), &held) != 0) {
            failHost(errno);
        }
        return entryExists(directory_->get(), name_, named) && sameFile(held, named) &&
               held.st_nlink == 1;
    }
#if DUDI_LINUX_PATHS && defined(FALLOC_FL_KEEP_SIZE)
    // The blocks allocated beyond the file's end, its length as it is.
    bool reserve(std::uint64_t bytes) override {
        while (::fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0) {
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
                return false;
            }
            if (errno != EINTR) {
                return true;  // not known here: the write tells
            }
        }
        return true;
    }
#endif

private:
    Descriptor fd_;
    SharedDescriptor directory_;
    std::string name_;
};

// The directory of an output file, held open. `knownName` and `known`: what
// the system told of that name as it was found, the answer to the first
// question about it.
class PosixDirectory final : public HostDirectory {
public:
    // `swept`: the staging files that dead runs left beside the name are
    // gone, shared with the files, which may remove them first.
    PosixDirectory(SharedDescriptor directory, StagingFiles staging, std::string knownName,
                   const std::optional<struct stat>& known, std::shared_ptr<bool> swept)
        : state_(std::make_shared<DirectoryState>(DirectoryState{std::move(directory), staging})),
          knownName_(std::move(knownName)),
          known_(known),
          swept_(std::move(swept)) {}

    NameFacts facts(std::string_view name) override {
        struct stat status {};
        if (known_ && name == knownName_) {
            status = *std::exchange(known_, std::nullopt);
        } else if (!entryExists(fd(), std::string(name), status)) {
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
            facts.identity = FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                                          static_cast<std::uint64_t>(status.st_ino)};
        } else {
            facts.kind = S_ISLNK(status.st_mode) ? NameKind::Link : NameKind::Other;
        }
        return facts;
    }

    std::optional<HostFailure> newFileRefusal() override {
        if (::faccessat(fd(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
            return hostFailure(errno);
        }
        struct statvfs disk {};
        // A file system that counts no inodes (f_files 0) always has room.
        if (::fstatvfs(fd(), &disk) == 0 && disk.f_files > 0 && disk.f_favail == 0) {
            return hostFailure(ENOSPC);
        }
        return std::nullopt;
    }

    void createEmpty(std::string_view name) override {
        // 0666 is narrowed by the umask, as for any file the user creates.
        Descriptor file(openAt(fd(), std::string(name), O_WRONLY | O_CREAT | O_NOFOLLOW, 0666));
        if (!file) {
            failHost(errno);
        }
        if (const int error = file.close(); error != 0) {
            failHost(error);
        }
    }

    std::unique_ptr<StagingFile> makeStaging(std::string_view name,
                                             const std::optional<KeptMarks>& kept) override {
        if (!*swept_) {
            // A run killed between the naming of its staging file and the
            // rename (an unnamed one is named for the rename) left it behind.
            sweepLeftOvers(*this, name);
            *swept_ = true;
        }
        std::unique_ptr<PosixStaging> staging = unnamedStaging(name, kept);
        if (!staging) {
            staging = namedStaging(name, kept);
        }
        return staging;
    }

    std::unique_ptr<InPlaceFile> openInPlace(std::string_view name) override {
        Descriptor file(openAt(fd(), std::string(name), O_WRONLY | O_NOFOLLOW | O_NONBLOCK));
        if (!file) {
            failHost(errno);
        }
        struct stat status {};
        if (::fstat(file.get(), &status) != 0) {
            failHost(errno);
        }
        if (!S_ISREG(status.st_mode)) {
            failHost(EISDIR);  // no plain file: refused
        }
        return std::make_unique<PosixInPlace>(std::move(file), state_->directory,
                                              std::string(name));
    }

    std::vector<std::string> entryNames() override {
        std::vector<std::string> names;
        forEachEntry(fd(), [&](std::string_view name) { names.emplace_back(name); });
        return names;
    }

    // Looked at without following a link, and opened only when it is a plain
    // file (opening a device may do something); what the opening finds is
    // asked again, and the name once more before it goes.
    void removeIfDeadRunsStaging(std::string_view entry) override {
        const std::string name(entry);
        struct stat named {};
        if (!entryExists(fd(), name, named) || !S_ISREG(named.st_mode)) {
            return;
        }
        const DirectoryHold looking(fd(), LOCK_EX);
        Descriptor file(openAt(fd(), name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!file && errno == EACCES) {
            file = Descriptor(openAt(fd(), name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        }
        struct stat opened {};
        if (!file || ::fstat(file.get(), &opened) != 0) {
            return;
        }
        LeftOverFacts facts;
        facts.plainFile = S_ISREG(opened.st_mode) && sameFile(opened, named);
        facts.ownUser = opened.st_uid == ::geteuid();
        facts.notBeingMade = looking.held();
        facts.unheld = facts.plainFile && facts.ownUser && holdFile(file.get(), false);
        struct stat again {};
        facts.unchanged = entryExists(fd(), name, again) && sameFile(again, opened);
        if (isDeadRunsStaging(facts)) {
            ::unlinkat(fd(), name.c_str(), 0);
        }
    }

    // Why the last short write of a staging file made here was short (ENOSPC,
    // EDQUOT, EFBIG); 0 when none was.
    int shortWrite() const { return state_->shortWrite; }

private:
    int fd() const { return state_->directory->get(); }

    // An unnamed staging file, held and with the marks' mode bits from the
    // start: no other user reaches it before it has a name. Nothing where the
    // file system has none, or /proc cannot name it (asked once, before any
    // byte is written); from then on the staging files are named.
    std::unique_ptr<PosixStaging> unnamedStaging(std::string_view name,
                                                 const std::optional<KeptMarks>& kept) {
#if DUDI_HAVE_UNNAMED_FILES
        if (state_->staging == StagingFiles::Unnamed) {
            const mode_t initial = kept ? static_cast<mode_t>(kept->mode & 0777) : 0666;
            Descriptor file(openAt(fd(), ".", O_TMPFILE | O_WRONLY, initial));
            if (!file && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                failHost(errno);
            }
            if (file &&
                (state_->linkChecked || ::access(linkablePath(file.get()).c_str(), F_OK) == 0)) {
                state_->linkChecked = true;
                if (!holdFile(file.get(), false)) {
                    failHost(errno);
                }
                if (kept) {
                    giveMarks(file.get(), *kept);
                }
                return std::make_unique<PosixStaging>(std::move(file), state_, std::string(name),
                                                      "");
            }
        }
#else
        static_cast<void>(name);
        static_cast<void>(kept);
#endif
        state_->staging = StagingFiles::Named;
        return nullptr;
    }

    // A named staging file, made for its owner alone until the marks are
    // given, and held before any sweep can look at it.
    std::unique_ptr<PosixStaging> namedStaging(std::string_view name,
                                               const std::optional<KeptMarks>& kept) {
        const mode_t initial = kept ? static_cast<mode_t>(kept->mode & 0700) : 0666;
        std::unique_ptr<PosixStaging> staging;
        int held = -1;
        {
            const DirectoryHold making(fd(), LOCK_SH);
            Descriptor file;
            std::string own = freshStagingName(name, *state_, [&](const std::string& candidate) {
                file = Descriptor(
                    openAt(fd(), candidate, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, initial));
                return static_cast<bool>(file);
            });
            held = file.get();
            // From here its name goes with it, whatever fails.
            staging = std::make_unique<PosixStaging>(std::move(file), state_, std::string(name),
                                                     std::move(own));
            if (!holdFile(held, false)) {
                failHost(errno);
            }
        }
        if (kept) {
            giveMarks(held, *kept);
        }
        return staging;
    }

    std::shared_ptr<DirectoryState> state_;
    std::string knownName_;
    std::optional<struct stat> known_;
    std::shared_ptr<bool> swept_;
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

int replaceHostFile(const std::string& path, std::string_view bytes) {
    const std::size_t slash = path.find_last_of('/');
    const std::string directoryPath = slash == std::string::npos ? "."
                                      : slash == 0               ? "/"
                                                                 : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return EISDIR;
    }
    SharedDescriptor directory = openDirectory(directoryPath);
    if (!*directory) {
        return errno;
    }
    PosixDirectory host(std::move(directory), StagingFiles::Unnamed, name, std::nullopt,
                        std::make_shared<bool>(false));
    try {
        replaceWhole(host, name,
                     {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    } catch (const HostFailure& refusal) {
        if (refusal.systemCode != 0) {
            return refusal.systemCode;
        }
        if (refusal.kind == failure::kNoRoom) {
            return host.shortWrite() != 0 ? host.shortWrite() : ENOSPC;
        }
        return EIO;
    }
    return 0;
}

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

DriveRoots processDriveRoots() {
    return driveRootsOf(environ);
}

// The number for a directory that cannot be opened at the start, by its
// cause; `otherwise` for a path that leads nowhere.
int startFailure(int errorCode, int otherwise) {
    switch (errorCode) {
        case EMFILE:
        case ENFILE:
            return err::TooManyFiles;
        case ENAMETOOLONG:
            return err::BadFileName;
        default:
            return otherwise;
    }
}

PosixFiles::Working PosixFiles::Working::ofProcess() {
    Working working;
    // Opened as ".", not by the path getcwd gives: the directory the process
    // is in, even if its path names another by then. The path only names it.
    working.directory = openDirectory(".");
    if (!*working.directory) {
        working.error = startFailure(errno, err::DeviceUnavailable);
        return working;
    }
    working.path = processWorkingDirectory();
    return working;
}

PosixFiles::Working PosixFiles::Working::at(std::optional<std::string> path) {
    Working working;
    if (path) {
        working.directory = openDirectory(*path);
        if (!*working.directory) {
            working.error = startFailure(errno, err::DeviceUnavailable);
        } else {
            working.path = std::move(path);
        }
    }
    return working;
}

PosixFiles::PosixFiles(const DriveRoots& roots)
    : PosixFiles(roots, Working::ofProcess(), StagingFiles::Unnamed) {}

PosixFiles::PosixFiles(const DriveRoots& roots, std::optional<std::string> workingDirectory,
                       StagingFiles staging)
    : PosixFiles(roots, Working::at(std::move(workingDirectory)), staging) {}

PosixFiles::PosixFiles(const DriveRoots& roots, Working working, StagingFiles staging)
    : hostRoot_(openDirectory("/")), staging_(staging) {
    if (!*hostRoot_) {
        hostRootError_ = startFailure(errno, err::DeviceUnavailable);
    }
    workingError_ = working.error;
    if (working.path && working.directory && *working.directory) {
        workingDirectory_ = std::move(working.directory);
        workingPath_ = dosPathOf(*working.path);
        for (const std::string& part : splitOn(*workingPath_, '\\')) {
            workingParts_.push_back(dosUpperCase(part));
        }
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        Drive& drive = drives_[static_cast<std::size_t>(letter - 'A')];
        const std::optional<std::string>& root = roots[static_cast<std::size_t>(letter - 'A')];
        if (!root) {
            drive.error = hostRootError_;
            continue;
        }
        drive.mapped = true;
        if (root->empty()) {
            drive.error = err::DeviceUnavailable;
            continue;
        }
        drive.root = openDirectory(*root);
        if (!*drive.root) {
            drive.error = startFailure(errno, err::DiskNotReady);
            continue;
        }
    }
}

bool PosixFiles::Drive::writeProtected() const {
    struct stat status {};
    return root && ::fstat(root->get(), &status) == 0 && (status.st_mode & S_IWUSR) == 0;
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
    if (found.root && (::fstat(found.root->get(), &status) != 0 || status.st_nlink == 0)) {
        fail(err::DiskNotReady);
    }
    return found;
}

std::string PosixFiles::currentDirectory(char letter) {
    if (drive(letter).mapped) {
        return "";
    }
    if (!workingPath_) {
        // The drive has no current directory (68, never the root), or the
        // working directory could not be opened at the start.
        fail(workingError_ != 0 ? workingError_ : err::DeviceUnavailable);
    }
    return *workingPath_;
}

struct PosixFiles::Location {
    const Drive* drive = nullptr;
    SharedDescriptor directory;         // the directory that holds the file
    std::optional<std::string> name;    // its entry there, when it exists
    std::optional<struct stat> status;  // the entry's, when it was found by its exact name
    std::string createName;             // the program's spelling of the last part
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

    const SharedDescriptor* from = location.drive->mapped ? &location.drive->root : &hostRoot_;
    std::size_t first = 0;
    if (!location.drive->mapped && workingPath_) {
        // A name below the working directory is found from there, the
        // directory held since the start: the working directory's names are
        // the host's, with their letter case and any "\\" in them, never DOS
        // names.
        if (workingParts_.size() < parts.size() &&
            std::equal(workingParts_.begin(), workingParts_.end(), parts.begin())) {
            from = &workingDirectory_;
            first = workingParts_.size();
        }
    }
    location.directory = *from;
    for (std::size_t i = first; i + 1 < parts.size(); ++i) {
        const std::optional<std::string> entry =
            findEntry(location.directory->get(), parts[i], spelled[i], step);
        if (!entry) {
            fail(err::PathNotFound);
        }
        auto next = std::make_shared<const Descriptor>(
            openAt(location.directory->get(), *entry, O_RDONLY | O_DIRECTORY));
        if (!*next) {
            fail(step, errno == ENOENT ? ENOTDIR : errno);
        }
        location.directory = std::move(next);
    }
    location.name =
        findEntry(location.directory->get(), parts.back(), spelled.back(), step, &location.status);
    location.createName = spelled.back().empty() ? parts.back() : spelled.back();
    return location;
}

std::unique_ptr<DosInputFile> PosixFiles::openInput(std::string_view resolvedName,
                                                    std::string_view spelling) {
    const Location location = locate(resolvedName, spelling, FileStep::OpenInput);
    if (!location.name) {
        fail(err::FileNotFound);
    }
    Descriptor fd(openAt(location.directory->get(), *location.name, O_RDONLY));
    if (!fd) {
        fail(FileStep::OpenInput, errno);
    }
    struct stat status {};
    const bool known = ::fstat(fd.get(), &status) == 0;
    if (known && S_ISDIR(status.st_mode)) {
        fail(err::PathFileAccessError);
    }
    const bool canWait = !(known && S_ISREG(status.st_mode));
    return std::make_unique<InputFile>(std::move(fd), canWait ? inputWait_ : nullptr);
}

std::unique_ptr<DosOutputFile> PosixFiles::openOutput(std::string_view resolvedName,
                                                      std::string_view spelling) {
    Location location = locate(resolvedName, spelling, FileStep::OpenOutput);
    std::string name = location.name ? *location.name : location.createName;
    auto leftRemoved = std::make_shared<bool>(false);
    untidied_.push_back(Untidied{location.directory, name, leftRemoved});
    auto directory = std::make_unique<PosixDirectory>(std::move(location.directory), staging_, name,
                                                      location.status, std::move(leftRemoved));
    return openReplacedOutput(std::move(directory), std::move(name),
                              location.drive->writeProtected());
}

void PosixFiles::tidyStaging() {
    for (const Untidied& output : std::exchange(untidied_, {})) {
        if (!*output.leftRemoved) {
            PosixDirectory directory(output.directory, staging_, output.name, std::nullopt,
                                     output.leftRemoved);
            sweepLeftOvers(directory, output.name);
            *output.leftRemoved = true;
        }
    }
}

}  // namespace dudi
