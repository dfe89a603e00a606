/*
 * Walks the text once, copying printable ASCII and whole printable UTF-8 sequences and escaping
 * other bytes one at a time.
 */
#include "checker/printable_text.h"

#include "checker/text_encoding.h"

namespace dudi {

namespace {

void appendEscape(std::string& out, char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Unsigned, so that 80h and up give an index of 8 to 15, not a negative one where char is
    // signed.
    const auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

bool printable(char32_t c) {
    return c >= 0xA0 && c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

std::string printableText(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c >= 0x20 && c < 0x7F) {
            out += c;
            ++i;
            continue;
        }
        const std::optional<Utf8Sequence> sequence = utf8SequenceAt(text, i);
        if (sequence && printable(sequence->codePoint)) {
            out.append(text.substr(i, sequence->length));
            i += sequence->length;
            continue;
        }
        // One byte only, then the next is tried anew: C2h 85h becomes \xC2\x85.
        appendEscape(out, c);
        ++i;
    }
    return out;
}

}  // namespace dudi
