// How the bytes of a file are encoded, as far as a definition file cares: the
// byte order marks and the patterns of NUL bytes of UTF-16 and UTF-32, and the
// multibyte sequences of UTF-8. The selector itself knows none of this: it
// reads bytes, each one a glyph of code page 437. Pure.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dudi {

enum class Encoding {
    Bytes,  // one byte a character (ASCII, code page 437, or UTF-8 without a mark)
    Utf8WithMark,
    Utf16LittleEndian,
    Utf16BigEndian,
    Utf32LittleEndian,
    Utf32BigEndian,
};

struct FileEncoding {
    Encoding encoding = Encoding::Bytes;
    std::size_t markLength = 0;  // the byte order mark at the start, 0 when none
};

// By the byte order mark, else by where the NUL bytes stand.
FileEncoding detectEncoding(std::string_view bytes);

// "UTF-16 (little endian)", "UTF-8 with a byte order mark", ...
std::string encodingName(const FileEncoding& encoding);

bool isWide(Encoding encoding);

// The code point of the valid UTF-8 multibyte sequence (2 to 4 bytes, the
// shortest form, no surrogate) at `bytes[at]`, and its length; empty for an
// ASCII byte or any other byte.
struct Utf8Sequence {
    char32_t codePoint = 0;
    std::size_t length = 0;
};
std::optional<Utf8Sequence> utf8SequenceAt(std::string_view bytes, std::size_t at);

// The UTF-8 of a code point.
std::string utf8Of(char32_t codePoint);

}  // namespace dudi
