// Fuzz target: the line editor fed a stream of keys. A byte below 80h is that
// character typed; a byte from 80h on names a key code (its low bits modulo
// the number of codes) whose character is the next byte, so that every
// KeyCode, with any character, is reached.
//
// Invariants after every key: at most 255 bytes of text, the cursor from 0 to
// the length, only characters that can be typed in the text (no NUL, no
// editing control code); a refused key changes neither text nor cursor (but
// a Tab cut short by the limit, which types what fits); a refused key beeps
// once, a Tab cut short once for each blank it could not type; Enter and the break
// change nothing and switch insert mode off; only Enter enters and only
// Ctrl+C and Ctrl+Break break off.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/line_editor.h"
#include "fuzz_check.h"
#include "platform/keyboard.h"

namespace dudi::fuzz {
namespace {

constexpr int kKeyCodes = static_cast<int>(KeyCode::UnmappedCharacter) + 1;

// Characters 20h to FFh and the control codes that are typed as characters.
bool typeable(std::uint8_t c) {
    return c >= 0x20 || c == 0x01 || c == 0x04 || c == 0x0F || c == 0x10 || c == 0x11 ||
           c == 0x13 || (c >= 0x16 && c <= 0x1A);
}

struct State {
    std::string text;
    std::size_t cursor;
    bool insert;
};

State stateOf(const LineEditor& editor) {
    return State{editor.text(), editor.cursor(), editor.insertMode()};
}

void checkKey(LineEditor& editor, Key key) {
    const State before = stateOf(editor);
    const LineEditor::Outcome outcome = editor.handle(key);
    const State after = stateOf(editor);

    check(after.text.size() <= LineEditor::kMaxLength, "at most 255 bytes of text");
    check(after.cursor <= after.text.size(), "the cursor within the text or at its end");
    for (char c : after.text) {
        check(typeable(static_cast<std::uint8_t>(c)), "only typeable characters in the text");
    }

    const bool character = key.code == KeyCode::Character;
    const bool enter = character && key.character == 0x0D;
    const bool breakOff = (character && key.character == 0x03) || key.code == KeyCode::CtrlBreak;
    check((outcome == LineEditor::Outcome::Entered) == enter, "only Enter enters");
    check((outcome == LineEditor::Outcome::BrokenOff) == breakOff,
          "only Ctrl+C and Ctrl+Break break off");
    if (enter || breakOff) {
        check(after.text == before.text && after.cursor == before.cursor && !after.insert,
              "Enter and the break change nothing but the insert mode");
    }
    const bool tab = character && key.character == 0x09;
    if (outcome == LineEditor::Outcome::Refused && !tab) {
        // Right at the end of a full text switches insert mode off before its blank is refused.
        check(after.text == before.text && after.cursor == before.cursor &&
                  (after.insert == before.insert || !after.insert),
              "a refused key changes nothing");
    }
    if (tab && outcome == LineEditor::Outcome::Refused) {
        check(after.text.size() == LineEditor::kMaxLength, "a Tab is cut short only by the limit");
        check(editor.beeps() == 8 - before.cursor % 8 - (after.cursor - before.cursor),
              "a Tab cut short beeps for each blank it could not type");
    } else {
        check(editor.beeps() == (outcome == LineEditor::Outcome::Refused ? 1U : 0U),
              "a refused key beeps once, any other key not at all");
    }
}

}  // namespace
}  // namespace dudi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dudi;
    LineEditor editor;
    for (std::size_t i = 0; i < size; ++i) {
        Key key = Key::typed(data[i]);
        if (data[i] >= 0x80) {
            key.code = static_cast<KeyCode>((data[i] & 0x7F) % fuzz::kKeyCodes);
            key.character = i + 1 < size ? data[++i] : 0;
        }
        fuzz::checkKey(editor, key);
    }
    return 0;
}
