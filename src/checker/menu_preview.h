// The menu screen a build draws for a definition file, drawn by the
// selector's own screen steps (statements 350 to 590 and 760 to 840) onto a
// console of 25 rows and 80 columns. It ends where the prompt would begin
// reading keys; no key is read. Rows and columns count from 1.
#pragma once

#include <cstdint>
#include <vector>

#include "checker/selector_reading.h"
#include "platform/screen_cell.h"
#include "selector/build_profile.h"

namespace dudi {

struct MenuPicture {
    enum class End {
        NotDrawn,  // the reading failed: the build never touches the screen
        Prompt,    // the whole menu, waiting for the answer
        Failure,   // a numbered failure while drawing (the error trap takes it)
        Stop,      // the refusal of more than 32 selections, with the stop report
    };
    End end = End::NotDrawn;
    int errorNumber = 0;          // Failure
    std::uint16_t statement = 0;  // Failure and Stop
    int rows = 0;
    int columns = 0;
    std::vector<ScreenCell> cells;  // rows x columns, row by row; empty when not drawn

    const ScreenCell& cell(int row, int column) const {
        return cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
    }
};

MenuPicture drawMenuPicture(const SelectorReading& reading, const BuildProfile& profile);

}  // namespace dudi
