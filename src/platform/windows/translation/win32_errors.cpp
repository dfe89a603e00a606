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
#include "platform/windows/translation/win32_errors.h"

#include <array>

#include "platform/error_numbers.h"

namespace dudi {

namespace {

using Numbers = std::array<int, 6>;  // by Win32FileStep

// The same number whatever was being done.
constexpr Numbers everyStep(int number) {
    return {number, number, number, number, number, number};
}

struct CodeRow {
    std::uint32_t code;
    Numbers numbers;
};

constexpr Numbers kMissingPath{err::PathNotFound,  err::PathNotFound,  err::PathNotFound,
                               err::DeviceIoError, err::DeviceIoError, err::DeviceIoError};
constexpr Numbers kBadName{err::BadFileName,   err::BadFileName,   err::BadFileName,
                           err::DeviceIoError, err::DeviceIoError, err::DeviceIoError};
constexpr Numbers kRefused = everyStep(err::PathFileAccessError);
constexpr Numbers kLocked = everyStep(err::PermissionDenied);
constexpr Numbers kNoRoom{err::FileNotFound,  err::TooManyFiles, err::TooManyFiles,
                          err::DeviceIoError, err::DiskFull,     err::DiskFull};
constexpr Numbers kNoHandle{err::FileNotFound,  err::TooManyFiles,  err::TooManyFiles,
                            err::DeviceIoError, err::DeviceIoError, err::DeviceIoError};
constexpr Numbers kDiskFailure = everyStep(err::DeviceIoError);
constexpr Numbers kNoMedium = everyStep(err::DiskNotReady);
constexpr Numbers kNoDrive = everyStep(err::DeviceUnavailable);
constexpr Numbers kOtherFailure{err::FileNotFound,  err::TooManyFiles,  err::TooManyFiles,
                                err::DeviceIoError, err::DeviceIoError, err::DeviceIoError};

constexpr CodeRow kCodeTable[] = {
    {win32::kFileNotFound,
     {err::FileNotFound, err::PathNotFound, err::PathNotFound, err::DeviceIoError,
      err::DeviceIoError, err::DeviceIoError}},
    {win32::kPathNotFound, kMissingPath},
    {win32::kDirectoryInvalid, kMissingPath},
    {win32::kInvalidName, kBadName},
    {win32::kFilenameTooLong, kBadName},
    {win32::kAccessDenied, kRefused},
    {win32::kInvalidHandle, kRefused},
    {win32::kSharingViolation, kLocked},
    {win32::kLockViolation, kLocked},
    {win32::kWriteProtect, kLocked},
    {win32::kHandleDiskFull, kNoRoom},
    {win32::kDiskFull, kNoRoom},
    {win32::kDiskQuotaExceeded, kNoRoom},
    {win32::kTooManyOpenFiles, kNoHandle},
    {win32::kCrc, kDiskFailure},
    {win32::kSeek, kDiskFailure},
    {win32::kSectorNotFound, kDiskFailure},
    {win32::kBadCommand, kDiskFailure},
    {win32::kBadLength, kDiskFailure},
    {win32::kWriteFault, everyStep(err::DeviceFault)},
    {win32::kOutOfPaper, everyStep(err::OutOfPaper)},
    {win32::kReadFault, kDiskFailure},
    {win32::kGeneralFailure, kDiskFailure},
    {win32::kIoDevice, kDiskFailure},
    {win32::kFileCorrupt, kDiskFailure},
    {win32::kNotReady, kNoMedium},
    {win32::kWrongDisk, kNoMedium},
    {win32::kInvalidDrive, kNoDrive},
    {win32::kBadUnit, kNoDrive},
    {win32::kDeviceNotExist, kNoDrive},
    {win32::kBadNetPath, kNoDrive},
    {win32::kBadNetName, kNoDrive},
    {win32::kNotDosDisk, everyStep(err::DiskMediaError)},
};

}  // namespace

int win32ErrorNumber(Win32FileStep step, std::uint32_t code) {
    const auto column = static_cast<std::size_t>(step);
    for (const CodeRow& row : kCodeTable) {
        if (row.code == code) {
            return row.numbers[column];
        }
    }
    return kOtherFailure[column];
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
