// The code page 437 glyph table, its UTF-8, and the way back from a character.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace dudi {
namespace {

// Decodes one UTF-8 sequence of 1 to 3 bytes; 0xFFFFFFFF when it is not one.
char32_t decode(std::string_view bytes) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto continuation = [&](std::size_t i) { return (b(i) & 0xC0) == 0x80; };
    if (bytes.size() == 1 && b(0) < 0x80) {
        return b(0);
    }
    if (bytes.size() == 2 && (b(0) & 0xE0) == 0xC0 && continuation(1)) {
        const char32_t cp = ((b(0) & 0x1Fu) << 6) | (b(1) & 0x3Fu);
        return cp >= 0x80 ? cp : 0xFFFFFFFF;
    }
    if (bytes.size() == 3 && (b(0) & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
        const char32_t cp = ((b(0) & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
        return cp >= 0x800 ? cp : 0xFFFFFFFF;
    }
    return 0xFFFFFFFF;
}

TEST(Cp437, GlyphsOfTheTable) {
    struct Case {
        std::uint8_t code;
        char16_t unicode;
    } cases[] = {
        {0x00, 0x0000}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0A, 0x25D9}, {0x0D, 0x266A},
        {0x10, 0x25BA}, {0x11, 0x25C4}, {0x1B, 0x2190}, {0x1F, 0x25BC}, {0x20, 0x0020},
        {'A', 'A'},     {0x7E, 0x007E}, {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9B, 0x00A2},
        {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xBA, 0x2551}, {0xBB, 0x2557}, {0xBC, 0x255D},
        {0xC8, 0x255A}, {0xC9, 0x2554}, {0xCD, 0x2550}, {0xE1, 0x00DF}, {0xE6, 0x00B5},
        {0xFA, 0x00B7}, {0xFE, 0x25A0}, {0xFF, 0x00A0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int{c.code});
        EXPECT_EQ(cp437ToUnicode(c.code), c.unicode);
    }
    EXPECT_EQ(cp437Utf8(0xCD), "\u2550");
    EXPECT_EQ(cp437Utf8(0x00), " ");
    EXPECT_EQ(cp437Utf8('x'), "x");
}

TEST(Cp437, EveryCodeIsOneSafeGlyph) {
    std::set<char32_t> seen;
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        const auto c = static_cast<std::uint8_t>(code);
        const std::string_view utf8 = cp437Utf8(c);
        const char32_t shown = decode(utf8);
        EXPECT_EQ(shown, code == 0 ? U' ' : char32_t{cp437ToUnicode(c)});
        EXPECT_TRUE(shown >= 0x20 && shown != 0x7F && !(shown >= 0x80 && shown < 0xA0));
        for (unsigned char byte : utf8) {
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F);
        }
        if (code >= 0x20 && code < 0x7F) {
            EXPECT_EQ(utf8, std::string(1, static_cast<char>(code)));
        }
        seen.insert(cp437ToUnicode(c));
    }
    EXPECT_EQ(seen.size(), 256u);
}

TEST(Cp437, CharactersBackToTheirCodes) {
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(testing::Message() << "code " << code);
        const auto c = static_cast<std::uint8_t>(code);
        const std::optional<std::uint8_t> back = cp437FromUnicode(cp437ToUnicode(c));
        if (code < 0x20) {
            EXPECT_EQ(back, std::nullopt) << "a control code's glyph is not taken back";
        } else {
            EXPECT_EQ(back, c);
        }
    }
    struct Case {
        char32_t character;
        std::optional<std::uint8_t> code;
    } cases[] = {
        {0x03B2, 0xE1},           // beta, for sharp s
        {0x03BC, 0xE6},           // mu, for micro
        {0x2126, 0xEA},           // ohm sign, for Omega
        {0x2208, 0xEE},           // element of, for epsilon
        {0x212B, 0x8F},           // angstrom sign, for A ring
        {0x000D, std::nullopt},   // CR
        {0x007F, std::nullopt},   // DEL
        {0x009B, std::nullopt},   // CSI, a C1 control
        {0x20AC, std::nullopt},   // euro: not in the code page
        {0x1F600, std::nullopt},  // beyond 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "U+" << std::hex << static_cast<std::uint32_t>(c.character));
        EXPECT_EQ(cp437FromUnicode(c.character), c.code);
    }
}

}  // namespace
}  // namespace dudi
