// Fuzz target: the screen writer and the terminal presenter. The input picks
// a terminal size (or none the presenter can tell), then a run of screen
// operations (texts, line ends, tabs, cursor moves, colours, pictures, clears,
// single characters, CRs, the blanked bottom row), presents of the screen,
// losses of what the terminal shows (with a new terminal size), beeps, and at
// the end the hand-back of the display.
//
// The presenter's bytes are replayed on a strict virtual terminal that knows
// only the sequences the presenter documents: any other escape sequence, a
// control byte other than CR, LF and the BEL of a beep, malformed UTF-8, a C1
// code point or DEL, a move off the screen, a scroll or a reliance on the
// wrap at the right edge is a failure.
//
// Invariants: the screen's cursor stays on rows 1 to R and columns 1 to W + 1;
// a refused move or colour changes nothing; only error 5 escapes; after every
// present the terminal shows every cell of the frame that fits on it and the
// cursor where the frame has it, in its shape; one write per present; the
// hand-back leaves the colours reset, the cursor shown and its shape the
// terminal's own.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/run_error.h"
#include "console/screen.h"
#include "fuzz_check.h"
#include "platform/cp437.h"
#include "platform/posix/terminal_display.h"

namespace dudi::fuzz {
namespace {

constexpr int kMostOperations = 200;

// Keeps the bytes of each write; answers the terminal size it is given
// (none: the size cannot be told, and the presenter takes 25 by 80).
class CapturingOutput : public DisplayOutput {
public:
    explicit CapturingOutput(std::optional<DisplayGeometry> size) : size_(size) {}
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }
    std::optional<DisplayGeometry> size() override { return size_; }
    void resize(std::optional<DisplayGeometry> size) { size_ = size; }

    std::vector<std::string> writes;

private:
    std::optional<DisplayGeometry> size_;
};

struct Glyph {
    char32_t ch = U' ';
    int fg = 39;
    int bg = 49;
    bool blink = false;
};

// A terminal of exactly the sequences listed in terminal_display.h.
class VirtualTerminal {
public:
    VirtualTerminal(int rows, int columns)
        : rows_(rows), columns_(columns), grid_(static_cast<std::size_t>(rows * columns)) {}

    int rows() const { return rows_; }
    int columns() const { return columns_; }

    void apply(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<std::uint8_t>(bytes[i]);
            if (b == 0x1B) {
                i = sequence(bytes, i + 1);
            } else if (b == '\r') {
                column = 1;
                pending_ = false;
                ++i;
            } else if (b == '\n') {
                check(row < rows_, "a line feed on the last row scrolls");
                ++row;  // the column stays: the presenter sends CR first
                pending_ = false;
                ++i;
            } else if (b == 0x07) {
                ++bells;
                ++i;
            } else {
                check(b >= 0x20 && b != 0x7F, "a control byte outside the presenter's sequences");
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
    int shape = 0;
    int fg = 39;
    int bg = 49;
    bool blink = false;
    int bells = 0;

private:
    std::size_t character(std::string_view bytes, std::size_t i) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 1;
        char32_t cp = lead;
        if (lead >= 0x80) {
            check(lead >= 0xC2 && lead <= 0xF4, "a UTF-8 lead byte");
            length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            check(i + length <= bytes.size(), "a UTF-8 character cut short");
            cp = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<std::uint8_t>(bytes[i + k]);
                check((next & 0xC0) == 0x80, "a UTF-8 continuation byte");
                cp = (cp << 6) | (next & 0x3F);
            }
            const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
            check(cp >= least && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF),
                  "well-formed UTF-8");
            check(cp >= 0xA0, "no C1 control in the UTF-8");
        }
        check(!pending_, "the presenter relied on the wrap at the right edge");
        grid_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))] =
            Glyph{cp, fg, bg, blink};
        if (column == columns_) {
            pending_ = true;
        } else {
            ++column;
        }
        return i + length;
    }

    // ESC [ parameters, an optional space, a final byte.
    std::size_t sequence(std::string_view bytes, std::size_t j) {
        check(j < bytes.size() && bytes[j] == '[', "ESC starts a control sequence");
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
        check(j < bytes.size(), "a control sequence cut short");
        const char final = bytes[j];
        const auto param = [&](std::size_t k, int fallback) {
            return k < params.size() && params[k] >= 0 ? params[k] : fallback;
        };
        if (priv) {
            check(params.size() == 1 && params[0] == 25 && (final == 'l' || final == 'h'),
                  "the only private mode is the cursor's visibility");
            cursorVisible = final == 'h';
        } else if (space) {
            const int p = param(0, 0);
            check(final == 'q' && params.size() == 1 && (p == 0 || p == 2 || p == 4),
                  "cursor shapes 0, 2 and 4");
            shape = p;
        } else if (final == 'H') {
            check(params.size() <= 2, "a cursor position has a row and a column");
            const int r = param(0, 1);
            const int c = param(1, 1);
            check(r >= 1 && r <= rows_ && c >= 1 && c <= columns_, "a position on the screen");
            row = r;
            column = c;
            pending_ = false;
        } else if (final == 'J') {
            check(params.size() == 1 && param(0, 0) == 2, "only the whole screen is erased");
            for (Glyph& g : grid_) {
                g = Glyph{U' ', fg, bg, blink};
            }
        } else if (final >= 'A' && final <= 'D') {
            check(params.size() == 1, "a cursor move has one count");
            const int n = param(0, 1);
            check(n >= 1, "a cursor move of at least one");
            const int r = row + (final == 'B' ? n : final == 'A' ? -n : 0);
            const int c = column + (final == 'C' ? n : final == 'D' ? -n : 0);
            check(r >= 1 && r <= rows_ && c >= 1 && c <= columns_, "a cursor move on the screen");
            row = r;
            column = c;
            pending_ = false;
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
                } else {
                    check(p >= 40 && p <= 47, "SGR 0, 5, 25, 30-37, 90-97 and 40-47 only");
                    bg = p;
                }
            }
        } else {
            fail("a control sequence the presenter does not send");
        }
        return j + 1;
    }

    int rows_;
    int columns_;
    std::vector<Glyph> grid_;
    bool pending_ = false;
};

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool showsCell(const Glyph& g, ScreenCell cell) {
    const int bg = 40 + kPcToAnsi[(cell.attribute >> 4) & 7];
    if (cell.code == 0 || cell.code == ' ') {
        return g.ch == U' ' && g.bg == bg;
    }
    const int fg = ((cell.attribute & 8) != 0 ? 90 : 30) + kPcToAnsi[cell.attribute & 7];
    return g.ch == char32_t{cp437ToUnicode(cell.code)} && g.fg == fg && g.bg == bg &&
           g.blink == ((cell.attribute & 0x80) != 0);
}

void checkShows(const VirtualTerminal& vt, const Frame& frame) {
    const int rows = std::min(frame.rows, vt.rows());
    const int columns = std::min(frame.columns, vt.columns());
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const ScreenCell cell =
                frame.cells[static_cast<std::size_t>((r - 1) * frame.columns + (c - 1))];
            check(showsCell(vt.at(r, c), cell), "the terminal shows every cell that fits");
        }
    }
    if (frame.cursorVisible) {
        check(vt.cursorVisible, "the cursor shown");
        check(vt.row == std::clamp(frame.cursorRow, 1, rows) &&
                  vt.column == std::clamp(frame.cursorColumn, 1, columns),
              "the cursor where the frame has it");
    }
}

class Session {
public:
    explicit Session(FuzzedDataProvider& in) : in_(in) {
        const std::optional<DisplayGeometry> size = terminalSize();
        auto output = std::make_unique<CapturingOutput>(size);
        output_ = output.get();
        display_ = std::make_unique<TerminalDisplay>(std::move(output));
        const DisplayGeometry shown = size.value_or(DisplayGeometry{25, 80});
        vt_ = std::make_unique<VirtualTerminal>(shown.rows, shown.columns);
        const DisplayGeometry model = display_->geometry();
        screen_ = std::make_unique<Screen>(model.rows, model.columns);
    }

    void run() {
        for (int n = 0; n < kMostOperations && in_.remaining_bytes() > 0; ++n) {
            step();
            check(screen_->cursorRow() >= 1 && screen_->cursorRow() <= screen_->rows(),
                  "the cursor on rows 1 to R");
            check(screen_->cursorColumn() >= 1 && screen_->cursorColumn() <= screen_->columns() + 1,
                  "the cursor on columns 1 to W + 1");
        }
        if (presented_) {
            const Frame frame = frameOf(true, CursorShape::Underline);
            replay([&] { display_->release(frame); });
            checkShows(*vt_, frame);
            check(vt_->fg == 39 && vt_->bg == 49 && !vt_->blink, "colours reset at the hand-back");
            check(vt_->shape == 0, "the terminal's own cursor shape at the hand-back");
        }
    }

private:
    std::optional<DisplayGeometry> terminalSize() {
        if (in_.ConsumeBool()) {
            return DisplayGeometry{25, 80};
        }
        if (in_.ConsumeBool()) {
            return std::nullopt;
        }
        const int rows = in_.ConsumeIntegralInRange(1, 60);
        return DisplayGeometry{rows, in_.ConsumeIntegralInRange(1, 100)};
    }

    Frame frameOf(bool cursorVisible, CursorShape shape) const {
        Frame f;
        f.rows = screen_->rows();
        f.columns = screen_->columns();
        f.cells = screen_->cells();
        f.cursorRow = screen_->cursorRow();
        f.cursorColumn = std::min(screen_->cursorColumn(), screen_->columns());
        f.cursorVisible = cursorVisible;
        f.cursorShape = shape;
        return f;
    }

    // Runs one call of the display and replays what it wrote: one write at most.
    template <typename Call>
    void replay(Call call) {
        const std::size_t before = output_->writes.size();
        call();
        check(output_->writes.size() <= before + 1, "one write per call");
        if (output_->writes.size() > before) {
            vt_->apply(output_->writes.back());
        }
    }

    // A refused operation raises 5 and leaves the screen as it was.
    template <typename Operation>
    void refusable(Operation operation, bool changesOnFailure) {
        const std::vector<ScreenCell> cells = screen_->cells();
        const int row = screen_->cursorRow();
        const int column = screen_->cursorColumn();
        const std::uint8_t attribute = screen_->attribute();
        try {
            operation();
        } catch (const RunError& error) {
            check(error.kind() == RunErrorKind::Numbered &&
                      error.number() == err::IllegalFunctionCall,
                  "the screen raises only error 5");
            check(changesOnFailure ||
                      (cells == screen_->cells() && row == screen_->cursorRow() &&
                       column == screen_->cursorColumn() && attribute == screen_->attribute()),
                  "a refused move or colour changes nothing");
        }
    }

    void step() {
        Screen& s = *screen_;
        switch (in_.ConsumeIntegralInRange(0, 12)) {
            case 0:
                s.writeText(in_.ConsumeRandomLengthString(120));
                break;
            case 1:
                s.newLine();
                break;
            case 2:
                s.tabTo(in_.ConsumeIntegralInRange(-3, 260));
                break;
            case 3: {
                const int row = in_.ConsumeIntegralInRange(-1, 260);
                const int column = in_.ConsumeIntegralInRange(-1, 260);
                refusable([&] { s.moveCursor(row, column); }, false);
                break;
            }
            case 4: {
                const int foreground = in_.ConsumeIntegralInRange(-1, 33);
                const int background = in_.ConsumeIntegralInRange(-1, 17);
                refusable([&] { s.setColour(foreground, background); }, false);
                break;
            }
            case 5: {
                const std::string picture = in_.ConsumeRandomLengthString(16);
                const int number = in_.ConsumeIntegral<int>();
                // A picture without a number field is written out first, then refused.
                refusable([&] { s.writeUsing(picture, number); }, true);
                break;
            }
            case 6:
                s.clearScreen();
                break;
            case 7:
                s.writeCharacter(in_.ConsumeIntegral<std::uint8_t>());
                break;
            case 8:
                s.carriageReturn();
                break;
            case 9: {
                const bool visible = in_.ConsumeBool();
                const CursorShape shape =
                    in_.ConsumeBool() ? CursorShape::Block : CursorShape::Underline;
                const Frame frame = frameOf(visible, shape);
                const int bells = vt_->bells;
                replay([&] { display_->present(frame); });
                presented_ = true;
                checkShows(*vt_, frame);
                check(vt_->bells == bells, "no BEL in a present");
                if (visible) {
                    check(vt_->shape == (shape == CursorShape::Block ? 2 : 4),
                          "the cursor in the frame's shape");
                } else {
                    check(!vt_->cursorVisible, "the cursor hidden");
                }
                break;
            }
            case 10: {
                // What the terminal shows is lost; it may have a new size too.
                const std::optional<DisplayGeometry> size =
                    in_.ConsumeBool() ? DisplayGeometry{vt_->rows(), vt_->columns()}
                                      : terminalSize();
                output_->resize(size);
                const DisplayGeometry shown = size.value_or(DisplayGeometry{25, 80});
                const int shape = vt_->shape;
                vt_ = std::make_unique<VirtualTerminal>(shown.rows, shown.columns);
                vt_->scramble();
                vt_->shape = shape;
                display_->invalidate();
                break;
            }
            case 11: {
                const int bells = vt_->bells;
                replay([&] { display_->beep(); });
                check(vt_->bells == bells + 1, "a beep is one BEL");
                break;
            }
            case 12:
                s.blankBottomRow(in_.ConsumeIntegral<std::uint8_t>());
                break;
        }
    }

    FuzzedDataProvider& in_;
    CapturingOutput* output_ = nullptr;
    std::unique_ptr<TerminalDisplay> display_;
    std::unique_ptr<VirtualTerminal> vt_;
    std::unique_ptr<Screen> screen_;
    bool presented_ = false;
};

}  // namespace
}  // namespace dudi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    dudi::fuzz::Session session(in);
    session.run();
    return 0;
}
