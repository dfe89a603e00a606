// PC colours on a terminal: the ECMA-48 colour numbers of a PC attribute byte
// (bits 0-3 foreground, bits 4-6 background, bit 7 blink).
#pragma once

#include <cstdint>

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

}  // namespace dudi
