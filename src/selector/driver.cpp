#include "selector/driver.h"

#include <new>
#include <optional>

#include "console/console.h"
#include "console/program_ends.h"
#include "console/run_error.h"
#include "console/text_channel.h"
#include "selector/dudi_screen.h"
#include "selector/error_trap.h"
#include "selector/prompt.h"
#include "selector/run_state.h"

namespace dudi {

namespace {

class Selector {
public:
    Selector(const BuildProfile& profile, Console& console, TextChannels& channels,
             StringSpace& strings)
        : profile_(profile),
          console_(console),
          channels_(channels),
          strings_(strings),
          ends_(console, channels, profile.moduleName) {}

    int run() {
        try {
            mainSequence();
            return ends_.end();
        } catch (RunError& error) {
            error.setFailurePoint(run_.failurePoint);
            return dispatch(error);
        } catch (const BreakRequested&) {
            return afterHandOffClosed([&] { return ends_.breakEnd(); });
        } catch (const EndRequested&) {
            // A hang-up or a termination request: END, nothing shown.
            return afterHandOffClosed([&] { return ends_.end(); });
        }
    }

private:
    void mainSequence() {
        run_.at(40);
        trap_.arm();
        readDefinitionFile(run_, channels_, strings_, profile_);
        run_.at(320);
        // From here on a run ended from outside must still close the hand-off
        // file (cut to nothing); before, such a request ends the process at once.
        console_.holdEndRequests();
        channels_.open(profile_.handOffFileName, kChannel, OpenMode::Output);
        do {
            drawDudiScreen(run_, console_, profile_);
        } while (askForSelection(run_, console_, channels_, profile_) == PromptOutcome::Redraw);
    }

    // A failure goes to the trap when it is numbered and the trap is armed and
    // idle; everything else ends in the fatal report.
    int dispatch(const RunError& error) {
        if (error.kind() == RunErrorKind::StartUp) {
            return ends_.startUpFailure(error);
        }
        if (trapTakes(error)) {
            return trapped(error).value_or(ends_.end());
        }
        return ends_.fatalReport(error, kStatementTable.lookup(error.failurePoint()));
    }

    // A break or an end request closes the hand-off file before its end: a
    // cut that fails there goes to the trap like any other failure, so that
    // the caller finds the error file and not the earlier list.
    template <typename End>
    int afterHandOffClosed(End&& end) {
        try {
            channels_.close(kChannel);
        } catch (RunError& error) {
            error.setFailurePoint(run_.failurePoint);
            if (trapTakes(error)) {
                if (const std::optional<int> ended = trapped(error)) {
                    return *ended;
                }
            }
        }
        return end();
    }

    bool trapTakes(const RunError& error) const {
        return error.kind() == RunErrorKind::Numbered && trap_.armed() && !trap_.active();
    }

    // The trap writes the error hand-off file; nothing when it did, the end of
    // the fatal report when that failed too. A hand-off file that cannot be
    // cut at 860 would leave the earlier list with no word for the caller:
    // the error file then names that failure instead (the failed close has
    // freed channel 1), and only a failure after it ends in the fatal report.
    std::optional<int> trapped(const RunError& error) {
        std::optional<RunError> failed = errorFileFails(error);
        if (failed && failed->kind() == RunErrorKind::Numbered &&
            kStatementTable.lookup(failed->failurePoint()) == kHandOffCut) {
            failed = errorFileFails(*failed);
        }
        if (failed) {
            return ends_.fatalReport(*failed, kStatementTable.lookup(failed->failurePoint()));
        }
        return std::nullopt;
    }

    // Takes `error` into the trap and writes the error file: the failure that
    // stopped it, if any.
    std::optional<RunError> errorFileFails(const RunError& error) {
        const auto statement = kStatementTable.lookup(error.failurePoint());
        trap_.take(static_cast<std::int16_t>(error.number()), statement.value_or(0));
        try {
            trap_.writeErrorHandOff(run_, channels_, profile_);
            return std::nullopt;
        } catch (RunError& second) {
            second.setFailurePoint(run_.failurePoint);
            return second;
        }
    }

    static constexpr std::uint16_t kHandOffCut = 860;

    const BuildProfile& profile_;
    Console& console_;
    TextChannels& channels_;
    StringSpace& strings_;
    ProgramEnds ends_;
    RunState run_;
    ErrorTrap trap_;
};

}  // namespace

int runSelector(const BuildProfile& profile, Display& display, Keyboard& keyboard,
                DosConsole& dosConsole, DosFiles& files, TextStream* stream) {
    Console console(display, keyboard, dosConsole, stream);
    StringSpace strings;
    TextChannels channels(files, strings);
    try {
        return Selector(profile, console, channels, strings).run();
    } catch (const std::bad_alloc&) {
        return ProgramEnds(console, channels, profile.moduleName)
            .startUpFailure(RunError::startUp("Out of memory"));
    }
}

}  // namespace dudi
