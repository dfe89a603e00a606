#include "checker/ansi_picture.h"

#include <optional>

#include "platform/cp437.h"

namespace dudi {

namespace {

bool isBlank(std::uint8_t code) {
    return code == 0 || code == ' ';
}

// PC colour order to ANSI: bits 0 and 2 swap.
int ansiColour(int pc) {
    return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

std::string sgr(std::uint8_t attribute) {
    std::string s = "\x1b[0;";
    if ((attribute & 0x80) != 0) {
        s += "5;";
    }
    s += std::to_string(((attribute & 8) != 0 ? 90 : 30) + ansiColour(attribute & 7));
    s += ";" + std::to_string(40 + ansiColour((attribute >> 4) & 7)) + "m";
    return s;
}

}  // namespace

std::string ansiPicture(const MenuPicture& picture) {
    std::string text;
    for (int row = 1; row <= picture.rows; ++row) {
        std::optional<std::uint8_t> current;
        for (int column = 1; column <= picture.columns; ++column) {
            const ScreenCell& cell = picture.cell(row, column);
            // A blank shows its background alone: any foreground in force will do.
            const bool blank = isBlank(cell.code);
            const bool fits = current && (blank ? (*current & 0x70) == (cell.attribute & 0x70)
                                                : *current == cell.attribute);
            if (!fits) {
                const std::uint8_t attribute =
                    blank ? static_cast<std::uint8_t>(cell.attribute & 0x70) : cell.attribute;
                text += sgr(attribute);
                current = attribute;
            }
            text += blank ? std::string_view(" ") : cp437Utf8(cell.code);
        }
        text += "\x1b[0m\n";
    }
    return text;
}

}  // namespace dudi
