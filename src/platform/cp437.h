// Code page 437, the character set of the PC text screen, and its Unicode
// equivalents: the glyphs of all 256 codes, the control codes 01h-1Fh and 7Fh
// included, their UTF-8 for a terminal or a text stream, and the way back from
// a character typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dudi {

// The Unicode code point of the glyph of `code`; U+0000 for code 0.
char16_t cp437ToUnicode(std::uint8_t code);

// The UTF-8 that shows the glyph of `code`, 1 to 3 bytes. Code 0 shows as a
// space and FFh as U+00A0. No result holds a control character (C0, DEL or C1),
// so these bytes can go to a terminal whatever the code.
std::string_view cp437Utf8(std::uint8_t code);

// The code of a character (a key typed as text); empty when the code page has
// none. A glyph known under a second Unicode name is found by both (the ohm
// sign and Omega are EAh). The glyphs of the control codes 01h-1Fh are not
// taken back: a character typed as text never acts as an editing key or the break.
std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint);

}  // namespace dudi
