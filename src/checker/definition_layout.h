// The definition file as bytes: the lines the selector reads out of them, where
// each stands in the file as an editor numbers its lines, and what the reading
// passes over without a word (NUL bytes, LF alone, text after a Ctrl-Z). Pure.
//
// An editor ends a line at CR LF, LF or CR; the selector ends one at CR or
// CR LF only, drops NUL bytes and stops at the first 1Ah byte. Line numbers
// count from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/text_encoding.h"

namespace dudi {

struct DefinitionLine {
    std::string text;   // as the selector reads it, without its end
    int firstLine = 1;  // the file lines it spans
    int lastLine = 1;
    std::size_t endOffset = 0;  // just after its line end: the file up to here holds it whole
};

struct DefinitionLayout {
    std::vector<DefinitionLine> lines;
    int fileLines = 0;  // up to the end as the selector sees it
    int crLfEnds = 0;
    int crEnds = 0;
    int lfEnds = 0;
    int nulBytes = 0;
    std::vector<int> nulLines;       // each file line holding NUL bytes, once
    std::optional<int> endMarkLine;  // the line of the first 1Ah byte
    std::size_t bytesAfterEndMark = 0;
    bool textAfterEndMark = false;  // any byte after it but 1Ah, CR and LF
    FileEncoding encoding;          // a byte order mark, UTF-16 or UTF-32
};

DefinitionLayout scanDefinition(std::string_view bytes);

// A header line taken apart by the reader's rule: the first "***", then a
// colour code "#", up to two characters, "#", then the title.
struct HeaderLine {
    enum class Code {
        None,      // no "#" right after "***"
        Taken,     // "#", zero to two characters, "#"
        TooLong,   // a closing "#" after more than two characters: not a code
        Unclosed,  // no closing "#": not a code
    };
    std::size_t marker = 0;  // offset of the first "***"
    Code code = Code::None;
    std::string codeText;  // between the two "#" when taken
    std::string title;     // in full, before the cut to 30 characters
};

// Empty when the line is a command line (no "***" in it).
std::optional<HeaderLine> parseHeaderLine(std::string_view line);

}  // namespace dudi
