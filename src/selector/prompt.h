// Statements 600 to 720: the selection prompt and the hand-off file.
#pragma once

#include "selector/build_profile.h"

namespace dudi {

class Console;
class TextChannels;
struct RunState;

enum class PromptOutcome {
    Redraw,  // a number outside the selections: back to statement 350
    Ended,   // the hand-off file is written and closed: END
};

PromptOutcome askForSelection(RunState& run, Console& console, TextChannels& channels,
                              const BuildProfile& profile);

}  // namespace dudi
