// dudicheck on POSIX: the files through the system calls, the files it makes
// through the POSIX file layer, standard output and error as descriptors 1
// and 2, colour when standard output is a terminal (not TERM=dumb). A reader
// that has gone away is a failed write, not a death by SIGPIPE, and a
// file-size limit is a failed write, not a death by SIGXFSZ.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "checker/ansi_picture.h"
#include "checker/checker_program.h"
#include "platform/posix/descriptor.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/standard_handles.h"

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

    // By the replacement rule of the output files, never in place.
    bool replace(const std::string& path, std::string_view bytes, std::string& error) override {
        if (const int failed = replaceHostFile(path, bytes); failed != 0) {
            error = std::strerror(failed);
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
    ignoreWriteSignals();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const char* term = std::getenv("TERM");
    const bool terminal = ::isatty(1) == 1 && !(term != nullptr && std::strcmp(term, "dumb") == 0);
    PosixCheckerFiles files;
    DescriptorOutputs output;
    return runCheckerProgram(arguments, files, output, terminal);
}
