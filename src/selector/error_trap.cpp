/*
 * Turns the failure held by the trap into the text of the error hand-off file: two commands from
 * the profile, then REM lines that carry the error number and line. take() has to come first,
 * since writeErrorHandOff only reads the two numbers. Everything goes through kChannel, which is
 * closed before the new file opens on it.
 */
#include "selector/error_trap.h"

#include <string_view>

#include "console/text_channel.h"
#include "selector/run_state.h"

namespace dudi {

namespace {

constexpr int kPrintZone = 14;

constexpr std::string_view kFirstRemark =
    "REM An error occuring in DUDI.EXE caused the user batch file";
constexpr std::string_view kSecondRemark = "REM to terminate.  Please retry. ";
constexpr std::string_view kBlankRemark = "REM";
constexpr std::string_view kNumberLabel = "REM  error # --->";
constexpr std::string_view kLineLabel = "REM  error line --->";

void writeLabelledNumber(TextChannels& channels, std::string_view label, std::int32_t value) {
    channels.write(kChannel, label);
    channels.write(kChannel, zoneSeparator(channels.column(kChannel)));
    channels.writeLine(kChannel, numberField(value));
}

}  // namespace

std::string numberField(std::int32_t value) {
    std::string field(1, value < 0 ? '-' : ' ');
    // Widened before the sign is dropped, because the lowest 32-bit value has no positive
    // counterpart in 32 bits. A value of -5 gives "-5 ", and 5 gives " 5 ".
    const std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    field += std::to_string(magnitude);
    field += ' ';
    return field;
}

// With columns counted from 0, column 17 gives 14 - 3 = 11 blanks, and column 28 gives a full 14
// rather than none.
std::string zoneSeparator(int column) {
    return std::string(static_cast<std::size_t>(kPrintZone - column % kPrintZone), ' ');
}

void ErrorTrap::writeErrorHandOff(RunState& run, TextChannels& channels,
                                  const BuildProfile& profile) const {
    run.at(860);
    channels.close(kChannel);
    run.at(870);
    channels.open(profile.errorHandOffFileName, kChannel, OpenMode::Output);
    run.at(880);
    channels.writeLine(kChannel, profile.errorEchoCommand);
    run.at(890);
    channels.writeLine(kChannel, profile.errorClearCommand);
    run.at(900);
    channels.writeLine(kChannel, kFirstRemark);
    run.at(910);
    channels.writeLine(kChannel, kSecondRemark);
    run.at(920);
    channels.writeLine(kChannel, kBlankRemark);
    run.at(930);
    writeLabelledNumber(channels, kNumberLabel, errorNumber_);
    run.at(940);
    writeLabelledNumber(channels, kLineLabel, errorLine_);
    run.at(950);
    channels.writeLine(kChannel, kBlankRemark);
    run.at(960);
    channels.close(kChannel);
    run.at(970);
}

}  // namespace dudi
