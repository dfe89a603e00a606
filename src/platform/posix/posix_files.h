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
// The working directory and every drive's root are opened once, when the
// object is made, and every name is found from them: a directory renamed, or
// replaced by a link, while the program runs does not send it elsewhere.
//
// Output files are replaced by the rule of output_replacement.h. The staging
// file is an unnamed file (O_TMPFILE), named ".NAME.<process>.<n>" through
// /proc/self/fd only for the moment of its rename, where the file system has
// them and /proc is there; else a file of that name from the start. Whether
// /proc can name the file is known before its first byte, so that a run
// without /proc works the same. A run killed while its staging file has a name
// leaves it behind: those that runs no longer alive left beside a name are
// removed by tidyStaging(), or else by the first staging file made there.
// SIGXFSZ is to be ignored (ignoreWriteSignals()): a write beyond the
// file-size limit then comes up short.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"
#include "platform/drive_roots.h"
#include "platform/file_failures.h"
#include "platform/posix/descriptor.h"

namespace dudi {

// The value of a variable of the process's environment; nothing when it is unset.
std::optional<std::string> processEnvironment(std::string_view name);

// The drive table of the process's environment.
DriveRoots processDriveRoots();

// Where output files gather their content before they take their name.
enum class StagingFiles {
    Unnamed,  // unnamed files where the host allows them, else named ones
    Named,    // named files always
};

// A directory held open by the files and by the output files made in it.
using SharedDescriptor = std::shared_ptr<const Descriptor>;

// The system's error number for a host failure (errno) during `step`.
int fileErrorNumber(FileStep step, int errorCode);

// Puts `bytes` under the host path `path` in one step by replaceWhole (the
// staging files and their clean-up as for the output files): 0, or the errno
// of the failure, after which the name holds what it held.
int replaceHostFile(const std::string& path, std::string_view bytes);

class PosixFiles : public DosFiles {
public:
    // The working directory is the process's, opened now as ".".
    explicit PosixFiles(const DriveRoots& roots);
    // `workingDirectory` is an absolute host path; nothing when there is none
    // (drive C then has no current directory: 68). A directory that cannot be
    // opened at the start gives the number of its cause when used: 67 when
    // no file handle is left, 64 for a path too long, else 68 (the working
    // directory) or 71 (a drive's root).
    PosixFiles(const DriveRoots& roots, std::optional<std::string> workingDirectory,
               StagingFiles staging = StagingFiles::Unnamed);
    PosixFiles(const PosixFiles&) = delete;
    PosixFiles& operator=(const PosixFiles&) = delete;

    char currentDrive() override;
    std::string currentDirectory(char drive) override;
    std::unique_ptr<DosInputFile> openInput(std::string_view resolvedName,
                                            std::string_view spelling) override;
    std::unique_ptr<DosOutputFile> openOutput(std::string_view resolvedName,
                                              std::string_view spelling) override;

    // Removes now the staging files that runs no longer alive left beside the
    // output files opened so far, which each output file does at its first
    // staging file otherwise: housework for a moment when the program waits.
    void tidyStaging();

private:
    // The working directory as found at the start.
    struct Working {
        SharedDescriptor directory;
        std::optional<std::string> path;  // its host path, when it has one
        int error = 0;                    // the number its opening failed with
        static Working ofProcess();
        static Working at(std::optional<std::string> path);
    };
    PosixFiles(const DriveRoots& roots, Working working, StagingFiles staging);

    // A drive as found at the start: its root held open, or the number its
    // use raises.
    struct Drive {
        SharedDescriptor root;  // held; nothing for an unmapped drive
        int error = 0;          // 68, 71 or 64 when the drive cannot be used
        bool mapped = false;
        // A root without its owner's write bit is a write-protected disk; asked
        // at each opening, as the tab of a disk can be moved while the menu waits.
        bool writeProtected() const;
    };
    struct Location;
    // An output file whose directory may still hold dead runs' staging files.
    struct Untidied {
        SharedDescriptor directory;
        std::string name;
        std::shared_ptr<bool> leftRemoved;  // shared with the output file
    };

    const Drive& drive(char letter) const;
    Location locate(std::string_view resolvedName, std::string_view spelling, FileStep step) const;

    std::array<Drive, 26> drives_{};
    SharedDescriptor hostRoot_;               // "/", the root of the unmapped drives
    int hostRootError_ = 0;                   // the number its opening failed with
    int workingError_ = 0;                    // the working directory's, likewise
    SharedDescriptor workingDirectory_;       // nothing when there is none
    std::optional<std::string> workingPath_;  // its host path as a DOS path below the root
    std::vector<std::string> workingParts_;   // that path's parts in upper case
    StagingFiles staging_;
    std::vector<Untidied> untidied_;
};

}  // namespace dudi
