// The display for a standard output that is not a terminal or the console,
// with each platform's line end.
#include "platform/stream_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dudi {
namespace {

class StreamDisplayTest : public ::testing::TestWithParam<const char*> {
protected:
    void text(std::string_view bytes) {
        for (unsigned char c : bytes) {
            display.character(c);
        }
    }

    const std::string lineEnd = GetParam();
    std::vector<std::string> writes;
    StreamDisplay display{[this](std::string_view bytes) { writes.emplace_back(bytes); }, lineEnd};
    Frame frame;  // the stream takes nothing from it
};

TEST_P(StreamDisplayTest, CharactersAsGlyphsAndLineEnds) {
    EXPECT_EQ(display.geometry().rows, 25);
    EXPECT_EQ(display.geometry().columns, 80);
    text("\xC9\xCD\xBB");
    display.lineEnd();
    text(std::string("a\x00\x1B\x07\x0D\x0A\x7F\x9B", 8));
    display.beep();
    display.stepBack();
    display.present(frame);
    EXPECT_FALSE(display.showsTyping());
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0], "\u2554\u2550\u2557" + lineEnd + "a \u2190\u2022\u266A\u25D9\u2302\u00A2");

    display.invalidate();
    display.present(frame);
    EXPECT_EQ(writes.size(), 1u) << "nothing gathered, nothing written";
}

TEST_P(StreamDisplayTest, ReleaseEndsAnOpenLine) {
    text("Hit");
    display.release(frame);
    text("more");
    display.lineEnd();
    display.release(frame);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], "Hit" + lineEnd);
    EXPECT_EQ(writes[1], "more" + lineEnd);
}

// A terminal that only prints hears the beep and steps back; a file or a
// pipe gets neither (see CharactersAsGlyphsAndLineEnds).
TEST(StreamDisplayOnATerminal, BeepsAndStepsBack) {
    std::string written;
    StreamDisplay display([&](std::string_view bytes) { written.append(bytes); }, "\r\n",
                          CharacterSet::Utf8, StreamTarget::Terminal);
    EXPECT_TRUE(display.showsTyping());
    display.character('a');
    display.stepBack();
    display.character(0x08);
    display.beep();
    display.present(Frame{});
    EXPECT_EQ(written, "a\b\u25D8\a");
}

// LF on POSIX, CR LF on Windows.
std::string nameOf(const ::testing::TestParamInfo<const char*>& lineEnd) {
    return std::string(lineEnd.param) == "\n" ? "Lf" : "CrLf";
}
INSTANTIATE_TEST_SUITE_P(LineEnds, StreamDisplayTest, ::testing::Values("\n", "\r\n"), nameOf);

}  // namespace
}  // namespace dudi
