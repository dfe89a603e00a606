// Whole runs over in-memory services where the hand-off file cannot be
// finished: what the caller finds, and what the screen says.
#include <gtest/gtest.h>

#include <string>

#include "fakes/selector_harness.h"

namespace dudi {
namespace {

std::string menu(int selections) {
    std::string text;
    for (int i = 1; i <= selections; ++i) {
        text += "***Selection " + std::to_string(i) + "\r\nrun" + std::to_string(i) + "\r\n";
    }
    return text;
}

// The ends that show a report say so when the last close fails: the message of
// its number on a line of its own, and the old list is never left behind
// without a word.
TEST(HandOff, ACloseThatFailsAtAReportingEndIsShown) {
    const struct {
        const char* name;
        int selections;
        const char* keys;
        std::string tail;  // the end of the standard output
    } cases[] = {
        {"the break end", 3, "2\x03", "*Break*\r\nPermission denied\r\n"},
        {"STOP at 500", 33, "", " at address 1A2F:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SelectorHarness h;
        h.file("C:\\SELBOX1.DAT") = menu(c.selections);
        h.file("C:\\CONTROL.BAT") = "old";
        h.keyboard.type(c.keys);
        h.files.failAt(test::Primitive::RenameOver, 70);
        EXPECT_EQ(h.run(), 0);
        EXPECT_EQ(h.file("C:\\CONTROL.BAT"), "old") << "the cut failed";
        EXPECT_FALSE(h.exists("B:\\CONTROL.BAT"));
        const std::string& out = h.dos.out;
        EXPECT_TRUE(out.ends_with("\nPermission denied\r\n")) << out;
        EXPECT_NE(out.find(c.tail), std::string::npos) << out;
    }
}

TEST(HandOff, AFatalReportInTheTrapShowsTheFailedCloseOfTheErrorFile) {
    test::SelectorHarness h;  // no definition file: 53 at 60, then the error file
    h.files.failAt(test::Primitive::RenameOver, 57);
    EXPECT_EQ(h.run(), 0);
    EXPECT_TRUE(h.dos.out.starts_with("\r\nDevice I/O error in line 960 of module SELBOX1 "))
        << h.dos.out;
    EXPECT_EQ(h.file("B:\\CONTROL.BAT"), "") << "the error hand-off file is whole or empty";
}

// Whatever fails after the answer was accepted, the caller finds the complete
// list or nothing.
TEST(HandOff, AFailedWriteOutLeavesAnEmptyListAndTheTrapFile) {
    test::SelectorHarness h;
    std::string definition = "***Long\r\n";
    for (int i = 0; i < 15; ++i) {
        definition += std::string(60, 'e') + "\r\n";
    }
    h.file("C:\\SELBOX1.DAT") = definition;
    h.file("C:\\CONTROL.BAT") = "old";
    h.files.spaceLeft = 600;  // the first write-out fits, the second does not
    h.keyboard.type("1\r");
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(h.file("C:\\CONTROL.BAT"), "");
    EXPECT_EQ(h.file("B:\\CONTROL.BAT"), "") << "the disk is full for the error file too";
    EXPECT_NE(h.dos.out.find("Disk full in line 960"), std::string::npos) << h.dos.out;
}

}  // namespace
}  // namespace dudi
