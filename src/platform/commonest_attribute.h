// The attribute most cells of a frame have: what a display clears to, so
// that those cells need not be sent.
#pragma once

#include <cstdint>
#include <span>

#include "platform/screen_cell.h"

namespace dudi {

// The attribute most of `cells` have, the lowest of those that tie; 07h for none.
std::uint8_t commonestAttribute(std::span<const ScreenCell> cells);

}  // namespace dudi
