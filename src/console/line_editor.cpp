// The editing keys of the line input. Keys with a character code and keys
// with a key code are first reduced to one action, so that Ctrl+] and Left,
// Ctrl+K and Home and the other pairs act alike.
#include "console/line_editor.h"

#include <array>

namespace dudi {

namespace {

enum class Action {
    Type,
    Enter,
    Backspace,
    Delete,
    Left,
    Right,
    Home,
    End,
    WordLeft,
    WordRight,
    DeleteToEnd,
    Clear,
    ToggleInsert,
    Tab,
    InsertOff,  // no effect but for switching insert mode off (Ctrl+Enter)
    NoEffect,   // F1 to F12, Ctrl+T
    BreakOff,
    Refuse,
};

// What the control codes 00h to 1Fh do.
constexpr std::array<Action, 32> kControlActions{
    Action::NoEffect,      // 00 NUL (never typed: Ctrl+2 has a key code)
    Action::Type,          // 01 Ctrl+A
    Action::WordLeft,      // 02 Ctrl+B
    Action::BreakOff,      // 03 Ctrl+C
    Action::Type,          // 04 Ctrl+D
    Action::DeleteToEnd,   // 05 Ctrl+E
    Action::WordRight,     // 06 Ctrl+F
    Action::Refuse,        // 07 Ctrl+G
    Action::Backspace,     // 08 Backspace, Ctrl+H
    Action::Tab,           // 09 Tab, Ctrl+I
    Action::InsertOff,     // 0A Ctrl+Enter, Ctrl+J
    Action::Home,          // 0B Ctrl+K
    Action::Refuse,        // 0C Ctrl+L
    Action::Enter,         // 0D Enter, Ctrl+M
    Action::End,           // 0E Ctrl+N
    Action::Type,          // 0F Ctrl+O
    Action::Type,          // 10 Ctrl+P
    Action::Type,          // 11 Ctrl+Q
    Action::ToggleInsert,  // 12 Ctrl+R
    Action::Type,          // 13 Ctrl+S
    Action::NoEffect,      // 14 Ctrl+T (the function-key labels, not kept)
    Action::Clear,         // 15 Ctrl+U
    Action::Type,          // 16 Ctrl+V
    Action::Type,          // 17 Ctrl+W
    Action::Type,          // 18 Ctrl+X
    Action::Type,          // 19 Ctrl+Y
    Action::Type,          // 1A Ctrl+Z
    Action::Clear,         // 1B Esc
    Action::Right,         // 1C Ctrl+Backslash
    Action::Left,          // 1D Ctrl+]
    Action::Refuse,        // 1E Ctrl+6
    Action::Refuse,        // 1F Ctrl+/
};

Action actionOf(Key key) {
    switch (key.code) {
        case KeyCode::Character:
            return key.character < kControlActions.size() ? kControlActions[key.character]
                                                          : Action::Type;
        case KeyCode::StreamCharacter:
            return Action::Type;
        case KeyCode::Left:
            return Action::Left;
        case KeyCode::Right:
            return Action::Right;
        case KeyCode::Home:
            return Action::Home;
        case KeyCode::End:
            return Action::End;
        case KeyCode::Insert:
            return Action::ToggleInsert;
        case KeyCode::Delete:
            return Action::Delete;
        case KeyCode::CtrlLeft:
            return Action::WordLeft;
        case KeyCode::CtrlRight:
            return Action::WordRight;
        case KeyCode::CtrlEnd:
            return Action::DeleteToEnd;
        case KeyCode::CtrlBreak:
            return Action::BreakOff;
        case KeyCode::Function:
        case KeyCode::Redraw:
            return Action::NoEffect;
        case KeyCode::Up:
        case KeyCode::Down:
        case KeyCode::PageUp:
        case KeyCode::PageDown:
        case KeyCode::CtrlHome:
        case KeyCode::CtrlPageUp:
        case KeyCode::CtrlPageDown:
        case KeyCode::ShiftTab:
        case KeyCode::CtrlTwo:
        case KeyCode::CtrlPrintScreen:
        case KeyCode::ModifiedFunction:
        case KeyCode::AltCharacter:
        case KeyCode::UnmappedCharacter:
            return Action::Refuse;
    }
    return Action::Refuse;
}

bool switchesInsertOff(Action action) {
    switch (action) {
        case Action::Enter:
        case Action::Left:
        case Action::Right:
        case Action::Home:
        case Action::End:
        case Action::WordLeft:
        case Action::WordRight:
        case Action::DeleteToEnd:
        case Action::Clear:
        case Action::InsertOff:
        case Action::BreakOff:
            return true;
        default:
            return false;
    }
}

// Words for Ctrl+Left and Ctrl+Right are runs of ASCII letters and digits.
bool isWordCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

LineEditor::Outcome LineEditor::handle(Key key) {
    const Action action = actionOf(key);
    beeps_ = 0;
    if (switchesInsertOff(action)) {
        insert_ = false;
    }
    switch (action) {
        case Action::Type:
            return type(key.character);
        case Action::Enter:
            return Outcome::Entered;
        case Action::BreakOff:
            return Outcome::BrokenOff;
        case Action::Refuse:
            beeps_ = 1;
            return Outcome::Refused;
        case Action::Right:
            return right();
        case Action::Tab:
            return tab();
        case Action::Backspace:
            backspace();
            break;
        case Action::Delete:
            deleteAtCursor();
            break;
        case Action::Left:
            if (cursor_ > 0) {
                --cursor_;
            }
            break;
        case Action::Home:
            cursor_ = 0;
            break;
        case Action::End:
            cursor_ = text_.size();
            break;
        case Action::WordLeft:
            wordLeft();
            break;
        case Action::WordRight:
            wordRight();
            break;
        case Action::DeleteToEnd:
            text_.erase(cursor_);
            break;
        case Action::Clear:
            text_.clear();
            cursor_ = 0;
            break;
        case Action::ToggleInsert:
            insert_ = !insert_;
            break;
        case Action::InsertOff:
        case Action::NoEffect:
            break;
    }
    return Outcome::Handled;
}

LineEditor::Outcome LineEditor::type(std::uint8_t code) {
    const char c = static_cast<char>(code);
    if (!insert_ && cursor_ < text_.size()) {
        text_[cursor_++] = c;
        return Outcome::Handled;
    }
    if (text_.size() >= kMaxLength) {
        ++beeps_;
        return Outcome::Refused;
    }
    text_.insert(cursor_++, 1, c);
    return Outcome::Handled;
}

void LineEditor::backspace() {
    if (cursor_ > 0) {
        text_.erase(--cursor_, 1);
    } else if (!text_.empty()) {
        text_.erase(0, 1);
    }
}

void LineEditor::deleteAtCursor() {
    if (cursor_ < text_.size()) {
        text_.erase(cursor_, 1);
    }
}

void LineEditor::wordLeft() {
    while (cursor_ > 0 && !isWordCharacter(text_[cursor_ - 1])) {
        --cursor_;
    }
    while (cursor_ > 0 && isWordCharacter(text_[cursor_ - 1])) {
        --cursor_;
    }
}

void LineEditor::wordRight() {
    while (cursor_ < text_.size() && isWordCharacter(text_[cursor_])) {
        ++cursor_;
    }
    while (cursor_ < text_.size() && !isWordCharacter(text_[cursor_])) {
        ++cursor_;
    }
}

LineEditor::Outcome LineEditor::right() {
    if (cursor_ < text_.size()) {
        ++cursor_;
        return Outcome::Handled;
    }
    return type(' ');
}

// Each blank is typed as by the blank key: those the length limit refuses
// beep one by one.
LineEditor::Outcome LineEditor::tab() {
    Outcome outcome = Outcome::Handled;
    for (std::size_t blanks = 8 - cursor_ % 8; blanks > 0; --blanks) {
        if (type(' ') == Outcome::Refused) {
            outcome = Outcome::Refused;
        }
    }
    return outcome;
}

}  // namespace dudi
