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
#include "selector/dudi_table.h"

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
    FileEncoding encoding;          // a byte order mark, UTF-8, UTF-16 or UTF-32
};

DefinitionLayout scanDefinition(std::string_view bytes,
                                EncodingChoice choice = EncodingChoice::Judged);

// Header lines are taken apart by the selector's own rule: parseHeaderLine
// in selector/dudi_table.h.

}  // namespace dudi
