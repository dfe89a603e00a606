// The keyboard of a standard input that is not the console: every byte read
// is a key, taken as the character typed. The control bytes act as their
// Ctrl keys; 1Eh and 1Fh, which no character key of the keyboard gives, are
// typed like any other byte; a NUL is the keyboard's Ctrl+2, refused. The
// same on every platform: only the reading of the bytes differs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace dudi {

// The key one byte of such an input stands for.
Key keyOfStreamByte(std::uint8_t byte);

class ByteStreamKeys {
public:
    // The next key from the bytes read so far; empty when they are all taken.
    std::optional<Key> next();
    // Bytes read since; only when next() has given every key.
    void feed(std::string_view bytes);
    // True when a byte read is not taken yet.
    bool holdsInput() const { return taken_ < bytes_.size(); }

private:
    std::string bytes_;
    std::size_t taken_ = 0;
};

}  // namespace dudi
