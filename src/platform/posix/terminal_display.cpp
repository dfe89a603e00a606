// The terminal presenter. Rows and columns count from 1 as on the terminal.
//
// `shown_` holds each cell as it looks, not as it was written: a blank (code 0
// or 20h) shows only its background, so it is kept as a space with the
// background bits alone. Cells that look the same are never sent again.
#include "platform/posix/terminal_display.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "platform/cp437.h"

namespace dudi {

namespace {

constexpr int kModelColumns = 80;
constexpr int kModelRows = 25;
constexpr int kLongestLineFeedRun = 6;  // beyond this a cursor position is shorter

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClear = "\x1b[H\x1b[2J";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kDefaultShape = "\x1b[0 q";

bool isBlank(std::uint8_t code) {
    return code == 0 || code == ' ';
}

ScreenCell looks(ScreenCell cell) {
    if (isBlank(cell.code)) {
        return ScreenCell{' ', static_cast<std::uint8_t>(cell.attribute & 0x70)};
    }
    return cell;
}

// PC colour order to ANSI: bits 0 and 2 swap.
int ansiColour(int pc) {
    return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}
int foregroundCode(std::uint8_t attribute) {
    return ((attribute & 8) != 0 ? 90 : 30) + ansiColour(attribute & 7);
}
int backgroundCode(std::uint8_t attribute) {
    return 40 + ansiColour((attribute >> 4) & 7);
}
bool blinks(std::uint8_t attribute) {
    return (attribute & 0x80) != 0;
}

// The shortest SGR from `from` (empty: not known) to `to`: the changed parts
// alone, or a reset with all of them.
std::string attributeChange(std::optional<std::uint8_t> from, std::uint8_t to) {
    std::string whole = "\x1b[0;";
    if (blinks(to)) {
        whole += "5;";
    }
    whole += std::to_string(foregroundCode(to));
    whole += ';';
    whole += std::to_string(backgroundCode(to));
    whole += 'm';
    if (!from) {
        return whole;
    }
    if (*from == to) {
        return "";
    }
    std::string parts;
    const auto add = [&parts](std::string_view part) {
        parts += parts.empty() ? "\x1b[" : ";";
        parts += part;
    };
    if (blinks(*from) != blinks(to)) {
        add(blinks(to) ? "5" : "25");
    }
    if (foregroundCode(*from) != foregroundCode(to)) {
        add(std::to_string(foregroundCode(to)));
    }
    if (backgroundCode(*from) != backgroundCode(to)) {
        add(std::to_string(backgroundCode(to)));
    }
    parts += "m";
    return parts.size() < whole.size() ? parts : whole;
}

std::string csi(int n, char final) {
    std::string s = "\x1b[";
    if (n != 1) {
        s += std::to_string(n);
    }
    s += final;
    return s;
}

std::string cursorPosition(int row, int column) {
    std::string s = "\x1b[";
    if (row != 1 || column != 1) {
        s += std::to_string(row);
    }
    if (column != 1) {
        s += ';';
        s += std::to_string(column);
    }
    s += 'H';
    return s;
}

}  // namespace

TerminalDisplay::TerminalDisplay(int fd) : TerminalDisplay(descriptorOutput(fd)) {}

TerminalDisplay::TerminalDisplay(std::unique_ptr<DisplayOutput> output)
    : output_(std::move(output)) {
    readTerminalSize();
}

void TerminalDisplay::readTerminalSize() {
    terminal_ = output_->size().value_or(DisplayGeometry{kModelRows, kModelColumns});
}

DisplayGeometry TerminalDisplay::geometry() {
    readTerminalSize();
    DisplayGeometry model;
    model.columns = std::min(kModelColumns, terminal_.columns);
    model.rows = (terminal_.rows == 43 || terminal_.rows == 50) ? terminal_.rows : kModelRows;
    return model;
}

int TerminalDisplay::visibleRows(const Frame& frame) const {
    return std::min(frame.rows, terminal_.rows);
}

int TerminalDisplay::visibleColumns(const Frame& frame) const {
    return std::min(frame.columns, terminal_.columns);
}

ScreenCell& TerminalDisplay::shown(int row, int column) {
    return shown_[static_cast<std::size_t>((row - 1) * shownColumns_ + (column - 1))];
}

const ScreenCell& TerminalDisplay::shown(int row, int column) const {
    return shown_[static_cast<std::size_t>((row - 1) * shownColumns_ + (column - 1))];
}

void TerminalDisplay::hideCursor() {
    if (cursorShown_ != false) {
        pending_ += kHideCursor;
        cursorShown_ = false;
    }
}

void TerminalDisplay::setAttribute(std::uint8_t attribute) {
    pending_ += attributeChange(attribute_, attribute);
    attribute_ = attribute;
}

// The terminal is cleared in the attribute most cells have, so that its
// blanks need not be sent.
void TerminalDisplay::clearWhole(const Frame& frame) {
    std::array<int, 256> count{};
    for (const ScreenCell& cell : frame.cells) {
        ++count[cell.attribute];
    }
    const auto most = static_cast<std::uint8_t>(
        std::distance(count.begin(), std::max_element(count.begin(), count.end())));
    cursorShown_.reset();
    hideCursor();
    attribute_.reset();
    setAttribute(most);
    pending_ += kClear;
    row_ = 1;
    column_ = 1;
    shownRows_ = frame.rows;
    shownColumns_ = frame.columns;
    shown_.assign(frame.cells.size(), looks(ScreenCell{' ', most}));
}

void TerminalDisplay::draw(const Frame& frame) {
    if (wholeFrame_ || frame.rows != shownRows_ || frame.columns != shownColumns_) {
        clearWhole(frame);
        wholeFrame_ = false;
    }
    const int rows = visibleRows(frame);
    const int columns = visibleColumns(frame);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const ScreenCell& cell =
                frame.cells[static_cast<std::size_t>((r - 1) * frame.columns + (c - 1))];
            if (looks(cell) != shown(r, c)) {
                hideCursor();
                sendCell(frame, r, c);
            }
        }
    }
}

// Whether the blank at (row, column) is followed, over blanks only, by a
// character still to send in the blank's own attribute.
bool TerminalDisplay::blankLeadsInto(const Frame& frame, int row, int column) const {
    const auto at = [&](int c) -> const ScreenCell& {
        return frame.cells[static_cast<std::size_t>((row - 1) * frame.columns + (c - 1))];
    };
    const ScreenCell& blank = at(column);
    if (!isBlank(blank.code) || blank.attribute == attribute_) {
        return false;
    }
    for (int c = column + 1; c <= visibleColumns(frame); ++c) {
        if (!isBlank(at(c).code)) {
            return at(c).attribute == blank.attribute && looks(at(c)) != shown(row, c);
        }
    }
    return false;
}

void TerminalDisplay::sendCell(const Frame& frame, int row, int column) {
    const ScreenCell& cell =
        frame.cells[static_cast<std::size_t>((row - 1) * frame.columns + (column - 1))];
    const ScreenCell want = looks(cell);

    std::uint8_t attribute = cell.attribute;
    if (attribute_ && looks(ScreenCell{cell.code, *attribute_}) == want) {
        // A blank shows the same in the attribute in force; it takes its own
        // only when the next character needs that anyway (no byte more).
        attribute = blankLeadsInto(frame, row, column) ? cell.attribute : *attribute_;
    } else if (attribute_ && isBlank(cell.code)) {
        // A blank needs only its background: keep the foreground in force if cheaper.
        const auto backgroundOnly =
            static_cast<std::uint8_t>((*attribute_ & 0x8F) | (cell.attribute & 0x70));
        if (attributeChange(attribute_, backgroundOnly).size() <
            attributeChange(attribute_, attribute).size()) {
            attribute = backgroundOnly;
        }
    }

    moveTo(frame, row, column, attribute);
    setAttribute(attribute);
    pending_ += cp437Utf8(cell.code);
    shown(row, column) = want;
    if (column == terminal_.columns) {
        // The terminal holds its cursor on the last column with a wrap pending;
        // where the next byte lands differs between terminals.
        row_ = 0;
        column_ = 0;
    } else {
        column_ = column + 1;
    }
}

// The bytes that take the cursor along `row` from column `from` to `to`. The
// cells on the way may be written again as they are shown when that is no
// longer than a move. When `attribute`, which the next cell needs anyway,
// differs from the one in force, it may be set among them, at the place where
// the most cells get their own attribute back; its SGR is not counted.
TerminalDisplay::Move TerminalDisplay::horizontalMove(const Frame& frame, int row, int from, int to,
                                                      std::uint8_t attribute) const {
    if (from == to) {
        return Move{};
    }
    if (to < from) {
        Move back{csi(from - to, 'D')};
        if (to == 1) {
            return Move{"\r"};
        }
        Move fromStart = horizontalMove(frame, row, 1, to, attribute);
        fromStart.bytes.insert(fromStart.bytes.begin(), '\r');
        ++fromStart.cost;
        return fromStart.cost < back.cost ? fromStart : back;
    }

    Move forward{csi(to - from, 'C')};
    std::size_t glyphBytes = 0;
    for (int c = from; c < to; ++c) {
        glyphBytes += cp437Utf8(shown(row, c).code).size();
    }
    // On a tie the cells are written: the terminal then holds their own colours.
    if (glyphBytes > forward.cost) {
        return forward;
    }
    const auto fits = [&](int c, std::optional<std::uint8_t> in) {
        return in && looks(ScreenCell{shown(row, c).code, *in}) == shown(row, c);
    };
    const auto own = [&](int c, std::optional<std::uint8_t> in) {
        return in ==
               frame.cells[static_cast<std::size_t>((row - 1) * frame.columns + (c - 1))].attribute;
    };
    // Cells from..split-1 in the attribute in force, split..to-1 in `attribute`.
    const bool changes = attribute_ != attribute;
    int bestSplit = -1;
    int bestScore = -1;
    int prefixOwn = 0;
    int lastUnfit = from - 1;  // the suffix must start after the last cell `attribute` does not fit
    for (int c = to - 1; c >= from; --c) {
        if (!fits(c, attribute)) {
            lastUnfit = c;
            break;
        }
    }
    for (int split = from; split <= to; ++split) {
        if (split > from) {
            if (!fits(split - 1, attribute_)) {
                break;
            }
            prefixOwn += own(split - 1, attribute_) ? 1 : 0;
        }
        if ((!changes && split != to) || split <= lastUnfit) {
            continue;
        }
        int score = prefixOwn;
        for (int c = split; c < to; ++c) {
            score += own(c, attribute) ? 1 : 0;
        }
        if (score > bestScore) {
            bestScore = score;
            bestSplit = split;
        }
    }
    if (bestSplit < 0) {
        return forward;
    }
    Move rewrite;
    for (int c = from; c < to; ++c) {
        if (c == bestSplit && changes) {
            rewrite.bytes += attributeChange(attribute_, attribute);
            rewrite.setsAttribute = true;
        }
        rewrite.bytes += cp437Utf8(shown(row, c).code);
    }
    rewrite.cost = glyphBytes;
    return rewrite;
}

void TerminalDisplay::moveTo(const Frame& frame, int row, int column, std::uint8_t attribute) {
    if (row_ == row && column_ == column) {
        return;
    }
    Move best{cursorPosition(row, column)};
    if (row_ != 0) {
        const auto consider = [&](std::string vertical, int from) {
            Move move = horizontalMove(frame, row, from, column, attribute);
            move.cost += vertical.size();
            move.bytes.insert(0, vertical);
            if (move.cost < best.cost) {
                best = std::move(move);
            }
        };
        if (row == row_) {
            consider("", column_);
        } else {
            consider(csi(std::abs(row - row_), row > row_ ? 'B' : 'A'), column_);
        }
        // CR first: the LFs after it leave the cursor on column 1 whether or
        // not the terminal adds a CR to each of them.
        if (row > row_ && row - row_ <= kLongestLineFeedRun) {
            std::string lineStarts(static_cast<std::size_t>(row - row_) + 1, '\n');
            lineStarts[0] = '\r';
            consider(std::move(lineStarts), 1);
        }
    }
    pending_ += best.bytes;
    if (best.setsAttribute) {
        attribute_ = attribute;
    }
    row_ = row;
    column_ = column;
}

void TerminalDisplay::placeCursor(const Frame& frame) {
    if (!frame.cursorVisible) {
        hideCursor();
        return;
    }
    const int row = std::clamp(frame.cursorRow, 1, visibleRows(frame));
    const int column = std::clamp(frame.cursorColumn, 1, visibleColumns(frame));
    moveTo(frame, row, column, attribute_.value_or(0x07));
    if (shape_ != frame.cursorShape) {
        pending_ += frame.cursorShape == CursorShape::Block ? "\x1b[2 q" : "\x1b[4 q";
        shape_ = frame.cursorShape;
        shapeSent_ = true;
    }
    if (cursorShown_ != true) {
        pending_ += kShowCursor;
        cursorShown_ = true;
    }
}

void TerminalDisplay::present(const Frame& frame) {
    pending_.clear();
    draw(frame);
    placeCursor(frame);
    if (!pending_.empty()) {
        output_->write(pending_);
    }
}

void TerminalDisplay::invalidate() {
    wholeFrame_ = true;
    readTerminalSize();
    attribute_.reset();
    row_ = 0;
    column_ = 0;
    cursorShown_.reset();
    shape_.reset();
}

void TerminalDisplay::release(const Frame& frame) {
    pending_.clear();
    draw(frame);
    const int row = std::clamp(frame.cursorRow, 1, visibleRows(frame));
    const int column = std::clamp(frame.cursorColumn, 1, visibleColumns(frame));
    moveTo(frame, row, column, attribute_.value_or(0x07));
    pending_ += kResetAttributes;
    attribute_.reset();
    if (cursorShown_ != true) {
        pending_ += kShowCursor;
        cursorShown_ = true;
    }
    if (shapeSent_) {
        pending_ += kDefaultShape;
        shapeSent_ = false;
    }
    shape_.reset();
    output_->write(pending_);
}

void TerminalDisplay::beep() {
    output_->write("\a");
}

}  // namespace dudi
