// Win32 error codes and drive checks as the system's error numbers.
#include "platform/win32_errors.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace dudi {
namespace {

using Step = FileStep;
// The order gives the columns of the table below: numbers[i] belongs to kSteps[i]. A step put in
// the middle would shift the meaning of every row.
constexpr std::array<Step, 6> kSteps{Step::OpenInput, Step::OpenOutput, Step::Create,
                                     Step::Read,      Step::Write,      Step::Close};

TEST(Win32Errors, NumbersByStep) {
    struct Case {
        const char* name;
        std::uint32_t code;
        // The same code can give different numbers by step: file not found is 53 when opening for
        // input but 76 when opening for output or creating. The last row shows what a code without
        // a rule gets: 53 for input, 67 for output and create, 57 for the rest. Disk full leaves
        // that pattern only for write and close, with 61.
        std::array<int, 6> numbers;  // open in, open out, create, read, write, close
    } cases[] = {
        {"file not found", win32::kFileNotFound, {53, 76, 76, 57, 57, 57}},
        {"path not found", win32::kPathNotFound, {76, 76, 76, 57, 57, 57}},
        {"bad name", win32::kInvalidName, {64, 64, 64, 57, 57, 57}},
        {"name too long", win32::kFilenameTooLong, {64, 64, 64, 57, 57, 57}},
        {"access denied (read-only, a directory)", win32::kAccessDenied, {75, 75, 75, 75, 75, 75}},
        {"sharing violation", win32::kSharingViolation, {70, 70, 70, 70, 70, 70}},
        {"write-protected medium", win32::kWriteProtect, {70, 70, 70, 70, 70, 70}},
        {"disk full", win32::kDiskFull, {53, 67, 67, 57, 61, 61}},
        {"handle disk full", win32::kHandleDiskFull, {53, 67, 67, 57, 61, 61}},
        {"too many open files", win32::kTooManyOpenFiles, {53, 67, 67, 57, 57, 57}},
        {"CRC error", win32::kCrc, {57, 57, 57, 57, 57, 57}},
        {"a critical error while opening (bad command)",
         win32::kBadCommand,
         {57, 57, 57, 57, 57, 57}},
        {"bad length", win32::kBadLength, {57, 57, 57, 57, 57, 57}},
        {"general failure", win32::kGeneralFailure, {57, 57, 57, 57, 57, 57}},
        {"write fault", win32::kWriteFault, {25, 25, 25, 25, 25, 25}},
        {"out of paper", win32::kOutOfPaper, {27, 27, 27, 27, 27, 27}},
        {"no medium", win32::kNotReady, {71, 71, 71, 71, 71, 71}},
        {"no such drive", win32::kInvalidDrive, {68, 68, 68, 68, 68, 68}},
        {"network path gone", win32::kBadNetPath, {68, 68, 68, 68, 68, 68}},
        {"unknown medium", win32::kNotDosDisk, {72, 72, 72, 72, 72, 72}},
        {"anything else", 87, {53, 67, 67, 57, 57, 57}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < kSteps.size(); ++i) {
            // Names the code and the index of the step in a failure, since the numbers alone would
            // not tell which of the table's entries was wrong.
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(i));
            EXPECT_EQ(win32ErrorNumber(kSteps[i], c.code), c.numbers[i]);
        }
    }
}

// The arguments are the kind of drive and the error met on looking at it, 0 for none. The kind is
// decisive first: a drive without a root or of unknown kind gives 68 even with error 0.
TEST(Win32Errors, Drives) {
    EXPECT_EQ(driveErrorNumber(win32::kDriveNoRootDirectory, 0), 68) << "no such drive";
    EXPECT_EQ(driveErrorNumber(win32::kDriveUnknown, 0), 68);
    // These are the values GetDriveType returns for the three kinds.
    constexpr unsigned kRemovable = 2;
    constexpr unsigned kFixed = 3;
    constexpr unsigned kRemote = 4;
    EXPECT_EQ(driveErrorNumber(kFixed, 0), 0);
    EXPECT_EQ(driveErrorNumber(kRemovable, 0), 0) << "a medium in the drive";
    EXPECT_EQ(driveErrorNumber(kRemovable, win32::kNotReady), 71) << "no medium";
    EXPECT_EQ(driveErrorNumber(kRemovable, win32::kPathNotFound), 71) << "a root not there";
    EXPECT_EQ(driveErrorNumber(kRemote, win32::kBadNetPath), 68) << "a network drive gone";
    // Other errors on an existing drive give 71, even access denied, which win32ErrorNumber turns
    // into 75. So the two functions can't stand in for each other.
    EXPECT_EQ(driveErrorNumber(kFixed, win32::kAccessDenied), 71);
}

}  // namespace
}  // namespace dudi
