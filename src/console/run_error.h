// RunError: the one way a service reports a failure. Numbered failures can be
// taken by the selector's error trap; a stop or a start-up failure never is.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/error_numbers.h"

namespace dudi {

enum class RunErrorKind { Numbered, Stop, StartUp };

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
