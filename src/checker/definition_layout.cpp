#include "checker/definition_layout.h"

namespace dudi {

namespace {

constexpr char kNul = '\x00';
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr char kEndOfFile = '\x1A';

// The file line of every byte offset, and the line-end counts, up to `end`.
struct LineNumbers {
    std::vector<int> lineOf;  // lineOf[offset], offsets 0 to end
    int crLf = 0;
    int cr = 0;
    int lf = 0;
};

LineNumbers numberLines(std::string_view bytes, std::size_t end) {
    LineNumbers numbers;
    numbers.lineOf.resize(end + 1);
    int line = 1;
    for (std::size_t i = 0; i < end; ++i) {
        numbers.lineOf[i] = line;
        const char c = bytes[i];
        if (c == kLineFeed) {
            const bool afterCr = i > 0 && bytes[i - 1] == kCarriageReturn;
            ++(afterCr ? numbers.crLf : numbers.lf);
            ++line;
        } else if (c == kCarriageReturn && (i + 1 >= end || bytes[i + 1] != kLineFeed)) {
            ++numbers.cr;
            ++line;
        }
    }
    numbers.lineOf[end] = line;
    return numbers;
}

}  // namespace

DefinitionLayout scanDefinition(std::string_view bytes) {
    DefinitionLayout layout;
    const std::size_t mark = bytes.find(kEndOfFile);
    const std::size_t end = mark == std::string_view::npos ? bytes.size() : mark;
    const LineNumbers numbers = numberLines(bytes, end);
    layout.crLfEnds = numbers.crLf;
    layout.crEnds = numbers.cr;
    layout.lfEnds = numbers.lf;
    layout.fileLines = end == 0 ? 0 : numbers.lineOf[end - 1];

    if (mark != std::string_view::npos) {
        layout.endMarkLine = numbers.lineOf[end];
        const std::string_view after = bytes.substr(mark + 1);
        layout.bytesAfterEndMark = after.size();
        layout.textAfterEndMark = after.find_first_not_of("\x1A\r\n") != std::string_view::npos;
    }

    // The lines as the selector's line reading cuts them.
    std::size_t pos = 0;
    while (pos < end) {
        DefinitionLine line;
        line.firstLine = numbers.lineOf[pos];
        bool afterLineFeed = false;  // an LF in the line makes a CR right after it data too
        while (pos < end) {
            const char c = bytes[pos++];
            if (c == kNul) {
                ++layout.nulBytes;
                const int at = numbers.lineOf[pos - 1];
                if (layout.nulLines.empty() || layout.nulLines.back() != at) {
                    layout.nulLines.push_back(at);
                }
                continue;
            }
            if (c == kCarriageReturn && !afterLineFeed) {
                if (pos < end && bytes[pos] == kLineFeed) {
                    ++pos;
                }
                break;
            }
            afterLineFeed = c == kLineFeed;
            line.text.push_back(c);
        }
        line.endOffset = pos;
        line.lastLine = numbers.lineOf[pos - 1];
        layout.lines.push_back(std::move(line));
    }
    return layout;
}

std::optional<HeaderLine> parseHeaderLine(std::string_view line) {
    const std::size_t marker = line.find("***");
    if (marker == std::string_view::npos) {
        return std::nullopt;
    }
    HeaderLine::Code code = HeaderLine::Code::None;
    std::string_view codeText;
    std::size_t titleStart = marker + 3;
    if (titleStart < line.size() && line[titleStart] == '#') {
        const std::size_t closing = line.find('#', titleStart + 1);
        if (closing == std::string_view::npos) {
            code = HeaderLine::Code::Unclosed;
        } else if (closing - titleStart - 1 > 2) {
            code = HeaderLine::Code::TooLong;
        } else {
            code = HeaderLine::Code::Taken;
            codeText = line.substr(titleStart + 1, closing - titleStart - 1);
            titleStart = closing + 1;
        }
    }
    const std::string_view title =
        titleStart < line.size() ? line.substr(titleStart) : std::string_view();
    return HeaderLine{marker, code, std::string(codeText), std::string(title)};
}

}  // namespace dudi
