// The DOS file services on Windows: the system's own drives with their
// current directories, and files through the Win32 API. Names go to the
// system in the program's spelling (a file created gets it); the system
// matches them without regard to letter case.
//
// - A drive that does not exist is 68, a drive without a medium (or whose
//   root cannot be read) 71, a write-protected medium 70. Critical-error
//   boxes are off while the object lives, so a missing medium is an error
//   number, not a question to the user.
// - A file with the read-only attribute, or a directory, is 75 when opened
//   for output.
// - Every failing call goes through win32ErrorNumber, the one table.
// - Output files are replaced by the rule of output_replacement.h over the
//   primitives of win32_directory.h. The directory is held open while a file
//   in it is written, so that it cannot be renamed meanwhile. What dead runs
//   left beside an output file is removed by tidyStaging(), or else by the
//   first staging file made there.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace dudi {

class WindowsFiles : public DosFiles {
public:
    WindowsFiles();
    ~WindowsFiles() override;
    WindowsFiles(const WindowsFiles&) = delete;
    WindowsFiles& operator=(const WindowsFiles&) = delete;

    // The drive of the process's current directory; C: when it has none (a
    // network path).
    char currentDrive() override;
    std::string currentDirectory(char drive) override;
    std::unique_ptr<DosInputFile> openInput(std::string_view resolvedName,
                                            std::string_view spelling) override;
    std::unique_ptr<DosOutputFile> openOutput(std::string_view resolvedName,
                                              std::string_view spelling) override;

    // Removes now the staging files that dead runs left beside the output
    // files opened so far, which each does at its first staging file
    // otherwise: housework for a moment when the program waits.
    void tidyStaging();

private:
    // An output file opened whose directory may still hold dead runs' left-overs.
    struct Untidied {
        std::wstring directory;
        std::string name;
        std::shared_ptr<bool> swept;
    };

    unsigned savedErrorMode_ = 0;
    std::vector<Untidied> untidied_;
    void* workingDirectory_ = nullptr;  // a HANDLE, held for the object's life
};

}  // namespace dudi
