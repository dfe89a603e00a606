// The code page 437 glyph table, its UTF-8, and the way back from a character.
#include "platform/cp437.h"

#include "platform/character_set.h"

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

// Which set a locale names: by its codeset, and by its name when the C library
// reports only ASCII (the C locale, or a locale it could not load).
TEST(CharacterSet, OfTheLocale) {
    struct Case {
        const char* codeset;
        const char* name;
        CharacterSet set;
    } cases[] = {
        {"UTF-8", "en_US.UTF-8", CharacterSet::Utf8},
        {"ANSI_X3.4-1968", "", CharacterSet::Utf8},
        {"ANSI_X3.4-1968", "C", CharacterSet::Utf8},
        {"ANSI_X3.4-1968", "POSIX", CharacterSet::Utf8},
        {"ANSI_X3.4-1968", "de_DE", CharacterSet::Utf8},
        {"ANSI_X3.4-1968", "en_US.utf8", CharacterSet::Utf8},
        {"ISO-8859-1", "de_DE", CharacterSet::Latin1},
        {"ANSI_X3.4-1968", "de_DE.ISO-8859-1", CharacterSet::Latin1},
        {"ANSI_X3.4-1968", "fr_FR.iso885915@euro", CharacterSet::Latin9},
        {"ISO-8859-15", "fr_FR@euro", CharacterSet::Latin9},
        {"ANSI_X3.4-1968", "pl_PL.ISO8859-2", CharacterSet::Latin2},
        {"KOI8-R", "ru_RU.KOI8-R", CharacterSet::Koi8R},
        {"ANSI_X3.4-1968", "ru_RU.koi8r", CharacterSet::Koi8R},
        {"KOI8-U", "uk_UA.KOI8-U", CharacterSet::Koi8U},
        {"CP1251", "be_BY.CP1251", CharacterSet::Cp1251},
        {"", "ru_RU.windows-1251", CharacterSet::Cp1251},
        {"CP1252", "", CharacterSet::Latin1},
        // A set not known here: ASCII and stand-ins, never bytes it may read otherwise.
        {"EUC-JP", "ja_JP.eucJP", CharacterSet::Ascii},
        {"ANSI_X3.4-1968", "zh_CN.GB18030", CharacterSet::Ascii},
        // The codeset, when it names a set, wins over the name.
        {"UTF-8", "ru_RU.KOI8-R", CharacterSet::Utf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.codeset << " / " << c.name);
        EXPECT_EQ(characterSetOf(c.codeset, c.name), c.set);
    }
}

// Every glyph in every 8-bit set is one byte, never a control code (00h-1Fh,
// 7Fh, 80h-9Fh); printable ASCII is itself; a glyph the set has is its byte,
// one it lacks an ASCII stand-in.
TEST(CharacterSet, EightBitGlyphs) {
    for (CharacterSet set :
         {CharacterSet::Ascii, CharacterSet::Latin1, CharacterSet::Latin2, CharacterSet::Latin9,
          CharacterSet::Koi8R, CharacterSet::Koi8U, CharacterSet::Cp1251}) {
        SCOPED_TRACE(testing::Message() << "set " << static_cast<int>(set));
        for (unsigned code = 0; code < 256; ++code) {
            const std::string_view g = glyphBytes(set, static_cast<std::uint8_t>(code));
            ASSERT_EQ(g.size(), 1u) << code;
            const auto b = static_cast<unsigned char>(g[0]);
            EXPECT_FALSE(b < 0x20 || (b >= 0x7F && b < 0xA0)) << "code " << code;
            if (set == CharacterSet::Ascii) {
                EXPECT_LT(b, 0x7F) << "code " << code;
            }
            if (code >= 0x20 && code < 0x7F) {
                EXPECT_EQ(b, code);
            }
        }
    }
    struct Case {
        CharacterSet set;
        std::uint8_t code;
        char byte;
    } cases[] = {
        {CharacterSet::Latin1, 0x82, '\xE9'},  // e acute
        {CharacterSet::Latin1, 0xE1, '\xDF'},  // sharp s
        {CharacterSet::Latin1, 0xAB, '\xBD'},  // one half
        {CharacterSet::Latin9, 0xAB, '?'},     // no one half in Latin-9
        {CharacterSet::Latin1, 0xFF, '\xA0'},  // no-break space
        {CharacterSet::Latin1, 0xC9, '+'},     // box corner
        {CharacterSet::Latin1, 0xCD, '='},     // double line
        {CharacterSet::Latin1, 0xBA, '|'},    {CharacterSet::Latin1, 0xB1, '#'},  // shade
        {CharacterSet::Latin1, 0x00, ' '},    {CharacterSet::Latin2, 0x82, '\xE9'},
        {CharacterSet::Latin2, 0x85, 'a'},    // a grave: not in Latin-2
        {CharacterSet::Koi8R, 0xC9, '\xA5'},  // the double box drawing of KOI8-R
        {CharacterSet::Koi8R, 0xCD, '\xA0'},  {CharacterSet::Koi8R, 0xBA, '\xA1'},
        {CharacterSet::Koi8R, 0xC4, '-'},  // single lines lie in 80h-9Fh there
        {CharacterSet::Koi8R, 0xF8, 'o'},  // so does the degree sign
        {CharacterSet::Koi8R, 0x82, 'e'},     {CharacterSet::Cp1251, 0xF8, '\xB0'},
        {CharacterSet::Cp1251, 0xCD, '='},    {CharacterSet::Ascii, 0x81, 'u'},
        {CharacterSet::Ascii, 0x01, 'o'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "set " << static_cast<int>(c.set) << " code " << int{c.code});
        EXPECT_EQ(glyphBytes(c.set, c.code), std::string_view(&c.byte, 1));
    }
    EXPECT_EQ(glyphBytes(CharacterSet::Utf8, 0xC9), "\u2554");
}

}  // namespace
}  // namespace dudi
