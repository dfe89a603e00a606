// The one table from Win32 error codes to the kinds of file failure.
#include "platform/win32_errors.h"

#include "platform/file_failures.h"

namespace dudi {

namespace {

// Looks up a Win32 code in one table, whose rows hold a set of error numbers, and lets the file
// step pick the number from that set. The drive check goes through the same lookup, so changing
// the numbers of a table row can also change which drives count as missing.
struct CodeRow {
    std::uint32_t code;
    StepNumbers numbers;
};

// The lookup stops at the first match, so a second row for a code would never be reached; the
// order of the rows is otherwise free.
constexpr CodeRow kCodeTable[] = {
    {win32::kFileNotFound, failure::kMissingFile},
    {win32::kPathNotFound, failure::kMissingPath},
    {win32::kDirectoryInvalid, failure::kMissingPath},
    {win32::kInvalidName, failure::kBadName},
    {win32::kFilenameTooLong, failure::kBadName},
    {win32::kAccessDenied, failure::kRefused},
    {win32::kInvalidHandle, failure::kRefused},
    {win32::kSharingViolation, failure::kLocked},
    {win32::kLockViolation, failure::kLocked},
    {win32::kWriteProtect, failure::kLocked},
    {win32::kHandleDiskFull, failure::kNoRoom},
    {win32::kDiskFull, failure::kNoRoom},
    {win32::kDiskQuotaExceeded, failure::kNoRoom},
    {win32::kTooManyOpenFiles, failure::kNoHandle},
    {win32::kCrc, failure::kDiskFailure},
    {win32::kSeek, failure::kDiskFailure},
    {win32::kSectorNotFound, failure::kDiskFailure},
    {win32::kBadCommand, failure::kDiskFailure},
    {win32::kBadLength, failure::kDiskFailure},
    {win32::kWriteFault, StepNumbers(err::DeviceFault)},
    {win32::kOutOfPaper, StepNumbers(err::OutOfPaper)},
    {win32::kReadFault, failure::kDiskFailure},
    {win32::kGeneralFailure, failure::kDiskFailure},
    {win32::kIoDevice, failure::kDiskFailure},
    {win32::kFileCorrupt, failure::kDiskFailure},
    {win32::kNotReady, failure::kNoMedium},
    {win32::kWrongDisk, failure::kNoMedium},
    {win32::kInvalidDrive, failure::kNoDrive},
    {win32::kBadUnit, failure::kNoDrive},
    {win32::kDeviceNotExist, failure::kNoDrive},
    {win32::kBadNetPath, failure::kNoDrive},
    {win32::kBadNetName, failure::kNoDrive},
    {win32::kNotDosDisk, failure::kUnknownMedium},
};

}  // namespace

// A code without a row still gives a failure, kOther, and the original code is kept beside the
// numbers. Code 0 has no row either, so success must be ruled out before the call.
HostFailure win32HostFailure(std::uint32_t code) {
    for (const CodeRow& row : kCodeTable) {
        if (row.code == code) {
            return HostFailure{row.numbers, static_cast<int>(code)};
        }
    }
    return HostFailure{failure::kOther, static_cast<int>(code)};
}

int win32ErrorNumber(FileStep step, std::uint32_t code) {
    return win32HostFailure(code).at(step);
}

int driveErrorNumber(unsigned driveType, std::uint32_t rootError) {
    // The drive type decides first: type 1 gives DeviceUnavailable even when rootError is 0.
    if (driveType == win32::kDriveUnknown || driveType == win32::kDriveNoRootDirectory) {
        return err::DeviceUnavailable;
    }
    if (rootError == 0) {
        return 0;
    }
    // The root's failure is judged by its OpenInput number, and whatever is not DeviceUnavailable
    // becomes DiskNotReady. An unlisted code takes its number from kOther and passes through the
    // same test.
    return win32ErrorNumber(FileStep::OpenInput, rootError) == err::DeviceUnavailable
               ? err::DeviceUnavailable
               : err::DiskNotReady;
}

}  // namespace dudi
