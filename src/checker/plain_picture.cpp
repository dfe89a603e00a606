/*
 * Writes the glyphs of a menu picture as UTF-8 lines, without attributes or trailing spaces.
 */
#include "checker/plain_picture.h"

#include "platform/character_set.h"

namespace dudi {

std::string plainPicture(const MenuPicture& picture) {
    std::string text;
    for (int row = 1; row <= picture.rows; ++row) {
        std::string line;
        for (int column = 1; column <= picture.columns; ++column) {
            line += cp437Utf8(picture.cell(row, column).code);
        }
        // For a row of spaces npos + 1 wraps to 0, giving an empty line.
        text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
}

}  // namespace dudi
