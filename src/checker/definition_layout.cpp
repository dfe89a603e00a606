#include "checker/definition_layout.h"

namespace dudi {

namespace {

constexpr char kNul = '\x00';
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = '\x1A';

// The file line of each byte, counted as the bytes go by, front to back, and
// the line ends seen so far. Nothing is kept per byte, so a large file costs
// no more than its lines.
class LineCounter {
public:
    LineCounter(std::string_view bytes, std::size_t end) : bytes_(bytes), end_(end) {}

    int line() const { return line_; }

    // Counts the byte at `i`, the one after the byte counted last.
    void pass(std::size_t i) {
        const char c = bytes_[i];
        if (c == kLineFeed) {
            const bool afterCr = i > 0 && bytes_[i - 1] == kCarriageReturn;
            ++(afterCr ? crLf : lf);
            ++line_;
        } else if (c == kCarriageReturn && (i + 1 >= end_ || bytes_[i + 1] != kLineFeed)) {
            ++cr;
            ++line_;
        }
    }

    int crLf = 0;
    int cr = 0;
    int lf = 0;

private:
    std::string_view bytes_;
    std::size_t end_;
    int line_ = 1;
};

}  // namespace

DefinitionLayout scanDefinition(std::string_view bytes, EncodingChoice choice) {
    DefinitionLayout layout;
    layout.encoding = detectEncoding(bytes, choice);
    const std::size_t mark = bytes.find(kEndOfFile);
    const std::size_t end = mark == std::string_view::npos ? bytes.size() : mark;
    LineCounter counter(bytes, end);

    // The lines as the selector's line reading cuts them.
    std::size_t pos = 0;
    int lineOfLast = 0;  // the file line of the byte counted last
    while (pos < end) {
        DefinitionLine line;
        line.firstLine = counter.line();
        bool afterLineFeed = false;  // an LF in the line makes a CR right after it data too
        while (pos < end) {
            lineOfLast = counter.line();
            const char c = bytes[pos];
            counter.pass(pos++);
            if (c == kNul) {
                ++layout.nulBytes;
                if (layout.nulLines.empty() || layout.nulLines.back() != lineOfLast) {
                    layout.nulLines.push_back(lineOfLast);
                }
                continue;
            }
            if (c == kCarriageReturn && !afterLineFeed) {
                if (pos < end && bytes[pos] == kLineFeed) {
                    counter.pass(pos++);
                }
                break;
            }
            afterLineFeed = c == kLineFeed;
            line.text.push_back(c);
        }
        line.endOffset = pos;
        line.lastLine = lineOfLast;
        layout.lines.push_back(std::move(line));
    }
    layout.crLfEnds = counter.crLf;
    layout.crEnds = counter.cr;
    layout.lfEnds = counter.lf;
    layout.fileLines = lineOfLast;

    if (mark != std::string_view::npos) {
        layout.endMarkLine = counter.line();
        const std::string_view after = bytes.substr(mark + 1);
        layout.bytesAfterEndMark = after.size();
        layout.textAfterEndMark = after.find_first_not_of("\x1A\r\n") != std::string_view::npos;
    }
    return layout;
}

}  // namespace dudi
