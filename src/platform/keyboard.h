// The PC keyboard as the line input sees it: keys with a character code, or a
// key code for keys that have none (the enhanced keyboard's cursor block,
// function keys, Alt combinations).
#pragma once

#include <cstdint>
#include <optional>

namespace dudi {

enum class KeyCode : std::uint8_t {
    Character,  // `character` holds the code typed: 01h to FFh, control codes included
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown,
    Insert,
    Delete,
    CtrlLeft,
    CtrlRight,
    CtrlHome,
    CtrlEnd,
    CtrlPageUp,
    CtrlPageDown,
    ShiftTab,
    CtrlTwo,  // Ctrl+2: character code 0
    CtrlPrintScreen,
    CtrlBreak,
    Function,           // F1 to F12; `character` holds 1 to 12
    ModifiedFunction,   // F1 to F12 with Shift, Ctrl or Alt
    AltCharacter,       // Alt with a letter or a digit; `character` holds it
    Redraw,             // not a key: what the display shows was lost (resize, continue)
    UnmappedCharacter,  // a character the terminal sent that code page 437 has no code for
    // A byte of a standard input that is not the keyboard, typed as it is where
    // the keyboard has no character key for it (1Eh, 1Fh); `character` holds it.
    StreamCharacter,
};

struct Key {
    KeyCode code = KeyCode::Character;
    std::uint8_t character = 0;

    static constexpr Key typed(std::uint8_t c) { return Key{KeyCode::Character, c}; }
    static constexpr Key of(KeyCode code) { return Key{code, 0}; }
    friend bool operator==(const Key&, const Key&) = default;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;

    // Waits for the next key. Empty when standard input is not the keyboard and
    // has no byte left, and at once while an end is requested.
    virtual std::optional<Key> readKey() = 0;

    // Throws away the keys typed ahead.
    virtual void discardTypeAhead() = 0;

    // Keys are asked for next: what is about to be shown waits for them. A
    // keyboard that takes them only once asked (a terminal in which Ctrl+C
    // still ends the program) takes them from now on, so that a key typed as
    // soon as the prompt shows is a key.
    virtual void expectKeys() {}

    // Bytes of the keyboard are read and not yet taken as keys: the next
    // readKey() need not wait for the keyboard. What is shown can then wait
    // for the keys that would change it again at once (a paste, keys typed
    // ahead, an answer and its Enter in one read).
    virtual bool keyWaiting() const { return false; }

    // The program was asked to end (a hang-up, a termination request) and is to
    // make its end itself. Never before holdEndRequests(): until then such a
    // request ends the process at once, which is right while nothing it would
    // leave behind needs an end of its own.
    virtual bool endRequested() const { return false; }
    virtual void holdEndRequests() {}
};

}  // namespace dudi
