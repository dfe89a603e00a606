#include "checker/ansi_picture.h"

#include <optional>

#include "platform/cp437.h"
#include "platform/pc_colours.h"

namespace dudi {

namespace {

bool isBlank(std::uint8_t code) {
    return code == 0 || code == ' ';
}

std::string sgr(std::uint8_t attribute) {
    std::string s = "\x1b[0;";
    if (blinks(attribute)) {
        s += "5;";
    }
    s += std::to_string(foregroundCode(attribute));
    s += ";" + std::to_string(backgroundCode(attribute)) + "m";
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
