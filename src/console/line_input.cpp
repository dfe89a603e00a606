// Console::inputText: the question, the echo of the edit line and "Redo from
// start". The editing itself is LineEditor's and the form of the answer is
// takeAnswer's; this file keeps the screen in line with the edit line.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/answer.h"
#include "console/console.h"
#include "console/line_editor.h"
#include "console/run_error.h"

namespace dudi {

namespace {

// Where the edit line stands on the screen: it begins at the cursor left by
// "? " and runs on at column 1 of the next row at the right edge, the way
// written characters do. Each piece of a row it covers is a segment; the rows
// of the segments are kept because a row end at the bottom of the text window
// scrolls the window (and a line begun on the last row continues one row up).
class EchoArea {
public:
    explicit EchoArea(Screen& screen)
        : screen_(screen), startColumn_(screen.cursorColumn()), rows_{screen.cursorRow()} {
        place(0);
    }

    // Brings the cells in line with `text`: rewritten from the first position
    // that differs from what is shown, blanks over cells the text no longer
    // uses, and the cursor on the cell of position `cursor`.
    void show(const std::string& text, std::size_t cursor) {
        std::size_t first = 0;
        while (first < text.size() && first < shown_.size() && text[first] == shown_[first]) {
            ++first;
        }
        for (std::size_t i = first; i < text.size(); ++i) {
            put(i, static_cast<std::uint8_t>(text[i]));
        }
        for (std::size_t i = std::max(first, text.size()); i < shown_.size(); ++i) {
            put(i, ' ');
        }
        shown_ = text;
        place(cursor);
    }

    // The cursor on the cell of position `index`. The end of a text that
    // fills its last row (or of an empty line behind a "? " that did) is the
    // wrap pending after that row, as written characters leave it: the next
    // row is begun, and the window scrolled, only when a character lands
    // there, and a line end then goes to the next row with none left empty.
    void place(std::size_t index) {
        const Cell at = cellOf(index);
        shownAt_.reset();
        if (index == shown_.size() && at.column == 1 && at.segment > 0) {
            const int row = std::max(rows_[at.segment - 1], 1);
            screen_.placeAfterRow(row);
            // Shown on the cell after the text where that cell is on the screen.
            if (at.segment < rows_.size() && rows_[at.segment] >= 1) {
                shownAt_ = CursorCell{rows_[at.segment], 1};
            } else if (row < windowBottom()) {
                shownAt_ = CursorCell{row + 1, 1};
            }
            return;
        }
        ensureSegment(at.segment);
        screen_.moveCursor(std::max(rows_[at.segment], 1), at.column);
    }

    // Where the cursor is shown while the next key is awaited, when that is
    // not the screen's cursor.
    std::optional<CursorCell> shownCursor() const { return shownAt_; }

private:
    struct Cell {
        std::size_t segment;
        int column;
    };

    Cell cellOf(std::size_t index) const {
        const std::size_t columns = static_cast<std::size_t>(screen_.columns());
        const std::size_t linear = static_cast<std::size_t>(startColumn_ - 1) + index;
        return Cell{linear / columns, static_cast<int>(linear % columns) + 1};
    }

    void put(std::size_t index, std::uint8_t code) {
        const Cell at = cellOf(index);
        ensureSegment(at.segment);
        if (rows_[at.segment] < 1) {
            return;  // scrolled off the top of the window
        }
        screen_.moveCursor(rows_[at.segment], at.column);
        screen_.writeCharacter(code);
    }

    // A row end after the last segment, as written characters make it: the
    // next row, or at the bottom of the text window (and on the row below it)
    // a scroll of the window and its bottom row.
    void ensureSegment(std::size_t segment) {
        const int bottom = windowBottom();
        while (rows_.size() <= segment) {
            const int last = rows_.back();
            if (last < bottom) {
                rows_.push_back(last + 1);
                continue;
            }
            screen_.moveCursor(bottom, 1);
            screen_.newLine();
            for (int& row : rows_) {
                if (row <= bottom) {
                    --row;
                }
            }
            rows_.push_back(bottom);
        }
    }

    int windowBottom() const { return std::max(1, screen_.rows() - 1); }

    Screen& screen_;
    int startColumn_;
    std::vector<int> rows_;
    std::string shown_;
    std::optional<CursorCell> shownAt_;
};

// The edit line on a terminal that only prints: the characters after "? "
// as they are shown there, and the terminal's cursor among them, brought in
// line with the text by stepping back (BS) and writing over. A character
// typed at the end is that character; Backspace there is BS, blank, BS.
class StreamEcho {
public:
    explicit StreamEcho(TextStream& stream) : stream_(stream) {}

    void show(const std::string& text, std::size_t cursor) {
        std::size_t first = 0;
        while (first < text.size() && first < shown_.size() && text[first] == shown_[first]) {
            ++first;
        }
        // A text of the same length is written up to its last change only.
        std::size_t end = text.size();
        while (end > first && text.size() == shown_.size() && text[end - 1] == shown_[end - 1]) {
            --end;
        }
        moveTo(first);
        for (; at_ < end; ++at_) {
            stream_.character(static_cast<std::uint8_t>(text[at_]));
        }
        for (; at_ >= text.size() && at_ < shown_.size(); ++at_) {
            stream_.character(' ');  // over what a shorter text no longer uses
        }
        shown_ = text;
        moveTo(cursor);
    }

private:
    // Back by steps, or on by writing again what is shown.
    void moveTo(std::size_t index) {
        for (; at_ > index; --at_) {
            stream_.stepBack();
        }
        for (; at_ < index; ++at_) {
            stream_.character(at_ < shown_.size() ? static_cast<std::uint8_t>(shown_[at_]) : ' ');
        }
    }

    TextStream& stream_;
    std::string shown_;
    std::size_t at_ = 0;  // where the terminal's cursor stands, at most shown_.size()
};

// While a line is edited its cells are rewritten again and again; a text
// stream receives only the line as it stands at its end (or, on a terminal
// that only prints, each change as StreamEcho shows it), so it is taken off
// the screen meanwhile.
class StreamPause {
public:
    explicit StreamPause(Screen& screen) : screen_(screen), stream_(screen.textStream()) {
        screen_.setTextStream(nullptr);
    }
    ~StreamPause() { screen_.setTextStream(stream_); }
    StreamPause(const StreamPause&) = delete;
    StreamPause& operator=(const StreamPause&) = delete;

private:
    Screen& screen_;
    TextStream* stream_;
};

}  // namespace

std::string Console::inputText(std::string_view prompt) {
    enum class LineEnd { Entered, BrokenOff, InputEnded };
    for (;;) {
        writeText(prompt);
        writeText("? ");
        LineEditor editor;
        TextStream* const stream = screen_.textStream();
        std::optional<StreamEcho> streamEcho;
        if (stream != nullptr && stream->showsTyping()) {
            streamEcho.emplace(*stream);
        }
        const LineEnd end = [&] {
            StreamPause pause(screen_);
            EchoArea echo(screen_);
            for (;;) {
                const CursorShape shape =
                    editor.insertMode() ? CursorShape::Block : CursorShape::Underline;
                const std::optional<Key> key = nextKey(true, shape, echo.shownCursor());
                if (!key) {
                    return LineEnd::InputEnded;
                }
                const LineEditor::Outcome outcome = editor.handle(*key);
                if (outcome == LineEditor::Outcome::Entered ||
                    outcome == LineEditor::Outcome::BrokenOff) {
                    echo.place(editor.text().size());  // the cursor after the text first
                    return outcome == LineEditor::Outcome::Entered ? LineEnd::Entered
                                                                   : LineEnd::BrokenOff;
                }
                // A beep for each character refused; a Tab cut short by the
                // length limit has typed the blanks that fit, which are shown.
                for (std::size_t n = editor.beeps(); n > 0; --n) {
                    beep();
                }
                echo.show(editor.text(), editor.cursor());
                if (streamEcho) {
                    streamEcho->show(editor.text(), editor.cursor());
                }
            }
        }();
        if (streamEcho) {
            streamEcho->show(editor.text(), editor.text().size());
        } else if (stream != nullptr) {
            for (unsigned char c : editor.text()) {
                stream->character(c);
            }
        }
        if (end == LineEnd::InputEnded) {
            throw RunError::numbered(err::InputPastEndOfFile);
        }
        if (end == LineEnd::BrokenOff) {
            throw BreakRequested{};
        }
        newLine();
        if (std::optional<std::string> answer = takeAnswer(editor.text())) {
            return *answer;
        }
        newLine();
        writeText("Redo from start");
        newLine();
    }
}

}  // namespace dudi
