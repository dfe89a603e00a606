// The ways a run ends: END, the fatal report (a failure nothing handles, and
// STOP), the break end, and a start-up failure. Each closes every channel,
// hands screen and keyboard back and gives exit code 0. A close that fails at
// an end that shows a report (the fatal report, the break end) adds the
// message of its number on a line of its own, before the key prompt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/run_error.h"

namespace dudi {

class Console;
class TextChannels;

// "XXXX:XXXX": the segment the code was loaded at and the offset just after
// the failing operation, derived from the failure point alone.
std::string reportAddress(std::uint32_t failurePoint);

// The report line after its leading line break: message, " in line ", the
// statement, " of module ", the module name, " at address ", the address, CR LF.
std::string fatalReportLine(std::string_view message, std::optional<std::uint16_t> statement,
                            std::string_view moduleName, std::uint32_t failurePoint);

class ProgramEnds {
public:
    ProgramEnds(Console& console, TextChannels& channels, std::string_view moduleName)
        : console_(console), channels_(channels), moduleName_(moduleName) {}

    int end();
    int fatalReport(const RunError& error, std::optional<std::uint16_t> statement);
    int breakEnd();
    int startUpFailure(const RunError& error);

private:
    // The first failure of the closes, if any.
    [[nodiscard]] std::optional<RunError> closeEverything();
    void closeShowingFailure(bool atLineStart);
    int handBack();

    Console& console_;
    TextChannels& channels_;
    std::string_view moduleName_;
};

}  // namespace dudi
