// Whole runs of a build over in-memory services: the answers, the hand-off
// file, the error hand-off file and the reports.
#include <gtest/gtest.h>

#include "fakes/selector_harness.h"

namespace dudi {
namespace {

// Twelve selections, each with one command that carries its number, so the content of the hand-off
// file shows which one was taken. The line before the first *** must not turn up there.
const std::string kMenu12 = [] {
    std::string text = "@echo off\r\n";
    for (int i = 1; i <= 12; ++i) {
        text += "***Selection " + std::to_string(i) + "\r\nrun" + std::to_string(i) + "\r\n";
    }
    return text;
}();

// Builds the expected error file byte for byte, spelling and double blanks included. The number
// and the line arrive with their surrounding blanks, and the first two lines are parameters
// because the builds differ in their letter case.
std::string errorHandOff(std::string_view echo, std::string_view clear, std::string number,
                         std::string line) {
    std::string text;
    text += std::string(echo) + "\r\n" + std::string(clear) + "\r\n";
    text += "REM An error occuring in DUDI.EXE caused the user batch file\r\n";
    text += "REM to terminate.  Please retry. \r\n";
    text += "REM\r\n";
    text += "REM  error # --->           " + number + "\r\n";
    text += "REM  error line --->        " + line + "\r\n";
    text += "REM\r\n";
    return text;
}

TEST(SelectorRun, AnswersAndWhatTheHandOffFileHolds) {
    // Blanks inside a number are skipped, so "1 2" is 12, and text after the digits is ignored.
    // Halves round to the even number: 2.5 takes 2 and 3.5 takes 4. An answer outside 1 to 12 asks
    // again, as 0.5 does, which rounds to 0. 32767.5 rounds to 32768 and overflows with error 6,
    // while -32768.5 rounds to -32768, is merely refused, and the input then ends with error 62.
    struct Case {
        const char* keys;
        std::string handOff;
        std::string trap;  // empty: no error hand-off file
    } cases[] = {
        {"X\r", "CLS\r\n", ""},
        {"x\r", "CLS\r\n", ""},
        {"  \"X\"  \r", "CLS\r\n", ""},
        {"3\r", "run3\r\n", ""},
        {"03\r", "run3\r\n", ""},
        {"+3\r", "run3\r\n", ""},
        {"3 apples\r", "run3\r\n", ""},
        {"3.4\r", "run3\r\n", ""},
        {"&H3\r", "run3\r\n", ""},
        {"2.5\r", "run2\r\n", ""},
        {"3.5\r", "run4\r\n", ""},
        {"1 2\r", "run12\r\n", ""},
        {"XX\rExit\r0\r-1\r0.5\r13\r\rX\r", "CLS\r\n", ""},
        {"1,2\r12\r", "run12\r\n", ""},
        {"\"1\" 2\r1\r", "run1\r\n", ""},
        {"40000\r", "", errorHandOff("echo on", "cls", " 6 ", " 630 ")},
        {"1E5\r", "", errorHandOff("echo on", "cls", " 6 ", " 630 ")},
        {"32767.5\r", "", errorHandOff("echo on", "cls", " 6 ", " 630 ")},
        {"2.5%\r", "", errorHandOff("echo on", "cls", " 13 ", " 630 ")},
        {"%\r", "", errorHandOff("echo on", "cls", " 13 ", " 630 ")},
        {"-32768.5\r", "", errorHandOff("echo on", "cls", " 62 ", " 600 ")},
        {"1", "", errorHandOff("echo on", "cls", " 62 ", " 600 ")},
        {"1\x03", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        test::SelectorHarness h;
        h.file("C:\\SELBOX1.DAT") = kMenu12;
        // Longer than any expected content, so a file that was overwritten without being cut short
        // would show its old tail.
        h.file("C:\\CONTROL.BAT") = "left by an earlier run, longer than what follows\r\n";
        h.keyboard.type(c.keys);
        EXPECT_EQ(h.run(), 0);
        // In the cases that end in an error or a break the file is expected empty, not with its
        // old text: it has been emptied before the answer is read.
        EXPECT_EQ(h.file("C:\\CONTROL.BAT"), c.handOff);
        if (c.trap.empty()) {
            EXPECT_FALSE(h.exists("B:\\CONTROL.BAT"));
        } else {
            EXPECT_EQ(h.file("B:\\CONTROL.BAT"), c.trap);
        }
    }
}

TEST(SelectorRun, CommandLinesReachTheHandOffFileByteForByte) {
    test::SelectorHarness h;
    std::string lines;
    std::string expected;
    // The lines come to 800 bytes, ten of 53 and five of 54, to get past 512; the assertion below
    // keeps that true if the loop is changed.
    for (int i = 0; i < 15; ++i) {
        const std::string line = "copy file" + std::to_string(i) + " " + std::string(40, 'x');
        lines += line + "\r\n";
        expected += line + "\r\n";
    }
    h.file("C:\\SELBOX1.DAT") = "***Empty\r\n***Three\r\nline1\r\n\r\nline3\r\n***Long\r\n" + lines;
    h.keyboard.type("3\r");
    EXPECT_EQ(h.run(), 0);
    ASSERT_GT(expected.size(), 512u);
    EXPECT_EQ(h.file("C:\\CONTROL.BAT"), expected);

    test::SelectorHarness second;
    second.file("C:\\SELBOX1.DAT") = h.file("C:\\SELBOX1.DAT");
    second.keyboard.type("2\r");
    EXPECT_EQ(second.run(), 0);
    // The empty line between two commands belongs to the selection and must be copied as well.
    EXPECT_EQ(second.file("C:\\CONTROL.BAT"), "line1\r\n\r\nline3\r\n");

    test::SelectorHarness empty;
    empty.file("C:\\SELBOX1.DAT") = h.file("C:\\SELBOX1.DAT");
    // A selection without commands leaves an empty file, not the one from before.
    empty.file("C:\\CONTROL.BAT") = "old";
    empty.keyboard.type("1\r");
    EXPECT_EQ(empty.run(), 0);
    EXPECT_EQ(empty.file("C:\\CONTROL.BAT"), "");
}

TEST(SelectorRun, MissingDefinitionFileWritesTheErrorHandOffFile) {
    test::SelectorHarness h;
    h.file("C:\\CONTROL.BAT") = "kept";
    EXPECT_EQ(h.run(kSELBOX2), 0);
    const std::string expected = errorHandOff("echo on", "cls", " 53 ", " 60 ");
    // Pins the length of the helper's own text, so that a slip in it is not taken for a fault of
    // the program.
    EXPECT_EQ(expected.size(), 189u);
    EXPECT_EQ(h.file("B:\\CONTROL.BAT"), expected);
    // The run fails at 60, before the hand-off file is opened, so its old content survives and no
    // screen is shown.
    EXPECT_EQ(h.file("C:\\CONTROL.BAT"), "kept");
    EXPECT_EQ(h.display.presents, 0);
    EXPECT_EQ(h.dos.out, "");

    test::SelectorHarness u;
    EXPECT_EQ(u.run(kUTLBOX), 0);
    EXPECT_EQ(u.file("B:\\CONTROL.BAT"), errorHandOff("ECHO ON", "CLS", " 53 ", " 60 "));
}

TEST(SelectorRun, ReadOnlyHandOffFileFailsAt320AndKeepsItsContent) {
    test::SelectorHarness h;
    h.file("C:\\SELBOX1.DAT") = kMenu12;
    h.file("C:\\CONTROL.BAT") = "precious";
    // Here the definition file is read first and opening the hand-off file then fails with 75 at
    // 320, still before the first present.
    h.files.readOnly.insert("C:\\CONTROL.BAT");
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(h.file("C:\\CONTROL.BAT"), "precious");
    EXPECT_EQ(h.file("B:\\CONTROL.BAT"), errorHandOff("echo on", "cls", " 75 ", " 320 "));
    EXPECT_EQ(h.display.presents, 0);
}

TEST(SelectorRun, FailureInsideTheTrapGivesTheFatalReport) {
    struct Case {
        const char* name;
        char drive;
        bool missing;
        std::string report;
    } cases[] = {
        {"no drive B", 'B', true,
         "\r\nDevice unavailable in line 870 of module SELBOX1  at address "},
        {"no disk in B", 'B', false,
         "\r\nDisk not ready in line 870 of module SELBOX1  at address "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SelectorHarness h;
        // Must survive, since the trap fails before it can replace the file. There is no
        // definition file on C, and that is what sends the run into the trap.
        h.file("B:\\CONTROL.BAT") = "earlier error file";
        (c.missing ? h.files.missingDrives : h.files.notReady).insert(c.drive);
        EXPECT_EQ(h.run(), 0);
        // Asserted first, because the substr calls and the subtraction below need at least this
        // many characters.
        ASSERT_GE(h.dos.out.size(), c.report.size() + 11);
        EXPECT_EQ(h.dos.out.substr(0, c.report.size()), c.report);
        // The 11 characters after the fixed part are the nine of the address and the CR LF.
        EXPECT_EQ(h.dos.out.size(), c.report.size() + 11);
        EXPECT_EQ(h.dos.out.substr(h.dos.out.size() - 2), "\r\n");
        EXPECT_EQ(h.file("B:\\CONTROL.BAT"), "earlier error file");
    }
}

TEST(SelectorRun, FullDiskAtTheCloseFailsAt700) {
    test::SelectorHarness h;
    h.file("C:\\SELBOX1.DAT") = kMenu12;
    // Less than the six bytes of "run3" with its line end.
    h.files.spaceLeft = 3;
    h.keyboard.type("3\r");
    EXPECT_EQ(h.run(), 0);
    // The disk filled with the hand-off file; the error file then finds no room either.
    EXPECT_NE(h.dos.out.find("Disk full in line 960 of module SELBOX1 "), std::string::npos)
        << h.dos.out;
}

TEST(SelectorRun, BreakAtThePromptEndsWithoutTheTrap) {
    test::SelectorHarness h;
    h.file("C:\\SELBOX1.DAT") = kMenu12;
    h.file("C:\\CONTROL.BAT") = "old";
    h.keyboard.type("12\x03");
    // Keys typed after the break must be thrown away, not left for whatever reads the keyboard
    // next.
    h.keyboard.type("more type-ahead");
    EXPECT_EQ(h.run(), 0);
    // The file had already been emptied when the prompt came up, so a break loses the old content
    // but writes no error file.
    EXPECT_EQ(h.file("C:\\CONTROL.BAT"), "");
    EXPECT_FALSE(h.exists("B:\\CONTROL.BAT"));
    EXPECT_EQ(h.dos.out, "*Break*");
    EXPECT_EQ(h.keyboard.pending(), 0u);
}

TEST(SelectorRun, BreakOnTheConsoleShowsBreakAfterTheTextAndTheKeyPrompt) {
    test::SelectorHarness h;
    // Replaces the harness's default console before the run. With this one the break appears on
    // the screen, whereas the test above finds it in the DOS output.
    h.dos = test::MemoryDosConsole(true, true);
    h.file("C:\\SELBOX1.DAT") = kMenu12;
    h.keyboard.type("12\x03");
    EXPECT_EQ(h.run(), 0);
    // Offset 39 is column 40, where the answer field begins: the question mark, the two digits
    // typed, then the break text directly after them.
    EXPECT_EQ(h.display.rowText(22).substr(39, 11), "? 12*Break*");
    EXPECT_EQ(h.display.rowText(23).substr(0, 31), "Hit any key to return to system");
    EXPECT_TRUE(h.display.released);
    // Row 25 is blanked in (7, 0) at the end.
    EXPECT_EQ(h.display.cell(25, 1).attribute, 0x07);
}

}  // namespace
}  // namespace dudi
