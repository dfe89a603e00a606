// One position of the text screen: a code page 437 character code and a PC
// attribute byte (bits 0-3 foreground, bits 4-6 background, bit 7 blink).
#pragma once

#include <cstdint>

namespace dudi {

struct ScreenCell {
    std::uint8_t code = ' ';
    std::uint8_t attribute = 0x07;

    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

}  // namespace dudi
