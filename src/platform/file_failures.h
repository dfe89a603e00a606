// The kinds of file failure both hosts know, each as the numbers it gives at
// each step of a file's use: the same failure means different things to the
// program when a file is opened, created, read, written or closed. The POSIX
// errno table and the Win32 code table map their own codes onto these.
#pragma once

#include <array>
#include <cstddef>

#include "platform/error_numbers.h"

namespace dudi {

// What was being done when a host call failed.
enum class FileStep { OpenInput, OpenOutput, Create, Read, Write, Close };

// A number for each step, in the order of FileStep.
class StepNumbers {
public:
    constexpr StepNumbers(int openInput, int openOutput, int create, int read, int write, int close)
        : numbers_{openInput, openOutput, create, read, write, close} {}
    // The same number whatever was being done.
    explicit constexpr StepNumbers(int number)
        : StepNumbers(number, number, number, number, number, number) {}

    constexpr int at(FileStep step) const { return numbers_[static_cast<std::size_t>(step)]; }
    constexpr bool operator==(const StepNumbers&) const = default;

private:
    std::array<int, 6> numbers_;
};

namespace failure {
// No such file: when it is to be written, its path is what is missing.
inline constexpr StepNumbers kMissingFile{err::FileNotFound,  err::PathNotFound,
                                          err::PathNotFound,  err::DeviceIoError,
                                          err::DeviceIoError, err::DeviceIoError};
// A path that is missing or cannot be followed.
inline constexpr StepNumbers kMissingPath{err::PathNotFound,  err::PathNotFound,
                                          err::PathNotFound,  err::DeviceIoError,
                                          err::DeviceIoError, err::DeviceIoError};
// A name the host cannot take (too long, or not a name at all).
inline constexpr StepNumbers kBadName{err::BadFileName,   err::BadFileName,   err::BadFileName,
                                      err::DeviceIoError, err::DeviceIoError, err::DeviceIoError};
inline constexpr StepNumbers kRefused{err::PathFileAccessError};  // access refused
// A sharing or lock violation, or a write-protected disk.
inline constexpr StepNumbers kLocked{err::PermissionDenied};
// No room on the disk: a short write.
inline constexpr StepNumbers kNoRoom{err::FileNotFound,  err::TooManyFiles, err::TooManyFiles,
                                     err::DeviceIoError, err::DiskFull,     err::DiskFull};
// No file handle left; and any failure the tables do not name.
inline constexpr StepNumbers kNoHandle{err::FileNotFound,  err::TooManyFiles,  err::TooManyFiles,
                                       err::DeviceIoError, err::DeviceIoError, err::DeviceIoError};
inline constexpr StepNumbers kOther = kNoHandle;
inline constexpr StepNumbers kDiskFailure{err::DeviceIoError};
inline constexpr StepNumbers kNoMedium{err::DiskNotReady};  // no disk in the drive
inline constexpr StepNumbers kNoDrive{err::DeviceUnavailable};
inline constexpr StepNumbers kUnknownMedium{err::DiskMediaError};
}  // namespace failure

// A host call that failed, as the kind of failure its code stands for; the
// step decides the number (HostFailure::at).
struct HostFailure {
    StepNumbers kind;
    int systemCode = 0;  // the system's own code (errno, a Win32 code), 0 if none
    constexpr int at(FileStep step) const { return kind.at(step); }
};

}  // namespace dudi
