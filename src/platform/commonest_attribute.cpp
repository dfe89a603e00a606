// The commonest attribute of a frame, counted run by run.
#include "platform/commonest_attribute.h"

#include <array>
#include <bit>
#include <cstring>

namespace dudi {

static_assert(sizeof(ScreenCell) == sizeof(std::uint16_t));

// Cells come in long runs of one attribute (a blank row, a line of text): a
// run is measured four cells at a time, their attributes compared as one
// word, and counted at once.
std::uint8_t commonestAttribute(std::span<const ScreenCell> cells) {
    if (cells.empty()) {
        return 0x07;
    }
    // A 1 in the attribute byte of each of four cells; times an attribute,
    // four cells in that attribute.
    constexpr ScreenCell kOne{0, 1};
    constexpr auto kOnes = std::bit_cast<std::uint64_t>(std::array{kOne, kOne, kOne, kOne});
    constexpr std::uint64_t kAttributes = kOnes * 0xFF;
    const auto attributesAt = [&](std::size_t i) {
        std::uint64_t four = 0;
        std::memcpy(&four, cells.data() + i, sizeof four);
        return four & kAttributes;
    };
    std::array<int, 256> count{};
    std::uint8_t most = 0;
    for (std::size_t i = 0; i < cells.size();) {
        const std::uint8_t attribute = cells[i].attribute;
        const std::uint64_t run = kOnes * attribute;
        std::size_t end = i + 1;
        while (end + 4 <= cells.size() && attributesAt(end) == run) {
            end += 4;
        }
        while (end < cells.size() && cells[end].attribute == attribute) {
            ++end;
        }
        count[attribute] += static_cast<int>(end - i);
        if (count[attribute] > count[most] ||
            (count[attribute] == count[most] && attribute < most)) {
            most = attribute;
        }
        i = end;
    }
    return most;
}

}  // namespace dudi
