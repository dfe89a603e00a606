// DOS file services over one definition file held in memory: every name
// opened for input reads its bytes, so the selector's own reader can be run
// over a file wherever it lies. Nothing can be written.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace dudi {

class DefinitionDisk : public DosFiles {
public:
    explicit DefinitionDisk(std::string_view bytes) : bytes_(bytes) {}

    char currentDrive() override { return 'C'; }
    std::string currentDirectory(char /*drive*/) override { return ""; }
    std::unique_ptr<DosInputFile> openInput(std::string_view resolvedName,
                                            std::string_view spelling) override;
    // A write-protected disk (70).
    std::unique_ptr<DosOutputFile> openOutput(std::string_view resolvedName,
                                              std::string_view spelling) override;

private:
    std::string_view bytes_;  // owned by the caller, who keeps it for the disk's lifetime
};

}  // namespace dudi
