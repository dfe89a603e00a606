// The PC text display on a terminal: the console's grid shown through ECMA-48
// sequences on the standard output, code page 437 glyphs as UTF-8.
//
// The presenter keeps what the terminal shows and sends only the difference,
// all of one present in one write. Sequences it emits, and nothing else:
//   ESC [ ? 25 l / ESC [ ? 25 h    hide / show the cursor
//   ESC [ 4 SP q / ESC [ 2 SP q    underline / block cursor (overwrite / insert)
//   ESC [ 0 SP q                   the terminal's own cursor shape (at release)
//   ESC [ H  ESC [ 2 J             home and clear, once per full redraw
//   ESC [ r ; c H                  cursor position (ESC [ r H for column 1)
//   ESC [ n A/B/C/D                cursor up / down / right / left
//   CR, CR LF ...                  to column 1 of this or a lower row
//   ESC [ ... m                    SGR: 0 reset, 5 / 25 blink on / off,
//                                  30-37 and 90-97 foreground, 40-47 background
//   BEL                            beep()
// PC colours go to ANSI numbers with bits 0 and 2 swapped (PC 1 blue is ANSI 4,
// PC 4 red is ANSI 1); foregrounds 8-15 are the bright 90-97. Code 0 shows as a
// space. No byte of a cell reaches the terminal as a control character.
//
// The terminal keeps the main screen (no alternate screen): the first present
// clears it, release leaves the last frame on it for the shell.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace dudi {

// Where a presenter's bytes go, and what it can learn of the terminal.
class DisplayOutput {
public:
    virtual ~DisplayOutput() = default;
    // The bytes of one present; all of them are written before it returns.
    virtual void write(std::string_view bytes) = 0;
    // The terminal's rows and columns; empty when they cannot be told.
    virtual std::optional<DisplayGeometry> size() = 0;
};

// Output to a file descriptor with write(2), retried on EINTR and partial
// writes; the size from TIOCGWINSZ. A terminal that has gone away (EIO after a
// hang-up) swallows the bytes: nothing is left to report to.
std::unique_ptr<DisplayOutput> descriptorOutput(int fd);

class TerminalDisplay : public Display {
public:
    explicit TerminalDisplay(int fd);
    explicit TerminalDisplay(std::unique_ptr<DisplayOutput> output);

    // 80 columns (fewer on a narrower terminal) by 25 rows, or 43 or 50 when
    // the terminal has exactly that many. A smaller terminal shows what fits.
    DisplayGeometry geometry() override;
    void present(const Frame& frame) override;
    void invalidate() override;
    void release(const Frame& frame) override;
    void beep() override;

private:
    // Brings the cells in line with `frame`; the cursor is hidden first.
    void draw(const Frame& frame);
    void clearWhole(const Frame& frame);
    void sendCell(const Frame& frame, int row, int column);
    bool blankLeadsInto(const Frame& frame, int row, int column) const;
    // A cursor move: its bytes, their count without any SGR among them, and
    // whether they set the attribute the move was asked for.
    struct Move {
        std::string bytes;
        std::size_t cost = bytes.size();
        bool setsAttribute = false;
    };
    void moveTo(const Frame& frame, int row, int column, std::uint8_t attribute);
    Move horizontalMove(const Frame& frame, int row, int from, int to,
                        std::uint8_t attribute) const;
    void setAttribute(std::uint8_t attribute);
    void placeCursor(const Frame& frame);
    void hideCursor();
    void readTerminalSize();
    int visibleRows(const Frame& frame) const;
    int visibleColumns(const Frame& frame) const;
    ScreenCell& shown(int row, int column);
    const ScreenCell& shown(int row, int column) const;

    std::unique_ptr<DisplayOutput> output_;
    DisplayGeometry terminal_;
    std::string pending_;  // the bytes of the present being built

    // What the terminal shows: cells as they look (see the .cpp), the
    // attribute in force, the cursor (row 0: not known), its visibility.
    std::vector<ScreenCell> shown_;
    int shownRows_ = 0;
    int shownColumns_ = 0;
    bool wholeFrame_ = true;
    std::optional<std::uint8_t> attribute_;
    int row_ = 0;
    int column_ = 0;
    std::optional<bool> cursorShown_;
    std::optional<CursorShape> shape_;
    bool shapeSent_ = false;
};

}  // namespace dudi
