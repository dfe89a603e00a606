// The PC text display as ECMA-48 bytes for a terminal: frame and terminal
// state in, bytes out. The encoder keeps what the terminal shows and returns
// only the difference, for one write. Sequences it emits, and nothing else:
//   ESC [ ? 25 l / ESC [ ? 25 h    hide / show the cursor
//   ESC [ 4 SP q / ESC [ 2 SP q    underline / block cursor (overwrite / insert)
//   ESC [ 0 SP q                   the terminal's own cursor shape (at release)
//   ESC [ H  ESC [ 2 J             home and clear, once per full redraw
//   ESC [ r ; c H                  cursor position (ESC [ r H for column 1)
//   ESC [ n A/B/C/D                cursor up / down / right / left
//   CR, CR LF ...                  to column 1 of this or a lower row
//   ESC [ ... m                    SGR: 0 reset, 5 / 25 blink on / off,
//                                  30-37 and 90-97 foreground, 40-47 background,
//                                  or in direct colour 38;2;r;g;b and 48;2;r;g;b
// Colours as pc_colours.h gives them, the terminal's sixteen or the PC's own;
// glyphs in the character set given (see character_set.h). No byte of a cell
// reaches the terminal as a control code.
//
// The terminal is a window onto the frame's top left: what lies beyond its
// rows and columns is not drawn, nothing is written so that it wraps or
// scrolls, and a cursor outside the window is hidden. The cursor is hidden
// while cells on more than one row are drawn; an update of one row is sent
// with the cursor as it is (the write is one, so it is not seen travelling).
// The main screen is kept (no alternate screen): the first present clears it,
// release leaves the last frame on it for the shell.
//
// Each choice is made by counting: the attribute change as the changed parts
// or a reset with all of them, whichever is shorter; a cursor move as the
// cheapest of staying, CR, CR LF..., a relative move, the cells on the way
// written again as they are shown, or an absolute position. Bytes go straight
// into one string, which keeps its capacity from one present to the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/character_set.h"
#include "platform/display.h"
#include "platform/pc_colours.h"

namespace dudi {

class TerminalEncoder {
public:
    explicit TerminalEncoder(CharacterSet set = CharacterSet::Utf8,
                             TerminalColours colours = TerminalColours::Sixteen);

    // The terminal's rows and columns; a change takes effect at the next
    // present, which then sends the whole frame.
    void setTerminalSize(DisplayGeometry size);

    // The bytes that bring the terminal in line with `frame`; empty when it
    // shows it already. Valid until the next call.
    std::string_view present(const Frame& frame);

    // The last present: `frame` shown, colours reset, the cursor shown at the
    // frame's cursor (held to the window) in the terminal's own shape.
    std::string_view release(const Frame& frame);

    // What the terminal shows may be lost: the next present sends everything.
    void invalidate();

private:
    // A cursor move as chosen: the vertical part, then the horizontal one.
    enum class Vertical : std::uint8_t { None, Up, Down, LineStarts, Absolute };
    enum class Horizontal : std::uint8_t { None, CarriageReturn, Left, Right, Rewrite };
    struct Way {
        Horizontal kind = Horizontal::None;
        int split = 0;           // Rewrite: the first cell written in the new attribute
        int cost = 0;            // bytes, an SGR among rewritten cells not counted
        bool lineStart = false;  // a CR before it
    };

    void draw(const Frame& frame);
    void clearWhole(const Frame& frame);
    void sendCell(const Frame& frame, int row, int column);
    int sendRun(const ScreenCell* cells, ScreenCell* seen, int end);
    bool blankLeadsInto(const Frame& frame, int row, int column) const;
    void moveTo(int row, int column, std::uint8_t attribute);
    Way horizontal(int row, int from, int to, std::uint8_t attribute) const;
    Way forward(int row, int from, int to, std::uint8_t attribute) const;
    void emitHorizontal(const Way& way, int row, int from, int to, std::uint8_t attribute);
    int attributeCost(std::uint8_t to) const;
    void setAttribute(std::uint8_t attribute);
    void placeCursor(const Frame& frame);
    void hideCursor();
    void showCursor();
    void putSequence(int n, char final);  // ESC [ n final, n left out when 1
    char* extend(std::size_t n);
    void finish(const char* end);
    void put(const EncodedGlyph& glyph);
    int visibleRows(const Frame& frame) const;
    int visibleColumns(const Frame& frame) const;
    ScreenCell& shown(int row, int column);
    const ScreenCell& shown(int row, int column) const;

    static constexpr int kNotKnown = 0;  // a row or column of the cursor

    const GlyphTable& glyphs_;
    const SgrColours& sgr_;
    DisplayGeometry terminal_;
    std::string out_;  // the bytes of one present; its capacity is kept

    // What the terminal shows: cells as they look, the attribute in force,
    // the cursor, its visibility and shape; each empty (or kNotKnown) while
    // it is not known.
    std::vector<ScreenCell> shown_;
    std::vector<ScreenCell> sent_;  // the frame's own cells at the last present
    int shownRows_ = 0;
    int shownColumns_ = 0;
    bool wholeFrame_ = true;
    std::optional<std::uint8_t> attribute_;
    int row_ = kNotKnown;
    int column_ = kNotKnown;
    std::optional<bool> cursorShown_;
    std::optional<CursorShape> shape_;
    bool shapeSent_ = false;
};

}  // namespace dudi
