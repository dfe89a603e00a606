#include "selector/driver.h"

#include <new>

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
    Selector(const BuildProfile& profile, Console& console, TextChannel& channels,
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
            return ends_.breakEnd();
        } catch (const EndRequested&) {
            return ends_.end();  // a hang-up or a termination request: END, nothing shown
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
        const auto statement = kStatementTable.lookup(error.failurePoint());
        if (error.kind() == RunErrorKind::Numbered && trap_.armed() && !trap_.active()) {
            trap_.take(static_cast<std::int16_t>(error.number()), statement.value_or(0));
            try {
                trap_.writeErrorHandOff(run_, channels_, profile_);
                return ends_.end();
            } catch (RunError& second) {
                second.setFailurePoint(run_.failurePoint);
                return ends_.fatalReport(second, kStatementTable.lookup(second.failurePoint()));
            }
        }
        return ends_.fatalReport(error, statement);
    }

    const BuildProfile& profile_;
    Console& console_;
    TextChannel& channels_;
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
    TextChannel channels(files, strings);
    try {
        return Selector(profile, console, channels, strings).run();
    } catch (const std::bad_alloc&) {
        return ProgramEnds(console, channels, profile.moduleName)
            .startUpFailure(RunError::startUp("Out of memory"));
    }
}

}  // namespace dudi
