// The prompt reads one answer and ends the menu (X), writes the chosen
// selection's command lines, or sends the menu round again.
#include "selector/prompt.h"

#include "console/console.h"
#include "console/number.h"
#include "console/text_channel.h"
#include "selector/run_state.h"

namespace dudi {

// Writes to kChannel without opening it, so the hand-off file must already be open there for
// output. Redraw leaves the channel open and unwritten for the next round.
PromptOutcome askForSelection(RunState& run, Console& console, TextChannels& channels,
                              const BuildProfile& profile) {
    run.at(600);
    console.moveCursor(22, 40);
    console.setColour(0, 14);
    run.answer = console.inputText("");
    run.at(610);
    console.setColour(7, 0);

    run.at(621);
    if (run.answer == "X" || run.answer == "x") {
        channels.writeLine(kChannel, profile.exitCommand);
        channels.close(kChannel);
        return PromptOutcome::Ended;
    }

    run.at(630);
    run.selectionNumber = roundToInt16(readNumber(run.answer));
    run.at(640);
    // The lower bound keeps the preamble in slot 0 out of reach. The upper bound is the count of
    // header lines, so entry() below relies on that count being at most 32.
    if (run.selectionNumber < 1 || run.selectionNumber > run.table.selectionCount) {
        return PromptOutcome::Redraw;
    }

    run.at(670);
    const DudiEntry& chosen = run.table.entry(run.selectionNumber);
    // A selection with no command lines skips the loop, and the channel is still closed.
    for (int line = 1; line <= chosen.lineCount; ++line) {
        run.at(680);
        channels.writeLine(kChannel, chosen.line(line));
        run.at(690);
    }
    run.at(700);
    channels.close(kChannel);
    run.at(720);
    return PromptOutcome::Ended;
}

}  // namespace dudi
