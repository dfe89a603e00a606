// Fuzz target: the screen writer and the terminal presenter. The input picks
// a terminal size (or none the presenter can tell), the terminal's sixteen
// colours or the PC's own in direct colour, then a run of screen
// operations (texts, line ends, tabs, cursor moves, colours, pictures, clears,
// single characters, CRs, the blanked bottom row), presents of the screen,
// losses of what the terminal shows (with a new terminal size), beeps, and at
// the end the hand-back of the display.
//
// The presenter's bytes are replayed on the strict virtual terminal of
// tests/fakes/, which knows only the sequences the presenter documents: any
// other escape sequence, a control byte other than CR, LF and the BEL of a
// beep, malformed UTF-8, a C1 code point or DEL, a move off the screen, a
// scroll or a reliance on the wrap at the right edge is a failure.
//
// Invariants: the screen's cursor stays on rows 1 to R and columns 1 to W + 1;
// a refused move or colour changes nothing; only error 5 escapes; after every
// present the terminal shows every cell of the frame that fits on it and the
// cursor where the frame has it, in its shape, or hidden when the frame hides
// it or it lies beyond the terminal; one write per present; the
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
#include "fakes/virtual_terminal.h"
#include "fuzz_check.h"
#include "platform/terminal_display.h"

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

using test::showsCell;
using test::VirtualTerminal;

// A terminal of exactly the sequences listed in terminal_display.h; any other
// byte it is sent breaks the invariant it names.
VirtualTerminal strictTerminal(int rows, int columns) {
    return VirtualTerminal(rows, columns, [](const std::string& what) { fail(what.c_str()); });
}

// `released`: at the hand-back the cursor is shown, held to the terminal.
// `direct`: the colours are the PC's own, in direct colour.
void checkShows(const VirtualTerminal& vt, const Frame& frame, bool direct, bool released = false) {
    const int rows = std::min(frame.rows, vt.rows());
    const int columns = std::min(frame.columns, vt.columns());
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            const ScreenCell cell =
                frame.cells[static_cast<std::size_t>((r - 1) * frame.columns + (c - 1))];
            check(showsCell(vt.at(r, c), cell, direct), "the terminal shows every cell that fits");
        }
    }
    if (released) {
        check(vt.cursorVisible && vt.row == std::clamp(frame.cursorRow, 1, rows) &&
                  vt.column == std::clamp(frame.cursorColumn, 1, columns),
              "the cursor shown at the hand-back");
        return;
    }
    // A cursor outside the terminal's window is hidden.
    if (frame.cursorVisible && frame.cursorRow <= vt.rows() && frame.cursorColumn <= vt.columns()) {
        check(vt.cursorVisible, "the cursor shown");
        check(vt.row == frame.cursorRow && vt.column == frame.cursorColumn,
              "the cursor where the frame has it");
    } else {
        check(!vt.cursorVisible, "the cursor hidden");
    }
}

class Session {
public:
    explicit Session(FuzzedDataProvider& in) : in_(in) {
        const std::optional<DisplayGeometry> size = terminalSize();
        output_ = std::make_unique<CapturingOutput>(size);
        direct_ = in_.ConsumeBool();
        display_ = std::make_unique<TerminalDisplay>(
            *output_, CharacterSet::Utf8,
            direct_ ? TerminalColours::Direct : TerminalColours::Sixteen);
        const DisplayGeometry shown = size.value_or(DisplayGeometry{25, 80});
        vt_ = std::make_unique<VirtualTerminal>(strictTerminal(shown.rows, shown.columns));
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
            checkShows(*vt_, frame, direct_, true);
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
                checkShows(*vt_, frame, direct_);
                check(vt_->bells == bells, "no BEL in a present");
                if (visible && frame.cursorRow <= vt_->rows() &&
                    frame.cursorColumn <= vt_->columns()) {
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
                vt_ = std::make_unique<VirtualTerminal>(strictTerminal(shown.rows, shown.columns));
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
    std::unique_ptr<CapturingOutput> output_;
    std::unique_ptr<TerminalDisplay> display_;
    std::unique_ptr<VirtualTerminal> vt_;
    std::unique_ptr<Screen> screen_;
    bool presented_ = false;
    bool direct_ = false;
};

}  // namespace
}  // namespace dudi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    dudi::fuzz::Session session(in);
    session.run();
    return 0;
}
