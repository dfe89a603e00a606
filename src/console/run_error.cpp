// The message catalogue.
#include "console/run_error.h"

#include <array>
#include <utility>

namespace dudi {

namespace {

// The lookup is linear, so the order of entries is free. The stated size must match the list: a
// surplus entry does not compile, and a shortfall would leave pairs of 0 and an empty text, which
// number 0 would then match.
constexpr std::array<std::pair<int, std::string_view>, 22> kCatalogue{{
    {err::IllegalFunctionCall, "Illegal function call"},
    {err::Overflow, "Overflow"},
    {err::TypeMismatch, "Type mismatch"},
    {err::OutOfStringSpace, "Out of string space"},
    {err::DeviceTimeout, "Device timeout"},
    {err::DeviceFault, "Device fault"},
    {err::OutOfPaper, "Out of paper"},
    {err::BadFileNameOrNumber, "Bad file name or number"},
    {err::FileNotFound, "File not found"},
    {err::FileAlreadyOpen, "File already open"},
    {err::DeviceIoError, "Device I/O error"},
    {err::DiskFull, "Disk full"},
    {err::InputPastEndOfFile, "Input past end of file"},
    {err::BadFileName, "Bad file name"},
    {err::TooManyFiles, "Too many files"},
    {err::DeviceUnavailable, "Device unavailable"},
    {err::PermissionDenied, "Permission denied"},
    {err::DiskNotReady, "Disk not ready"},
    {err::DiskMediaError, "Disk-media error"},
    {err::PathFileAccessError, "Path/File access error"},
    {err::PathNotFound, "Path not found"},
    {err::UnprintableError, "Unprintable error"},
}};

}  // namespace

// The views returned point at string literals, so they stay valid for the whole run.
std::string_view errorMessage(int number) {
    for (const auto& [n, text] : kCatalogue) {
        if (n == number) {
            return text;
        }
    }
    return "Unprintable error";
}

// A numbered error carries an empty text_ and takes its wording from the catalogue. For the other
// kinds the view points into this object and must not outlive it.
std::string_view RunError::message() const {
    if (kind_ == RunErrorKind::Numbered) {
        return errorMessage(number_);
    }
    return text_;
}

}  // namespace dudi
