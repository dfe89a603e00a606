// Names between the file layer's bytes and the system's UTF-16.
#include "platform/win32_names.h"

#include <utility>

#include "platform/cp437.h"
#include "platform/dos_letters.h"

namespace dudi {

namespace {

// Converts file names between bytes and UTF-16 and works on the parts of paths. Decoding walks the
// bytes from the front: ASCII as it is, well-formed UTF-8 as its code point, and a byte that fits
// neither as a single code page 437 character, so no name is refused. Encoding joins surrogate
// pairs first and replaces a lone half. The functions share no state, and directoryBelowRoot
// builds on driveLetterOf and utf8Of.
std::string_view lastPart(std::string_view name) {
    // The colon counts as a cut, so "b:control.bat" gives "control.bat"; a name that ends in a
    // separator gives an empty part.
    const std::size_t cut = name.find_last_of("\\/:");
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// The length of the UTF-8 character at the start of `bytes` and its code
// point; length 0 when the first byte begins none.
std::pair<std::size_t, char32_t> utf8Character(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // Reads the first byte without a size check, so `bytes` must not be empty; the loop in utf16Of
    // sees to that.
    const unsigned char lead = byte(0);
    std::size_t size = 0;
    char32_t codePoint = 0;
    char32_t least = 0;
    // C0h and C1h could only begin overlong forms and F5h upwards would pass 10FFFFh, so those
    // leads are left out, as are bare continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        codePoint = lead & 0x1FU;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        codePoint = lead & 0x0FU;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        codePoint = lead & 0x07U;
        least = 0x10000;
    } else {
        return {0, 0};
    }
    if (bytes.size() < size) {
        return {0, 0};
    }
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return {0, 0};
        }
        // Each continuation byte adds six bits: C3h A9h starts with 3, and 3 << 6 | 29h gives E9h.
        codePoint = (codePoint << 6) | (byte(i) & 0x3FU);
    }
    // `least` turns away overlong forms: E0h 80h 80h has the right shape but yields 0, below 800h.
    // The upper bound catches F4h 90h 80h 80h, which yields 110000h.
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return {0, 0};
    }
    return {size, codePoint};
}

// Does not check for surrogates or values above 10FFFFh; utf8Of replaces lone halves before it
// calls this.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::u16string utf16Of(std::string_view bytes) {
    std::u16string text;
    while (!bytes.empty()) {
        const auto lead = static_cast<unsigned char>(bytes[0]);
        if (lead < 0x80) {
            text += static_cast<char16_t>(lead);
            bytes.remove_prefix(1);
            continue;
        }
        const auto [size, codePoint] = utf8Character(bytes);
        if (size == 0) {
            text += cp437ToUnicode(lead);
            // Drops the one bad byte only, so the bytes after it are tried afresh and may still
            // begin a valid character.
            bytes.remove_prefix(1);
        } else if (codePoint >= 0x10000) {
            // Example: 1F600h less 10000h is F600h; its upper bits 3Dh give D83Dh and its low ten
            // bits 200h give DE00h.
            text += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
            bytes.remove_prefix(size);
        } else {
            text += static_cast<char16_t>(codePoint);
            bytes.remove_prefix(size);
        }
    }
    return text;
}

std::string utf8Of(std::u16string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The bound on i + 1 is tested before the next unit is read, so a high half at the very
        // end falls through to the replacement character.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUtf8(bytes, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(bytes, 0xFFFD);  // half of a pair alone
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

std::string hostName(std::string_view resolvedName, std::string_view spelling) {
    if (sameIgnoringCase(resolvedName, spelling)) {
        return std::string(spelling);
    }
    const std::string_view spelledLast = lastPart(spelling);
    const std::string_view resolvedLast = lastPart(resolvedName);
    std::string name(resolvedName);
    if (!spelledLast.empty() && sameIgnoringCase(spelledLast, resolvedLast)) {
        // The last part is the tail of the resolved name, so only that tail is swapped:
        // "D:\WORK\CONTROL.BAT" with "b:control.bat" gives "D:\WORK\control.bat". When the last
        // parts differ, the resolved name goes back unchanged.
        name.replace(name.size() - resolvedLast.size(), resolvedLast.size(), spelledLast);
    }
    return name;
}

std::optional<char> driveLetterOf(std::u16string_view path) {
    if (path.size() < 2 || path[1] != u':') {
        return std::nullopt;
    }
    const char16_t letter = path[0];
    if (letter >= u'a' && letter <= u'z') {
        return static_cast<char>(letter - u'a' + 'A');
    }
    if (letter >= u'A' && letter <= u'Z') {
        return static_cast<char>(letter);
    }
    return std::nullopt;
}

std::string directoryBelowRoot(std::u16string_view fullPath) {
    // The backslash is required as well as the letter, so a drive-relative "C:DIR" gives "", just
    // as a root does.
    if (!driveLetterOf(fullPath) || fullPath.size() < 3 || fullPath[2] != u'\\') {
        return "";
    }
    std::u16string_view below = fullPath.substr(3);
    while (!below.empty() && below.back() == u'\\') {
        below.remove_suffix(1);
    }
    return utf8Of(below);
}

}  // namespace dudi
