// The system's error numbers for the failures of the Win32 file services:
// one table from GetLastError() codes, and the drive checks. Pure: the codes
// come in by value, so the table is checked on every host.
#pragma once

#include <cstdint>

#include "platform/file_failures.h"

namespace dudi {

// Win32 error codes the file layer meets, by value.
namespace win32 {
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kTooManyOpenFiles = 4;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kInvalidHandle = 6;
inline constexpr std::uint32_t kInvalidDrive = 15;
inline constexpr std::uint32_t kWriteProtect = 19;
inline constexpr std::uint32_t kBadUnit = 20;
inline constexpr std::uint32_t kNotReady = 21;
inline constexpr std::uint32_t kBadCommand = 22;
inline constexpr std::uint32_t kCrc = 23;
inline constexpr std::uint32_t kBadLength = 24;
inline constexpr std::uint32_t kSeek = 25;
inline constexpr std::uint32_t kNotDosDisk = 26;
inline constexpr std::uint32_t kSectorNotFound = 27;
inline constexpr std::uint32_t kOutOfPaper = 28;
inline constexpr std::uint32_t kWriteFault = 29;
inline constexpr std::uint32_t kReadFault = 30;
inline constexpr std::uint32_t kGeneralFailure = 31;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kLockViolation = 33;
inline constexpr std::uint32_t kWrongDisk = 34;
inline constexpr std::uint32_t kHandleDiskFull = 39;
inline constexpr std::uint32_t kBadNetPath = 53;
inline constexpr std::uint32_t kDeviceNotExist = 55;
inline constexpr std::uint32_t kBadNetName = 67;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kInvalidName = 123;
inline constexpr std::uint32_t kDirectoryInvalid = 267;
inline constexpr std::uint32_t kFilenameTooLong = 206;
inline constexpr std::uint32_t kIoDevice = 1117;
inline constexpr std::uint32_t kDiskQuotaExceeded = 1295;
inline constexpr std::uint32_t kFileCorrupt = 1392;

// GetDriveTypeW results that mean no such drive.
inline constexpr unsigned kDriveUnknown = 0;
inline constexpr unsigned kDriveNoRootDirectory = 1;
}  // namespace win32

// The kind of failure GetLastError() code `code` stands for.
HostFailure win32HostFailure(std::uint32_t code);

// The system's error number for GetLastError() code `code` during `step`: the
// same code means different failures to the program at different moments.
int win32ErrorNumber(FileStep step, std::uint32_t code);

// Whether a drive can be used: 0 when it can, 68 when it does not exist
// (GetDriveTypeW says so, or its root cannot be reached for that reason),
// 71 when it is not ready (no medium, a root that cannot be read).
// `rootError` is the code of the failed look at the drive's root, 0 when that
// look succeeded.
int driveErrorNumber(unsigned driveType, std::uint32_t rootError);

}  // namespace dudi
