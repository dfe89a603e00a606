/*
 * Turns the text of definition files into tables of selections and checks the outcome: which lines
 * open a selection, which title and colour they give, where the lines between them go, and which
 * error number and statement a failed load reports. Each test hands its text to one helper, which
 * puts it into in-memory files, opens it on channel 1, runs the loader and returns the table or
 * the failure. The size of the string space can be set per load, so that running out of it can be
 * tested with a short text.
 */
#include "selector/dudi_table.h"

#include <gtest/gtest.h>

#include "console/run_error.h"
#include "console/text_channel.h"
#include "fakes/memory_files.h"
#include "selector/run_state.h"

namespace dudi {
namespace {

// Both optionals stay empty when the load succeeds. After a failure the table holds whatever was
// stored until then.
struct Loaded {
    DudiTable table;
    std::optional<int> error;
    std::optional<std::uint16_t> statement;
};

std::string repeated(std::string_view line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += line;
    }
    return text;
}

Loaded load(const std::string& content, std::size_t stringSpace = kStringSpaceBytes) {
    test::MemoryFiles files;
    // Stored under the full upper-case path but opened below by the bare lower-case name, so each
    // load also depends on how the name is resolved.
    files.files["C:\\SELBOX1.DAT"] = content;
    StringSpace strings(stringSpace);
    TextChannels channels(files, strings);
    RunState run;
    Loaded result;
    try {
        channels.open("selbox1.dat", 1, OpenMode::Input);
        loadDudiTable(run, channels, strings);
    } catch (const RunError& e) {
        result.error = e.number();
        // The exception carries only the number. The statement comes from the point recorded in
        // the run state, which is why run is declared outside the try block.
        result.statement = kStatementTable.lookup(run.failurePoint);
    }
    result.table = run.table;
    return result;
}

TEST(DudiTable, HeaderLinesOpenSelections) {
    // A colour code has at most two characters between its marks: #12# gives 12, while #123# stays
    // in the title and the colour keeps its default of 6. An accepted code is read as a number, so
    // ab gives 0 and &7 gives 7.
    struct Case {
        const char* name;
        std::string content;
        int count;
        std::string title;  // of selection 1
        int colour;
    } cases[] = {
        {"plain", "***First\r\n", 1, "First", 6},
        {"text before the mark", "echo *** done\r\n", 1, " done", 6},
        {"only the first mark counts", "*****Title\r\n", 1, "**Title", 6},
        {"colour code", "***#12#Payroll\r\n", 1, "Payroll", 12},
        {"colour, empty title", "***#1#\r\n", 1, "", 1},
        {"empty code", "***##Payroll\r\n", 1, "Payroll", 0},
        {"code too long", "***#123#Payroll\r\n", 1, "#123#Payroll", 6},
        {"no closing mark", "***#5\r\n", 1, "#5", 6},
        {"letters", "***#ab#Payroll\r\n", 1, "Payroll", 0},
        {"negative", "***#-1#Payroll\r\n", 1, "Payroll", -1},
        {"type mark after a digit", "***#5%#Payroll\r\n", 1, "Payroll", 5},
        {"octal", "***#&7#Payroll\r\n", 1, "Payroll", 7},
        {"hex without digits", "***#&H#Payroll\r\n", 1, "Payroll", 0},
        {"bad octal digit", "***#&9#Payroll\r\n", 1, "Payroll", 0},
        {"half to even", "***#.5#P\r\n", 1, "P", 0},
        {"title cut at 30", "***" + std::string(40, 'T') + "\r\n", 1, std::string(30, 'T'), 6},
        {"LF alone joins lines", "a\n***Menu one\nnext\nmore lines here\n", 1,
         "Menu one\nnext\nmore lines here\n", 6},
        {"Ctrl-Z ends the file", "***A\r\n\x1A***B\r\n", 1, "A", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded r = load(c.content);
        // Ends the whole test, not just this case.
        ASSERT_FALSE(r.error) << *r.error;
        EXPECT_EQ(r.table.selectionCount, c.count);
        EXPECT_EQ(r.table.entry(1).title, c.title);
        EXPECT_EQ(r.table.entry(1).colour, c.colour);
    }
}

TEST(DudiTable, CommandLinesGoToTheSlotOfTheLastHeader) {
    // Slot 0 takes the three lines before the first header and keeps colour 0, where a header
    // without a code gives 6. The empty line counts as the second line of selection 1, and the
    // last header needs no line end.
    const Loaded r = load("pre1\r\npre2\r\npre3\r\n***First\r\ncopy a b\r\n\r\n***Second");
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.table.selectionCount, 2);
    EXPECT_EQ(r.table.entry(0).lineCount, 3);
    EXPECT_EQ(r.table.entry(0).title, "");
    EXPECT_EQ(r.table.entry(0).colour, 0);
    EXPECT_EQ(r.table.entry(1).lineCount, 2);
    EXPECT_EQ(r.table.entry(1).line(1), "copy a b");
    EXPECT_EQ(r.table.entry(1).line(2), "");
    EXPECT_EQ(r.table.entry(2).title, "Second");
    EXPECT_EQ(r.table.entry(2).lineCount, 0);
    EXPECT_EQ(r.table.entry(2).colour, 6);
}

TEST(DudiTable, EmptyFileAndFileWithoutHeaders) {
    EXPECT_EQ(load("").table.selectionCount, 0);
    const Loaded r = load("a\r\nb\r\n");
    EXPECT_EQ(r.table.selectionCount, 0);
    EXPECT_EQ(r.table.entry(0).lineCount, 2);
}

TEST(DudiTable, BeyondTheTableLinesAreCountedButNotKept) {
    std::string content = "***One\r\n";
    for (int i = 1; i <= 20; ++i) {
        content += "line" + std::to_string(i) + "\r\n";
    }
    for (int i = 2; i <= 40; ++i) {
        content += "***S" + std::to_string(i) + "\r\nx\r\n";
    }
    const Loaded r = load(content);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.table.selectionCount, 40);
    EXPECT_EQ(r.table.entry(1).lineCount, 15);
    EXPECT_EQ(r.table.entry(1).line(1), "line1");
    EXPECT_EQ(r.table.entry(1).line(15), "line15");
    EXPECT_EQ(r.table.entry(1).line(16), "");
    EXPECT_EQ(r.table.entry(32).title, "S32");
    EXPECT_EQ(r.table.entry(32).lineCount, 1);

    // 32,767 is the largest signed 16-bit number; one more header fails with error 6, as the next
    // test expects.
    const Loaded most = load(repeated("***\r\n", 32767));
    ASSERT_FALSE(most.error);
    EXPECT_EQ(most.table.selectionCount, 32767);
}

TEST(DudiTable, FailuresNameTheirStatement) {
    struct Case {
        const char* name;
        std::string content;
        std::size_t stringSpace;
        int error;
        std::uint16_t statement;
    } cases[] = {
        {"type mark alone", "***#%#Payroll\r\n", kStringSpaceBytes, 13, 220},
        {"exponent then type mark", "***#E%#Payroll\r\n", kStringSpaceBytes, 13, 220},
        {"line over 32,766 bytes", std::string(40000, 'a') + "\r\n", kStringSpaceBytes, 5, 110},
        {"string space used up", std::string(600, 'a') + "\r\n" + std::string(600, 'b'), 1000, 14,
         110},
        {"32,768 header lines", repeated("***\r\n", 32768), kStringSpaceBytes, 6, 170},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded r = load(c.content, c.stringSpace);
        // Must come before the next line, since reading an empty optional is undefined.
        ASSERT_TRUE(r.error);
        EXPECT_EQ(*r.error, c.error);
        EXPECT_EQ(r.statement, c.statement);
    }
}

}  // namespace
}  // namespace dudi
