// A careful encoding of one screen of cells for a terminal, written apart from
// the presenter: the floor that the presenter's first frame is measured
// against. Clear, then each run of visible cells placed once, colours set
// only where they change, the cursor placed and shown at the end.
#pragma once

#include <string>
#include <vector>

#include "platform/character_set.h"
#include "platform/screen_cell.h"

namespace dudi::bench {

inline std::string sgrFor(std::uint8_t attribute) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    std::string s = "\x1b[0;";
    if (attribute & 0x80) {
        s += "5;";
    }
    s += std::to_string((fg & 8 ? 90 : 30) + kAnsi[fg & 7]);
    s += ";";
    s += std::to_string(40 + kAnsi[bg]);
    s += "m";
    return s;
}

// A cell a cleared screen already shows: a blank on black.
inline bool looksBlank(const ScreenCell& c) {
    return (c.code == ' ' || c.code == 0 || c.code == 0xFF) && (c.attribute & 0x70) == 0;
}

inline std::string carefulFrame(const std::vector<ScreenCell>& cells, int rows, int columns,
                                int cursorRow, int cursorColumn) {
    std::string out = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    int attribute = 0x07;
    for (int r = 1; r <= rows; ++r) {
        int c = 1;
        while (c <= columns) {
            const auto at = [&](int col) -> const ScreenCell& {
                return cells[static_cast<std::size_t>((r - 1) * columns + col - 1)];
            };
            if (looksBlank(at(c))) {
                ++c;
                continue;
            }
            out += "\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "H";
            // The run goes on over gaps of blanks shorter than a cursor move.
            int end = c;
            for (int k = c; k <= columns; ++k) {
                if (!looksBlank(at(k))) {
                    end = k;
                } else if (k - end > 6) {
                    break;
                }
            }
            for (int k = c; k <= end; ++k) {
                const ScreenCell& cell = at(k);
                if (!looksBlank(cell) && cell.attribute != attribute) {
                    out += sgrFor(cell.attribute);
                    attribute = cell.attribute;
                } else if (looksBlank(cell) && (attribute & 0x70) != 0) {
                    out += sgrFor(0x07);
                    attribute = 0x07;
                }
                out += cp437Utf8(looksBlank(cell) ? std::uint8_t{' '} : cell.code);
            }
            c = end + 1;
        }
    }
    out += "\x1b[" + std::to_string(cursorRow) + ";" + std::to_string(cursorColumn) + "H";
    out += "\x1b[4 q\x1b[?25h";
    return out;
}

}  // namespace dudi::bench
