// Statements 600 to 720: the selection prompt and the hand-off file.
#pragma once

#include "selector/build_profile.h"

namespace dudi {

class Console;
class TextChannel;
struct RunState;

enum class PromptOutcome {
    Redraw,  // a number outside the selections: back to statement 350
    Ended,   // the hand-off file is written and closed: END
};

PromptOutcome askForSelection(RunState& run, Console& console, TextChannel& channels,
                              const BuildProfile& profile);

}  // namespace dudi
