/*
 * Draws a menu picture as one SVG document. Runs of equal background become rectangles first, so
 * that the glyphs lie on top of them. The foreground cells are then sorted into one Ink for each
 * pair of colour and blinking, and each Ink becomes a group that sets the fill once. Line and
 * block glyphs are drawn as shapes reaching the cell edges, so that neighbours join whatever the
 * font; other glyphs are text elements.
 */
#include "checker/svg_picture.h"

#include <array>
#include <map>
#include <utility>

#include "platform/character_set.h"

namespace dudi {

namespace {

// Whole pixels throughout: 80 columns and 25 rows make a picture of 800 by 500.
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kBaseline = 15;  // from the top of a cell
constexpr int kRail = 2;       // half the distance between the two lines of a double line

// Indexed by the colour bits of a cell's attribute: four bits for a foreground, three for a
// background, which therefore reaches only the first eight entries.
constexpr std::array<std::string_view, 16> kPalette{
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// The arms of a line glyph: 0 none, 1 single, 2 double; up, down, left, right.
struct Arms {
    int up = 0;
    int down = 0;
    int left = 0;
    int right = 0;
};

// Code page 437 B3h to DAh.
constexpr std::array<Arms, 0xDA - 0xB3 + 1> kLineGlyphs{{
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0},  // │ ┤ ╡ ╢
    {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0},  // ╖ ╕ ╣ ║
    {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},  // ╗ ╝ ╜ ╛
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},  // ┐ └ ┴ ┬
    {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // ├ ─ ┼ ╞
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},  // ╟ ╚ ╔ ╩
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2},  // ╦ ╠ ═ ╬
    {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1},  // ╧ ╨ ╤ ╥
    {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},  // ╙ ╘ ╒ ╓
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // ╫ ╪ ┘ ┌
}};

// The range has to match kLineGlyphs, which is indexed by code - 0xB3 once this returns true.
bool isLineGlyph(std::uint8_t code) {
    return code >= 0xB3 && code <= 0xDA;
}

bool isBlockGlyph(std::uint8_t code) {
    return (code >= 0xB0 && code <= 0xB2) || (code >= 0xDB && code <= 0xDF);
}

// Such a cell adds no foreground element; its background is still drawn, by the separate pass over
// the backgrounds.
bool isBlank(std::uint8_t code) {
    return code == 0 || code == ' ' || code == 0xFF;
}

std::string number(int n) {
    return std::to_string(n);
}

// Appends one horizontal or vertical stroke. When x1 and x2 differ, y2 is not used, so a slanted
// line cannot be drawn. From (5, 0) to (5, 8) gives "M5 0V8".
void line(std::string& path, int x1, int y1, int x2, int y2) {
    path += "M" + number(x1) + " " + number(y1) + (x1 == x2 ? "V" + number(y2) : "H" + number(x2));
}

// The strokes of a line glyph in the cell whose top left corner is (x, y).
void lineGlyphPath(std::string& path, Arms arms, int x, int y) {
    const int cx = x + kCellWidth / 2;
    const int cy = y + kCellHeight / 2;
    const int right = x + kCellWidth;
    const int bottom = y + kCellHeight;
    const int d = kRail;
    // The OR is 2 only when no arm is single: ═ gives 2 | 2 = 2, while ╪ gives 1 | 1 | 2 | 2 = 3
    // and goes on to the mixed case below.
    const bool allDouble = (arms.up | arms.down | arms.left | arms.right) == 2;
    if (allDouble) {
        // Each arm's two rails run to the centre square; its open sides close the rest.
        if (arms.up != 0) {
            // In a cell at (0, 0) the centre is (5, 10) and the rails lie 2 to each side, so the
            // centre square runs from (3, 8) to (7, 12).
            line(path, cx - d, y, cx - d, cy - d);
            line(path, cx + d, y, cx + d, cy - d);
        } else {
            // For ╔, which has no arm up or left, this side and the left one meet at (3, 8) as the
            // outer corner; the inner corner is where the rails of the two arms meet, at (7, 12).
            line(path, cx - d, cy - d, cx + d, cy - d);
        }
        if (arms.down != 0) {
            line(path, cx - d, cy + d, cx - d, bottom);
            line(path, cx + d, cy + d, cx + d, bottom);
        } else {
            line(path, cx - d, cy + d, cx + d, cy + d);
        }
        if (arms.left != 0) {
            line(path, x, cy - d, cx - d, cy - d);
            line(path, x, cy + d, cx - d, cy + d);
        } else {
            line(path, cx - d, cy - d, cx - d, cy + d);
        }
        if (arms.right != 0) {
            line(path, cx + d, cy - d, right, cy - d);
            line(path, cx + d, cy + d, right, cy + d);
        } else {
            line(path, cx + d, cy - d, cx + d, cy + d);
        }
        return;
    }
    // Single lines, or single across double: a double arm's rails run to the
    // centre line; a single arm stops at the near rail of a double line that
    // passes through, reaches the far rail of one that ends here, and else
    // runs to the centre.
    const auto reach = [](int across1, int across2, int sign) {
        // Gives the offset from the centre at which a single arm ends; sign is 1 for the up and
        // left arms and -1 for down and right, which come from the other side. The up arm of ╪
        // crosses two double arms and gets -2, the near rail at y = 8. The down arm of ╕ meets one
        // double arm and also gets -2, but coming from below that is the far rail.
        const int doubles = (across1 == 2) + (across2 == 2);
        return doubles == 0 ? 0 : doubles == 2 ? -sign * kRail : sign * kRail;
    };
    if (arms.up == 2) {
        line(path, cx - d, y, cx - d, cy);
        line(path, cx + d, y, cx + d, cy);
    } else if (arms.up == 1) {
        line(path, cx, y, cx, cy + reach(arms.left, arms.right, 1));
    }
    if (arms.down == 2) {
        line(path, cx - d, cy, cx - d, bottom);
        line(path, cx + d, cy, cx + d, bottom);
    } else if (arms.down == 1) {
        line(path, cx, cy + reach(arms.left, arms.right, -1), cx, bottom);
    }
    if (arms.left == 2) {
        line(path, x, cy - d, cx, cy - d);
        line(path, x, cy + d, cx, cy + d);
    } else if (arms.left == 1) {
        line(path, x, cy, cx + reach(arms.up, arms.down, 1), cy);
    }
    if (arms.right == 2) {
        line(path, cx, cy - d, right, cy - d);
        line(path, cx, cy + d, right, cy + d);
    } else if (arms.right == 1) {
        line(path, cx + reach(arms.up, arms.down, -1), cy, right, cy);
    }
}

// The extra text goes into the tag as it is, so it must be complete, already escaped attributes.
// Without a fill among them the box takes the colour of the group around it.
std::string rect(int x, int y, int width, int height, std::string_view extra = "") {
    std::string r = "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" +
                    number(width) + "\" height=\"" + number(height) + "\"";
    if (!extra.empty()) {
        r += " ";
        r += extra;
    }
    return r + "/>";
}

// The shades and half blocks as boxes in the cell whose top left corner is (x, y).
std::string blockGlyph(std::uint8_t code, int x, int y) {
    const int w = kCellWidth;
    const int h = kCellHeight;
    switch (code) {
        // A shade is a full box in the foreground colour, with opacity letting the background
        // drawn earlier show through.
        case 0xB0:
            return rect(x, y, w, h, "opacity=\"0.25\"");
        case 0xB1:
            return rect(x, y, w, h, "opacity=\"0.5\"");
        case 0xB2:
            return rect(x, y, w, h, "opacity=\"0.75\"");
        case 0xDC:
            return rect(x, y + h / 2, w, h / 2);
        case 0xDD:
            return rect(x, y, w / 2, h);
        case 0xDE:
            return rect(x + w / 2, y, w / 2, h);
        case 0xDF:
            return rect(x, y, w, h / 2);
        default:
            // Among the codes isBlockGlyph accepts, only DBh, the full block, comes here.
            return rect(x, y, w, h);
    }
}

// Works byte by byte, which leaves UTF-8 intact, since the bytes of a multibyte character are all
// 80h or above. The quote is escaped as well, though element content does not need it.
void appendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
                break;
        }
    }
}

// Everything drawn in one foreground colour, blinking or not.
struct Ink {
    // The texts and blocks are finished elements; the path is only path data and gets its element
    // when the group is written.
    std::string texts;
    std::string path;
    std::string blocks;
};

}  // namespace

std::string svgPicture(const MenuPicture& picture, std::string_view title) {
    // A picture that was not drawn has no rows or columns, so both sizes are 0 and the loops below
    // do nothing.
    const int width = picture.columns * kCellWidth;
    const int height = picture.rows * kCellHeight;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(width) +
                      "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) + " " +
                      number(height) +
                      "\" font-family=\"'DejaVu Sans Mono', Consolas, Menlo, monospace\" "
                      "font-size=\"16\" text-anchor=\"middle\">\n<title>";
    appendEscaped(svg, title);
    // This black ground lies under everything, which is why runs of background 0 need no box of
    // their own.
    svg += "</title>\n" + rect(0, 0, width, height, "fill=\"#000000\"") + "\n";

    // Backgrounds, in runs along each row.
    for (int row = 1; row <= picture.rows; ++row) {
        int column = 1;
        while (column <= picture.columns) {
            // Bits 4 to 6 are the background; bit 7 is masked off because it means blinking here.
            // Attribute 9Eh gives background 1, foreground 14 and blinking.
            const int background = (picture.cell(row, column).attribute >> 4) & 7;
            // One past the last column of the run. A run over columns 3 to 5 ends at 6 and gives a
            // box at x = 20, 30 wide.
            int end = column + 1;
            while (end <= picture.columns &&
                   ((picture.cell(row, end).attribute >> 4) & 7) == background) {
                ++end;
            }
            if (background != 0) {
                svg +=
                    rect((column - 1) * kCellWidth, (row - 1) * kCellHeight,
                         (end - column) * kCellWidth, kCellHeight,
                         "fill=\"" + std::string(kPalette[static_cast<std::size_t>(background)]) +
                             "\"") +
                    "\n";
            }
            column = end;
        }
    }

    // Foregrounds, gathered by colour and blink: (colour, blinks) -> ink.
    std::map<std::pair<int, bool>, Ink> inks;
    for (int row = 1; row <= picture.rows; ++row) {
        const int y = (row - 1) * kCellHeight;
        for (int column = 1; column <= picture.columns; ++column) {
            const ScreenCell& cell = picture.cell(row, column);
            if (isBlank(cell.code)) {
                continue;
            }
            // The first cell of a pair creates its empty Ink. Blinking is part of the key because
            // the animation applies to a whole group.
            Ink& ink = inks[{cell.attribute & 0x0F, (cell.attribute & 0x80) != 0}];
            const int x = (column - 1) * kCellWidth;
            if (isLineGlyph(cell.code)) {
                lineGlyphPath(ink.path, kLineGlyphs[cell.code - 0xB3], x, y);
            } else if (isBlockGlyph(cell.code)) {
                ink.blocks += blockGlyph(cell.code, x, y);
            } else {
                // One element a glyph: each stands in its cell whatever the font's advance.
                ink.texts += "<text x=\"" + number(x + kCellWidth / 2) + "\" y=\"" +
                             number(y + kBaseline) + "\">";
                appendEscaped(ink.texts, cp437Utf8(cell.code));
                ink.texts += "</text>";
            }
        }
    }
    // The map is ordered by colour, then steady before blinking, so the same picture always gives
    // the same text.
    for (const auto& [key, ink] : inks) {
        const std::string colour(kPalette[static_cast<std::size_t>(key.first)]);
        svg += "<g fill=\"" + colour + "\">";
        // Shown for the first half of each second and hidden for the second half; as a child of
        // the group it takes texts, blocks and strokes together.
        if (key.second) {
            svg +=
                "<animate attributeName=\"opacity\" values=\"1;0\" keyTimes=\"0;0.5\" "
                "calcMode=\"discrete\" dur=\"1s\" repeatCount=\"indefinite\"/>";
        }
        svg += ink.texts + ink.blocks;
        // The strokes carry their own colour and no fill, as the group's fill would otherwise
        // paint the areas they enclose.
        if (!ink.path.empty()) {
            svg += "<path fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\" d=\"" +
                   ink.path + "\"/>";
        }
        svg += "</g>\n";
    }
    svg += "</svg>\n";
    return svg;
}

}  // namespace dudi
