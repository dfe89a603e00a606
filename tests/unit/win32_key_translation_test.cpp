// The Windows console's key events as keys.
#include "platform/win32_key_translation.h"

#include <gtest/gtest.h>

#include <ostream>

namespace dudi {

// Internal linkage: other test files may print keys their own way.
static void PrintTo(const Key& key, std::ostream* os) {
    *os << "Key{" << static_cast<int>(key.code) << ", 0x" << std::hex
        << static_cast<int>(key.character) << std::dec << "}";
}

namespace {

using namespace keystate;

// No modifier, no lock and no enhanced flag: the state of a plain key press.
constexpr std::uint32_t kNone = 0;

// Takes the character before the state, so a case with modifiers but no character must pass 0 in
// between. Leaving it out would turn the state into a character.
ConsoleKeyEvent down(std::uint16_t vk, char16_t character = 0, std::uint32_t state = kNone) {
    return ConsoleKeyEvent{true, vk, character, state};
}
ConsoleKeyEvent up(std::uint16_t vk, char16_t character = 0, std::uint32_t state = kNone) {
    return ConsoleKeyEvent{false, vk, character, state};
}

// An empty `key` means that the event must give no key at all, which differs from
// KeyCode::UnmappedCharacter, a key that is reported.
struct Case {
    const char* name;
    ConsoleKeyEvent event;
    std::optional<Key> key;
};

// Checks all cases even after a failure, since EXPECT_EQ doesn't stop the loop; the trace adds the
// name of the case. Both sides are optionals, so "no key" compares like a value.
void expectTranslates(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(translateKeyEvent(c.event), c.key);
    }
}

const std::optional<Key> kNothing = std::nullopt;

// The enhanced flag marks the separate cursor block; the keypad sends the same virtual keys
// without it. Both must give the same key, so the flag must not take part in the choice.
TEST(KeyTranslation, CursorBlockAndKeypadWithoutNumLock) {
    // Shift and Num Lock are set in some of these states to show that they are ignored here. A
    // test of the state for equality with a single flag would fail on them.
    expectTranslates({
        {"Up", down(vkey::kUp, 0, kEnhanced), Key::of(KeyCode::Up)},
        {"Down", down(vkey::kDown, 0, kEnhanced), Key::of(KeyCode::Down)},
        {"Left", down(vkey::kLeft, 0, kEnhanced), Key::of(KeyCode::Left)},
        {"Right", down(vkey::kRight, 0, kEnhanced), Key::of(KeyCode::Right)},
        {"Home", down(vkey::kHome, 0, kEnhanced), Key::of(KeyCode::Home)},
        {"End", down(vkey::kEnd, 0, kEnhanced), Key::of(KeyCode::End)},
        {"PgUp", down(vkey::kPrior, 0, kEnhanced), Key::of(KeyCode::PageUp)},
        {"PgDn", down(vkey::kNext, 0, kEnhanced), Key::of(KeyCode::PageDown)},
        {"Ins", down(vkey::kInsert, 0, kEnhanced), Key::of(KeyCode::Insert)},
        {"Del", down(vkey::kDelete, 0, kEnhanced), Key::of(KeyCode::Delete)},
        {"keypad Home acts as Home", down(vkey::kHome), Key::of(KeyCode::Home)},
        {"keypad Del acts as Del", down(vkey::kDelete), Key::of(KeyCode::Delete)},
        {"keypad 5 is no key", down(vkey::kClear), kNothing},
        {"Shift makes no other key", down(vkey::kUp, 0, kShift | kEnhanced), Key::of(KeyCode::Up)},
        {"NumLock state changes nothing", down(vkey::kLeft, 0, kNumLock | kEnhanced),
         Key::of(KeyCode::Left)},
    });
}

// Either Ctrl key counts, with or without the enhanced flag. Left, Right, Home, End, PgUp and PgDn
// have Ctrl codes; with Up or Ins the result is nothing, not the plain key, so a program never
// takes Ctrl+Up for Up.
TEST(KeyTranslation, CtrlAndAltWithTheCursorKeys) {
    expectTranslates({
        {"Ctrl+Left", down(vkey::kLeft, 0, kLeftCtrl | kEnhanced), Key::of(KeyCode::CtrlLeft)},
        {"Ctrl+Right (right Ctrl)", down(vkey::kRight, 0, kRightCtrl | kEnhanced),
         Key::of(KeyCode::CtrlRight)},
        {"Ctrl+Home", down(vkey::kHome, 0, kLeftCtrl), Key::of(KeyCode::CtrlHome)},
        {"Ctrl+End", down(vkey::kEnd, 0, kLeftCtrl | kEnhanced), Key::of(KeyCode::CtrlEnd)},
        {"Ctrl+PgUp", down(vkey::kPrior, 0, kLeftCtrl), Key::of(KeyCode::CtrlPageUp)},
        {"Ctrl+PgDn", down(vkey::kNext, 0, kLeftCtrl), Key::of(KeyCode::CtrlPageDown)},
        {"Ctrl+Up has no key code", down(vkey::kUp, 0, kLeftCtrl), kNothing},
        {"Ctrl+Ins has no key code", down(vkey::kInsert, 0, kLeftCtrl), kNothing},
        {"Alt+Left has no key code", down(vkey::kLeft, 0, kLeftAlt), kNothing},
        {"Ctrl+Alt+End has no key code", down(vkey::kEnd, 0, kLeftAlt | kLeftCtrl), kNothing},
    });
}

// The number is the distance from F1 plus one: kF1 + 4 gives 5. Shift, Ctrl and Alt all lead to
// ModifiedFunction with the same number, so the key no longer tells which of them was held.
TEST(KeyTranslation, FunctionKeys) {
    expectTranslates({
        {"F1", down(vkey::kF1), Key{KeyCode::Function, 1}},
        {"F5", down(vkey::kF1 + 4), Key{KeyCode::Function, 5}},
        {"F12", down(vkey::kF12), Key{KeyCode::Function, 12}},
        {"Shift+F3", down(vkey::kF1 + 2, 0, kShift), Key{KeyCode::ModifiedFunction, 3}},
        {"Ctrl+F10", down(vkey::kF1 + 9, 0, kRightCtrl), Key{KeyCode::ModifiedFunction, 10}},
        {"Alt+F4", down(vkey::kF1 + 3, 0, kLeftAlt), Key{KeyCode::ModifiedFunction, 4}},
        {"F13 is no PC key", down(vkey::kF12 + 1), kNothing},
    });
}

// A usable character of the event is kept with its case, so Shift matters: 'x' or 'X'. If the
// character is 0 or from another script, the virtual key takes its place, in lower case: 'Q' gives
// 'q', and the key 'F' that types a Cyrillic letter gives 'f'.
TEST(KeyTranslation, AltWithLettersAndDigits) {
    // A keypad digit under Alt is part of a code being typed and gives nothing yet. The finished
    // character comes with the release of Alt: 1 3 0 is 82h, which arrives as U+00E9 and is turned
    // back into 82h. This is the one release here that gives a key, so releases can't be dropped
    // before looking for it.
    expectTranslates({
        {"Alt+x", down('X', u'x', kLeftAlt), Key{KeyCode::AltCharacter, 'x'}},
        {"Alt+Shift+X", down('X', u'X', kLeftAlt | kShift), Key{KeyCode::AltCharacter, 'X'}},
        {"right Alt+5", down('5', u'5', kRightAlt), Key{KeyCode::AltCharacter, '5'}},
        {"Alt with no character", down('Q', 0, kLeftAlt), Key{KeyCode::AltCharacter, 'q'}},
        {"Alt+letter of another script", down('F', u'\u0430', kLeftAlt),
         Key{KeyCode::AltCharacter, 'f'}},
        {"Alt+Backspace", down(vkey::kBack, 0x08, kLeftAlt), kNothing},
        {"Alt+Enter", down(vkey::kReturn, 0x0D, kLeftAlt), kNothing},
        {"Alt+Esc", down(vkey::kEscape, 0x1B, kLeftAlt), kNothing},
        {"Alt+comma", down(0xBC, u',', kLeftAlt), kNothing},
        {"Alt+Tab", down(vkey::kTab, 0x09, kLeftAlt), kNothing},
        {"a keypad digit while Alt is held", down(vkey::kNumpad0 + 6, 0, kLeftAlt), kNothing},
        {"Alt released after keypad 1 3 0: the code typed", up(vkey::kMenu, u'\u00E9', kNumLock),
         Key::typed(0x82)},
        {"Alt released without a code", up(vkey::kMenu), kNothing},
    });
}

// Control characters pass through as typed, but some keys are decided by virtual key before their
// character is looked at. Ctrl+Break carries 03h like Ctrl+C, and would be read as a second Ctrl+C
// if the character came first; Ctrl+Tab carries 09h and still gives nothing.
TEST(KeyTranslation, CtrlWithCharacters) {
    // Windows reports AltGr as right Alt with left Ctrl. When such an event has a character, it is
    // treated as plain typing: '@' is typed, and the euro, which the code page lacks, is
    // UnmappedCharacter. Without a character Ctrl+Alt gives nothing, neither a Ctrl nor an Alt
    // key.
    expectTranslates({
        {"Ctrl+C is the character 03h", down('C', 0x03, kLeftCtrl), Key::typed(0x03)},
        {"Ctrl+A", down('A', 0x01, kRightCtrl), Key::typed(0x01)},
        {"Ctrl+]", down(0xDD, 0x1D, kLeftCtrl), Key::typed(0x1D)},
        {"Ctrl+\\", down(0xDC, 0x1C, kLeftCtrl), Key::typed(0x1C)},
        {"Ctrl+Z is typed", down('Z', 0x1A, kLeftCtrl), Key::typed(0x1A)},
        {"Ctrl+Enter is Ctrl+J", down(vkey::kReturn, 0x0A, kLeftCtrl), Key::typed(0x0A)},
        {"Ctrl+Backspace is 7Fh", down(vkey::kBack, 0x7F, kLeftCtrl), Key::typed(0x7F)},
        {"Ctrl+2", down('2', 0, kLeftCtrl), Key::of(KeyCode::CtrlTwo)},
        {"Ctrl+Shift+2", down('2', 0, kLeftCtrl | kShift), Key::of(KeyCode::CtrlTwo)},
        {"Ctrl+1 gives nothing", down('1', 0, kLeftCtrl), kNothing},
        {"Ctrl+PrtSc", down(vkey::kSnapshot, 0, kLeftCtrl), Key::of(KeyCode::CtrlPrintScreen)},
        {"PrtSc alone", down(vkey::kSnapshot), kNothing},
        {"Ctrl+Tab", down(vkey::kTab, 0x09, kLeftCtrl), kNothing},
        {"Ctrl+Break comes through the handler", down(vkey::kCancel, 0x03, kLeftCtrl), kNothing},
        {"AltGr+E on a layout with the euro", down('E', u'\u20AC', kRightAlt | kLeftCtrl),
         Key::of(KeyCode::UnmappedCharacter)},
        {"AltGr+Q for @", down('Q', u'@', kRightAlt | kLeftCtrl), Key::typed('@')},
        {"Ctrl+Alt+X without a character", down('X', 0, kLeftAlt | kLeftCtrl), kNothing},
    });
}

// The character decides here and may come without a virtual key (0). Esc is the other way round:
// its virtual key is enough, so a character of 0 still gives 1Bh. Shift+Tab needs the state, as
// its character 09h is that of Tab.
TEST(KeyTranslation, PlainKeysAndCharacters) {
    // A character beyond U+FFFF arrives as two events. The first half gives nothing and the second
    // UnmappedCharacter, so the pair counts as one key. Two characters can share a code: the micro
    // sign and the Greek mu both give E6h.
    expectTranslates({
        {"a", down('A', u'a'), Key::typed('a')},
        {"Shift+a", down('A', u'A', kShift), Key::typed('A')},
        {"Enter", down(vkey::kReturn, 0x0D), Key::typed(0x0D)},
        {"keypad Enter", down(vkey::kReturn, 0x0D, kEnhanced), Key::typed(0x0D)},
        {"Tab", down(vkey::kTab, 0x09), Key::typed(0x09)},
        {"Shift+Tab", down(vkey::kTab, 0x09, kShift), Key::of(KeyCode::ShiftTab)},
        {"Backspace", down(vkey::kBack, 0x08), Key::typed(0x08)},
        {"Esc", down(vkey::kEscape, 0x1B), Key::typed(0x1B)},
        {"Esc without its character (as some consoles give it)", down(vkey::kEscape, 0),
         Key::typed(0x1B)},
        {"keypad 7 with NumLock", down(vkey::kNumpad0 + 7, u'7', kNumLock), Key::typed('7')},
        {"e acute", down(0, u'\u00E9'), Key::typed(0x82)},
        {"box drawing", down(0, u'\u2554'), Key::typed(0xC9)},
        {"house is 7Fh", down(0, u'\u2302'), Key::typed(0x7F)},
        {"micro sign", down(0, u'\u00B5'), Key::typed(0xE6)},
        {"mu as micro", down(0, u'\u03BC'), Key::typed(0xE6)},
        {"no-break space", down(0, u'\u00A0'), Key::typed(0xFF)},
        {"euro: not in the code page", down(0, u'\u20AC'), Key::of(KeyCode::UnmappedCharacter)},
        {"C1 control", down(0, u'\u0085'), kNothing},
        {"first half of a pair", down(0, u'\xD83D'), kNothing},
        {"second half of a pair", down(0, u'\xDE00'), Key::of(KeyCode::UnmappedCharacter)},
        {"a key with neither code nor character", down(0, 0), kNothing},
    });
}

// A release repeats the character of the press, so taking it would type each letter twice.
// Modifier and lock keys carry the character 0 and must not turn into UnmappedCharacter.
TEST(KeyTranslation, ReleasesAndModifiersAloneGiveNothing) {
    expectTranslates({
        {"release of a", up('A', u'a'), kNothing},
        {"release of Enter", up(vkey::kReturn, 0x0D), kNothing},
        {"Shift", down(vkey::kShift, 0, kShift), kNothing},
        {"Ctrl", down(vkey::kControl, 0, kLeftCtrl), kNothing},
        {"Alt", down(vkey::kMenu, 0, kLeftAlt), kNothing},
        {"left Shift", down(0xA0, 0, kShift), kNothing},
        {"Caps Lock", down(vkey::kCapital), kNothing},
        {"Num Lock", down(vkey::kNumLock), kNothing},
        {"Windows key", down(0x5B), kNothing},
        {"Pause", down(vkey::kPause), kNothing},
    });
}

}  // namespace
}  // namespace dudi
