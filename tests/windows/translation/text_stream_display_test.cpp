// The display for a standard output that is not the console.
#include "platform/windows/translation/text_stream_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dudi {
namespace {

// Feeds CP437 bytes to the display one at a time and compares the UTF-8 text it hands to its write
// callback. The callback appends each call's bytes to `writes`, so the tests check both the text
// and how many writes carried it. Characters gather in the display until `present` or `release`
// passes them on in one piece.
class TextStreamDisplayTest : public ::testing::Test {
protected:
    void text(std::string_view bytes) {
        for (unsigned char c : bytes) {
            display.streamCharacter(c);
        }
    }

    std::vector<std::string> writes;
    TextStreamDisplay display{[this](std::string_view bytes) { writes.emplace_back(bytes); }};
    Frame frame;  // the stream takes nothing from it
};

TEST_F(TextStreamDisplayTest, CharactersAsGlyphsAndLineEndsAsCrLf) {
    EXPECT_EQ(display.geometry().rows, 25);
    EXPECT_EQ(display.geometry().columns, 80);
    text("\xC9\xCD\xBB");
    display.streamLineEnd();
    // The explicit length 7 keeps the NUL inside the string. NUL comes out as a space, and CR and
    // LF as glyphs.
    text(std::string("a\x00\x1B\x07\x0D\x0A\x7F", 7));
    display.beep();
    display.present(frame);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0],
              "\u2554\u2550\u2557\r\n"
              "a \u2190\u2022\u266A\u25D9\u2302");

    display.invalidate();
    display.present(frame);
    EXPECT_EQ(writes.size(), 1u) << "nothing gathered, nothing written";
}

TEST_F(TextStreamDisplayTest, ReleaseEndsAnOpenLine) {
    text("Hit");
    display.release(frame);
    text("more");
    display.streamLineEnd();
    display.release(frame);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], "Hit\r\n");
    EXPECT_EQ(writes[1], "more\r\n");
}

}  // namespace
}  // namespace dudi
