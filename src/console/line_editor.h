// The edit line of the line input as a pure value: at most 255 bytes of text,
// a cursor from 0 to the length of the text, and the insert flag. Keys change
// it; drawing it is the line input's business (line_input.cpp).
#pragma once

#include <cstddef>
#include <string>

#include "platform/keyboard.h"

namespace dudi {

class LineEditor {
public:
    static constexpr std::size_t kMaxLength = 255;

    enum class Outcome {
        Handled,    // taken; the line may have changed (or the key has no effect)
        Refused,    // nothing changed: the console beeps
        Entered,    // Enter: the line is complete
        BrokenOff,  // Ctrl+C or Ctrl+Break
    };

    Outcome handle(Key key);

    // The beeps the last key asks for: one for each character or key refused,
    // so a Tab cut short by the length limit beeps for each blank it could not
    // type (up to 8); none unless the outcome was Refused.
    std::size_t beeps() const { return beeps_; }

    const std::string& text() const { return text_; }
    std::size_t cursor() const { return cursor_; }
    bool insertMode() const { return insert_; }

private:
    // The character key: over the character under the cursor, or in front of
    // it in insert mode. Refused when the text would grow past kMaxLength.
    Outcome type(std::uint8_t code);
    void backspace();
    void deleteAtCursor();
    void wordLeft();
    void wordRight();
    Outcome right();
    Outcome tab();

    std::string text_;
    std::size_t cursor_ = 0;
    bool insert_ = false;
    std::size_t beeps_ = 0;
};

}  // namespace dudi
