// The one table from Win32 error codes to the system's numbers, in the
// columns of the POSIX layer's table so that a failure means the same on both:
//
// code                       open in  open out  create  read  write  close
// FILE_NOT_FOUND                53       76       76     57     57     57
// PATH_NOT_FOUND, DIRECTORY     76       76       76     57     57     57
// INVALID_NAME,                 64       64       64     57     57     57
//   FILENAME_EXCED_RANGE
// ACCESS_DENIED,                75       75       75     75     75     75   read-only, a directory
//   INVALID_HANDLE
// SHARING_VIOLATION,            70       70       70     70     70     70
//   LOCK_VIOLATION
// WRITE_PROTECT                 70       70       70     70     70     70   write-protected medium
// HANDLE_DISK_FULL, DISK_FULL,  53       67       67     57     61     61   no room
//   DISK_QUOTA_EXCEEDED
// TOO_MANY_OPEN_FILES           53       67       67     57     57     57
// CRC, SEEK, SECTOR_NOT_FOUND,  57       57       57     57     57     57   a disk failure,
//   BAD_COMMAND, BAD_LENGTH,                                                  at any step
//   READ_FAULT, GEN_FAILURE,
//   IO_DEVICE, FILE_CORRUPT
// WRITE_FAULT                   25       25       25     25     25     25   device fault
// OUT_OF_PAPER                  27       27       27     27     27     27
// NOT_READY, WRONG_DISK         71       71       71     71     71     71   no medium
// INVALID_DRIVE, BAD_UNIT,      68       68       68     68     68     68   no such drive
//   DEV_NOT_EXIST, BAD_NETPATH,
//   BAD_NET_NAME
// NOT_DOS_DISK                  72       72       72     72     72     72   unknown medium
// anything else                 53       67       67     57     57     57
#include "platform/win32_errors.h"

#include "platform/file_failures.h"

namespace dudi {

namespace {

struct CodeRow {
    std::uint32_t code;
    StepNumbers numbers;
};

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

int win32ErrorNumber(Win32FileStep step, std::uint32_t code) {
    for (const CodeRow& row : kCodeTable) {
        if (row.code == code) {
            return row.numbers.at(step);
        }
    }
    return failure::kOther.at(step);
}

int driveErrorNumber(unsigned driveType, std::uint32_t rootError) {
    if (driveType == win32::kDriveUnknown || driveType == win32::kDriveNoRootDirectory) {
        return err::DeviceUnavailable;
    }
    if (rootError == 0) {
        return 0;
    }
    return win32ErrorNumber(Win32FileStep::OpenInput, rootError) == err::DeviceUnavailable
               ? err::DeviceUnavailable
               : err::DiskNotReady;
}

}  // namespace dudi
