// Statements 350 to 590 and 760 to 840: the menu screen.
#pragma once

#include "selector/build_profile.h"

namespace dudi {

class Console;
struct RunState;

// Draws the whole menu from the table. Returns with the cursor at row 24,
// column 1 and the pair (12, 0) in force; for more than 32 selections it shows
// the refusal and raises the stop at statement 500 instead.
void drawDudiScreen(RunState& run, Console& console, const BuildProfile& profile);

// Selections `first` to `last` as one column of entries from row 5, `rowStep`
// rows apart, starting at screen column `column`.
void drawSelectionColumn(RunState& run, Console& console, int first, int last, int column,
                         int rowStep);

}  // namespace dudi
