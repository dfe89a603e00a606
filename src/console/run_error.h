// RunError: the one way a service reports a failure. Numbered failures can be
// taken by the selector's error trap; a stop or a start-up failure never is.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace dudi {

enum class RunErrorKind { Numbered, Stop, StartUp };

// Error numbers raised by the services, with the catalogue text of each.
namespace err {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int TypeMismatch = 13;
inline constexpr int OutOfStringSpace = 14;
inline constexpr int DeviceTimeout = 24;
inline constexpr int DeviceFault = 25;
inline constexpr int OutOfPaper = 27;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEndOfFile = 62;
inline constexpr int BadFileName = 64;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMediaError = 72;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int UnprintableError = 255;
}  // namespace err

// The catalogue text of an error number; "Unprintable error" for a number without an entry.
std::string_view errorMessage(int number);

class RunError : public std::exception {
public:
    static RunError numbered(int number) { return RunError(RunErrorKind::Numbered, number, ""); }
    static RunError stop() { return RunError(RunErrorKind::Stop, 0, "STOP"); }
    static RunError startUp(std::string text) {
        return RunError(RunErrorKind::StartUp, 0, std::move(text));
    }

    RunErrorKind kind() const { return kind_; }
    int number() const { return number_; }
    std::string_view message() const;
    const char* what() const noexcept override { return "run error"; }

    // Where the failing operation lies in the selector; set by the failure dispatch.
    std::uint32_t failurePoint() const { return failurePoint_; }
    void setFailurePoint(std::uint32_t point) { failurePoint_ = point; }

private:
    RunError(RunErrorKind kind, int number, std::string text)
        : kind_(kind), number_(number), text_(std::move(text)) {}

    RunErrorKind kind_;
    int number_;
    std::string text_;
    std::uint32_t failurePoint_ = 0;
};

// Thrown by the line input when the user breaks off with Ctrl+C or Ctrl+Break.
// It is no failure: the program takes the break end.
struct BreakRequested {};

}  // namespace dudi
