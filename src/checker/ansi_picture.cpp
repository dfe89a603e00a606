/*
 * Turns a menu picture into text in two steps: colourRuns cuts each row into runs that share one
 * attribute, and ansiPicture puts a colour sequence before each run's text. No run crosses a row,
 * so each row sets its own colours.
 */
#include "checker/ansi_picture.h"

#include "platform/character_set.h"
#include "platform/pc_colours.h"

namespace dudi {

namespace {

bool isBlank(std::uint8_t code) {
    return code == 0 || code == ' ';
}

std::string sgr(std::uint8_t attribute) {
    // The leading 0 resets first, so a blink set by the run before does not carry over.
    std::string s = "\x1b[0;";
    if (blinks(attribute)) {
        s += "5;";
    }
    s += std::to_string(foregroundCode(attribute));
    s += ";" + std::to_string(backgroundCode(attribute)) + "m";
    return s;
}

}  // namespace

std::vector<std::vector<ColourRun>> colourRuns(const MenuPicture& picture) {
    std::vector<std::vector<ColourRun>> rows;
    for (int row = 1; row <= picture.rows; ++row) {
        std::vector<ColourRun>& runs = rows.emplace_back();
        for (int column = 1; column <= picture.columns; ++column) {
            const ScreenCell& cell = picture.cell(row, column);
            const bool blank = isBlank(cell.code);
            // With a run of 0x1E open, a blank of 0x17 joins it (both backgrounds are 0x10), but a
            // letter of 0x17 begins a new run. The empty test keeps back() from being called at a
            // row's start.
            const bool fits =
                !runs.empty() && (blank ? (runs.back().attribute & 0x70) == (cell.attribute & 0x70)
                                        : runs.back().attribute == cell.attribute);
            if (!fits) {
                runs.push_back(ColourRun{
                    blank ? static_cast<std::uint8_t>(cell.attribute & 0x70) : cell.attribute, ""});
            }
            runs.back().text += blank ? std::string_view(" ") : cp437Utf8(cell.code);
        }
    }
    return rows;
}

std::string ansiPicture(const MenuPicture& picture) {
    std::string text;
    for (const std::vector<ColourRun>& runs : colourRuns(picture)) {
        for (const ColourRun& run : runs) {
            text += sgr(run.attribute) + run.text;
        }
        text += "\x1b[0m\n";
    }
    return text;
}

}  // namespace dudi
