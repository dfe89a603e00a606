// The key events of the Windows console turned into Keys of the PC keyboard.
// Pure: the fields of a KEY_EVENT_RECORD come in as plain numbers, so these
// rules are checked on every host.
//
// The keys come out as the terminal's key decoder gives them for the same keys:
//   cursor block, keypad without NumLock   Up Down Left Right Home End PgUp PgDn Ins Del
//   Ctrl with Left Right Home End PgUp PgDn  CtrlLeft ... CtrlPageDown
//   F1 to F12                              Function; with Shift, Ctrl or Alt ModifiedFunction
//   Alt with a letter or a digit           AltCharacter (the character, or the key's
//                                          letter in the case Shift gives it)
//   Shift+Tab                              ShiftTab
//   Ctrl+2                                 CtrlTwo
//   Ctrl+PrtSc                             CtrlPrintScreen
//   a character                            its code page 437 code (Ctrl+C is 03h, Ctrl+Backspace
//                                          7Fh); UnmappedCharacter when the code page has none
// and nothing (the event is dropped, never typed) for key releases, lone
// modifier keys, Alt or Ctrl with the other keys that have no PC key code
// (Alt+Left, Ctrl+Up, Alt+Backspace, keypad 5), C1 control characters, and
// F13 and above. A character composed with Alt on the numeric keypad arrives
// with the release of Alt and is typed then. Ctrl+Break is no key event here:
// the console's control handler reports it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace dudi {

// Virtual-key codes of the Windows console, by value.
namespace vkey {
inline constexpr std::uint16_t kCancel = 0x03;  // Ctrl+Break
inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kClear = 0x0C;  // keypad 5 without NumLock
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kMenu = 0x12;  // Alt
inline constexpr std::uint16_t kPause = 0x13;
inline constexpr std::uint16_t kCapital = 0x14;
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kPrior = 0x21;  // PgUp
inline constexpr std::uint16_t kNext = 0x22;   // PgDn
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kSnapshot = 0x2C;  // PrtSc
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t kNumpad0 = 0x60;
inline constexpr std::uint16_t kF1 = 0x70;
inline constexpr std::uint16_t kF12 = 0x7B;
inline constexpr std::uint16_t kNumLock = 0x90;
inline constexpr std::uint16_t kScroll = 0x91;
}  // namespace vkey

// The control-key state bits of a key event, by value.
namespace keystate {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kNumLock = 0x0020;
inline constexpr std::uint32_t kEnhanced = 0x0100;
}  // namespace keystate

// The fields of one KEY_EVENT_RECORD that decide the key.
struct ConsoleKeyEvent {
    bool keyDown = true;
    std::uint16_t virtualKey = 0;
    char16_t character = 0;  // UTF-16 code unit; 0 for none
    std::uint32_t controlKeyState = 0;
};

// The key of one press (a record repeating it gives it as often as its
// repeat count says); empty when the event gives no key.
std::optional<Key> translateKeyEvent(const ConsoleKeyEvent& event);

}  // namespace dudi
