// The key decoder. Escape sequences are parsed by their form (CSI: parameters
// 30h-3Fh, intermediates 20h-2Fh, a final 40h-7Eh; SS3: an optional modifier
// digit and a final) and then looked up in the tables below, which name the
// key; the modifiers then pick the PC key: Ctrl+Left, Shift+F1 and so on.
//
// Forms recognised:
//   CSI X, SS3 X, CSI 1;m X, SS3 m X   X = A B C D E F H P Q R S (arrows, keypad 5,
//                                      End, Home, F1-F4), m = 1 + Shift + 2 Alt + 4 Ctrl
//   CSI n ~, CSI n;m ~                 Home Ins Del End PgUp PgDn, F1-F20 by number
//   CSI n $, CSI n ^, CSI n @          the same with Shift, Ctrl, Ctrl+Shift (rxvt)
//   CSI a-d, SS3 a-d                   Shift / Ctrl with the arrows (rxvt)
//   CSI [ A-E                          F1-F5 of the Linux console
//   CSI P                              Pause / Break of the Linux console: Ctrl+Break
//   CSI Z                              Shift+Tab
//   SS3 M, SS3 j-y, SS3 X              the keypad in application mode
//   ESC + a sequence, ESC + a byte     Alt with that key
// F13-F20 (CSI 25~ to CSI 34~) are what rxvt and the Linux console send for
// Shift+F3 to Shift+F10.
#include "platform/key_decoder.h"

#include <array>

#include "platform/cp437.h"

namespace dudi {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kDel = 0x7F;
// An unfinished sequence that has grown this long is dropped without waiting.
constexpr std::size_t kLongestSequence = 32;

constexpr unsigned kShift = 1;
constexpr unsigned kAlt = 2;
constexpr unsigned kCtrl = 4;

enum class Named : std::uint8_t {
    Up,
    Down,
    Right,
    Left,
    KeypadFive,
    Home,
    End,
    Insert,
    Delete,
    PageUp,
    PageDown,
    Function,
};

struct NamedKey {
    Named name;
    std::uint8_t number = 0;  // F1 to F20
};

constexpr NamedKey fn(int n) {
    return {Named::Function, static_cast<std::uint8_t>(n)};
}

struct ByFinal {
    char final;
    NamedKey key;
};

// CSI X, CSI 1;m X, SS3 X, SS3 m X.
constexpr std::array<ByFinal, 11> kLetterFinals{{
    {'A', {Named::Up}},
    {'B', {Named::Down}},
    {'C', {Named::Right}},
    {'D', {Named::Left}},
    {'E', {Named::KeypadFive}},
    {'F', {Named::End}},
    {'H', {Named::Home}},
    {'P', fn(1)},
    {'Q', fn(2)},
    {'R', fn(3)},
    {'S', fn(4)},
}};

// CSI a-d (Shift) and SS3 a-d (Ctrl) of rxvt.
constexpr std::array<ByFinal, 4> kRxvtArrows{{
    {'a', {Named::Up}},
    {'b', {Named::Down}},
    {'c', {Named::Right}},
    {'d', {Named::Left}},
}};

struct ByNumber {
    int number;
    NamedKey key;
};

// CSI n ~ and the rxvt forms CSI n $, ^, @.
constexpr std::array<ByNumber, 28> kTildeNumbers{{
    {1, {Named::Home}}, {2, {Named::Insert}}, {3, {Named::Delete}},
    {4, {Named::End}},  {5, {Named::PageUp}}, {6, {Named::PageDown}},
    {7, {Named::Home}}, {8, {Named::End}},    {11, fn(1)},
    {12, fn(2)},        {13, fn(3)},          {14, fn(4)},
    {15, fn(5)},        {17, fn(6)},          {18, fn(7)},
    {19, fn(8)},        {20, fn(9)},          {21, fn(10)},
    {23, fn(11)},       {24, fn(12)},         {25, fn(13)},
    {26, fn(14)},       {28, fn(15)},         {29, fn(16)},
    {31, fn(17)},       {32, fn(18)},         {33, fn(19)},
    {34, fn(20)},
}};

// SS3 M, SS3 X, SS3 j-y: the keypad in application mode sends these for its
// Enter and its characters.
constexpr std::array<std::pair<char, std::uint8_t>, 18> kKeypadCharacters{{
    {'M', 0x0D},
    {'X', '='},
    {'j', '*'},
    {'k', '+'},
    {'l', ','},
    {'m', '-'},
    {'n', '.'},
    {'o', '/'},
    {'p', '0'},
    {'q', '1'},
    {'r', '2'},
    {'s', '3'},
    {'t', '4'},
    {'u', '5'},
    {'v', '6'},
    {'w', '7'},
    {'x', '8'},
    {'y', '9'},
}};

template <typename Table>
const NamedKey* findByFinal(const Table& table, std::uint8_t final) {
    for (const ByFinal& entry : table) {
        if (static_cast<std::uint8_t>(entry.final) == final) {
            return &entry.key;
        }
    }
    return nullptr;
}

const NamedKey* findByNumber(int number) {
    for (const ByNumber& entry : kTildeNumbers) {
        if (entry.number == number) {
            return &entry.key;
        }
    }
    return nullptr;
}

// The xterm modifier parameter: 1 + Shift + 2 Alt + 4 Ctrl (+ 8 Meta, taken as Alt).
std::optional<unsigned> modifiersOf(int parameter) {
    if (parameter < 1 || parameter > 16) {
        return std::nullopt;
    }
    const unsigned bits = static_cast<unsigned>(parameter - 1);
    return (bits & 7U) | ((bits & 8U) != 0 ? kAlt : 0U);
}

// The PC key for a named key with modifiers; empty for the combinations the
// PC keyboard gives no key code the line input knows (Alt with a cursor key,
// Ctrl+Up, keypad 5 ...): those are dropped.
std::optional<Key> pcKey(NamedKey key, unsigned modifiers) {
    if (key.name == Named::Function) {
        int number = key.number;
        if (number > 12) {
            number -= 10;  // F13-F20: Shift+F3 to Shift+F10
            modifiers |= kShift;
        }
        return Key{modifiers != 0 ? KeyCode::ModifiedFunction : KeyCode::Function,
                   static_cast<std::uint8_t>(number)};
    }
    if ((modifiers & kAlt) != 0) {
        return std::nullopt;
    }
    if ((modifiers & kCtrl) != 0) {
        switch (key.name) {
            case Named::Left:
                return Key::of(KeyCode::CtrlLeft);
            case Named::Right:
                return Key::of(KeyCode::CtrlRight);
            case Named::Home:
                return Key::of(KeyCode::CtrlHome);
            case Named::End:
                return Key::of(KeyCode::CtrlEnd);
            case Named::PageUp:
                return Key::of(KeyCode::CtrlPageUp);
            case Named::PageDown:
                return Key::of(KeyCode::CtrlPageDown);
            default:
                return std::nullopt;
        }
    }
    switch (key.name) {
        case Named::Up:
            return Key::of(KeyCode::Up);
        case Named::Down:
            return Key::of(KeyCode::Down);
        case Named::Right:
            return Key::of(KeyCode::Right);
        case Named::Left:
            return Key::of(KeyCode::Left);
        case Named::Home:
            return Key::of(KeyCode::Home);
        case Named::End:
            return Key::of(KeyCode::End);
        case Named::Insert:
            return Key::of(KeyCode::Insert);
        case Named::Delete:
            return Key::of(KeyCode::Delete);
        case Named::PageUp:
            return Key::of(KeyCode::PageUp);
        case Named::PageDown:
            return Key::of(KeyCode::PageDown);
        default:
            return std::nullopt;
    }
}

// A character beyond ASCII as a key: its code page 437 code, or a key the line
// input refuses. C1 control characters are dropped.
std::optional<Key> characterKey(char32_t codePoint) {
    if (codePoint < 0xA0) {
        return std::nullopt;
    }
    if (std::optional<std::uint8_t> code = cp437FromUnicode(codePoint)) {
        return Key::typed(*code);
    }
    return Key::of(KeyCode::UnmappedCharacter);
}

struct Utf8 {
    std::size_t length;                 // 0: the character is not complete yet
    std::optional<char32_t> codePoint;  // empty: malformed, `length` bytes to drop
};

// One UTF-8 character at the start of `bytes` (whose first byte is 80h-FFh).
// Overlong forms and surrogates are malformed.
Utf8 decodeUtf8(std::string_view bytes) {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    std::size_t size = 0;
    char32_t codePoint = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
        codePoint = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        codePoint = lead & 0x0FU;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        codePoint = lead & 0x07U;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return {1, std::nullopt};
    }
    for (std::size_t i = 1; i < size; ++i) {
        if (i >= bytes.size()) {
            return {0, std::nullopt};
        }
        const auto next = static_cast<std::uint8_t>(bytes[i]);
        if (next < low || next > high) {
            return {i, std::nullopt};  // the byte that broke it is read afresh
        }
        low = 0x80;
        high = 0xBF;
        codePoint = (codePoint << 6) | (next & 0x3FU);
    }
    return {size, codePoint};
}

bool isParameter(std::uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
bool isIntermediate(std::uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}
bool isFinal(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
bool isLetterOrDigit(std::uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The numbers of a CSI parameter string "n;m": none, one or two.
struct Numbers {
    std::array<int, 2> value{};
    std::size_t count = 0;
    int operator[](std::size_t i) const { return value[i]; }
};

// The numbers of `parameters`; empty for private or sub-parameter forms and
// for more than two numbers. A missing number is 0.
std::optional<Numbers> numbersOf(std::string_view parameters) {
    Numbers numbers;
    if (parameters.empty()) {
        return numbers;
    }
    numbers.count = 1;
    for (char c : parameters) {
        int& last = numbers.value[numbers.count - 1];
        if (c == ';') {
            if (numbers.count == numbers.value.size()) {
                return std::nullopt;
            }
            ++numbers.count;
        } else if (c >= '0' && c <= '9' && last < 10000) {
            last = last * 10 + (c - '0');
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

// One step of decoding at the start of the held bytes.
struct Step {
    std::size_t length = 0;  // bytes taken; 0: not complete, wait for more
    std::optional<Key> key;  // empty: the bytes are dropped
    bool overlong = false;   // a sequence given up unfinished: skip the rest of it
};

class Parser {
public:
    Parser(std::string_view bytes, bool expired, std::uint8_t eraseCharacter, bool utf8)
        : in_(bytes), expired_(expired), eraseCharacter_(eraseCharacter), utf8_(utf8) {}

    Step step() const { return byte(0) == kEsc ? escape() : character(); }

private:
    std::uint8_t byte(std::size_t i) const { return static_cast<std::uint8_t>(in_[i]); }
    std::size_t size() const { return in_.size(); }

    // Not complete: wait, unless the wait has run out or the sequence is too
    // long to be one; then it is dropped whole.
    Step unfinished() const {
        if (expired_) {
            return {size(), std::nullopt};
        }
        return size() >= kLongestSequence ? Step{size(), std::nullopt, true} : Step{};
    }

    Step character() const {
        const std::uint8_t b = byte(0);
        if (b == 0x00) {
            return {1, Key::of(KeyCode::CtrlTwo)};
        }
        if (b == kDel) {
            return {1, Key::typed(eraseCharacter_ == kBackspace ? kDel : kBackspace)};
        }
        if (b < 0x80) {
            return {1, Key::typed(b)};
        }
        if (!utf8_) {
            return {1, characterKey(b)};  // Latin-1
        }
        const Utf8 decoded = decodeUtf8(in_);
        if (decoded.length == 0) {
            return unfinished();
        }
        if (!decoded.codePoint) {
            return {decoded.length, std::nullopt};
        }
        return {decoded.length, characterKey(*decoded.codePoint)};
    }

    Step escape() const {
        if (size() < 2) {
            return expired_ ? Step{1, Key::typed(kEsc)} : Step{};
        }
        switch (byte(1)) {
            case '[':
                return csi(2, 0);
            case 'O':
                return ss3(2, 0);
            case kEsc:
                // Alt with a key that sends a sequence; anything else after
                // two Escs is Alt+Esc, which no PC key code stands for.
                if (size() < 3) {
                    return expired_ ? Step{2, std::nullopt} : Step{};
                }
                if (byte(2) == '[') {
                    return csi(3, kAlt);
                }
                if (byte(2) == 'O') {
                    return ss3(3, kAlt);
                }
                return {2, std::nullopt};
            default:
                return altCharacter();
        }
    }

    // Esc and one character: Alt with it. Only Alt with a letter or a digit
    // has a key code the line input knows; Alt+Backspace and the rest are dropped.
    Step altCharacter() const {
        const std::uint8_t b = byte(1);
        if (isLetterOrDigit(b)) {
            return {2, Key{KeyCode::AltCharacter, b}};
        }
        if (b >= 0x80 && utf8_) {
            const Utf8 decoded = decodeUtf8(in_.substr(1));
            if (decoded.length == 0) {
                return unfinished();
            }
            return {1 + decoded.length, std::nullopt};
        }
        return {2, std::nullopt};
    }

    // CSI from `start` (just after the '['), with the modifiers of an Alt prefix.
    Step csi(std::size_t start, unsigned modifiers) const {
        if (size() <= start) {
            return unfinished();  // after the wait: Alt+[, which is dropped
        }
        if (byte(start) == '[') {
            return linuxFunctionKey(start + 1, modifiers);
        }
        std::size_t i = start;
        while (i < size() && isParameter(byte(i))) {
            ++i;
        }
        const std::size_t parametersEnd = i;
        // rxvt ends "CSI n $" with '$', an intermediate by its form.
        const bool dollar = i < size() && byte(i) == '$';
        while (!dollar && i < size() && isIntermediate(byte(i))) {
            ++i;
        }
        if (i >= size()) {
            return unfinished();
        }
        const std::uint8_t final = byte(i);
        if (!dollar && !isFinal(final)) {
            return {i, std::nullopt};  // broken off: the byte that broke it is read afresh
        }
        const std::size_t length = i + 1;
        if (final == 'M' && start == i) {
            // An X10 mouse report: three raw bytes follow.
            return size() < length + 3 ? unfinished() : Step{length + 3, std::nullopt};
        }
        if (i != parametersEnd) {
            return {length, std::nullopt};  // intermediates: no key
        }
        const std::optional<Numbers> numbers = numbersOf(in_.substr(start, parametersEnd - start));
        if (!numbers) {
            return {length, std::nullopt};
        }
        return {length, csiKey(*numbers, final, modifiers)};
    }

    Step linuxFunctionKey(std::size_t at, unsigned modifiers) const {
        if (size() <= at) {
            return unfinished();
        }
        const std::uint8_t final = byte(at);
        if (final >= 'A' && final <= 'E') {
            return {at + 1, pcKey(fn(final - 'A' + 1), modifiers)};
        }
        return isFinal(final) ? Step{at + 1, std::nullopt} : Step{at, std::nullopt};
    }

    static std::optional<Key> csiKey(const Numbers& numbers, std::uint8_t final,
                                     unsigned modifiers) {
        const std::size_t count = numbers.count;
        if (final == '~' || final == '$' || final == '^' || final == '@') {
            const NamedKey* key = count >= 1 ? findByNumber(numbers[0]) : nullptr;
            if (key == nullptr) {
                return std::nullopt;  // paste brackets, unknown numbers
            }
            if (final == '~') {
                const std::optional<unsigned> m =
                    modifiersOf(count == 2 && numbers[1] != 0 ? numbers[1] : 1);
                return m ? pcKey(*key, *m | modifiers) : std::nullopt;
            }
            if (count != 1) {
                return std::nullopt;
            }
            const unsigned rxvt = final == '$' ? kShift : final == '^' ? kCtrl : kCtrl | kShift;
            return pcKey(*key, rxvt | modifiers);
        }
        if (count == 0) {
            if (final == 'P') {
                return Key::of(KeyCode::CtrlBreak);
            }
            if (final == 'Z') {
                return modifiers == 0 ? std::optional<Key>(Key::of(KeyCode::ShiftTab))
                                      : std::nullopt;
            }
            if (const NamedKey* arrow = findByFinal(kRxvtArrows, final)) {
                return pcKey(*arrow, kShift | modifiers);
            }
        }
        const NamedKey* key = findByFinal(kLetterFinals, final);
        if (key == nullptr || (count >= 1 && numbers[0] > 1)) {
            return std::nullopt;  // also a cursor position report "CSI row;col R"
        }
        const std::optional<unsigned> m =
            modifiersOf(count == 2 && numbers[1] != 0 ? numbers[1] : 1);
        return m ? pcKey(*key, *m | modifiers) : std::nullopt;
    }

    // SS3 from `start` (just after the 'O').
    Step ss3(std::size_t start, unsigned modifiers) const {
        std::size_t i = start;
        while (i < size() && i < start + 2 && byte(i) >= '0' && byte(i) <= '9') {
            ++i;
        }
        if (i >= size()) {
            if (expired_ && size() == 2) {
                return {2, Key{KeyCode::AltCharacter, 'O'}};  // Esc and O, typed together
            }
            return unfinished();
        }
        const std::uint8_t final = byte(i);
        if (!isFinal(final)) {
            return {i, std::nullopt};
        }
        const std::size_t length = i + 1;
        if (i == start) {
            if (const NamedKey* arrow = findByFinal(kRxvtArrows, final)) {
                return {length, pcKey(*arrow, kCtrl | modifiers)};
            }
            for (const auto& [letter, code] : kKeypadCharacters) {
                if (static_cast<std::uint8_t>(letter) == final) {
                    return {length,
                            modifiers == 0 ? std::optional<Key>(Key::typed(code)) : std::nullopt};
                }
            }
        }
        const NamedKey* key = findByFinal(kLetterFinals, final);
        if (key == nullptr) {
            return {length, std::nullopt};
        }
        int parameter = 1;
        for (std::size_t d = start; d < i; ++d) {
            parameter = (d == start ? 0 : parameter * 10) + (byte(d) - '0');
        }
        const std::optional<unsigned> m = modifiersOf(parameter);
        return {length, m ? pcKey(*key, *m | modifiers) : std::nullopt};
    }

    std::string_view in_;
    bool expired_;
    std::uint8_t eraseCharacter_;
    bool utf8_;
};

}  // namespace

KeyDecoder::KeyDecoder(std::uint8_t eraseCharacter, bool utf8)
    : eraseCharacter_(eraseCharacter), utf8_(utf8) {}

void KeyDecoder::feed(std::string_view bytes) {
    held_.append(bytes);
    dropLeadingNothings();
}

std::optional<Key> KeyDecoder::next() {
    if (!ready_.empty()) {
        const Key key = ready_.front();
        ready_.pop_front();
        return key;
    }
    if (held_.empty() || skipping_) {
        return std::nullopt;
    }
    const Step step = Parser(held_, false, eraseCharacter_, utf8_).step();
    if (step.length == 0) {
        return std::nullopt;
    }
    held_.erase(0, step.length);
    dropLeadingNothings();
    return step.key;
}

void KeyDecoder::dropLeadingNothings() {
    while (!held_.empty()) {
        if (skipping_) {
            skipRestOfSequence();
            continue;
        }
        const Step step = Parser(held_, false, eraseCharacter_, utf8_).step();
        if (step.length == 0 || step.key) {
            return;
        }
        held_.erase(0, step.length);
        skipping_ = step.overlong;
    }
}

bool KeyDecoder::keyReady() const {
    return !ready_.empty() || (!held_.empty() && !skipping_ &&
                               Parser(held_, false, eraseCharacter_, utf8_).step().length != 0);
}

void KeyDecoder::skipRestOfSequence() {
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(held_[i]); };
    std::size_t i = 0;
    while (i < held_.size() && (isParameter(at(i)) || isIntermediate(at(i)))) {
        ++i;
    }
    if (i < held_.size()) {
        if (isFinal(at(i))) {
            ++i;  // its final byte
        }
        skipping_ = false;
    }
    held_.erase(0, i);
}

void KeyDecoder::expire() {
    skipping_ = false;
    while (!held_.empty()) {
        const Step step = Parser(held_, true, eraseCharacter_, utf8_).step();
        held_.erase(0, step.length);
        if (step.key) {
            ready_.push_back(*step.key);
        }
    }
}

void KeyDecoder::clear() {
    held_.clear();
    skipping_ = false;
    ready_.clear();
}

}  // namespace dudi
