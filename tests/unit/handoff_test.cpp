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

// A break, an end request or the end of the input ends the run with the cut
// of the hand-off file; where that cut fails, the error file says so, so
// that the caller never takes the earlier list for this run's answer.
TEST(HandOff, ABreakOrAnEndWhoseCutFailsWritesTheErrorFile) {
    const std::string kErrorLines =
        "REM  error # --->            70 \r\nREM  error line --->         600 \r\nREM\r\n";
    const struct {
        const char* name;
        const char* keys;
        bool endRequested;  // else the input ends after the keys (62, to the trap)
        int failingRename;  // 0: every one
        std::string list;   // what control.bat holds: emptied by a later rename, if any
        std::string errorFile;
        std::string tail;  // of the standard output
    } cases[] = {
        {"Ctrl+C", "2\x03", true, 1, "", kErrorLines, "*Break*"},
        {"a termination request", "2", true, 1, "", kErrorLines, ""},
        {"the end of the input", "2", false, 1, "",
         "REM  error # --->            70 \r\nREM  error line --->         860 \r\nREM\r\n", ""},
        {"Ctrl+C, and the error file fails too", "2\x03", true, 0, "old", "",
         "Permission denied in line 960 of module SELBOX1 "},
        {"the end of the input, and the error file fails too", "2", false, 0, "old", "",
         "Permission denied in line 960 of module SELBOX1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SelectorHarness h;
        h.file("C:\\SELBOX1.DAT") = menu(3);
        h.file("C:\\CONTROL.BAT") = "old";
        h.keyboard.type(c.keys);
        h.keyboard.endsRequested = c.endRequested;
        h.files.failAt(test::Primitive::RenameOver, failure::kLocked, c.failingRename);
        EXPECT_EQ(h.run(), 0);
        EXPECT_EQ(h.file("C:\\CONTROL.BAT"), c.list);
        EXPECT_TRUE(h.file("B:\\CONTROL.BAT").ends_with(c.errorFile)) << h.file("B:\\CONTROL.BAT");
        EXPECT_NE(h.dos.out.find(c.tail), std::string::npos) << h.dos.out;
    }
}

// The error file's last lines for a failure.
std::string trapLines(int number, int line) {
    const auto field = [](std::string_view label, int value) {
        std::string text(label);
        text += std::string(14 - text.size() % 14, ' ');
        return text + " " + std::to_string(value) + " \r\n";
    };
    return field("REM  error # --->", number) + field("REM  error line --->", line) + "REM\r\n";
}

// A full disk with an earlier file: the cut frees the old file's room, so a
// list that fits that room is written whole, and one that does not fails at
// the statement that met the full disk.
TEST(HandOff, AFullDiskAtEachStatementThatWrites) {
    std::string longList = "***Short\r\nrun1\r\n***Long\r\n";
    for (int i = 0; i < 15; ++i) {
        longList += std::string(75, 'e') + "\r\n";  // 1,155 bytes: two write-outs and the close
    }
    const struct {
        const char* name;
        bool definition;
        const char* keys;
        char drive;            // of the full disk, which holds the earlier file
        std::size_t oldBytes;  // of the earlier file
        std::size_t free;      // the room left beside it
        std::string control;   // what C:\\CONTROL.BAT holds afterwards
        std::string error;     // the end of B:\\CONTROL.BAT, or "<absent>"
        std::string screen;    // a part of the standard output
    } cases[] = {
        {"X, in the old file's room", true, "X\r", 'C', 600, 2, "CLS\r\n", "<absent>", ""},
        {"a short list, in the old file's room", true, "1\r", 'C', 600, 2, "run1\r\n", "<absent>",
         ""},
        {"X, no room", true, "X\r", 'C', 3, 1, "", trapLines(61, 621), ""},
        {"a short list, no room", true, "1\r", 'C', 3, 1, "", trapLines(61, 700), ""},
        {"a long list, no room for its second write-out", true, "2\r", 'C', 600, 0, "",
         trapLines(61, 680), ""},
        {"the error file, in the old one's room", false, "", 'B', 600, 2, "<absent>",
         trapLines(53, 60), ""},
        {"the error file, no room", false, "", 'B', 3, 1, "<absent>", "", "Disk full in line 960 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::SelectorHarness h;
        if (c.definition) {
            h.file("C:\\SELBOX1.DAT") = longList;
        }
        const std::string earlier = c.drive == 'C' ? "C:\\CONTROL.BAT" : "B:\\CONTROL.BAT";
        h.file(earlier) = std::string(c.oldBytes, 'o');
        std::size_t used = 0;
        for (const auto& [name, content] : h.files.files) {
            used += name[0] == c.drive ? content.size() : 0;
        }
        h.files.capacity[c.drive] = used + c.free;
        h.keyboard.type(c.keys);
        EXPECT_EQ(h.run(), 0);
        EXPECT_EQ(h.exists("C:\\CONTROL.BAT") ? h.file("C:\\CONTROL.BAT") : "<absent>", c.control);
        const std::string error =
            h.exists("B:\\CONTROL.BAT") ? h.file("B:\\CONTROL.BAT") : "<absent>";
        EXPECT_TRUE(error.ends_with(c.error)) << error;
        EXPECT_NE(h.dos.out.find(c.screen), std::string::npos) << h.dos.out;
    }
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
