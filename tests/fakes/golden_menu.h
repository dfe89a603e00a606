// The menu of one selection, "Word processor", as SELBOX1 leaves it at its
// prompt: the golden screen the tests compare the program's screen with,
// written out cell for cell rather than drawn by the code under test.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen_cell.h"

namespace dudi::test {

// The definition file of the menu.
inline constexpr std::string_view kGoldenDefinition = "***Word processor\r\nwp\r\n";

// Its 25 rows as their glyphs; blanks beyond the end of a row.
inline constexpr std::array<std::string_view, 25> kGoldenText{
    "                   ╔══════════════════════════════╗",
    "                   ║    APPLICATIONS  DUDI  1     ║",
    "                   ╚══════════════════════════════╝",
    "",
    "                    1. Word processor",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "     ╔═══════════════════════════════════════╗   ╔════════════════╗",
    "     ║ Enter your selection please ... ?     ║   ║ Type X to EXIT ║",
    "     ╚═══════════════════════════════════════╝   ╚════════════════╝",
    "",
    "",
};

// The attribute of each cell: '.' 07h (white on black), 'r' 0Ch (light red),
// 'y' 0Eh (yellow), 'b' 06h (brown), 'F' 60h (black on brown); '.' beyond
// the end of a row.
inline constexpr std::array<std::string_view, 25> kGoldenColours{
    "...................rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rrrrrrrrrrrrrrrrrrrryyyyyyyyyyyyyyyyyyyyyyyyyyyyyyr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "",
    "...................bbbbbbbbbbbbbbbbbb",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    ".....rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr...rrrrrrrrrrrrrrrrrr",
    ".....ryyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyFFFFFrr...ryyyyyyyyyyyyyyyyr",
    ".....rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr...rrrrrrrrrrrrrrrrrr",
    "",
    "",
};

// Where the cursor waits: in the answer field, after "? ".
inline constexpr int kGoldenCursorRow = 22;
inline constexpr int kGoldenCursorColumn = 42;

// The golden screen as 80 x 25 cells, row by row.
inline std::vector<ScreenCell> goldenCells() {
    std::vector<ScreenCell> cells(25 * 80, ScreenCell{' ', 0x07});
    for (std::size_t r = 0; r < 25; ++r) {
        std::size_t column = 0;
        const std::string_view text = kGoldenText[r];
        for (std::size_t i = 0; i < text.size(); ++column) {
            // One UTF-8 glyph: its length from the lead byte.
            const auto lead = static_cast<unsigned char>(text[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
            char32_t cp = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
            for (std::size_t k = 1; k < length; ++k) {
                cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            }
            i += length;
            cells[r * 80 + column].code = cp == U' ' ? std::uint8_t{' '} : *cp437FromUnicode(cp);
        }
        const std::string_view colours = kGoldenColours[r];
        for (std::size_t c = 0; c < colours.size(); ++c) {
            constexpr std::string_view kLetters = ".rybF";
            constexpr std::uint8_t kAttributes[] = {0x07, 0x0C, 0x0E, 0x06, 0x60};
            cells[r * 80 + c].attribute = kAttributes[kLetters.find(colours[c])];
        }
    }
    return cells;
}

}  // namespace dudi::test
