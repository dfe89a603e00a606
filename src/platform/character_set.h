// The character set the output is written in, and the bytes that show each
// code page 437 glyph in it.
//
// UTF-8 shows every glyph. An 8-bit set shows a glyph as its own byte where it
// has one in A0h-FFh, and as an ASCII stand-in otherwise (a box's corner as
// '+', its double line as '=', a shade as '#', an accented letter as the
// letter); a byte from 80h to 9Fh is never written, since on an 8-bit
// terminal those are control codes. Code 0 is a space in every set.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dudi {

enum class CharacterSet {
    Utf8,
    Ascii,   // a set not known here: printable ASCII and stand-ins only
    Latin1,  // ISO-8859-1, and CP1252, whose A0h-FFh are the same
    Latin2,  // ISO-8859-2
    Latin9,  // ISO-8859-15
    Koi8R,
    Koi8U,
    Cp1251,
};

// The set named by a locale: its codeset as the C library reports it
// (`nl_langinfo(CODESET)`), or else the locale's name (LC_ALL, LC_CTYPE or
// LANG, as "ru_RU.KOI8-R" or "de_DE.iso885915@euro").
//   - A codeset naming UTF-8 or a set known here is that set.
//   - A codeset that is ASCII or empty is the C locale, or a locale the C
//     library could not load: the name's codeset decides the same way; a name
//     without one (empty, "C", "POSIX", "de_DE") is UTF-8, as a modern terminal is.
//   - Any other codeset, or name's codeset, is a set not known here: Ascii.
// Names are compared without case, '-' and '_' ("ISO-8859-1", "iso88591").
CharacterSet characterSetOf(std::string_view codeset, std::string_view localeName);

// The bytes that show one glyph: 1 to 3.
struct EncodedGlyph {
    std::array<char, 3> bytes{};
    std::uint8_t size = 0;
    constexpr std::string_view view() const { return {bytes.data(), size}; }
};
using GlyphTable = std::array<EncodedGlyph, 256>;

// The glyphs of all 256 codes in `set`.
const GlyphTable& glyphTable(CharacterSet set);

inline std::string_view glyphBytes(CharacterSet set, std::uint8_t code) {
    return glyphTable(set)[code].view();
}

// The UTF-8 that shows the glyph of `code`, 1 to 3 bytes. Code 0 shows as a
// space and FFh as U+00A0. No result holds a control character (C0, DEL or C1),
// so these bytes can go to a terminal whatever the code.
inline std::string_view cp437Utf8(std::uint8_t code) {
    return glyphBytes(CharacterSet::Utf8, code);
}

}  // namespace dudi
