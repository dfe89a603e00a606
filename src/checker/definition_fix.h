// A corrected copy of a definition file: CR LF line ends, the text in code
// page 437 where the file is UTF-8, UTF-16 or UTF-32, no byte order mark. A
// file of code page 437 text keeps its bytes, whatever pairs of them would
// read as UTF-8. Header lines (what the screen shows) are always converted;
// command lines only when asked, since a UTF-8 shell wants them as they are:
// kept, they stay UTF-8. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checker/text_encoding.h"

namespace dudi {

struct Unconvertible {
    int line = 0;  // in the copy
    char32_t codePoint = 0;
};

struct DefinitionFix {
    std::string bytes;  // the copy
    FileEncoding encoding;
    int lineEndsChanged = 0;                   // LF alone and CR alone made CR LF
    int charactersConverted = 0;               // UTF-8, UTF-16 or UTF-32 characters made one byte
    std::vector<Unconvertible> unconvertible;  // each written as "?"
};

// `encoding`: the file's, as detectEncoding judged it or the user said it. A
// text said to be UTF-8 that is not (notUtf8At) is taken as its bytes; the
// caller refuses to write such a copy.
DefinitionFix fixDefinition(std::string_view bytes, const FileEncoding& encoding,
                            bool convertCommandLines);

}  // namespace dudi
