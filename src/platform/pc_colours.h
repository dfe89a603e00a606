// PC colours on a terminal: the ECMA-48 colour numbers of a PC attribute byte
// (bits 0-3 foreground, bits 4-6 background, bit 7 blink), as the terminal's
// own sixteen colours or as the PC's colours exactly, in direct colour.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dudi {

// The parts of an attribute byte.
inline constexpr std::uint8_t kForegroundBits = 0x0F;
inline constexpr std::uint8_t kBackgroundBits = 0x70;
inline constexpr std::uint8_t kBlinkBit = 0x80;

// PC colour order to the terminal's: bits 0 and 2 swap (PC 1 blue is 4, PC 4
// red is 1).
constexpr int terminalColour(int pc) {
    return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2);
}

// SGR foreground: 30-37, and 90-97 for the bright colours 8-15.
constexpr int foregroundCode(std::uint8_t attribute) {
    return ((attribute & 8) != 0 ? 90 : 30) + terminalColour(attribute & 7);
}

// SGR background: 40-47 (bit 7 blinks, it brightens nothing).
constexpr int backgroundCode(std::uint8_t attribute) {
    return 40 + terminalColour((attribute >> 4) & 7);
}

constexpr bool blinks(std::uint8_t attribute) {
    return (attribute & kBlinkBit) != 0;
}

// How the colours go to a terminal.
enum class TerminalColours : std::uint8_t {
    Sixteen,  // its sixteen colours (SGR 30-37, 90-97, 40-47), as its own palette shows them
    Direct,   // the PC's colours exactly, in 24-bit SGR (38;2;r;g;b and 48;2;r;g;b)
};

// The PC's sixteen colours as 0xRRGGBB; colour 6 is brown, not dark yellow.
inline constexpr std::array<std::uint32_t, 16> kPcPalette{
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The SGR parameters that set one colour: "34", or "38;2;0;0;170".
class SgrColour {
public:
    static constexpr std::size_t kLongest = 16;  // "38;2;255;255;255"

    constexpr std::string_view view() const { return {text_.data(), size_}; }
    constexpr std::size_t size() const { return size_; }

    constexpr SgrColour& number(unsigned n) {
        if (size_ != 0) {
            text_[size_++] = ';';
        }
        char digits[3] = {};
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        while (count > 0) {
            text_[size_++] = digits[--count];
        }
        return *this;
    }

private:
    std::array<char, kLongest> text_{};
    std::size_t size_ = 0;
};

// The SGR colours of the attribute's parts: foreground 0-15, background 0-7.
struct SgrColours {
    std::array<SgrColour, 16> foreground;
    std::array<SgrColour, 8> background;
};

constexpr SgrColours makeSgrColours(TerminalColours colours) {
    const auto direct = [](unsigned kind, std::uint32_t rgb) {
        return SgrColour{}
            .number(kind)
            .number(2)
            .number(rgb >> 16)
            .number((rgb >> 8) & 0xFF)
            .number(rgb & 0xFF);
    };
    SgrColours table{};
    for (unsigned c = 0; c < 16; ++c) {
        table.foreground[c] = colours == TerminalColours::Direct
                                  ? direct(38, kPcPalette[c])
                                  : SgrColour{}.number(static_cast<unsigned>(
                                        foregroundCode(static_cast<std::uint8_t>(c))));
    }
    for (unsigned c = 0; c < 8; ++c) {
        table.background[c] = colours == TerminalColours::Direct
                                  ? direct(48, kPcPalette[c])
                                  : SgrColour{}.number(static_cast<unsigned>(
                                        backgroundCode(static_cast<std::uint8_t>(c << 4))));
    }
    return table;
}

inline constexpr SgrColours kSixteenSgrColours = makeSgrColours(TerminalColours::Sixteen);
inline constexpr SgrColours kDirectSgrColours = makeSgrColours(TerminalColours::Direct);

constexpr const SgrColours& sgrColours(TerminalColours colours) {
    return colours == TerminalColours::Direct ? kDirectSgrColours : kSixteenSgrColours;
}

static_assert(kSixteenSgrColours.foreground[6].view() == "33");
static_assert(kDirectSgrColours.foreground[6].view() == "38;2;170;85;0");
static_assert(kDirectSgrColours.background[1].view() == "48;2;0;0;170");

}  // namespace dudi
