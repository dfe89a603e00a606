// Fuzz target: the terminal key decoder. The first input byte sets the
// decoder up (bit 0: the erase character is 08h rather than 7Fh; bit 1: the
// terminal sends UTF-8). Then each control byte says what comes next: FFh the
// wait runs out (expire), FEh the type-ahead is discarded (clear), any other
// value n feeds the next n % 16 + 1 bytes. After each step every complete key
// is taken.
//
// Invariants: never more keys than bytes fed; no Character key with code 0
// (Ctrl+2 has its own key code); a Character key below 20h only for a byte
// of that value fed, Backspace for 7Fh, or Enter of the keypad (a typed glyph
// never acts as an editing key); function keys 1 to 12; Alt only with a
// letter or a digit; never a Redraw; after expire nothing is held; after
// clear no key is left.
// And the keys do not depend on how the bytes were split: a run without
// expire or clear before its end, of fewer bytes than a sequence may grow to
// (32), gives the same keys as its bytes fed in one piece.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/key_decoder.h"

namespace dudi::fuzz {
namespace {

// 7Fh is not among them: it is typed as an ordinary character, and it is also
// what the glyph of code 7Fh (U+2302) gives.
bool isControl(std::uint8_t c) {
    return c < 0x20;
}

bool isLetterOrDigit(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

class Run {
public:
    Run(std::uint8_t eraseCharacter, bool utf8) : decoder_(eraseCharacter, utf8) {}

    const std::vector<Key>& keys() const { return keys_; }

    void feed(std::string_view bytes) {
        for (char c : bytes) {
            ++fed_;
            ++bytesFed_[static_cast<std::uint8_t>(c)];
        }
        decoder_.feed(bytes);
        drain();
    }

    void expire() {
        decoder_.expire();
        check(!decoder_.waiting(), "nothing held after the wait ran out");
        drain();
    }

    void clear() {
        decoder_.clear();
        check(!decoder_.waiting() && !decoder_.next(), "nothing left after a clear");
    }

private:
    void drain() {
        while (const std::optional<Key> key = decoder_.next()) {
            keys_.push_back(*key);
            check(keys_.size() <= fed_, "never more keys than bytes fed");
            checkKey(*key);
        }
    }

    void checkKey(Key key) {
        switch (key.code) {
            case KeyCode::Character:
                check(key.character != 0, "no Character key with code 0");
                if (isControl(key.character)) {
                    // 08h also comes from 7Fh, 0Dh from the keypad's Enter.
                    check(bytesFed_[key.character] > 0 ||
                              (key.character == 0x08 && bytesFed_[0x7F] > 0) ||
                              key.character == 0x0D,
                          "a control character only for a control byte fed");
                }
                break;
            case KeyCode::Function:
            case KeyCode::ModifiedFunction:
                check(key.character >= 1 && key.character <= 12, "function keys 1 to 12");
                break;
            case KeyCode::AltCharacter:
                check(isLetterOrDigit(key.character), "Alt only with a letter or a digit");
                break;
            case KeyCode::Redraw:
                fail("the decoder never gives a Redraw");
            default:
                check(key.character == 0, "a key code without a character");
                break;
        }
    }

    KeyDecoder decoder_;
    std::size_t fed_ = 0;
    std::vector<Key> keys_;
    std::array<std::size_t, 256> bytesFed_{};  // how often each byte value was fed
};

}  // namespace
}  // namespace dudi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using dudi::fuzz::Run;
    if (size == 0) {
        return 0;
    }
    const std::uint8_t eraseCharacter = (data[0] & 1) != 0 ? 0x08 : 0x7F;
    const bool utf8 = (data[0] & 2) != 0;
    Run run(eraseCharacter, utf8);
    std::string fed;
    bool split = true;  // only feeds so far
    std::size_t i = 1;
    while (i < size) {
        const std::uint8_t control = data[i++];
        if (control == 0xFF) {
            run.expire();
            split = split && i == size;
        } else if (control == 0xFE) {
            run.clear();
            split = false;
        } else {
            const std::size_t n = std::min<std::size_t>(control % 16 + 1, size - i);
            const std::string_view bytes(reinterpret_cast<const char*>(data + i), n);
            run.feed(bytes);
            fed += bytes;
            i += n;
        }
    }
    run.expire();
    if (split && fed.size() < 32) {
        Run whole(eraseCharacter, utf8);
        whole.feed(fed);
        whole.expire();
        dudi::fuzz::check(whole.keys() == run.keys(), "the keys do not depend on how bytes arrive");
    }
    return 0;
}
