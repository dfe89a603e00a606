/*
 * Feeds a decoder the bytes that terminals send and checks the keys that come out. Bytes go in
 * through feed, next gives one key at a time until it has none to give, and expire says that the
 * wait for more bytes is over, which settles an unfinished start. The table tests run each case
 * through a new decoder twice, in one piece and byte by byte, and both runs must give the same
 * keys. The last three tests make the calls one at a time, to check between them whether the
 * decoder waits or has a key ready.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace dudi {

// Internal linkage: other test files may print keys their own way.
static void PrintTo(const Key& key, std::ostream* os) {
    *os << "Key{" << static_cast<int>(key.code) << ", 0x" << std::hex
        << static_cast<int>(key.character) << std::dec << "}";
}

namespace {

// The byte that Backspace sends, as told to the decoder. With this value 0x7F comes out as 0x08;
// with 0x08 as the erase byte, 0x7F keeps its own code.
constexpr std::uint8_t kEraseIsDel = 0x7F;

Key typed(std::uint8_t c) {
    return Key::typed(c);
}
Key of(KeyCode code) {
    return Key::of(code);
}
Key function(int n) {
    return Key{KeyCode::Function, static_cast<std::uint8_t>(n)};
}
// The modifier itself is not kept: Shift+F1, Alt+F1 and Meta+F1 are all modified(1).
Key modified(int n) {
    return Key{KeyCode::ModifiedFunction, static_cast<std::uint8_t>(n)};
}
Key alt(char c) {
    return Key{KeyCode::AltCharacter, static_cast<std::uint8_t>(c)};
}
// Stands for a character without a code in code page 437, such as the euro sign. That differs from
// no key at all, which is what a C1 control gives.
const Key kUnmapped = Key::of(KeyCode::UnmappedCharacter);

// Every key the bytes give, the wait for more running out at their end. Fed
// in one piece, or byte by byte as a slow line delivers them.
std::vector<Key> decode(KeyDecoder& decoder, std::string_view bytes, bool byteByByte) {
    std::vector<Key> keys;
    const auto drain = [&] {
        while (std::optional<Key> key = decoder.next()) {
            keys.push_back(*key);
        }
    };
    if (byteByByte) {
        for (char b : bytes) {
            // The view points to the loop's own copy of the byte, so the decoder must not hold on
            // to the view after the call.
            decoder.feed(std::string_view(&b, 1));
            // Emptied after each byte, so that a key given too early is caught, such as an Esc
            // whose sequence is still arriving.
            drain();
        }
    } else {
        decoder.feed(bytes);
        drain();
    }
    // Settles what is still open: a lone Esc becomes a key, while half a character is dropped.
    decoder.expire();
    drain();
    // Once the wait has run out nothing may stay pending, whatever the bytes were.
    EXPECT_FALSE(decoder.waiting());
    return keys;
}

struct DecodeCase {
    const char* name;
    // A std::string can hold a NUL byte, but a plain literal would end there. Ctrl+2 is therefore
    // built with a count.
    std::string bytes;
    // An empty list means that the bytes must vanish without giving a key.
    std::vector<Key> keys;
};

template <std::size_t N>
void expectDecodes(const DecodeCase (&cases)[N], std::uint8_t erase = kEraseIsDel,
                   bool utf8 = true) {
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool byteByByte : {false, true}) {
            SCOPED_TRACE(byteByByte ? "byte by byte" : "in one piece");
            // A new decoder for each run, so that nothing left over from one case reaches the
            // next.
            KeyDecoder decoder(erase, utf8);
            EXPECT_EQ(decode(decoder, c.bytes, byteByByte), c.keys);
        }
    }
}

TEST(KeyDecoder, XtermAndVteForms) {
    // The number after the semicolon is 1 plus the modifiers, with Shift 1, Alt 2, Ctrl 4 and Meta
    // 8: 5 is Ctrl, 6 is Ctrl+Shift, 9 is Meta. Ctrl+Shift+Left thus still counts as Ctrl+Left.
    // The numbers of the function keys have gaps: 15 is F5 but 17 is F6, and 21 is F10 but 23 is
    // F11.
    const DecodeCase cases[] = {
        {"Up", "\x1b[A", {of(KeyCode::Up)}},
        {"Down, application mode", "\x1bOB", {of(KeyCode::Down)}},
        {"Right", "\x1b[C", {of(KeyCode::Right)}},
        {"Left, application mode", "\x1bOD", {of(KeyCode::Left)}},
        {"Home", "\x1b[H", {of(KeyCode::Home)}},
        {"End, application mode", "\x1bOF", {of(KeyCode::End)}},
        {"Ins Del", "\x1b[2~\x1b[3~", {of(KeyCode::Insert), of(KeyCode::Delete)}},
        {"PgUp PgDn", "\x1b[5~\x1b[6~", {of(KeyCode::PageUp), of(KeyCode::PageDown)}},
        {"F1 F4", "\x1bOP\x1bOS", {function(1), function(4)}},
        {"F5 F6 F10", "\x1b[15~\x1b[17~\x1b[21~", {function(5), function(6), function(10)}},
        {"F11 F12", "\x1b[23~\x1b[24~", {function(11), function(12)}},
        {"Shift+Tab", "\x1b[Z", {of(KeyCode::ShiftTab)}},
        {"Ctrl+Left Ctrl+Right",
         "\x1b[1;5D\x1b[1;5C",
         {of(KeyCode::CtrlLeft), of(KeyCode::CtrlRight)}},
        {"Ctrl+Home Ctrl+End", "\x1b[1;5H\x1b[1;5F", {of(KeyCode::CtrlHome), of(KeyCode::CtrlEnd)}},
        {"Ctrl+PgUp Ctrl+PgDn",
         "\x1b[5;5~\x1b[6;5~",
         {of(KeyCode::CtrlPageUp), of(KeyCode::CtrlPageDown)}},
        {"Ctrl+Shift+Left", "\x1b[1;6D", {of(KeyCode::CtrlLeft)}},
        {"Shift keeps the key",
         "\x1b[1;2D\x1b[1;2H\x1b[3;2~",
         {of(KeyCode::Left), of(KeyCode::Home), of(KeyCode::Delete)}},
        {"Shift+F1 Ctrl+F4 Alt+F1",
         "\x1b[1;2P\x1b[1;5S\x1b[1;3P",
         {modified(1), modified(4), modified(1)}},
        {"Shift+F5 Alt+F5 Ctrl+F12",
         "\x1b[15;2~\x1b[15;3~\x1b[24;5~",
         {modified(5), modified(5), modified(12)}},
        {"Meta+F1", "\x1b[1;9P", {modified(1)}},
        {"no PC key: Alt+Left Ctrl+Up Ctrl+Del Ctrl+Ins keypad 5",
         "\x1b[1;3D\x1b[1;5A\x1b[3;5~\x1b[2;5~\x1b[E\x1bOE",
         {}},
    };
    expectDecodes(cases);
}

TEST(KeyDecoder, RxvtForms) {
    // Here the last byte carries the modifier: ~ for none, ^ for Ctrl, $ for Shift and @ for both.
    // In other sequences $ does not end anything, so the case with an a behind it makes sure that
    // the letter stays text. Alt puts one more Esc in front, which gives a key for F1 but none for
    // Left.
    const DecodeCase cases[] = {
        {"Home End", "\x1b[7~\x1b[8~", {of(KeyCode::Home), of(KeyCode::End)}},
        {"F1 F4", "\x1b[11~\x1b[14~", {function(1), function(4)}},
        {"Ctrl+Left Ctrl+Right", "\x1bOd\x1bOc", {of(KeyCode::CtrlLeft), of(KeyCode::CtrlRight)}},
        {"Ctrl+Up", "\x1bOa", {}},
        {"Shift+Left Shift+Up", "\x1b[d\x1b[a", {of(KeyCode::Left), of(KeyCode::Up)}},
        {"Ctrl+Home Ctrl+End Ctrl+PgUp",
         "\x1b[7^\x1b[8^\x1b[5^",
         {of(KeyCode::CtrlHome), of(KeyCode::CtrlEnd), of(KeyCode::CtrlPageUp)}},
        {"Shift+Ins", "\x1b[2$", {of(KeyCode::Insert)}},
        {"Shift+F3 Shift+F10 as F13 F20", "\x1b[25~\x1b[34~", {modified(3), modified(10)}},
        {"Shift+F11 Ctrl+F1 Ctrl+Shift+F11",
         "\x1b[23$\x1b[11^\x1b[23@",
         {modified(11), modified(1), modified(11)}},
        {"the '$' ends its sequence", "\x1b[23$a", {modified(11), typed('a')}},
        {"Alt+F1 Alt+Left", "\x1b\x1b[11~\x1b\x1b[D", {modified(1)}},
        {"Alt+F1, application form", "\x1b\x1bOP", {modified(1)}},
    };
    expectDecodes(cases);
}

TEST(KeyDecoder, LinuxConsoleTmuxAndScreenForms) {
    // The console's second [ does not end the sequence; one more letter follows. Esc [ P without
    // numbers is Break, though P with a modifier is F1. For the keypad, M, j, p and y give their
    // own code less 0x40, as in j, 0x6A, to *, 0x2A; X for = does not fit that pattern.
    const DecodeCase cases[] = {
        {"console F1 F5", "\x1b[[A\x1b[[E", {function(1), function(5)}},
        {"console Shift+F3", "\x1b[25~", {modified(3)}},
        {"Home End of tmux, screen and the console",
         "\x1b[1~\x1b[4~",
         {of(KeyCode::Home), of(KeyCode::End)}},
        {"Pause and Break", "\x1b[P", {of(KeyCode::CtrlBreak)}},
        {"console keypad 5", "\x1b[G", {}},
        {"tmux Shift+Alt+F3 Ctrl+Shift+Alt+F4", "\x1b[1;4R\x1b[1;8S", {modified(3), modified(4)}},
        {"tmux Ctrl+Alt+Left", "\x1b[1;7D", {}},
        {"keypad Enter and characters in application mode",
         "\x1bOM\x1bOj\x1bOp\x1bOy\x1bOX",
         {typed(0x0D), typed('*'), typed('0'), typed('9'), typed('=')}},
        {"keypad Enter under tmux", "\n", {typed(0x0A)}},
    };
    expectDecodes(cases);
}

TEST(KeyDecoder, ControlKeysAndCharacters) {
    // Some literals are split after a hex escape because C++ would read a following a as one more
    // hex digit. After a broken character only the broken part is lost, and the a behind it is
    // still typed.
    const DecodeCase cases[] = {
        {"text", "a1 ~", {typed('a'), typed('1'), typed(' '), typed('~')}},
        {"Enter Tab Ctrl+C", "\r\t\x03", {typed(0x0D), typed(0x09), typed(0x03)}},
        {"Backspace (DEL) and Ctrl+Backspace (BS)", "\x7f\x08", {typed(0x08), typed(0x08)}},
        {"Ctrl+2", std::string(1, '\0'), {of(KeyCode::CtrlTwo)}},
        {"Ctrl+\\ Ctrl+] Ctrl+6 Ctrl+/",
         "\x1c\x1d\x1e\x1f",
         {typed(0x1C), typed(0x1D), typed(0x1E), typed(0x1F)}},
        {"e acute", "\xc3\xa9", {typed(0x82)}},
        {"pound, half, no-break space",
         "\xc2\xa3\xc2\xbd\xc2\xa0",
         {typed(0x9C), typed(0xAB), typed(0xFF)}},
        {"box drawing, block, beta",
         "\xe2\x95\x94\xe2\x96\x88\xce\xb2",
         {typed(0xC9), typed(0xDB), typed(0xE1)}},
        {"house", "\xe2\x8c\x82", {typed(0x7F)}},
        {"no code page 437 code: euro, emoji, smiley",
         "\xe2\x82\xac\xf0\x9f\x98\x80\xe2\x98\xba",
         {kUnmapped, kUnmapped, kUnmapped}},
        {"C1 control (xterm Alt+Esc)", "\xc2\x9b", {}},
        {"stray continuation byte",
         "\x80"
         "a",
         {typed('a')}},
        {"broken character",
         "\xc3"
         "a",
         {typed('a')}},
        {"overlong form", "\xe0\x80\x80", {}},
        {"unfinished character at the end", "\xe2\x82", {}},
    };
    expectDecodes(cases);
}

TEST(KeyDecoder, AltAndEsc) {
    // Where the list is empty, the Esc goes together with what follows it and must not come out as
    // an Esc key and a second key. Esc O may still start a sequence, so it becomes Alt+O only when
    // the wait runs out.
    const DecodeCase cases[] = {
        {"Alt+letter Alt+digit",
         "\x1b"
         "a\x1bZ\x1b"
         "1",
         {alt('a'), alt('Z'), alt('1')}},
        {"Alt+Backspace Alt+Enter Alt+minus Alt+e acute", "\x1b\x7f\x1b\r\x1b-\x1b\xc3\xa9", {}},
        {"Esc alone", "\x1b", {typed(0x1B)}},
        {"Esc [ alone is Alt+[", "\x1b[", {}},
        {"Esc O alone is Alt+O", "\x1bO", {alt('O')}},
        {"Esc Esc alone is Alt+Esc", "\x1b\x1b", {}},
        {"unfinished sequence", "\x1b[1;", {}},
    };
    expectDecodes(cases);
}

TEST(KeyDecoder, DropsUnknownAndBrokenSequencesWhole) {
    // No tail of a dropped sequence may turn up as typed text, which includes the three bytes
    // after the X10 mouse prefix and the ~ behind the 40 digits. An Esc or a control code in the
    // middle ends the broken sequence and still counts itself.
    const DecodeCase cases[] = {
        {"unknown number", "\x1b[99~", {}},
        {"paste brackets", "\x1b[200~x\x1b[201~", {typed('x')}},
        {"device attributes reply", "\x1b[?1;2c", {}},
        {"cursor position report", "\x1b[24;80R", {}},
        {"focus", "\x1b[I\x1b[O", {}},
        {"SGR mouse", "\x1b[<0;3;4M", {}},
        {"X10 mouse", "\x1b[M !!", {}},
        {"sub-parameters", "\x1b[1:5D", {}},
        {"intermediate", "\x1b[1 q", {}},
        {"unknown SS3", "\x1bOz", {}},
        {"broken off by a new sequence", "\x1b[1;5\x1b[A", {of(KeyCode::Up)}},
        {"broken off by a control code", "\x1b[2\r", {typed(0x0D)}},
        {"text after a sequence", "\x1b[Dab", {of(KeyCode::Left), typed('a'), typed('b')}},
        {"too long to wait for", "\x1b[" + std::string(40, '1') + "~", {}},
    };
    expectDecodes(cases);
}

TEST(KeyDecoder, EraseCharacterAndEightBitLocale) {
    const DecodeCase bsErase[] = {
        {"DEL is Ctrl+Backspace where Backspace sends BS", "\x7f\x08", {typed(0x7F), typed(0x08)}},
    };
    expectDecodes(bsErase, 0x08);
    // With UTF-8 off each byte is a whole character, so 0xE9 gives its key without waiting for
    // more.
    const DecodeCase latin1[] = {
        {"e acute, no-break space", "\xe9\xa0", {typed(0x82), typed(0xFF)}},
        {"currency sign", "\xa4", {kUnmapped}},
        {"C1 control", "\x85", {}},
        {"Backspace", "\x7f", {typed(0x08)}},
    };
    expectDecodes(latin1, kEraseIsDel, false);
}

TEST(KeyDecoder, WaitsOnlyWhileAKeyMayGoOn) {
    KeyDecoder decoder(kEraseIsDel, true);
    decoder.feed("\x1b[1;5D");
    EXPECT_EQ(decoder.next(), of(KeyCode::CtrlLeft));
    EXPECT_FALSE(decoder.waiting());

    decoder.feed("\x1b");
    // An empty answer must leave the Esc in place, since the [D fed next completes it to Left.
    EXPECT_EQ(decoder.next(), std::nullopt);
    EXPECT_TRUE(decoder.waiting());
    decoder.feed("[D");
    EXPECT_EQ(decoder.next(), of(KeyCode::Left));

    // Esc, then the wait runs out, then "[D" typed afterwards.
    decoder.feed("\x1b");
    EXPECT_EQ(decoder.next(), std::nullopt);
    // The same bytes as before, but now the Esc is settled before the rest arrives. It stays a key
    // of its own, even though next is called only after the later bytes are in.
    decoder.expire();
    decoder.feed("[D");
    EXPECT_EQ(decoder.next(), typed(0x1B));
    EXPECT_EQ(decoder.next(), typed('['));
    EXPECT_EQ(decoder.next(), typed('D'));
    EXPECT_EQ(decoder.next(), std::nullopt);

    decoder.feed("\xc3");
    // True straight after feed, without a call of next in between.
    EXPECT_TRUE(decoder.waiting());
    decoder.feed("\xa9");
    EXPECT_EQ(decoder.next(), typed(0x82));

    decoder.feed("ab\x1b[");
    // Drops the finished keys a and b as well as the open sequence.
    decoder.clear();
    EXPECT_EQ(decoder.next(), std::nullopt);
    EXPECT_FALSE(decoder.waiting());
}

// A key is ready when next() can give it without another read: never for the
// start of a sequence that may go on.
TEST(KeyDecoder, TellsWhenAKeyIsReady) {
    KeyDecoder decoder(kEraseIsDel, true);
    EXPECT_FALSE(decoder.keyReady());
    // The 1 is ready although an unfinished sequence stands behind it; once it is taken, only the
    // open start is left.
    decoder.feed("1\x1b[");
    EXPECT_TRUE(decoder.keyReady());
    EXPECT_EQ(decoder.next(), typed('1'));
    EXPECT_FALSE(decoder.keyReady()) << "Esc [ may still become a key";
    // The A completes the open sequence to Up, and the Enter behind it is a second key that is
    // ready at once.
    decoder.feed("A\r");
    EXPECT_TRUE(decoder.keyReady());
    EXPECT_EQ(decoder.next(), of(KeyCode::Up));
    EXPECT_TRUE(decoder.keyReady());
    EXPECT_EQ(decoder.next(), typed('\r'));
    EXPECT_FALSE(decoder.keyReady());
    decoder.feed("\x1b");
    decoder.expire();
    EXPECT_TRUE(decoder.keyReady()) << "the wait ran out: the lone Esc is a key";
}

// Bytes that give no key are no key waiting: a burst that ends with them is
// shown at once, not when the next key comes.
TEST(KeyDecoder, BytesThatGiveNoKeyAreNoKeyReady) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"Alt+Backspace", "\x1b\x7f"},
        {"Ctrl+Up", "\x1b[1;5A"},
        {"keypad 5", "\x1b[E"},
        {"unknown sequence", "\x1b[99~"},
        {"two of them", "\x1b[E\x1bOE"},
        {"too long a sequence", "\x1b[" + std::string(40, '1') + "~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyDecoder decoder(kEraseIsDel, true);
        // The 8 in front gives one real key, so that the check below sees only the bytes that give
        // none.
        decoder.feed("8" + c.bytes);
        EXPECT_EQ(decoder.next(), typed('8'));
        EXPECT_FALSE(decoder.keyReady());
        // These sequences are complete, so there is nothing to wait for either.
        EXPECT_FALSE(decoder.waiting());
        // The same bytes now stand before a key, and keyReady has to look past them to the 9.
        decoder.feed(c.bytes + "9");
        EXPECT_TRUE(decoder.keyReady());
        EXPECT_EQ(decoder.next(), typed('9'));
    }
}

}  // namespace
}  // namespace dudi
