/*
 * Every end of a run finishes the same way: the channels are closed, then handBack returns the
 * console and supplies 0 as the exit code. The ends differ in what they print before the close and
 * in whether a failed close is shown or dropped. A report is printed before the channels are
 * closed, so the message of a failed close appears beneath it.
 */
#include "console/program_ends.h"

#include <cstdio>

#include "console/console.h"
#include "console/run_error.h"
#include "console/text_channel.h"

namespace dudi {

namespace {

// The segment the selector's code stands at in every report.
constexpr unsigned kCodeSegment = 0x1A2F;

}  // namespace

std::string reportAddress(std::uint32_t failurePoint) {
    char text[16];
    // The mask keeps the low 16 bits of the failure point: 0x12345 gives "1A2F:2345". That fixes
    // the result at nine characters, which fit the buffer with their NUL.
    std::snprintf(text, sizeof text, "%04X:%04X", kCodeSegment, failurePoint & 0xFFFFu);
    return text;
}

std::string fatalReportLine(std::string_view message, std::optional<std::uint16_t> statement,
                            std::string_view moduleName, std::uint32_t failurePoint) {
    std::string line(message);
    line += " in line ";
    line += std::to_string(statement.value_or(0));
    line += " of module ";
    line += moduleName;
    line += " at address ";
    line += reportAddress(failurePoint);
    line += "\r\n";
    return line;
}

std::optional<RunError> ProgramEnds::closeEverything() {
    // Only a RunError becomes a return value; an exception of another type passes through, and the
    // caller's handBack is then not reached.
    try {
        channels_.closeAll();
    } catch (const RunError& failure) {
        return failure;  // the channels are released all the same
    }
    return std::nullopt;
}

// atLineStart tells whether the output before this call ended with a line break. The "*Break*"
// text does not, so breakEnd passes false and the message gets its own leading break.
void ProgramEnds::closeShowingFailure(bool atLineStart) {
    if (const std::optional<RunError> failure = closeEverything()) {
        // A file left otherwise than the run meant: the caller must not miss it.
        console_.directOutput((atLineStart ? "" : "\r\n") + std::string(failure->message()) +
                              "\r\n");
    }
}

int ProgramEnds::handBack() {
    console_.handBack();
    return 0;
}

int ProgramEnds::end() {
    static_cast<void>(closeEverything());  // END shows nothing
    return handBack();
}

int ProgramEnds::fatalReport(const RunError& error, std::optional<std::uint16_t> statement) {
    console_.directOutput(
        "\r\n" + fatalReportLine(error.message(), statement, moduleName_, error.failurePoint()));
    closeShowingFailure(true);
    console_.keyPrompt();
    return handBack();
}

int ProgramEnds::breakEnd() {
    console_.discardTypeAhead();
    console_.directOutput("*Break*");
    closeShowingFailure(false);
    console_.keyPrompt();
    return handBack();
}

int ProgramEnds::startUpFailure(const RunError& error) {
    console_.directOutput("\r\n" + std::string(error.message()) + "\r\n");
    closeShowingFailure(true);
    return handBack();
}

}  // namespace dudi
