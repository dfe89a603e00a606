// The write-everything loop of the standard output on POSIX, shared by the
// terminal presenter, the stream display and the direct console output.
//
// Writing never fails as the program sees it: a pipe without a reader (EPIPE,
// with SIGPIPE ignored), a terminal gone after a hang-up (EIO) or a closed
// output swallows the bytes. A wait for an output that takes nothing (a
// terminal stopped by XOFF, a pseudo-terminal nobody reads, a full pipe) ends
// once the terminal's end request is held: the output is then given a short
// grace, and what it does not take within it is dropped, with everything
// written after it; a terminal then drops what it holds unwritten and is sent
// the reset of colours and cursor, so that the shell gets its cursor back. On a terminal the loop
// writes through a file description of its own, opened non-blocking, so that no write can wait past
// a signal.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/posix/posix_terminal.h"
#include "platform/terminal_display.h"

namespace dudi {

class DescriptorOutput : public DisplayOutput {
public:
    // `terminal` (may be null: the waits then never end early) outlives the output.
    DescriptorOutput(int fd, PosixTerminal* terminal);
    ~DescriptorOutput() override;
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    void write(std::string_view bytes) override;
    std::optional<DisplayGeometry> size() override;
    // The descriptor is a terminal (for standard output, as the terminal has
    // found it already).
    bool isTerminal() const { return isTerminal_; }

    // What an output that stalls gets once an end is requested.
    static constexpr std::chrono::milliseconds kEndGrace{200};

private:
    // Waits until the output takes bytes again; false when it is given up.
    bool waitWritable();

    int fd_;
    bool isTerminal_;
    int ownFd_ = -1;  // the non-blocking description of a terminal, or -1
    PosixTerminal* terminal_;
    std::optional<std::chrono::steady_clock::time_point> giveUpAt_;
    bool abandoned_ = false;
};

}  // namespace dudi
