// The key rules of the Windows console. Named keys are told by their
// virtual-key code before the character is looked at: the console gives Tab,
// Enter and the keypad's digits both, and Shift+Tab a Tab character.
#include "platform/win32_key_translation.h"

#include <array>

#include "platform/cp437.h"

namespace dudi {

namespace {

constexpr std::uint32_t kAlt = keystate::kLeftAlt | keystate::kRightAlt;
constexpr std::uint32_t kCtrl = keystate::kLeftCtrl | keystate::kRightCtrl;

struct NamedKey {
    std::uint16_t virtualKey;
    KeyCode plain;
    std::optional<KeyCode> withCtrl;  // empty: Ctrl with it has no PC key code
};

constexpr std::array<NamedKey, 10> kNamedKeys{{
    {vkey::kUp, KeyCode::Up, std::nullopt},
    {vkey::kDown, KeyCode::Down, std::nullopt},
    {vkey::kLeft, KeyCode::Left, KeyCode::CtrlLeft},
    {vkey::kRight, KeyCode::Right, KeyCode::CtrlRight},
    {vkey::kHome, KeyCode::Home, KeyCode::CtrlHome},
    {vkey::kEnd, KeyCode::End, KeyCode::CtrlEnd},
    {vkey::kPrior, KeyCode::PageUp, KeyCode::CtrlPageUp},
    {vkey::kNext, KeyCode::PageDown, KeyCode::CtrlPageDown},
    {vkey::kInsert, KeyCode::Insert, std::nullopt},
    {vkey::kDelete, KeyCode::Delete, std::nullopt},
}};

bool isModifierKey(std::uint16_t virtualKey) {
    switch (virtualKey) {
        case vkey::kShift:
        case vkey::kControl:
        case vkey::kMenu:
        case vkey::kCapital:
        case vkey::kNumLock:
        case vkey::kScroll:
            return true;
        default:
            // Left and right Shift, Ctrl, Alt (A0h-A5h) and the Windows keys (5Bh, 5Ch).
            return (virtualKey >= 0xA0 && virtualKey <= 0xA5) || virtualKey == 0x5B ||
                   virtualKey == 0x5C;
    }
}

bool isLetterKey(std::uint16_t virtualKey) {
    return virtualKey >= 'A' && virtualKey <= 'Z';
}
bool isDigitKey(std::uint16_t virtualKey) {
    return virtualKey >= '0' && virtualKey <= '9';
}
bool isAsciiLetterOrDigit(char16_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Alt with a letter or a digit key: the character the key gives, or, on a
// layout whose letters are not Latin, the key's own letter.
Key altKey(const ConsoleKeyEvent& event) {
    if (isAsciiLetterOrDigit(event.character)) {
        return Key{KeyCode::AltCharacter, static_cast<std::uint8_t>(event.character)};
    }
    std::uint16_t c = event.virtualKey;
    if (isLetterKey(c) && (event.controlKeyState & keystate::kShift) == 0) {
        c = static_cast<std::uint16_t>(c - 'A' + 'a');
    }
    return Key{KeyCode::AltCharacter, static_cast<std::uint8_t>(c)};
}

std::optional<Key> characterKey(char16_t character) {
    if (character == 0) {
        return std::nullopt;
    }
    if (character < 0x80) {
        return Key::typed(static_cast<std::uint8_t>(character));  // control codes act as keys
    }
    if (character < 0xA0 || (character >= 0xD800 && character <= 0xDBFF)) {
        return std::nullopt;  // C1 controls; the first half of a pair waits for the second
    }
    if (character >= 0xDC00 && character <= 0xDFFF) {
        return Key::of(KeyCode::UnmappedCharacter);  // beyond the code page, as all pairs are
    }
    if (std::optional<std::uint8_t> code = cp437FromUnicode(character)) {
        return Key::typed(*code);
    }
    return Key::of(KeyCode::UnmappedCharacter);
}

}  // namespace

std::optional<Key> translateKeyEvent(const ConsoleKeyEvent& event) {
    const std::uint16_t vk = event.virtualKey;
    if (!event.keyDown) {
        // Alt released after a code typed on the keypad brings the character.
        return vk == vkey::kMenu ? characterKey(event.character) : std::nullopt;
    }
    if (isModifierKey(vk) || vk == vkey::kCancel) {
        return std::nullopt;  // Ctrl+Break comes through the control handler
    }
    const bool alt = (event.controlKeyState & kAlt) != 0;
    const bool ctrl = (event.controlKeyState & kCtrl) != 0;
    const bool shift = (event.controlKeyState & keystate::kShift) != 0;

    if (vk >= vkey::kF1 && vk <= vkey::kF12) {
        return Key{alt || ctrl || shift ? KeyCode::ModifiedFunction : KeyCode::Function,
                   static_cast<std::uint8_t>(vk - vkey::kF1 + 1)};
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.virtualKey == vk) {
            if (alt) {
                return std::nullopt;
            }
            if (ctrl) {
                return named.withCtrl ? std::optional<Key>(Key::of(*named.withCtrl)) : std::nullopt;
            }
            return Key::of(named.plain);
        }
    }
    // AltGr is Ctrl and Alt together: the characters it types are characters.
    if (alt && ctrl && event.character != 0) {
        return characterKey(event.character);
    }
    if (vk == vkey::kTab && (alt || ctrl)) {
        return std::nullopt;
    }
    if (vk == vkey::kTab && shift) {
        return Key::of(KeyCode::ShiftTab);
    }
    if (alt) {
        if (!ctrl && (isLetterKey(vk) || isDigitKey(vk))) {
            return altKey(event);
        }
        return std::nullopt;  // Alt+Backspace, Alt with the keypad's digits ...
    }
    if (ctrl && vk == '2') {
        return Key::of(KeyCode::CtrlTwo);
    }
    if (ctrl && vk == vkey::kSnapshot) {
        return Key::of(KeyCode::CtrlPrintScreen);
    }
    if (vk == vkey::kEscape && event.character == 0) {
        return Key::typed(0x1B);  // some consoles give the Esc key without its character
    }
    return characterKey(event.character);
}

}  // namespace dudi
