// dudicheck on POSIX: the files through the system calls, standard output and
// error as descriptors 1 and 2, colour when standard output is a terminal
// (not TERM=dumb). A reader that has gone away is a failed write, not a death
// by SIGPIPE.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "checker/ansi_picture.h"
#include "checker/checker_program.h"

namespace dudi {

namespace {

FileKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::Directory;
    }
    if (S_ISLNK(mode)) {
        return FileKind::SymbolicLink;
    }
    if (S_ISFIFO(mode)) {
        return FileKind::Fifo;
    }
    if (S_ISCHR(mode)) {
        return FileKind::CharacterDevice;
    }
    if (S_ISBLK(mode)) {
        return FileKind::BlockDevice;
    }
    if (S_ISSOCK(mode)) {
        return FileKind::Socket;
    }
    return FileKind::Other;
}

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes it; false with errno set when the close reports an error.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A new file beside `path`, ".NAME.XXXXXX", readable by its owner alone while
// it is written; removed when the holder goes unless it was renamed.
class StagedFile {
public:
    explicit StagedFile(const std::string& path) {
        const std::size_t slash = path.find_last_of('/');
        name_ = slash == std::string::npos
                    ? "." + path + ".XXXXXX"
                    : path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
        fd_ = ::mkstemp(name_.data());
        if (fd_ < 0) {
            name_.clear();
        }
    }
    ~StagedFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    int fd() const { return fd_; }

    // Gives it `mode`, closes it and renames it to `path`; false with errno set.
    bool commit(mode_t mode, const std::string& path) {
        const bool done = ::fchmod(fd_, mode) == 0 && ::close(std::exchange(fd_, -1)) == 0 &&
                          ::rename(name_.c_str(), path.c_str()) == 0;
        if (done) {
            name_.clear();
        }
        return done;
    }

private:
    std::string name_;
    int fd_ = -1;
};

class PosixCheckerFiles : public CheckerFiles {
public:
    Read read(const std::string& path, std::size_t limit) override {
        Read result;
        // Non-blocking: a FIFO without a writer opens at once, and is then refused.
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0) {
            if (errno == ENOENT) {
                result.kind = FileKind::Missing;
            } else {
                result.error = std::strerror(errno);
            }
            return result;
        }
        result.kind = kindOfMode(status.st_mode);
        if (result.kind != FileKind::Regular) {
            return result;
        }
        std::string bytes(limit, '\0');
        std::size_t got = 0;
        while (got < limit) {
            const ssize_t n = ::read(fd.get(), bytes.data() + got, limit - got);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                result.error = std::strerror(errno);
                return result;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        bytes.shrink_to_fit();
        result.bytes = std::move(bytes);
        return result;
    }

    FileKind kindOf(const std::string& path) override {
        struct stat status {};
        // A name that cannot be looked at is taken as missing: making the file
        // then says why it cannot be.
        return ::lstat(path.c_str(), &status) == 0 ? kindOfMode(status.st_mode) : FileKind::Missing;
    }

    bool same(const std::string& a, const std::string& b) override {
        struct stat first {};
        struct stat second {};
        return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
               first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }

    bool replace(const std::string& path, std::string_view bytes, std::string& error) override {
        // The new file takes the old one's permissions, else those a new file
        // gets; an old file that may not be written is not replaced either.
        struct stat old {};
        mode_t mode = 0;
        if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
            if (::access(path.c_str(), W_OK) != 0) {
                error = std::strerror(errno);
                return false;
            }
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        StagedFile staged(path);
        if (staged.fd() < 0 || !writeAll(staged.fd(), bytes) || !staged.commit(mode, path)) {
            error = std::strerror(errno != 0 ? errno : EIO);
            return false;
        }
        return true;
    }
};

// Standard output and error as descriptors 1 and 2.
class DescriptorOutputs : public ProgramOutput {
public:
    void text(std::string_view text) override { failed_ = !writeAll(1, text) || failed_; }
    void colourPicture(const MenuPicture& picture) override { text(ansiPicture(picture)); }
    void error(std::string_view text) override { writeAll(2, text); }
    bool failed() const override { return failed_; }

private:
    bool failed_ = false;
};

}  // namespace

}  // namespace dudi

int main(int argc, char** argv) {
    using namespace dudi;
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const char* term = std::getenv("TERM");
    const bool terminal = ::isatty(1) == 1 && !(term != nullptr && std::strcmp(term, "dumb") == 0);
    PosixCheckerFiles files;
    DescriptorOutputs output;
    return runCheckerProgram(arguments, files, output, terminal);
}
