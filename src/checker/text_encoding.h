// How the bytes of a file are encoded, as far as a definition file cares: the
// byte order marks and the patterns of NUL bytes of UTF-16 and UTF-32, and the
// multibyte sequences of UTF-8. The selector itself knows none of this: it
// reads bytes, each one a glyph of code page 437. Pure.
//
// The text is judged on the whole file, never line by line. It is UTF-8 when
// every byte from 80h up is part of a valid UTF-8 sequence and at least one
// sequence is more than box drawing that happens to pair up. Code page 437
// draws boxes and blocks with B0h to DFh; a glyph of C2h to DFh followed by one
// of B0h to BFh (`═╗` CDh BBh, `─┐` C4h BFh, `├┤` C3h B4h) is also a valid
// two-byte sequence. Such a pair counts as UTF-8 only beside an ASCII letter
// (`Müll`, `Größe`); a sequence of three or four bytes, or of two whose second
// byte is 80h to AFh (`é` C3h A9h), counts wherever it stands. Any other file
// is code page 437. Where the guess is wrong, the user says it (EncodingChoice).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dudi {

enum class Encoding {
    Bytes,  // one byte a character: code page 437 (ASCII among it)
    Utf8,   // with or without a byte order mark
    Utf16LittleEndian,
    Utf16BigEndian,
    Utf32LittleEndian,
    Utf32BigEndian,
};

// UTF-16 or UTF-32.
constexpr bool isWide(Encoding encoding) {
    return encoding != Encoding::Bytes && encoding != Encoding::Utf8;
}

struct FileEncoding {
    Encoding encoding = Encoding::Bytes;
    std::size_t markLength = 0;  // the byte order mark at the start, 0 when none
    // Text said to be UTF-8 (by a UTF-8 byte order mark, or by the user) that
    // is not: the offset of its first byte from 80h up that is part of no
    // valid sequence. With a mark alone the text is then code page 437 (Bytes);
    // said by the user, it stays Utf8 and may not be converted.
    std::optional<std::size_t> notUtf8At;

    // A UTF-8 byte order mark, whatever the text after it.
    bool utf8Mark() const { return markLength > 0 && !isWide(encoding); }
};

// How the text of a file is taken: judged from the file, or as the user says.
enum class EncodingChoice { Judged, Cp437, Utf8 };

// Judged: by the byte order mark, else by where the NUL bytes stand, else by
// the UTF-8 rule above. Cp437: one byte a character, whatever the file looks
// like. Utf8: UTF-8 after a UTF-8 mark, if any.
FileEncoding detectEncoding(std::string_view bytes, EncodingChoice choice = EncodingChoice::Judged);

// The offset of the first byte from 80h up in `bytes` that is part of no
// valid UTF-8 sequence; empty when all are.
std::optional<std::size_t> firstNonUtf8(std::string_view bytes);

// Whether `bytes` is UTF-8 text by the rule above.
bool looksUtf8(std::string_view bytes);

// "UTF-16 (little endian)", "UTF-8 with a byte order mark", "code page 437", ...
std::string encodingName(const FileEncoding& encoding);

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
