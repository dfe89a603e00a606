/*
 * Rewrites a definition file's bytes with every line end as CR LF and its header lines in code
 * page 437. The text after the byte order mark is first decoded whole into units, which are then
 * gathered line by line. Each line goes to the writer only when its end is met, because "***"
 * anywhere in it decides whether it is converted. The writer appends to the result and keeps its
 * tallies, so lines must reach it in file order.
 */
#include "checker/definition_fix.h"

#include "platform/cp437.h"

namespace dudi {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// One character of the file: a code point decoded, or a byte kept as it is
// (a byte of no UTF-8 sequence, already a code page 437 code).
struct Unit {
    char32_t value = 0;
    bool raw = false;
};

std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

// Yields one unit per code point. A surrogate pair is joined: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600. A half without its partner becomes the replacement character, and
// decoding resumes at the next unit.
std::vector<Unit> decodeWide(std::string_view bytes, Encoding encoding) {
    const bool utf32 =
        encoding == Encoding::Utf32LittleEndian || encoding == Encoding::Utf32BigEndian;
    const bool little =
        encoding == Encoding::Utf16LittleEndian || encoding == Encoding::Utf32LittleEndian;
    const std::size_t width = utf32 ? 4 : 2;
    const auto unitAt = [&](std::size_t i) {
        char32_t value = 0;
        for (std::size_t k = 0; k < width; ++k) {
            // Takes the most significant byte first in either order: little-endian 41 00 reads
            // index 1, then 0, giving 0x41.
            const std::size_t index = little ? i + width - 1 - k : i + k;
            value = (value << 8) | byteAt(bytes, index);
        }
        return value;
    };
    std::vector<Unit> units;
    std::size_t i = 0;
    for (; i + width <= bytes.size(); i += width) {
        char32_t value = unitAt(i);
        // The size test keeps the look at the second half inside the buffer.
        if (!utf32 && value >= 0xD800 && value <= 0xDBFF && i + 2 * width <= bytes.size()) {
            const char32_t low = unitAt(i + width);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
                i += width;
            }
        }
        if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
            value = kReplacement;
        }
        units.push_back(Unit{value, false});
    }
    if (i < bytes.size()) {
        units.push_back(Unit{kReplacement, false});  // a unit cut short at the end
    }
    return units;
}

// `utf8`: the valid sequences decoded; else every byte kept.
std::vector<Unit> decodeBytes(std::string_view bytes, bool utf8) {
    std::vector<Unit> units;
    units.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t b = byteAt(bytes, i);
        if (b >= 0x80 && utf8) {
            if (const std::optional<Utf8Sequence> sequence = utf8SequenceAt(bytes, i)) {
                units.push_back(Unit{sequence->codePoint, false});
                i += sequence->length;
                continue;
            }
        }
        // Bytes below 0x80 are never raw, so stars, CR and LF are recognised whatever the
        // encoding.
        units.push_back(Unit{b, b >= 0x80});
        ++i;
    }
    return units;
}

bool isHeaderLine(const std::vector<Unit>& line) {
    int stars = 0;
    for (const Unit& unit : line) {
        stars = (!unit.raw && unit.value == '*') ? stars + 1 : 0;
        if (stars == 3) {
            return true;
        }
    }
    return false;
}

class Writer {
public:
    Writer(DefinitionFix& fix, bool wide) : fix_(fix), wide_(wide) {}

    void line(const std::vector<Unit>& units, bool convert, int number) {
        for (const Unit& unit : units) {
            // Raw is tested first: byte 0xE9 kept as it is would otherwise be taken for code point
            // U+00E9 and converted.
            if (unit.raw || unit.value < 0x80) {
                fix_.bytes += static_cast<char>(unit.value);
            } else if (!convert) {
                // A command line kept: as UTF-8, as it stood (or as a wide file meant it).
                fix_.bytes += utf8Of(unit.value);
                // UTF-8 text comes out as the same bytes, so only characters from a wide file
                // count as converted here.
                fix_.charactersConverted += wide_ ? 1 : 0;
            } else if (const std::optional<std::uint8_t> code = cp437FromUnicode(unit.value)) {
                fix_.bytes += static_cast<char>(*code);
                ++fix_.charactersConverted;
            } else {
                fix_.bytes += '?';
                fix_.unconvertible.push_back(Unconvertible{number, unit.value});
            }
        }
    }

private:
    DefinitionFix& fix_;
    bool wide_;
};

}  // namespace

DefinitionFix fixDefinition(std::string_view bytes, const FileEncoding& encoding,
                            bool convertCommandLines) {
    DefinitionFix fix;
    fix.encoding = encoding;
    // The mark is not written back. Its length must not exceed the input's, or substr throws.
    const std::string_view body = bytes.substr(fix.encoding.markLength);
    const bool wide = isWide(fix.encoding.encoding);
    const bool utf8 = encoding.encoding == Encoding::Utf8 && !encoding.notUtf8At;
    const std::vector<Unit> units =
        wide ? decodeWide(body, fix.encoding.encoding) : decodeBytes(body, utf8);

    Writer writer(fix, wide);
    std::vector<Unit> line;
    int number = 1;
    const auto endLine = [&](bool withEnd) {
        // Header lines are converted even when convertCommandLines is false.
        writer.line(line, convertCommandLines || isHeaderLine(line), number);
        if (withEnd) {
            fix.bytes += "\r\n";
        }
        line.clear();
        ++number;
    };
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit unit = units[i];
        if (!unit.raw && unit.value == '\r') {
            // CR LF is one line end and counts as unchanged; a lone CR or LF counts as changed.
            // "a\nb\r\nc" becomes "a\r\nb\r\nc" with one change.
            const bool crLf =
                i + 1 < units.size() && !units[i + 1].raw && units[i + 1].value == '\n';
            if (crLf) {
                ++i;
            } else {
                ++fix.lineEndsChanged;
            }
            endLine(true);
        } else if (!unit.raw && unit.value == '\n') {
            ++fix.lineEndsChanged;
            endLine(true);
        } else {
            line.push_back(unit);
        }
    }
    // A last line without an end gets none added.
    if (!line.empty()) {
        endLine(false);
    }
    return fix;
}

}  // namespace dudi
