// The DOS file services on a POSIX host: the drive table, names matched
// without regard to letter case, the read-only and write-protected marks taken
// from the mode bits, and the one table from errno to the system's numbers.
//
// Drive table: DUDI_DRIVE_<letter> names the host directory that is the root
// of that drive, whose current directory is its root. Unset, the drive is the
// host file system with the working directory as its current directory, so
// "b:control.bat" and "control.bat" are then the same file. Set but empty: no
// such drive (68). A path that is not an existing directory: drive not ready
// (71); one too long for the host: 64. A mapped drive whose root lacks its
// owner's write bit is a write-protected disk (70 on creating or writing
// there); a file without it is read-only (75 when opened for output). The host
// file system itself is never write-protected. A working directory that cannot
// be had (removed, or longer than the host's paths) leaves the unmapped drives
// without a current directory (68); the host's directory names, the working
// directory's and the drive roots', are taken as they are, "\\" included.
//
// Output files are replaced, never written in place: the cut renames an empty
// new file over the name, the content goes to a new file ".NAME.XXXXXX" in the
// same directory that is written to the disk and renamed over the name at the
// close, and the directory is written after each rename. The old file's mode
// is kept, and its owner where the system lets the user give it (as root). A
// symbolic link of that name is replaced (its target is never written); a
// hard link's other names keep the old content. A name that is not a plain
// file or a link (a directory, a FIFO, a device) is refused at the opening
// with 75; a directory that takes no new file refuses the opening of any
// output file in it (75 when the user may not write there, 67 when full).
#pragma once

#include <signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/file_failures.h"

namespace dudi {

// The value of an environment variable; nothing when it is unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
std::optional<std::string> processEnvironment(std::string_view name);

// What was being done when a host call failed: the same errno means different
// failures to the program at different moments.
using FileOperation = FileStep;

// The system's error number for a host failure (errno) during `operation`.
int fileErrorNumber(FileOperation operation, int errorCode);

class PosixFiles : public DosFiles {
public:
    // The working directory is the process's, taken now.
    explicit PosixFiles(EnvironmentLookup environment);
    // `workingDirectory` is an absolute host path; nothing when there is none
    // (drive C then has no current directory: 68).
    PosixFiles(EnvironmentLookup environment, std::optional<std::string> workingDirectory);
    // While the object lives, SIGXFSZ is ignored: a write beyond the
    // file-size limit comes up short instead of ending the process.
    ~PosixFiles() override;
    PosixFiles(const PosixFiles&) = delete;
    PosixFiles& operator=(const PosixFiles&) = delete;

    char currentDrive() override;
    std::string currentDirectory(char drive) override;
    std::unique_ptr<DosFile> openInputSpelled(std::string_view resolvedName,
                                              std::string_view spelling) override;
    std::unique_ptr<DosFile> openOutput(std::string_view resolvedName,
                                        std::string_view spelling) override;

private:
    struct Drive {
        std::string root;  // host directory
        bool mapped = false;
        bool writeProtected = false;
    };
    struct Location;

    Drive drive(char letter) const;
    Location locate(std::string_view resolvedName, std::string_view spelling,
                    FileOperation operation) const;

    EnvironmentLookup environment_;
    std::optional<std::string> workingDirectory_;
    struct sigaction previousFileSizeAction_ {};
};

}  // namespace dudi
