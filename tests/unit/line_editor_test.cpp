/*
 * Checks the line editor on its own, with no screen or keyboard: lists of keys go in, and the
 * text, cursor, insert mode, outcomes and beep count are compared with what is expected. Small
 * builders make key lists that are joined into one sequence, and a session feeds that sequence to
 * a fresh editor one key at a time. Most checks are table rows run through such a session and
 * judged by the state after the last key. The length limit test goes on with the same editor
 * instead, so its calls depend on their order.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dudi {
namespace {

using Keys = std::vector<Key>;

// Control characters inside the text become typed keys as well, so a "\r" at the end of a string
// acts as Enter.
Keys typed(std::string_view text) {
    Keys keys;
    // Reading each character as unsigned keeps codes from 0x80 up positive where plain char is
    // signed.
    for (unsigned char c : text) {
        keys.push_back(Key::typed(c));
    }
    return keys;
}

Keys key(KeyCode code) {
    return {Key::of(code)};
}
// Takes a number rather than a string so that code 0 can be given too: a view made from the
// literal "\0" would be empty and yield no key.
Keys control(std::uint8_t code) {
    return {Key::typed(code)};
}

// Appends the parts in the order given, which matters because a mode key only affects what follows
// it. The list's elements are const, so their keys are copied.
Keys join(std::initializer_list<Keys> parts) {
    Keys all;
    for (const Keys& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Holds the editor by value, so a test can go on sending it keys after the run. `outcomes` has one
// entry for each key, in order, and its last entry belongs to the last key.
struct Session {
    LineEditor editor;
    int refused = 0;
    std::vector<LineEditor::Outcome> outcomes;
};

// Does not stop at Enter or a break: each key is handled whatever the one before it returned. An
// empty list leaves `outcomes` empty, so callers that read its last entry must pass at least one
// key.
Session edit(const Keys& keys) {
    Session r;
    for (const Key& k : keys) {
        r.outcomes.push_back(r.editor.handle(k));
        if (r.outcomes.back() == LineEditor::Outcome::Refused) {
            ++r.refused;
        }
    }
    return r;
}

// `refused` counts keys over the whole sequence, not just the last one. Rows that leave it out
// expect no refusal at all.
struct EditCase {
    const char* name;
    Keys keys;
    std::string text;
    std::size_t cursor;
    bool insert;
    int refused = 0;
};

// Each row starts from an empty line in overwrite mode. For example, "ab", Home, "X" puts the
// cursor at 0 and replaces the "a", giving "Xb" with the cursor at 1; with Insert pressed after
// Home the same "X" gives "Xab".
TEST(LineEditor, KeysActOnTextCursorAndInsertMode) {
    // Words start at 0, 5 and 7, since both the blank and the colon separate them. From the end at
    // 8, Ctrl+Left therefore stops at 7, 5 and 0, and Ctrl+Right from 0 stops at 5, 7 and 8.
    const std::string s = "copy a:x";
    const EditCase cases[] = {
        {"typing appends", typed("abc"), "abc", 3, false},
        {"overwrite replaces", join({typed("ab"), key(KeyCode::Home), typed("X")}), "Xb", 1, false},
        {"insert puts in front",
         join({typed("ab"), key(KeyCode::Home), key(KeyCode::Insert), typed("X")}), "Xab", 1, true},
        {"Home switches insert off",
         join({typed("ab"), key(KeyCode::Insert), key(KeyCode::Home), typed("X")}), "Xb", 1, false},
        {"Ctrl+R toggles like Ins", join({typed("ab"), control(0x0B), control(0x12), typed("X")}),
         "Xab", 1, true},
        {"overwrite at the end appends", join({typed("ab"), key(KeyCode::Left), typed("XY")}),
         "aXY", 3, false},
        {"Backspace deletes left", join({typed("abc"), control(0x08)}), "ab", 2, false},
        {"Backspace at 0 deletes under", join({typed("abc"), key(KeyCode::Home), control(0x08)}),
         "bc", 0, false},
        {"Backspace on empty", control(0x08), "", 0, false},
        {"Backspace keeps insert", join({typed("ab"), key(KeyCode::Insert), control(0x08)}), "a", 1,
         true},
        {"Del deletes under", join({typed("abc"), key(KeyCode::Home), key(KeyCode::Delete)}), "bc",
         0, false},
        {"Del at the end", join({typed("abc"), key(KeyCode::Delete)}), "abc", 3, false},
        {"Left stops at 0", join({typed("a"), key(KeyCode::Left), control(0x1D)}), "a", 0, false},
        {"Left switches insert off", join({typed("ab"), key(KeyCode::Insert), key(KeyCode::Left)}),
         "ab", 1, false},
        {"Right moves", join({typed("ab"), key(KeyCode::Home), key(KeyCode::Right)}), "ab", 1,
         false},
        {"Right at the end types a blank", join({typed("ab"), key(KeyCode::Right), control(0x1C)}),
         "ab  ", 4, false},
        {"End and Ctrl+N", join({typed("abc"), control(0x0B), control(0x0E)}), "abc", 3, false},
        {"Ctrl+End deletes to the end",
         join({typed("abcd"), key(KeyCode::Left), key(KeyCode::Left), key(KeyCode::CtrlEnd)}), "ab",
         2, false},
        {"Ctrl+E deletes to the end", join({typed("abcd"), control(0x0B), control(0x05)}), "", 0,
         false},
        {"Esc clears", join({typed("abcd"), key(KeyCode::Left), control(0x1B)}), "", 0, false},
        {"Ctrl+U clears and switches insert off",
         join({typed("ab"), key(KeyCode::Insert), control(0x15)}), "", 0, false},
        {"Tab at 3 types 5 blanks", join({typed("abc"), control(0x09)}), "abc     ", 8, false},
        {"Tab at 8 types 8 blanks", join({typed("abcdefgh"), control(0x09)}), "abcdefgh        ",
         16, false},
        {"Tab overwrites in overwrite mode",
         join({typed("abcdefghij"), control(0x0B), control(0x09)}), "        ij", 8, false},
        {"Ctrl+Left from the end", join({typed(s), key(KeyCode::CtrlLeft)}), s, 7, false},
        {"Ctrl+Left twice", join({typed(s), key(KeyCode::CtrlLeft), control(0x02)}), s, 5, false},
        {"Ctrl+Left three times",
         join({typed(s), key(KeyCode::CtrlLeft), control(0x02), control(0x02)}), s, 0, false},
        {"Ctrl+Right to the next word", join({typed(s), control(0x0B), key(KeyCode::CtrlRight)}), s,
         5, false},
        {"Ctrl+Right from a separator",
         join({typed(s), control(0x0B), control(0x06), control(0x06)}), s, 7, false},
        {"Ctrl+Right to the end",
         join({typed(s), control(0x0B), control(0x06), control(0x06), control(0x06)}), s, 8, false},
        {"Ctrl+J switches insert off only",
         join({typed("ab"), key(KeyCode::Insert), control(0x0A)}), "ab", 2, false},
        {"F1 has no effect", join({typed("ab"), key(KeyCode::Insert), key(KeyCode::Function)}),
         "ab", 2, true},
        {"Ctrl+T has no effect", join({typed("ab"), control(0x14)}), "ab", 2, false},
        {"NUL of a redirected input is dropped", join({typed("a"), control(0x00)}), "a", 1, false},
        {"typed control codes", control(0x01), "\x01", 1, false},
        {"Ctrl+Backspace character", control(0x7F), "\x7F", 1, false},
        {"refused keys change nothing",
         join({typed("ab"),
               key(KeyCode::Insert),
               key(KeyCode::Up),
               key(KeyCode::Down),
               key(KeyCode::PageUp),
               key(KeyCode::PageDown),
               key(KeyCode::CtrlHome),
               key(KeyCode::CtrlPageUp),
               key(KeyCode::CtrlPageDown),
               key(KeyCode::ShiftTab),
               key(KeyCode::CtrlTwo),
               key(KeyCode::CtrlPrintScreen),
               {Key{KeyCode::AltCharacter, 'a'}},
               {Key{KeyCode::ModifiedFunction, 1}},
               key(KeyCode::UnmappedCharacter),
               control(0x07),
               control(0x0C),
               control(0x1E),
               control(0x1F)}),
         "ab", 2, true, 17},
    };
    for (const EditCase& c : cases) {
        // Adds the row's name to a failure message, as all rows share the same checks.
        SCOPED_TRACE(c.name);
        const Session r = edit(c.keys);
        EXPECT_EQ(r.editor.text(), c.text);
        EXPECT_EQ(r.editor.cursor(), c.cursor);
        EXPECT_EQ(r.editor.insertMode(), c.insert);
        EXPECT_EQ(r.refused, c.refused);
    }
}

TEST(LineEditor, EndsWithEnterOrBreak) {
    const struct {
        const char* name;
        Keys keys;
        LineEditor::Outcome last;
    } cases[] = {
        {"Enter", control(0x0D), LineEditor::Outcome::Entered},
        {"Ctrl+C", control(0x03), LineEditor::Outcome::BrokenOff},
        {"Ctrl+Break", key(KeyCode::CtrlBreak), LineEditor::Outcome::BrokenOff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Insert is switched on just before the closing key, so finding it off afterwards shows
        // that the closing key itself reset it.
        const Session r = edit(join({typed("ab"), key(KeyCode::Insert), c.keys}));
        EXPECT_EQ(r.outcomes.back(), c.last);
        EXPECT_EQ(r.editor.text(), "ab");
        EXPECT_FALSE(r.editor.insertMode());
    }
}

TEST(LineEditor, RefusesThe256thCharacter) {
    const std::string full(255, 'a');
    Session r = edit(typed(full));
    // Stops the test here if the line did not fill up without refusals, because the steps below
    // assume 255 characters with the cursor behind them.
    ASSERT_EQ(r.refused, 0);
    EXPECT_EQ(r.editor.handle(Key::typed('b')), LineEditor::Outcome::Refused);
    // Right at the end of the text types a blank, so on a full line it meets the same limit as a
    // character.
    EXPECT_EQ(r.editor.handle(Key::of(KeyCode::Right)), LineEditor::Outcome::Refused);
    EXPECT_EQ(r.editor.text(), full);

    // Overwriting inside a full line is no growth; inserting is.
    EXPECT_EQ(r.editor.handle(Key::of(KeyCode::Home)), LineEditor::Outcome::Handled);
    EXPECT_EQ(r.editor.handle(Key::typed('b')), LineEditor::Outcome::Handled);
    EXPECT_EQ(r.editor.handle(Key::of(KeyCode::Insert)), LineEditor::Outcome::Handled);
    // The cursor is at 1 after the overwrite, and inserting there would make 256 characters, so
    // the line stays as it was.
    EXPECT_EQ(r.editor.handle(Key::typed('c')), LineEditor::Outcome::Refused);
    EXPECT_EQ(r.editor.text(), "b" + full.substr(1));
}

// Every character the length limit refuses beeps: a Tab cut short types
// what fits and beeps once for each blank it could not type.
TEST(LineEditor, EachRefusedCharacterBeeps) {
    const auto as = [](std::size_t n) { return std::string(n, 'a'); };
    // Insert has to follow Home, which switches insert off. The Tab then starts at 0 and asks for
    // 8 blanks: in front of 254 characters one fits and 7 are refused, in front of 255 all 8 are.
    const Keys homeInsertTab = join({key(KeyCode::Home), key(KeyCode::Insert), control(0x09)});
    const struct {
        const char* name;
        Keys keys;
        std::string text;
        LineEditor::Outcome last;
        std::size_t beeps;  // for the last key
    } cases[] = {
        {"a Tab that fits", join({typed(as(8)), control(0x09)}), as(8) + "        ",
         LineEditor::Outcome::Handled, 0},
        {"a Tab at 251 types 4 of 5", join({typed(as(251)), control(0x09)}), as(251) + "    ",
         LineEditor::Outcome::Refused, 1},
        {"a Tab in front of 255", join({typed(as(255)), homeInsertTab}), as(255),
         LineEditor::Outcome::Refused, 8},
        {"a Tab in front of 254", join({typed(as(254)), homeInsertTab}), " " + as(254),
         LineEditor::Outcome::Refused, 7},
        {"the 256th character", typed(as(256)), as(255), LineEditor::Outcome::Refused, 1},
        {"Right at the end of 255", join({typed(as(255)), key(KeyCode::Right)}), as(255),
         LineEditor::Outcome::Refused, 1},
        {"a refused key", key(KeyCode::Up), "", LineEditor::Outcome::Refused, 1},
        {"a key after a refusal", typed(as(256) + "\r"), as(255), LineEditor::Outcome::Entered, 0},
    };
    // A Tab cut short counts as refused even though part of it was typed. At 251 the next stop is
    // 256, so it needs 5 blanks, types 4 and beeps once. The beep count covers the last key alone:
    // Enter after a refused character brings it back to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Session r = edit(c.keys);
        EXPECT_EQ(r.editor.text(), c.text);
        EXPECT_EQ(r.outcomes.back(), c.last);
        EXPECT_EQ(r.editor.beeps(), c.beeps);
    }
}

}  // namespace
}  // namespace dudi
