// The terminal encoder. Rows and columns count from 1 as on the terminal.
//
// `shown_` holds each cell as it looks, not as it was written: a blank (code 0
// or 20h) shows only its background, so it is kept as a space with the
// background bits alone. Cells that look the same are never sent again.
#include "platform/terminal_encoder.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/commonest_attribute.h"
#include "platform/pc_colours.h"
#include "platform/screen_geometry.h"

namespace dudi {

namespace {

constexpr int kLongestLineFeedRun = 6;  // beyond this a cursor position is shorter
constexpr std::size_t kBufferSize = 16384;
constexpr std::size_t kLongestNumber = 11;  // "-2147483648"

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kClear = "\x1b[H\x1b[2J";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kDefaultShape = "\x1b[0 q";
constexpr std::uint8_t kPlainAttribute = 0x07;  // light grey on black

static_assert(sizeof(ScreenCell) == sizeof(std::uint16_t));

bool isBlank(std::uint8_t code) {
    return code == 0 || code == ' ';
}

ScreenCell looks(ScreenCell cell) {
    if (isBlank(cell.code)) {
        return ScreenCell{' ', static_cast<std::uint8_t>(cell.attribute & kBackgroundBits)};
    }
    return cell;
}

// Whether a cell shown as `shown` looks the same written in `attribute`.
bool fits(const ScreenCell& shown, std::optional<std::uint8_t> attribute) {
    return attribute && looks(ScreenCell{shown.code, *attribute}) == shown;
}

// From `c` on, the first of a row's `count` cells that differs from the cell
// in `before`, or `count`. Four cells are compared at a time, as one word.
int firstDifference(const ScreenCell* cells, const ScreenCell* before, int c, int count) {
    for (; c + 4 <= count; c += 4) {
        std::uint64_t now = 0;
        std::uint64_t then = 0;
        std::memcpy(&now, cells + c, sizeof now);
        std::memcpy(&then, before + c, sizeof then);
        if (now != then) {
            break;
        }
    }
    while (c < count && cells[c] == before[c]) {
        ++c;
    }
    return c;
}

// n in decimal at `at`, which has room for the longest; returns the end.
char* putDigits(char* at, int n) {
    return std::to_chars(at, at + kLongestNumber, n).ptr;
}

// The decimal digits of n (not negative).
int digits(int n) {
    int count = 1;
    for (long long power = 10; n >= power; power *= 10) {
        ++count;
    }
    return count;
}

// ESC [ n X, the count left out when 1.
int sequenceCost(int n) {
    return 3 + (n == 1 ? 0 : digits(n));
}

int positionCost(int row, int column) {
    return 3 + (row != 1 || column != 1 ? digits(row) : 0) + (column != 1 ? 1 + digits(column) : 0);
}

int foregroundOf(std::uint8_t attribute) {
    return attribute & kForegroundBits;
}

int backgroundOf(std::uint8_t attribute) {
    return (attribute & kBackgroundBits) >> 4;
}

int lengthOf(const SgrColour& colour) {
    return static_cast<int>(colour.size());
}

// The SGR that sets every part: ESC [ 0 ; [5 ;] fg ; bg m, 6 bytes and the parts.
int wholeAttributeCost(const SgrColours& sgr, std::uint8_t to) {
    return 6 + (blinks(to) ? 2 : 0) + lengthOf(sgr.foreground[foregroundOf(to)]) +
           lengthOf(sgr.background[backgroundOf(to)]);
}

// The SGR of the changed parts alone: ESC [ part ; part ... m.
int partsAttributeCost(const SgrColours& sgr, std::uint8_t from, std::uint8_t to) {
    int length = 0;
    int parts = 0;
    if (blinks(from) != blinks(to)) {
        length += blinks(to) ? 1 : 2;
        ++parts;
    }
    if (foregroundOf(from) != foregroundOf(to)) {
        length += lengthOf(sgr.foreground[foregroundOf(to)]);
        ++parts;
    }
    if (backgroundOf(from) != backgroundOf(to)) {
        length += lengthOf(sgr.background[backgroundOf(to)]);
        ++parts;
    }
    return 2 + length + (parts - 1) + 1;
}

}  // namespace

TerminalEncoder::TerminalEncoder(CharacterSet set, TerminalColours colours)
    : glyphs_(glyphTable(set)), sgr_(sgrColours(colours)) {
    out_.reserve(kBufferSize);
}

// Room for `n` bytes more at the end of the present's bytes, written through
// the pointer returned; finish() then cuts them to where the writing ended.
char* TerminalEncoder::extend(std::size_t n) {
    const std::size_t used = out_.size();
    out_.resize(used + n);
    return out_.data() + used;
}

void TerminalEncoder::finish(const char* end) {
    out_.resize(static_cast<std::size_t>(end - out_.data()));
}

void TerminalEncoder::put(const EncodedGlyph& glyph) {
    out_.append(glyph.bytes.data(), glyph.size);
}

void TerminalEncoder::setTerminalSize(DisplayGeometry size) {
    if (size.rows != terminal_.rows || size.columns != terminal_.columns) {
        terminal_ = size;
        wholeFrame_ = true;
    }
}

int TerminalEncoder::visibleRows(const Frame& frame) const {
    return std::min(frame.rows, terminal_.rows);
}

int TerminalEncoder::visibleColumns(const Frame& frame) const {
    return std::min(frame.columns, terminal_.columns);
}

ScreenCell& TerminalEncoder::shown(int row, int column) {
    return shown_[static_cast<std::size_t>((row - 1) * shownColumns_ + (column - 1))];
}

const ScreenCell& TerminalEncoder::shown(int row, int column) const {
    return shown_[static_cast<std::size_t>((row - 1) * shownColumns_ + (column - 1))];
}

// Each sequence is written straight into the buffer: room for the longest
// form first, then its bytes, its numbers in decimal (putDigits).
void TerminalEncoder::putSequence(int n, char final) {
    char* at = extend(3 + kLongestNumber);
    *at++ = '\x1b';
    *at++ = '[';
    if (n != 1) {
        at = putDigits(at, n);
    }
    *at++ = final;
    finish(at);
}

void TerminalEncoder::hideCursor() {
    if (!cursorShown_.has_value() || *cursorShown_) {
        out_ += kHideCursor;
        cursorShown_ = false;
    }
}

void TerminalEncoder::showCursor() {
    if (!cursorShown_.has_value() || !*cursorShown_) {
        out_ += kShowCursor;
        cursorShown_ = true;
    }
}

int TerminalEncoder::attributeCost(std::uint8_t to) const {
    if (attribute_ == to) {
        return 0;
    }
    const int whole = wholeAttributeCost(sgr_, to);
    if (!attribute_) {
        return whole;
    }
    return std::min(whole, partsAttributeCost(sgr_, *attribute_, to));
}

void TerminalEncoder::setAttribute(std::uint8_t to) {
    if (attribute_ == to) {
        return;
    }
    const std::uint8_t from = attribute_.value_or(0);
    // ESC [ 0 ; 5 ; fg ; bg m at the longest.
    char* at = extend(8 + 2 * SgrColour::kLongest);
    *at++ = '\x1b';
    char separator = '[';
    const auto part = [&](std::string_view text) {
        *at++ = separator;
        at = std::copy(text.begin(), text.end(), at);
        separator = ';';
    };
    const SgrColour& foreground = sgr_.foreground[foregroundOf(to)];
    const SgrColour& background = sgr_.background[backgroundOf(to)];
    if (!attribute_ || partsAttributeCost(sgr_, from, to) >= wholeAttributeCost(sgr_, to)) {
        part("0");
        if (blinks(to)) {
            part("5");
        }
        part(foreground.view());
        part(background.view());
    } else {
        if (blinks(from) != blinks(to)) {
            part(blinks(to) ? "5" : "25");
        }
        if (foregroundOf(from) != foregroundOf(to)) {
            part(foreground.view());
        }
        if (backgroundOf(from) != backgroundOf(to)) {
            part(background.view());
        }
    }
    *at++ = 'm';
    finish(at);
    attribute_ = to;
}

// The terminal is cleared in the attribute most cells have, so that its
// blanks need not be sent.
void TerminalEncoder::clearWhole(const Frame& frame) {
    const std::uint8_t most = commonestAttribute(frame.cells);
    cursorShown_.reset();
    hideCursor();
    attribute_.reset();
    setAttribute(most);
    out_ += kClear;
    row_ = 1;
    column_ = 1;
    shownRows_ = frame.rows;
    shownColumns_ = frame.columns;
    shown_.assign(frame.cells.size(), looks(ScreenCell{' ', most}));
    sent_.assign(frame.cells.size(), ScreenCell{' ', most});
}

// A row whose cells are as they were at the last present is passed over at
// the cost of one comparison of memory.
void TerminalEncoder::draw(const Frame& frame) {
    const int columns = visibleColumns(frame);
    const auto rowOf = [&](const ScreenCell* cells, int r) {
        return cells + static_cast<std::ptrdiff_t>((r - 1) * frame.columns);
    };
    const auto asBefore = [&](int r) {
        return std::memcmp(rowOf(frame.cells.data(), r), rowOf(sent_.data(), r),
                           static_cast<std::size_t>(columns) * sizeof(ScreenCell)) == 0;
    };
    const auto differs = [&](int r, int c) {
        return looks(rowOf(frame.cells.data(), r)[c - 1]) != shown(r, c);
    };
    const auto changed = [&](int r) {
        if (asBefore(r)) {
            return false;
        }
        for (int c = 1; c <= columns; ++c) {
            if (differs(r, c)) {
                return true;
            }
        }
        return false;
    };
    int first = 1;
    int last = visibleRows(frame);
    if (wholeFrame_ || frame.rows != shownRows_ || frame.columns != shownColumns_) {
        clearWhole(frame);
        wholeFrame_ = false;
    } else {
        while (first <= last && !changed(first)) {
            ++first;
        }
        while (last > first && !changed(last)) {
            --last;
        }
        if (last > first) {
            hideCursor();  // the cursor would be seen going from row to row
        }
    }
    for (int r = first; r <= last; ++r) {
        const ScreenCell* cells = rowOf(frame.cells.data(), r);
        ScreenCell* before = sent_.data() + (cells - frame.cells.data());
        ScreenCell* seen = shown_.data() + (cells - frame.cells.data());
        // A cell as it was looks as it did (shown_ holds how sent_ looks): only
        // the cells that differ from sent_ are looked at.
        for (int c = firstDifference(cells, before, 0, columns); c < columns;
             c = firstDifference(cells, before, c + 1, columns)) {
            before[c] = cells[c];
            if (looks(cells[c]) == seen[c]) {
                continue;
            }
            if (cells[c].attribute == attribute_ && row_ == r && column_ == c + 1 &&
                column_ < terminal_.columns) {
                // The next cells of a run, in the attribute in force.
                const int count =
                    sendRun(cells + c, seen + c, std::min(columns, terminal_.columns - 1) - c);
                std::memcpy(before + c, cells + c,
                            static_cast<std::size_t>(count) * sizeof(ScreenCell));
                column_ += count;
                c += count - 1;
                continue;
            }
            sendCell(frame, r, c + 1);
        }
    }
}

// The cells of a run from cells[0], which stands at the cursor in the
// attribute in force and looks other than shown: their glyphs alone, as long
// as each is new, in that attribute and short of `end`. One cell already shown
// between two of the run is written again as it is shown, which no cursor move
// undercuts. Each cell goes as it is to look (code 0 shows as a space) straight
// into the buffer: a glyph is copied whole, its three bytes and its size, of
// which the size counts. Returns how many cells were sent.
int TerminalEncoder::sendRun(const ScreenCell* cells, ScreenCell* seen, int end) {
    static_assert(sizeof(EncodedGlyph) == 4);
    const std::uint8_t attribute = cells[0].attribute;
    const GlyphTable& glyphs = glyphs_;
    char* at = extend(3 * static_cast<std::size_t>(end) + 1);
    ScreenCell look = looks(cells[0]);
    int j = 0;
    for (;;) {
        seen[j] = look;
        const EncodedGlyph& glyph = glyphs[look.code];
        std::memcpy(at, &glyph, sizeof glyph);
        at += glyph.size;
        if (j + 1 == end) {
            break;
        }
        const ScreenCell next = looks(cells[j + 1]);
        const bool runGoesOn = cells[j + 1].attribute == attribute && next != seen[j + 1];
        const bool shownBetween = !runGoesOn && j + 2 < end && next == seen[j + 1] &&
                                  fits(next, attribute) && cells[j + 2].attribute == attribute &&
                                  looks(cells[j + 2]) != seen[j + 2];
        if (!runGoesOn && !shownBetween) {
            break;
        }
        look = next;
        ++j;
    }
    finish(at);
    return j + 1;
}

// Whether the blank at (row, column) is followed, over blanks only, by a
// character still to send in the blank's own attribute.
bool TerminalEncoder::blankLeadsInto(const Frame& frame, int row, int column) const {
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

void TerminalEncoder::sendCell(const Frame& frame, int row, int column) {
    const ScreenCell& cell =
        frame.cells[static_cast<std::size_t>((row - 1) * frame.columns + (column - 1))];
    std::uint8_t attribute = cell.attribute;
    if (attribute_ && attribute != *attribute_) {
        const std::uint8_t inForce = *attribute_;
        if (isBlank(cell.code) && (inForce & kBackgroundBits) == (attribute & kBackgroundBits)) {
            // A blank shows the same in the attribute in force; it takes its
            // own only when the next character needs that anyway (no byte more).
            attribute = blankLeadsInto(frame, row, column) ? attribute : inForce;
        } else if (isBlank(cell.code)) {
            // A blank needs only its background: keep the rest in force if cheaper.
            const auto backgroundOnly = static_cast<std::uint8_t>(
                (inForce & (kForegroundBits | kBlinkBit)) | (attribute & kBackgroundBits));
            if (attributeCost(backgroundOnly) < attributeCost(attribute)) {
                attribute = backgroundOnly;
            }
        }
    }

    if (row_ != row || column_ != column) {
        moveTo(row, column, attribute);
    }
    if (attribute != attribute_) {
        setAttribute(attribute);
    }
    put(glyphs_[cell.code]);
    shown(row, column) = looks(cell);
    // On the last column the terminal holds its cursor with a wrap pending;
    // where the next byte lands differs between terminals.
    const bool edge = column == terminal_.columns;
    row_ = edge ? kNotKnown : row;
    column_ = edge ? kNotKnown : column + 1;
}

// Along `row` rightwards from `from` to `to`: a cursor move, or the cells on
// the way written again as they are shown when that is no longer. Those cells
// are written in the attribute in force as far as they look the same in it,
// the rest in `attribute`, which the next cell needs anyway: its SGR is set
// among them and not counted.
TerminalEncoder::Way TerminalEncoder::forward(int row, int from, int to,
                                              std::uint8_t attribute) const {
    const Way right{Horizontal::Right, 0, sequenceCost(to - from)};
    if (to - from > right.cost) {
        return right;  // every cell is a byte at least
    }
    // One pass: the glyph bytes, and where the cells stop looking the same in
    // the attribute in force (from there on they must in `attribute`).
    const ScreenCell* const cells = &shown(row, from);
    int glyphBytes = 0;
    int split = to;
    for (int c = from; c < to; ++c) {
        const ScreenCell& cell = cells[c - from];
        glyphBytes += glyphs_[cell.code].size;
        if (split == to && fits(cell, attribute_)) {
            continue;
        }
        if (split == to) {
            split = c;
        }
        if (!fits(cell, attribute)) {
            return right;
        }
    }
    // On a tie the cells are written: the terminal then holds their own colours.
    if (glyphBytes > right.cost) {
        return right;
    }
    return Way{Horizontal::Rewrite, split, glyphBytes};
}

TerminalEncoder::Way TerminalEncoder::horizontal(int row, int from, int to,
                                                 std::uint8_t attribute) const {
    if (from == to) {
        return Way{};
    }
    if (to > from) {
        return forward(row, from, to, attribute);
    }
    if (to == 1) {
        return Way{Horizontal::CarriageReturn, 0, 1};
    }
    const Way left{Horizontal::Left, 0, sequenceCost(from - to)};
    Way fromStart = forward(row, 1, to, attribute);
    if (1 + fromStart.cost < left.cost) {
        fromStart.cost += 1;
        fromStart.lineStart = true;
        return fromStart;
    }
    return left;
}

void TerminalEncoder::emitHorizontal(const Way& way, int row, int from, int to,
                                     std::uint8_t attribute) {
    if (way.lineStart) {
        out_ += '\r';
        from = 1;
    }
    switch (way.kind) {
        case Horizontal::None:
            break;
        case Horizontal::CarriageReturn:
            out_ += '\r';
            break;
        case Horizontal::Left:
            putSequence(from - to, 'D');
            break;
        case Horizontal::Right:
            putSequence(to - from, 'C');
            break;
        case Horizontal::Rewrite:
            for (int c = from; c < to; ++c) {
                if (c == way.split) {
                    setAttribute(attribute);
                }
                put(glyphs_[shown(row, c).code]);
            }
            break;
    }
}

void TerminalEncoder::moveTo(int row, int column, std::uint8_t attribute) {
    if (row_ == row && column_ == column) {
        return;
    }
    Vertical vertical = Vertical::Absolute;
    Way way;
    int best = positionCost(row, column);
    if (row_ != kNotKnown) {
        const Way along = horizontal(row, column_, column, attribute);
        const int verticalCost = row == row_ ? 0 : sequenceCost(std::abs(row - row_));
        if (verticalCost + along.cost < best) {
            best = verticalCost + along.cost;
            vertical = row == row_ ? Vertical::None : row > row_ ? Vertical::Down : Vertical::Up;
            way = along;
        }
        // CR first: the LFs after it leave the cursor on column 1 whether or
        // not the terminal adds a CR to each of them.
        if (row > row_ && row - row_ <= kLongestLineFeedRun) {
            const Way fromStart = horizontal(row, 1, column, attribute);
            if (row - row_ + 1 + fromStart.cost < best) {
                vertical = Vertical::LineStarts;
                way = fromStart;
            }
        }
    }
    int from = column_;
    switch (vertical) {
        case Vertical::None:
            break;
        case Vertical::Up:
            putSequence(row_ - row, 'A');
            break;
        case Vertical::Down:
            putSequence(row - row_, 'B');
            break;
        case Vertical::LineStarts:
            out_ += '\r';
            out_.append(static_cast<std::size_t>(row - row_), '\n');
            from = 1;
            break;
        case Vertical::Absolute: {
            char* at = extend(4 + 2 * kLongestNumber);
            *at++ = '\x1b';
            *at++ = '[';
            if (row != 1 || column != 1) {
                at = putDigits(at, row);
            }
            if (column != 1) {
                *at++ = ';';
                at = putDigits(at, column);
            }
            *at++ = 'H';
            finish(at);
            break;
        }
    }
    if (vertical != Vertical::Absolute) {
        emitHorizontal(way, row, from, column, attribute);
    }
    row_ = row;
    column_ = column;
}

void TerminalEncoder::placeCursor(const Frame& frame) {
    if (!frame.cursorVisible || !cursorInWindow(frame, terminal_)) {
        hideCursor();
        return;
    }
    moveTo(std::max(frame.cursorRow, 1), std::max(frame.cursorColumn, 1),
           attribute_.value_or(kPlainAttribute));
    if (shape_ != frame.cursorShape) {
        out_ += frame.cursorShape == CursorShape::Block ? "\x1b[2 q" : "\x1b[4 q";
        shape_ = frame.cursorShape;
        shapeSent_ = true;
    }
    showCursor();
}

std::string_view TerminalEncoder::present(const Frame& frame) {
    out_.clear();
    draw(frame);
    placeCursor(frame);
    return out_;
}

void TerminalEncoder::invalidate() {
    wholeFrame_ = true;
    attribute_.reset();
    row_ = kNotKnown;
    column_ = kNotKnown;
    cursorShown_.reset();
    shape_.reset();
}

std::string_view TerminalEncoder::release(const Frame& frame) {
    out_.clear();
    draw(frame);
    const int row = std::clamp(frame.cursorRow, 1, visibleRows(frame));
    const int column = std::clamp(frame.cursorColumn, 1, visibleColumns(frame));
    moveTo(row, column, attribute_.value_or(kPlainAttribute));
    out_ += kResetAttributes;
    attribute_.reset();
    showCursor();
    if (shapeSent_) {
        out_ += kDefaultShape;
        shapeSent_ = false;
    }
    shape_.reset();
    return out_;
}

}  // namespace dudi
