// The display for a standard output that is not a terminal.
#include "platform/posix/stream_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dudi {
namespace {

struct FakeOutput : DisplayOutput {
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }
    std::optional<DisplayGeometry> size() override { return std::nullopt; }
    std::vector<std::string> writes;
};

class StreamDisplayTest : public ::testing::Test {
protected:
    StreamDisplayTest() {
        auto fake = std::make_unique<FakeOutput>();
        output = fake.get();
        display = std::make_unique<StreamDisplay>(std::move(fake));
    }
    void text(std::string_view bytes) {
        for (unsigned char c : bytes) {
            display->streamCharacter(c);
        }
    }

    FakeOutput* output = nullptr;
    std::unique_ptr<StreamDisplay> display;
    Frame frame;  // the stream takes nothing from it
};

TEST_F(StreamDisplayTest, CharactersAsGlyphsAndLineEndsAsLf) {
    EXPECT_EQ(display->geometry().rows, 25);
    EXPECT_EQ(display->geometry().columns, 80);
    text("\xC9\xCD\xBB");
    display->streamLineEnd();
    text(std::string("a\x00\x1B\x07\x0D\x7F\x9B", 7));
    display->beep();
    display->present(frame);
    ASSERT_EQ(output->writes.size(), 1u);
    EXPECT_EQ(output->writes[0],
              "\u2554\u2550\u2557\n"
              "a \u2190\u2022\u266A\u2302\u00A2");

    display->invalidate();
    display->present(frame);
    EXPECT_EQ(output->writes.size(), 1u) << "nothing gathered, nothing written";
}

TEST_F(StreamDisplayTest, ReleaseEndsAnOpenLine) {
    text("Hit");
    display->release(frame);
    text("more");
    display->streamLineEnd();
    display->release(frame);
    ASSERT_EQ(output->writes.size(), 2u);
    EXPECT_EQ(output->writes[0], "Hit\n");
    EXPECT_EQ(output->writes[1], "more\n");
}

}  // namespace
}  // namespace dudi
