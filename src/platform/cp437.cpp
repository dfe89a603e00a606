// The code page 437 table. 20h-7Eh are ASCII; 01h-1Fh and 7Fh are the glyphs
// the PC shows for them; 80h-FFh the standard code page.
#include "platform/cp437.h"

#include <array>
#include <utility>

namespace dudi {

namespace {

// Characters that code page 437 holds under a second Unicode name.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 5> kAlternativeNames{{
    {0x03B2, 0xE1},  // beta for sharp s
    {0x03BC, 0xE6},  // mu for micro
    {0x2126, 0xEA},  // ohm sign for omega
    {0x2208, 0xEE},  // element of for epsilon
    {0x212B, 0x8F},  // angstrom sign for A ring
}};

}  // namespace

char16_t cp437ToUnicode(std::uint8_t code) {
    return kCp437Unicode[code];
}

std::optional<std::uint8_t> cp437FromUnicode(char32_t codePoint) {
    if (codePoint >= 0x20 && codePoint < 0x7F) {
        return static_cast<std::uint8_t>(codePoint);
    }
    for (unsigned code = 0x7F; code <= 0xFF; ++code) {
        if (kCp437Unicode[code] == codePoint) {
            return static_cast<std::uint8_t>(code);
        }
    }
    for (const auto& [alternative, code] : kAlternativeNames) {
        if (alternative == codePoint) {
            return code;
        }
    }
    return std::nullopt;
}

}  // namespace dudi
