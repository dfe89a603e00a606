// A strict terminal for replaying what the terminal presenter writes: it knows
// exactly the sequences listed in platform/terminal_display.h and
// reports anything else: another escape sequence, a control byte other than
// CR, LF and BEL, malformed UTF-8, a C1 code point or DEL, a move off the
// screen, a scroll, or a reliance on the wrap at the right edge.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen_cell.h"

namespace dudi::test {

// A colour given in direct colour (SGR 38;2;r;g;b, 48;2;r;g;b): kDirect + 0xRRGGBB.
inline constexpr int kDirect = 1 << 24;

// One cell as the terminal shows it; colours as their SGR numbers (39 and 49:
// the terminal's own), or kDirect + RGB.
struct Glyph {
    char32_t ch = U' ';
    int fg = 39;
    int bg = 49;
    bool blink = false;
};

class VirtualTerminal {
public:
    // Told what went wrong, once: after the first fault no more bytes are read.
    using FaultReport = std::function<void(const std::string& what)>;

    // A line feed keeps the column unless `crOnLineFeed` (a terminal that
    // turns LF into CR LF): the presenter sends CR first where it matters.
    VirtualTerminal(int rows, int columns, FaultReport report, bool crOnLineFeed = false)
        : rows_(rows),
          columns_(columns),
          report_(std::move(report)),
          crOnLineFeed_(crOnLineFeed),
          grid_(static_cast<std::size_t>(rows * columns)) {}

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    void apply(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size() && !broken_) {
            const auto b = static_cast<std::uint8_t>(bytes[i]);
            if (b == 0x1B) {
                i = sequence(bytes, i + 1);
            } else if (b == '\r') {
                column = 1;
                pending_ = false;
                ++i;
            } else if (b == '\n') {
                if (row == rows_) {
                    fault("a line feed on the last row scrolls");
                    return;
                }
                ++row;
                column = crOnLineFeed_ ? 1 : column;
                pending_ = false;
                ++i;
            } else if (b == 0x07) {
                ++bells;
                ++i;
            } else if (b < 0x20 || b == 0x7F) {
                fault("control byte " + std::to_string(b) + " outside the presenter's sequences");
            } else {
                i = character(bytes, i);
            }
        }
    }

    // What a lost display may show: nothing the presenter can rely on.
    void scramble() {
        for (Glyph& g : grid_) {
            g = Glyph{U'?', 35, 42, true};
        }
        fg = 31;
        bg = 46;
        blink = true;
        row = rows_;
        column = columns_;
        cursorVisible = true;
        pending_ = false;
    }

    const Glyph& at(int r, int c) const {
        return grid_[static_cast<std::size_t>((r - 1) * columns_ + (c - 1))];
    }

    int row = 1;
    int column = 1;
    bool cursorVisible = true;
    int shape = 0;  // of ESC [ n SP q
    int fg = 39;
    int bg = 49;
    bool blink = false;
    int bells = 0;
    int clears = 0;

private:
    // Reports the first fault; returns where reading stops.
    std::size_t fault(const std::string& what) {
        if (!broken_) {
            broken_ = true;
            report_(what);
        }
        return std::string_view::npos;
    }

    std::size_t character(std::string_view bytes, std::size_t i) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 1;
        char32_t cp = lead;
        if (lead >= 0x80) {
            if (lead < 0xC2 || lead > 0xF4) {
                return fault("a UTF-8 lead byte");
            }
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (i + length > bytes.size()) {
                return fault("a UTF-8 character cut short");
            }
            cp = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<std::uint8_t>(bytes[i + k]);
                if ((next & 0xC0) != 0x80) {
                    return fault("a UTF-8 continuation byte");
                }
                cp = (cp << 6) | (next & 0x3F);
            }
            const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                return fault("malformed UTF-8");
            }
            if (cp < 0xA0) {
                return fault("a C1 control in the UTF-8");
            }
        }
        if (pending_) {
            return fault("the presenter relied on the wrap at the right edge");
        }
        grid_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))] =
            Glyph{cp, fg, bg, blink};
        if (column == columns_) {
            pending_ = true;
        } else {
            ++column;
        }
        return i + length;
    }

    // From just after an ESC: [, parameters, an optional space, a final byte.
    std::size_t sequence(std::string_view bytes, std::size_t j) {
        if (j >= bytes.size() || bytes[j] != '[') {
            return fault("ESC starts no control sequence");
        }
        ++j;
        const bool priv = j < bytes.size() && bytes[j] == '?';
        j += priv ? 1 : 0;
        std::vector<int> params{-1};
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
            if (bytes[j] == ';') {
                params.push_back(-1);
            } else {
                params.back() = std::min(std::max(params.back(), 0) * 10 + (bytes[j] - '0'), 99999);
            }
            ++j;
        }
        const bool space = j < bytes.size() && bytes[j] == ' ';
        j += space ? 1 : 0;
        if (j >= bytes.size()) {
            return fault("a control sequence cut short");
        }
        const char final = bytes[j];
        const auto param = [&](std::size_t k, int fallback) {
            return k < params.size() && params[k] >= 0 ? params[k] : fallback;
        };
        if (priv) {
            if (params.size() != 1 || params[0] != 25 || (final != 'l' && final != 'h')) {
                return fault("a private mode other than the cursor's visibility");
            }
            cursorVisible = final == 'h';
        } else if (space) {
            const int p = param(0, 0);
            if (final != 'q' || params.size() != 1 || (p != 0 && p != 2 && p != 4)) {
                return fault("a cursor shape other than 0, 2 and 4");
            }
            shape = p;
        } else if (final == 'H' || (final >= 'A' && final <= 'D')) {
            int r = row;
            int c = column;
            if (final == 'H') {
                if (params.size() > 2) {
                    return fault("a cursor position of more than a row and a column");
                }
                r = param(0, 1);
                c = param(1, 1);
            } else {
                const int n = param(0, 1);
                if (params.size() != 1 || n < 1) {
                    return fault("a cursor move of other than one count of at least one");
                }
                r += final == 'B' ? n : final == 'A' ? -n : 0;
                c += final == 'C' ? n : final == 'D' ? -n : 0;
            }
            if (r < 1 || r > rows_ || c < 1 || c > columns_) {
                return fault(final == 'H' ? "a position off the screen"
                                          : "a cursor move off the screen");
            }
            row = r;
            column = c;
            pending_ = false;
        } else if (final == 'J') {
            if (params.size() != 1 || param(0, 0) != 2) {
                return fault("an erase of part of the screen");
            }
            for (Glyph& g : grid_) {
                g = Glyph{U' ', fg, bg, blink};
            }
            ++clears;
        } else if (final == 'm') {
            for (std::size_t k = 0; k < params.size(); ++k) {
                const int p = param(k, 0);
                if (p == 0) {
                    fg = 39;
                    bg = 49;
                    blink = false;
                } else if (p == 5 || p == 25) {
                    blink = p == 5;
                } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
                    fg = p;
                } else if (p >= 40 && p <= 47) {
                    bg = p;
                } else if ((p == 38 || p == 48) && param(k + 1, -1) == 2) {
                    int rgb = 0;
                    for (std::size_t n = k + 2; n < k + 5; ++n) {
                        const int part = param(n, -1);
                        if (part < 0 || part > 255) {
                            return fault("a direct colour without three parts of 0 to 255");
                        }
                        rgb = rgb << 8 | part;
                    }
                    (p == 38 ? fg : bg) = kDirect + rgb;
                    k += 4;
                } else {
                    return fault("SGR " + std::to_string(p));
                }
            }
        } else {
            return fault(std::string("a control sequence ending in ") + final);
        }
        return j + 1;
    }

    int rows_;
    int columns_;
    FaultReport report_;
    bool crOnLineFeed_;
    std::vector<Glyph> grid_;
    bool pending_ = false;  // a character was written into the last column
    bool broken_ = false;
};

// Whether `glyph` is how the presenter shows `cell`: a blank (code 0 or 20h)
// by its background alone, any other code by its glyph and all of its
// attribute, PC colours in ANSI order (bits 0 and 2 swapped), the bright
// foregrounds as 90-97, or the PC's own colours written out in direct colour.
// With `direct`, the colours are the PC's own in direct colour.
inline bool showsCell(const Glyph& glyph, ScreenCell cell, bool direct = false) {
    constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    constexpr int kPcRgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    const int background = (cell.attribute >> 4) & 7;
    const int foreground = cell.attribute & 15;
    const int bg = direct ? kDirect + kPcRgb[background] : 40 + kPcToAnsi[background];
    if (cell.code == 0 || cell.code == ' ') {
        return glyph.ch == U' ' && glyph.bg == bg;
    }
    const int fg = direct ? kDirect + kPcRgb[foreground]
                          : (foreground >= 8 ? 90 : 30) + kPcToAnsi[foreground & 7];
    return glyph.ch == char32_t{cp437ToUnicode(cell.code)} && glyph.fg == fg && glyph.bg == bg &&
           glyph.blink == ((cell.attribute & 0x80) != 0);
}

}  // namespace dudi::test
