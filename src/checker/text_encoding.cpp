/*
 * Works out which encoding a file's bytes use, and reads and writes single UTF-8 sequences.
 * detectEncoding tries the user's choice, then byte order marks, then NUL patterns and last the
 * UTF-8 rule; the first match wins, so the order of its tests matters. utf8SequenceAt alone
 * decides what a valid multibyte sequence is, and firstNonUtf8 and looksUtf8 both step through the
 * text with it. No function keeps state between calls.
 */
#include "checker/text_encoding.h"

#include <algorithm>

namespace dudi {

namespace {

constexpr std::size_t kSample = 4096;  // the bytes the NUL pattern is judged on

// Unsigned, because a plain char may be signed and would then fail comparisons such as `< 0x80`.
// The index is not checked: callers keep it below the size.
std::uint8_t at(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

// substr stops at the end of the text, so a text shorter than the mark just compares unequal.
bool startsWith(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

// Whether, in units of `width` bytes, the bytes at `zeros` offsets are all NUL
// and those at `filled` are not all NUL: the pattern of mostly-ASCII text.
bool unitPattern(std::string_view bytes, std::size_t width, std::initializer_list<int> zeros,
                 int filled) {
    const std::size_t n = std::min(bytes.size(), kSample) / width * width;
    // At least two units are needed, and the whole file, not just the sample, must divide into
    // units.
    if (n < width * 2 || bytes.size() % width != 0) {
        return false;
    }
    std::size_t nonZero = 0;
    std::size_t units = 0;
    for (std::size_t i = 0; i < n; i += width) {
        for (int z : zeros) {
            if (at(bytes, i + static_cast<std::size_t>(z)) != 0) {
                return false;
            }
        }
        nonZero += at(bytes, i + static_cast<std::size_t>(filled)) != 0;
        ++units;
    }
    // More than half of the units must be filled: of two units both, of five at least three.
    return nonZero * 2 > units;
}

// UTF-16: three units in four or more have a NUL high byte, few a NUL low byte.
bool utf16Pattern(std::string_view bytes, int high) {
    const std::size_t n = std::min(bytes.size(), kSample) / 2 * 2;
    if (n < 4 || bytes.size() % 2 != 0) {
        return false;
    }
    std::size_t highZero = 0;
    std::size_t lowZero = 0;
    for (std::size_t i = 0; i < n; i += 2) {
        highZero += at(bytes, i + static_cast<std::size_t>(high)) == 0;
        lowZero += at(bytes, i + static_cast<std::size_t>(1 - high)) == 0;
    }
    const std::size_t units = n / 2;
    // Of 100 units, at least 75 need a NUL high byte and at most 9 may have a NUL low byte. Up to
    // ten units, a single NUL low byte refuses the pattern.
    return highZero * 4 >= units * 3 && lowZero * 10 < units;
}

}  // namespace

FileEncoding detectEncoding(std::string_view bytes, EncodingChoice choice) {
    using namespace std::string_view_literals;
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF"sv;
    if (choice == EncodingChoice::Cp437) {
        return {};
    }
    if (choice == EncodingChoice::Utf8) {
        const std::size_t mark = startsWith(bytes, kUtf8Mark) ? kUtf8Mark.size() : 0;
        // The offset counts from after the mark: EF BB BF 41 FF gives 1, not 4.
        return {Encoding::Utf8, mark, firstNonUtf8(bytes.substr(mark))};
    }
    // Must come before the UTF-16 test, since this mark begins with FF FE, the UTF-16 little
    // endian one.
    if (startsWith(bytes, "\xFF\xFE\x00\x00"sv)) {
        return {Encoding::Utf32LittleEndian, 4, std::nullopt};
    }
    if (startsWith(bytes, "\x00\x00\xFE\xFF"sv)) {
        return {Encoding::Utf32BigEndian, 4, std::nullopt};
    }
    if (startsWith(bytes, kUtf8Mark)) {
        const std::optional<std::size_t> bad = firstNonUtf8(bytes.substr(kUtf8Mark.size()));
        // The mark's length is kept even when the text falls back to Bytes, so utf8Mark() still
        // holds.
        return {bad ? Encoding::Bytes : Encoding::Utf8, kUtf8Mark.size(), bad};
    }
    if (startsWith(bytes, "\xFF\xFE"sv)) {
        return {Encoding::Utf16LittleEndian, 2, std::nullopt};
    }
    if (startsWith(bytes, "\xFE\xFF"sv)) {
        return {Encoding::Utf16BigEndian, 2, std::nullopt};
    }
    if (unitPattern(bytes, 4, {2, 3}, 0) && unitPattern(bytes, 4, {1, 2, 3}, 0)) {
        return {Encoding::Utf32LittleEndian, 0, std::nullopt};
    }
    if (unitPattern(bytes, 4, {0, 1}, 3) && unitPattern(bytes, 4, {0, 1, 2}, 3)) {
        return {Encoding::Utf32BigEndian, 0, std::nullopt};
    }
    if (utf16Pattern(bytes, 1)) {
        return {Encoding::Utf16LittleEndian, 0, std::nullopt};
    }
    if (utf16Pattern(bytes, 0)) {
        return {Encoding::Utf16BigEndian, 0, std::nullopt};
    }
    // Plain ASCII and an empty file end here as Bytes, since looksUtf8 wants at least one
    // multibyte sequence.
    return {looksUtf8(bytes) ? Encoding::Utf8 : Encoding::Bytes, 0, std::nullopt};
}

std::optional<std::size_t> firstNonUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (at(bytes, i) < 0x80) {
            ++i;
        } else if (const std::optional<Utf8Sequence> sequence = utf8SequenceAt(bytes, i)) {
            i += sequence->length;
        } else {
            // This is where the failed sequence starts, also when a later byte of it is the wrong
            // one.
            return i;
        }
    }
    return std::nullopt;
}

bool looksUtf8(std::string_view bytes) {
    const auto letterAt = [&](std::size_t i) {
        if (i >= bytes.size()) {
            return false;
        }
        const std::uint8_t c = at(bytes, i);
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    bool more = false;  // a sequence that is more than a box-drawing pair
    for (std::size_t i = 0; i < bytes.size();) {
        if (at(bytes, i) < 0x80) {
            ++i;
            continue;
        }
        const std::optional<Utf8Sequence> sequence = utf8SequenceAt(bytes, i);
        if (!sequence) {
            // One invalid byte settles it, so the loop runs to the end even once `more` is set.
            return false;
        }
        const bool boxPair = sequence->length == 2 && at(bytes, i + 1) >= 0xB0;
        // `i + 2` is the byte just after the sequence, because letterAt is reached only for
        // two-byte pairs.
        more = more || !boxPair || (i > 0 && letterAt(i - 1)) || letterAt(i + 2);
        i += sequence->length;
    }
    return more;
}

std::string encodingName(const FileEncoding& encoding) {
    std::string name;
    switch (encoding.encoding) {
        case Encoding::Bytes:
            // Returns at once, so a mark kept with Bytes is not named.
            return "code page 437";
        case Encoding::Utf8:
            name = "UTF-8";
            break;
        case Encoding::Utf16LittleEndian:
            name = "UTF-16 (little endian)";
            break;
        case Encoding::Utf16BigEndian:
            name = "UTF-16 (big endian)";
            break;
        case Encoding::Utf32LittleEndian:
            name = "UTF-32 (little endian)";
            break;
        case Encoding::Utf32BigEndian:
            name = "UTF-32 (big endian)";
            break;
    }
    return name + (encoding.markLength > 0 ? " with a byte order mark" : "");
}

std::optional<Utf8Sequence> utf8SequenceAt(std::string_view bytes, std::size_t i) {
    const std::uint8_t lead = at(bytes, i);
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t lowest = 0;
    // C0h and C1h could only begin overlong forms, F5h and up only values above 10FFFFh; 80h to
    // BFh never lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        lowest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + length > bytes.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const std::uint8_t next = at(bytes, i + k);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each following byte adds six bits: C3 A9 gives 3, then 3 * 64 + 29h = E9h.
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 is overlong, ED A0 80 is the surrogate
    // D800h, and F4 90 80 80 is 110000h.
    if (codePoint < lowest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::nullopt;
    }
    return Utf8Sequence{codePoint, length};
}

std::string utf8Of(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        // The reverse of utf8SequenceAt: E9h gives C0h | 3 = C3h, then 80h | 29h = A9h.
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

}  // namespace dudi
