// What a terminal sends for the keys of the PC keyboard, turned back into
// Keys. Pure and incremental: bytes are fed as they are read, keys come out
// as soon as they are complete, and a key that may still go on (a lone Esc,
// an unfinished escape sequence or UTF-8 character) waits until more bytes
// come or the caller's wait for them runs out (expire).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace dudi {

class KeyDecoder {
public:
    // `eraseCharacter`: the terminal's VERASE. 08h is always Backspace (Ctrl+H);
    // 7Fh is Backspace too unless the erase character is 08h, in which case it
    // is Ctrl+Backspace, the character 7Fh. `utf8`: the terminal sends UTF-8;
    // otherwise bytes 80h-FFh are Latin-1.
    KeyDecoder(std::uint8_t eraseCharacter, bool utf8);

    void feed(std::string_view bytes);

    // The next complete key; empty when none is complete. Sequences that stand
    // for no key of the PC keyboard are dropped whole, never typed as text, as
    // soon as they are complete.
    std::optional<Key> next();

    // True when bytes are held that may still become a key: wait a little for
    // more, then expire().
    bool waiting() const { return !held_.empty(); }

    // True when next() gives a key without more bytes. Bytes that give none
    // (Alt+Backspace, Ctrl+Up, an unknown sequence) are gone already: a burst
    // that ends with them leaves no key ready, and what it changed is shown.
    bool keyReady() const;

    // No more bytes came in time: what is held is taken as it stands (a lone
    // Esc is the Esc key, an unfinished sequence is dropped).
    void expire();

    // Throws away everything held (the type-ahead is discarded).
    void clear();

private:
    // Drops the complete sequences at the start of the held bytes that give no key.
    void dropLeadingNothings();
    // Drops the parameters and final byte that follow a sequence given up as
    // too long.
    void skipRestOfSequence();

    std::uint8_t eraseCharacter_;
    bool utf8_;
    bool skipping_ = false;
    std::string held_;
    std::deque<Key> ready_;
};

}  // namespace dudi
