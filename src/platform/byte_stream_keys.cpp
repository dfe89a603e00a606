/*
 * Turns buffered input bytes into keys one at a time: feed() replaces the buffer and rewinds
 * taken_, and next() advances it, so feeding before next() comes back empty drops unread bytes.
 */
#include "platform/byte_stream_keys.h"

namespace dudi {

Key keyOfStreamByte(std::uint8_t byte) {
    switch (byte) {
        case 0x00:
            return Key::of(KeyCode::CtrlTwo);
        case 0x1E:
        case 0x1F:
            return Key{KeyCode::StreamCharacter, byte};
        default:
            return Key::typed(byte);
    }
}

std::optional<Key> ByteStreamKeys::next() {
    if (taken_ >= bytes_.size()) {
        return std::nullopt;
    }
    return keyOfStreamByte(static_cast<std::uint8_t>(bytes_[taken_++]));
}

void ByteStreamKeys::feed(std::string_view bytes) {
    bytes_.assign(bytes);
    taken_ = 0;
}

}  // namespace dudi
