// The character sets' tables, built at compile time.
#include "platform/character_set.h"

#include <string>

#include "platform/cp437.h"

namespace dudi {

namespace {

// The Unicode code points of bytes A0h-FFh of an 8-bit set (0: no character).
using UpperHalf = std::array<char16_t, 96>;

// ISO 8859-1 agrees with Unicode from A0h up, so the half is computed: byte E9h is index 49h and
// holds 00E9h.
constexpr UpperHalf kLatin1 = [] {
    UpperHalf half{};
    for (std::size_t i = 0; i < half.size(); ++i) {
        half[i] = static_cast<char16_t>(0xA0 + i);
    }
    return half;
}();

// Position carries the meaning: index i is byte A0h + i, so the second entry, 0104h, is byte A1h.
// An entry left out would shift those after it and leave a zero at the end, and the code would
// still compile.
constexpr UpperHalf kLatin2{
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};
// Latin-1 with eight positions changed; A4h, for one, is the euro sign 20ACh here.
constexpr UpperHalf kLatin9{
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x20AC, 0x00A5, 0x0160, 0x00A7,  // A0
    0x0161, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x017D, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x017E, 0x00B9, 0x00BA, 0x00BB, 0x0152, 0x0153, 0x0178, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};
constexpr UpperHalf kKoi8R{
    0x2550, 0x2551, 0x2552, 0x0451, 0x2553, 0x2554, 0x2555, 0x2556,  // A0
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x255C, 0x255D, 0x255E,  // A8
    0x255F, 0x2560, 0x2561, 0x0401, 0x2562, 0x2563, 0x2564, 0x2565,  // B0
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x256B, 0x256C, 0x00A9,  // B8
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  // C0
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  // C8
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  // D0
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  // D8
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  // E0
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  // E8
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  // F0
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,  // F8
};
constexpr UpperHalf kKoi8U{
    0x2550, 0x2551, 0x2552, 0x0451, 0x0454, 0x2554, 0x0456, 0x0457,  // A0
    0x2557, 0x2558, 0x2559, 0x255A, 0x255B, 0x0491, 0x255D, 0x255E,  // A8
    0x255F, 0x2560, 0x2561, 0x0401, 0x0404, 0x2563, 0x0406, 0x0407,  // B0
    0x2566, 0x2567, 0x2568, 0x2569, 0x256A, 0x0490, 0x256C, 0x00A9,  // B8
    0x044E, 0x0430, 0x0431, 0x0446, 0x0434, 0x0435, 0x0444, 0x0433,  // C0
    0x0445, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E,  // C8
    0x043F, 0x044F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0436, 0x0432,  // D0
    0x044C, 0x044B, 0x0437, 0x0448, 0x044D, 0x0449, 0x0447, 0x044A,  // D8
    0x042E, 0x0410, 0x0411, 0x0426, 0x0414, 0x0415, 0x0424, 0x0413,  // E0
    0x0425, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E,  // E8
    0x041F, 0x042F, 0x0420, 0x0421, 0x0422, 0x0423, 0x0416, 0x0412,  // F0
    0x042C, 0x042B, 0x0417, 0x0428, 0x042D, 0x0429, 0x0427, 0x042A,  // F8
};
// CP437 has no Cyrillic letters and this half has no frame pieces, so only shared signs gain a
// byte, such as the plus-minus sign 00B1h at B1h.
constexpr UpperHalf kCp1251{
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// The ASCII stand-in of each glyph that is not ASCII itself, by code.
constexpr std::string_view kStandIns =
    " oo*****#oo*****><|!PS-|^v><L-^v"  // 00-1F
    "                                "  // 20-3F: ASCII
    "                                "  // 40-5F: ASCII
    "                               ^"  // 60-7F: ASCII, 7F the house
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80-9F
    "aiounNao?--?"
    "?!<>###|++++++|+++++"               // A0-BF (two literals: no trigraph)
    "++++-++++++++=+++++++++++++#####"   // C0-DF
    "asGpSsutFOOd8fen=+><()/~o..vn2# ";  // E0-FF
// The string is indexed directly by the CP437 code, so a character added or dropped in one row
// would misplace the later rows; the length check stops the build then.
static_assert(kStandIns.size() == 256);

// The unit has to be a whole code point, since surrogates are not paired; three bytes are then
// enough for every value up to FFFFh.
constexpr EncodedGlyph utf8Glyph(char16_t unit) {
    EncodedGlyph g;
    if (unit == 0) {
        // A glyph without a character still has to fill its cell, which a NUL byte sent to a
        // terminal would not do.
        g.bytes[0] = ' ';
        g.size = 1;
    } else if (unit < 0x80) {
        g.bytes[0] = static_cast<char>(unit);
        g.size = 1;
    } else if (unit < 0x800) {
        // Two bytes, the upper five bits and then the lower six: 00E9h gives C3h A9h.
        g.bytes[0] = static_cast<char>(0xC0 | (unit >> 6));
        g.bytes[1] = static_cast<char>(0x80 | (unit & 0x3F));
        g.size = 2;
    } else {
        // Three bytes, split four, six and six bits: 2550h gives E2h 95h 90h.
        g.bytes[0] = static_cast<char>(0xE0 | (unit >> 12));
        g.bytes[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (unit & 0x3F));
        g.size = 3;
    }
    return g;
}

constexpr EncodedGlyph oneByte(char byte) {
    EncodedGlyph g;
    g.bytes[0] = byte;
    g.size = 1;
    return g;
}

constexpr GlyphTable utf8Table() {
    GlyphTable table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
        table[code] = utf8Glyph(kCp437Unicode[code]);
    }
    return table;
}

// `half` empty: ASCII alone.
constexpr GlyphTable eightBitTable(const UpperHalf* half) {
    GlyphTable table{};
    for (std::size_t code = 0; code < table.size(); ++code) {
        const char16_t unit = kCp437Unicode[code];
        // The test is on the Unicode value, not on the code: a control-range code whose glyph lies
        // outside ASCII goes on to the search below. 7Fh is left out because as a byte it is the
        // DEL control.
        if (unit >= 0x20 && unit < 0x7F) {
            table[code] = oneByte(static_cast<char>(unit));
            continue;
        }
        table[code] = oneByte(kStandIns[code]);
        // The null test comes before size() is read, so ASCII skips the search altogether.
        for (std::size_t i = 0; half != nullptr && i < half->size(); ++i) {
            if ((*half)[i] == unit) {
                // The index becomes the byte again, so the bytes sent are A0h or above, or ASCII;
                // 80h-9Fh, control codes in the ISO 8859 sets, do not come out.
                table[code] = oneByte(static_cast<char>(0xA0 + i));
                break;
            }
        }
    }
    return table;
}

// Built once for the whole program, which lets glyphTable() hand out references to them.
constexpr GlyphTable kUtf8 = utf8Table();
constexpr GlyphTable kAscii = eightBitTable(nullptr);
constexpr GlyphTable kLatin1Glyphs = eightBitTable(&kLatin1);
constexpr GlyphTable kLatin2Glyphs = eightBitTable(&kLatin2);
constexpr GlyphTable kLatin9Glyphs = eightBitTable(&kLatin9);
constexpr GlyphTable kKoi8RGlyphs = eightBitTable(&kKoi8R);
constexpr GlyphTable kKoi8UGlyphs = eightBitTable(&kKoi8U);
constexpr GlyphTable kCp1251Glyphs = eightBitTable(&kCp1251);

// A name as it is compared: lower case, without '-' and '_'.
std::string folded(std::string_view name) {
    std::string f;
    for (char c : name) {
        if (c == '-' || c == '_') {
            continue;
        }
        // Compared by range and not with tolower(), so the result does not depend on the locale.
        // Other characters stay, dots included: "ANSI_X3.4-1968" becomes "ansix3.41968".
        f.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return f;
}

// Plain also covers an empty name. It leaves the question open for the next source, while Set and
// Unknown settle it.
enum class Named { Set, Plain, Unknown };

// What a codeset's name says: a set known here, plain ASCII, or another set.
Named named(std::string_view name, CharacterSet& set) {
    struct Name {
        std::string_view name;
        CharacterSet set;
    };
    // Names are listed in folded form; one written with a hyphen or a capital would not match. The
    // Windows 1252 names share Latin-1 because the two agree from A0h up, the only half the tables
    // use.
    static constexpr Name kNames[] = {
        {"utf8", CharacterSet::Utf8},          {"iso88591", CharacterSet::Latin1},
        {"latin1", CharacterSet::Latin1},      {"cp1252", CharacterSet::Latin1},
        {"windows1252", CharacterSet::Latin1}, {"iso88592", CharacterSet::Latin2},
        {"latin2", CharacterSet::Latin2},      {"iso885915", CharacterSet::Latin9},
        {"latin9", CharacterSet::Latin9},      {"koi8r", CharacterSet::Koi8R},
        {"koi8u", CharacterSet::Koi8U},        {"cp1251", CharacterSet::Cp1251},
        {"windows1251", CharacterSet::Cp1251},
    };
    const std::string f = folded(name);
    for (const Name& n : kNames) {
        if (f == n.name) {
            // The caller's set is written only on a match; with Plain or Unknown it keeps its
            // value.
            set = n.set;
            return Named::Set;
        }
    }
    if (f.empty() || f == "ansix3.41968" || f == "ascii" || f == "usascii" || f == "646") {
        return Named::Plain;
    }
    return Named::Unknown;
}

// The codeset part of a locale name: after the '.', before any '@'.
std::string_view codesetOfName(std::string_view localeName) {
    const std::size_t dot = localeName.find('.');
    if (dot == std::string_view::npos) {
        // An empty codeset, which named() takes as Plain: a name like "C" says nothing about the
        // set.
        return {};
    }
    const std::string_view rest = localeName.substr(dot + 1);
    // Without an '@', find() gives npos and substr() runs to the end. "de_DE.ISO-8859-15@euro"
    // gives "ISO-8859-15", a view into the caller's text.
    return rest.substr(0, rest.find('@'));
}

}  // namespace

// Asks the codeset first and the locale's name only when the codeset is plain ASCII or empty.
// "ANSI_X3.4-1968" with "pl_PL.ISO-8859-2" gives Latin2; with "C" it gives Utf8.
CharacterSet characterSetOf(std::string_view codeset, std::string_view localeName) {
    CharacterSet set = CharacterSet::Utf8;
    switch (named(codeset, set)) {
        case Named::Set:
            return set;
        case Named::Unknown:
            // The upper bytes of an unlisted set are not known here, so only ASCII is used, and
            // the locale's name is not consulted.
            return CharacterSet::Ascii;
        case Named::Plain:
            break;
    }
    switch (named(codesetOfName(localeName), set)) {
        case Named::Set:
            return set;
        case Named::Unknown:
            return CharacterSet::Ascii;
        case Named::Plain:
            break;
    }
    // Neither source named more than ASCII, and the answer is UTF-8. CharacterSet::Ascii thus
    // comes only from a codeset that is not recognised, not from one named ASCII.
    return CharacterSet::Utf8;
}

const GlyphTable& glyphTable(CharacterSet set) {
    // Without a default case a compiler can warn when a new set is not handled; a value outside
    // the enumerators falls through to the UTF-8 table below.
    switch (set) {
        case CharacterSet::Utf8:
            return kUtf8;
        case CharacterSet::Ascii:
            return kAscii;
        case CharacterSet::Latin1:
            return kLatin1Glyphs;
        case CharacterSet::Latin2:
            return kLatin2Glyphs;
        case CharacterSet::Latin9:
            return kLatin9Glyphs;
        case CharacterSet::Koi8R:
            return kKoi8RGlyphs;
        case CharacterSet::Koi8U:
            return kKoi8UGlyphs;
        case CharacterSet::Cp1251:
            return kCp1251Glyphs;
    }
    return kUtf8;
}

}  // namespace dudi
