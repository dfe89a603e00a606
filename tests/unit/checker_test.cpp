// dudicheck: the file's layout beside the selector's reader, the findings of
// small definition files, the report, the preview against the selector's own
// screen, the two pictures, the command line, and the README's picture.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "checker/ansi_picture.h"
#include "checker/check_report.h"
#include "checker/checker_run.h"
#include "checker/definition_check.h"
#include "checker/definition_disk.h"
#include "checker/definition_fix.h"
#include "checker/definition_layout.h"
#include "checker/menu_preview.h"
#include "checker/printable_text.h"
#include "checker/selector_reading.h"
#include "checker/svg_picture.h"
#include "console/number.h"
#include "console/run_error.h"
#include "console/text_channel.h"
#include "fakes/selector_harness.h"

namespace dudi {
namespace {

using namespace std::string_literals;

// The lines the selector's text channel reads out of `bytes`.
std::vector<std::string> channelLines(std::string_view bytes) {
    // Goes through the selector's own TextChannels instead of stating its line rules a second
    // time, so a change in that reader shows up as a difference from scanDefinition. The disk is
    // made from the bytes alone, and channel 1 must be the same number in the open, the end test
    // and the reads.
    DefinitionDisk disk(bytes);
    StringSpace strings;
    TextChannels channels(disk, strings);
    channels.open("selbox1.dat", 1, OpenMode::Input);
    std::vector<std::string> lines;
    // atEnd gives 0 while there is something left to read. It is asked before each read, so an
    // empty input gives an empty vector and not one empty line.
    while (channels.atEnd(1) == 0) {
        lines.emplace_back(channels.readLine(1));
    }
    return lines;
}

// Keeps the text of each line and leaves out its file lines and end offset, which gives the shape
// of channelLines, so the two can be compared directly.
std::vector<std::string> layoutLines(const DefinitionLayout& layout) {
    std::vector<std::string> lines;
    for (const DefinitionLine& line : layout.lines) {
        lines.push_back(line.text);
    }
    return lines;
}

TEST(CheckerLayout, CutsLinesAsTheTextChannelReadsThem) {
    // Every file of up to six bytes of these, and every prefix that ends a line.
    const std::string alphabet{'a', '\r', '\n', '\0', '\x1A'};
    // The list grows while it is walked: each string shorter than six bytes appends its five
    // successors. The loop goes by index because push_back may move the elements. It ends with 1 +
    // 5 + 25 + 125 + 625 + 3,125 + 15,625 = 19,531 files, the empty one included.
    std::vector<std::string> files{""};
    for (std::size_t start = 0; start < files.size(); ++start) {
        if (files[start].size() < 6) {
            for (char c : alphabet) {
                files.push_back(files[start] + c);
            }
        }
    }
    for (const std::string& bytes : files) {
        const DefinitionLayout layout = scanDefinition(bytes);
        const std::vector<std::string> lines = layoutLines(layout);
        // An assertion that stops the test, for two reasons: the loop below takes lines.begin() +
        // k + 1 for each layout line, which needs both lists to be equally long, and one rule
        // broken would otherwise be reported for thousands of files.
        ASSERT_EQ(lines, channelLines(bytes)) << testing::PrintToString(bytes);
        for (std::size_t k = 0; k < layout.lines.size(); ++k) {
            // Checks endOffset by its effect: the bytes before it, read as a file of their own,
            // must give the first k + 1 lines and nothing else. An offset that reached into the
            // text of the next line would give a line too many, and one that cut into this line
            // would shorten its text.
            const std::vector<std::string> prefix =
                channelLines(std::string_view(bytes).substr(0, layout.lines[k].endOffset));
            ASSERT_EQ(prefix, std::vector<std::string>(lines.begin(), lines.begin() + k + 1))
                << testing::PrintToString(bytes) << " line " << k;
        }
    }
}

TEST(CheckerLayout, FileLinesLineEndsAndMarks) {
    struct Case {
        const char* name;
        std::string bytes;
        int fileLines;
        // A CR LF pair counts once, under crLf, and adds nothing to the other two. Line ends
        // behind a Ctrl-Z are not counted: the case with CR LF on both sides of the mark expects
        // 1.
        int crLf, cr, lf;
        std::vector<std::pair<int, int>> spans;  // file lines of each line read
        std::vector<int> nulLines;
        std::optional<int> endMark;
        // Line ends and further Ctrl-Z bytes behind the first mark do not count as text; the
        // letter b or c in the last two cases does.
        bool textAfterEndMark;
    } cases[] = {
        {"empty", "", 0, 0, 0, 0, {}, {}, {}, false},
        {"CR LF", "a\r\nb\r\n", 2, 2, 0, 0, {{1, 1}, {2, 2}}, {}, {}, false},
        {"no end on the last", "a\r\nb", 2, 1, 0, 0, {{1, 1}, {2, 2}}, {}, {}, false},
        {"CR alone", "a\rb\r", 2, 0, 2, 0, {{1, 1}, {2, 2}}, {}, {}, false},
        {"LF alone joins", "a\nb\nc\r\nd\r\n", 4, 2, 0, 2, {{1, 3}, {4, 4}}, {}, {}, false},
        {"all LF", "a\nb\n", 2, 0, 0, 2, {{1, 2}}, {}, {}, false},
        {"NUL bytes",
         "a\0\0\r\nb\r\n\0c\r\n"s,
         3,
         3,
         0,
         0,
         {{1, 1}, {2, 2}, {3, 3}},
         {1, 3},
         {},
         false},
        {"Ctrl-Z at the end", "a\r\n\x1A", 1, 1, 0, 0, {{1, 1}}, {}, 2, false},
        {"Ctrl-Z, line ends after", "a\r\n\x1A\r\n\x1A", 1, 1, 0, 0, {{1, 1}}, {}, 2, false},
        {"Ctrl-Z, text after",
         "a\r\n\x1A"
         "b\r\n",
         1,
         1,
         0,
         0,
         {{1, 1}},
         {},
         2,
         true},
        {"Ctrl-Z in a line",
         "ab\x1A"
         "c",
         1,
         0,
         0,
         0,
         {{1, 1}},
         {},
         1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DefinitionLayout layout = scanDefinition(c.bytes);
        EXPECT_EQ(layout.fileLines, c.fileLines);
        EXPECT_EQ(layout.crLfEnds, c.crLf);
        EXPECT_EQ(layout.crEnds, c.cr);
        EXPECT_EQ(layout.lfEnds, c.lf);
        std::vector<std::pair<int, int>> spans;
        for (const DefinitionLine& line : layout.lines) {
            // The first and last file line that went into one line read. They differ where an LF
            // alone joined file lines.
            spans.emplace_back(line.firstLine, line.lastLine);
        }
        EXPECT_EQ(spans, c.spans);
        EXPECT_EQ(layout.nulLines, c.nulLines);
        EXPECT_EQ(layout.endMarkLine, c.endMark);
        EXPECT_EQ(layout.textAfterEndMark, c.textAfterEndMark);
    }
}

TEST(CheckerLayout, HeaderLinesAgreeWithTheReader) {
    const std::string forty(40, 't');
    const char* lines[] = {
        "***#12#Payroll", "***#1#",
        "***##Payroll",   "***#123#Payroll",
        "***#5",          "***#ab#Payroll",
        "***#-1#Payroll", "***#5%#Payroll",
        "***#&7#Payroll", "*****Title",
        "echo *** done",  "***# #x",
        "***Plain",       "***",
        "a***#9#b***c",
    };
    std::vector<std::string> cases(std::begin(lines), std::end(lines));
    cases.push_back("***#3#" + forty);
    for (const std::string& line : cases) {
        SCOPED_TRACE(line);
        const std::string bytes = line + "\r\n";
        const DefinitionLayout layout = scanDefinition(bytes);
        const SelectorReading reading = readAsSelector(bytes, layout, kSELBOX1);
        // The lines above are chosen so that the reader gets through them; a code such as "%"
        // would stop it with a type mismatch and leave no entry to compare. Each file has one
        // header line, so the entry looked at below is number 1.
        ASSERT_FALSE(reading.failure);
        ASSERT_EQ(reading.table.selectionCount, 1);
        const std::optional<HeaderLine> header = parseHeaderLine(line);
        ASSERT_TRUE(header);
        // parseHeaderLine gives the title whole, while the table holds it already cut, so the cut
        // is made here before comparing. The line with forty letters t is the one that needs it:
        // 30 of them remain.
        EXPECT_EQ(header->title.substr(0, kMaxTitleLength), reading.table.entry(1).title);
        // The header gives the code as text, and the number is made with the same readNumber and
        // roundToInt16 as the selector's console code offers. A code that is not taken, as in
        // "***#123#Payroll" or "***#5", leaves the selection in colour 6.
        const int colour = header->code == HeaderLine::Code::Taken
                               ? roundToInt16(readNumber(header->codeText))
                               : 6;
        EXPECT_EQ(colour, reading.table.entry(1).colour);
    }
    // Two asterisks are not enough. Three make a header wherever they stand in the line, as "echo
    // *** done" above shows.
    EXPECT_FALSE(parseHeaderLine("echo ** done"));
}

// The results of all four steps for one file, kept together because a test may look at the
// reader's failure, the picture and the findings of the same run.
struct Checked {
    DefinitionLayout layout;
    SelectorReading reading;
    MenuPicture picture;
    DefinitionCheck check;
};

// The order is fixed by the data: the reading needs the layout, the picture needs the reading, and
// the check takes all three. The same profile has to go to each step, or the findings would
// describe one build and the picture another.
Checked check(const std::string& bytes, const BuildProfile& profile = kSELBOX1) {
    Checked c;
    c.layout = scanDefinition(bytes);
    c.reading = readAsSelector(bytes, c.layout, profile);
    c.picture = drawMenuPicture(c.reading, profile);
    c.check = checkDefinition(c.layout, c.reading, c.picture, profile);
    return c;
}

std::string selections(int count, std::string_view colour = "") {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "***" + std::string(colour) + "Item " + std::to_string(i) + "\r\necho " +
                std::to_string(i) + "\r\n";
    }
    return text;
}

std::string commandLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

using K = FindingKind;

TEST(Checker, FindingsOfSmallFiles) {
    // One character more than the menu shows of a title. The case with 30 stands beside it to fix
    // the limit from both sides, as the pairs 32 and 33 selections and 15 and 17 command lines do
    // for theirs.
    const std::string thirtyOne(31, 't');
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<FindingKind, int>> findings;  // kind, file line
        MenuOutcome::Kind outcome;
    } cases[] = {
        {"clean", "***#14#Word\r\ncd \\wp\r\n\r\n***Cards\r\n", {}, MenuOutcome::Kind::Shown},
        {"preamble",
         "@echo off\r\nrem x\r\n***A\r\n",
         {{K::Preamble, 1}},
         MenuOutcome::Kind::Shown},
        {"blinking colour", "***#28#A\r\n", {}, MenuOutcome::Kind::Shown},
        {"colour 99",
         "***A\r\n***#99#B\r\nx\r\n",
         {{K::ColourOutOfRange, 2}},
         MenuOutcome::Kind::DrawingFails},
        {"negative colour",
         "***#-1#A\r\n",
         {{K::ColourOutOfRange, 1}},
         MenuOutcome::Kind::DrawingFails},
        {"type mismatch",
         "***A\r\n***#%#B\r\n",
         {{K::ColourTypeMismatch, 2}},
         MenuOutcome::Kind::ReadingFails},
        {"two type mismatches",
         "***#%#A\r\n***#E%#B\r\n",
         {{K::ColourTypeMismatch, 1}, {K::ColourTypeMismatch, 2}},
         MenuOutcome::Kind::ReadingFails},
        {"32 selections", selections(32), {}, MenuOutcome::Kind::Shown},
        {"33 selections", selections(33), {{K::TooManySelections, 65}}, MenuOutcome::Kind::Refused},
        {"15 command lines", "***A\r\n" + commandLines(15), {}, MenuOutcome::Kind::Shown},
        {"17 command lines",
         "***A\r\n" + commandLines(17) + "***B\r\n",
         {{K::CommandLinesDropped, 17}},
         MenuOutcome::Kind::Shown},
        {"30-character title", "***" + std::string(30, 't') + "\r\n", {}, MenuOutcome::Kind::Shown},
        {"31-character title",
         "***" + thirtyOne + "\r\n",
         {{K::TitleCut, 1}},
         MenuOutcome::Kind::Shown},
        {"LF line ends",
         "***A\ncd x\n***B\n",
         {{K::LinesJoined, 1}, {K::ControlInTitle, 1}},
         MenuOutcome::Kind::Shown},
        {"tab and bell in a title",
         "***A\tB\x07\r\n",
         {{K::ControlInTitle, 1}},
         MenuOutcome::Kind::Shown},
        {"other control codes show glyphs", "***A\x01\x1B[31m\r\n", {}, MenuOutcome::Kind::Shown},
        {"one LF alone", "***A\r\ncd x\ncd y\r\n", {{K::LinesJoined, 2}}, MenuOutcome::Kind::Shown},
        {"text after Ctrl-Z",
         "***A\r\n\x1A***B\r\n",
         {{K::TextAfterEndMark, 2}},
         MenuOutcome::Kind::Shown},
        {"Ctrl-Z at the end", "***A\r\n\x1A", {}, MenuOutcome::Kind::Shown},
        {"NUL bytes", "***A\r\nc\0d\r\n"s, {{K::NulBytes, 2}}, MenuOutcome::Kind::Shown},
        {"*** in a command",
         "***A\r\necho *** done\r\n",
         {{K::MarkerInsideLine, 2}},
         MenuOutcome::Kind::Shown},
        {"blanks before ***", "  ***A\r\n", {}, MenuOutcome::Kind::Shown},
        {"no header line",
         "echo hi\r\n",
         {{K::NoSelections, 0}, {K::Preamble, 1}},
         MenuOutcome::Kind::Shown},
        {"empty file", "", {{K::NoSelections, 0}}, MenuOutcome::Kind::Shown},
        {"code too long",
         "***#123#Payroll\r\n",
         {{K::ColourCodeNotTaken, 1}},
         MenuOutcome::Kind::Shown},
        {"code unclosed", "***#5\r\n", {{K::ColourCodeNotTaken, 1}}, MenuOutcome::Kind::Shown},
        {"code ##", "***##A\r\n", {{K::InvisibleColour, 1}}, MenuOutcome::Kind::Shown},
        {"code of letters", "***#ab#A\r\n", {{K::InvisibleColour, 1}}, MenuOutcome::Kind::Shown},
        {"blinking black", "***#16#A\r\n", {{K::InvisibleColour, 1}}, MenuOutcome::Kind::Shown},
        {"line too long",
         "***A\r\n" + std::string(32767, 'x') + "\r\n",
         {{K::LineTooLong, 2}},
         MenuOutcome::Kind::ReadingFails},
        {"UTF-8 title", "***#14#Caf\xC3\xA9\r\n", {{K::Utf8Title, 1}}, MenuOutcome::Kind::Shown},
        {"UTF-8 command line, a note",
         "***A\r\necho Caf\xC3\xA9\r\n",
         {{K::Utf8Command, 2}},
         MenuOutcome::Kind::Shown},
        {"code page 437 title", "***Caf\x82\r\n", {}, MenuOutcome::Kind::Shown},
        {"byte order mark, no stray prefix",
         "\xEF\xBB\xBF***A\r\nx\r\n",
         {{K::ByteOrderMark, 1}},
         MenuOutcome::Kind::Shown},
        {"UTF-16 with a mark, no NUL bytes",
         "\xFF\xFE*\0*\0*\0A\0\r\0\n\0x\0\r\0\n\0"s,
         {{K::WideEncoding, 0}},
         MenuOutcome::Kind::Shown},
        {"UTF-16 big endian without a mark",
         "\0*\0*\0*\0A\0\r\0\n\0x\0\r\0\n"s,
         {{K::WideEncoding, 0}},
         MenuOutcome::Kind::Shown},
        {"UTF-32",
         "*\0\0\0*\0\0\0*\0\0\0A\0\0\0\r\0\0\0\n\0\0\0"s,
         {{K::WideEncoding, 0}},
         MenuOutcome::Kind::Shown},
        {"several, by line",
         "***#99#" + thirtyOne + "\r\nx\0\r\n***#5\r\n"s,
         {{K::ColourOutOfRange, 1}, {K::TitleCut, 1}, {K::NulBytes, 2}, {K::ColourCodeNotTaken, 3}},
         MenuOutcome::Kind::DrawingFails},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DefinitionCheck result = check(c.bytes).check;
        // Reduced to kind and line, so that the wording of a message can change without touching
        // this table; the test of the report holds some of the wording.
        std::vector<std::pair<FindingKind, int>> found;
        for (const Finding& f : result.findings) {
            found.emplace_back(f.kind, f.line);
        }
        EXPECT_EQ(found, c.findings);
        EXPECT_EQ(result.outcome.kind, c.outcome);
        // Preamble and Utf8Command are notes, and a file with nothing else has no problems. all_of
        // is true for an empty list, so a clean file falls under the same rule. A new kind that is
        // a note must be added here as well.
        const bool onlyNotes = std::all_of(c.findings.begin(), c.findings.end(), [](auto& f) {
            return f.first == K::Preamble || f.first == K::Utf8Command;
        });
        EXPECT_EQ(result.problems(), !onlyNotes);
    }
}

TEST(Checker, OutcomeNamesTheErrorTheBuildReports) {
    struct Case {
        const char* name;
        std::string bytes;
        MenuOutcome::Kind kind;
        // 0 when the build ends without an error: a menu with too many selections is refused by a
        // message of the program itself.
        int error;
        std::uint16_t statement;
        // 0 when no single file line is the cause, as for the refused menu.
        int line;
        // Counted from 1 and set for a failure in drawing. The cases that stop in reading expect 0
        // here, even where a selection was already begun.
        int selection;
    } cases[] = {
        {"colour 40", "***A\r\n***B\r\n***#40#C\r\n***#50#D\r\n", MenuOutcome::Kind::DrawingFails,
         5, 790, 3, 3},
        {"type mismatch", "***A\r\nx\r\n***#%#B\r\n", MenuOutcome::Kind::ReadingFails, 13, 220, 3,
         0},
        {"line too long", "***A\r\n" + std::string(40000, 'x'), MenuOutcome::Kind::ReadingFails, 5,
         110, 2, 0},
        {"refused", selections(40), MenuOutcome::Kind::Refused, 0, 500, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MenuOutcome outcome = check(c.bytes).check.outcome;
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.errorNumber, c.error);
        EXPECT_EQ(outcome.statement, c.statement);
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_EQ(outcome.selection, c.selection);
    }
}

// What is listed when the reading stops halfway. A header line that fails begins no selection, so
// B is missing after "***#%#B". A command line that fails leaves its selection in the list with
// the lines stored before it: B keeps b1, and b3 is never reached.
TEST(Checker, SelectionsAsTheReaderStoredThem) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::vector<std::string>> commandLines;  // of each selection listed
        // Command lines beyond the fifteenth, for each selection: 17 given, 2 dropped. Lines lost
        // because the reading stopped are not counted here.
        std::vector<int> dropped;
    } cases[] = {
        {"whole",
         "***A\r\na1\r\n***B\r\n" + commandLines(17),
         {{"a1"},
          {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8", "line 9",
           "line 10", "line 11", "line 12", "line 13", "line 14", "line 15"}},
         {0, 2}},
        {"stopped in a header line", "***A\r\na1\r\n***#%#B\r\nb1\r\n", {{"a1"}}, {0}},
        {"stopped in a command line",
         "***A\r\na1\r\n***B\r\nb1\r\n" + std::string(40000, 'x') + "\r\nb3\r\n",
         {{"a1"}, {"b1"}},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DefinitionCheck result = check(c.bytes).check;
        std::vector<std::vector<std::string>> lines;
        std::vector<int> dropped;
        for (const SelectionSummary& s : result.selections) {
            lines.push_back(s.commandLines);
            dropped.push_back(s.droppedLines);
        }
        EXPECT_EQ(lines, c.commandLines);
        EXPECT_EQ(dropped, c.dropped);
    }
}

TEST(Checker, StringSpaceRunsOutAtTheLineTheReaderMeetsIt) {
    // 32 selections of 15 lines of 200 bytes: 3,003 bytes of text each, so the
    // 60,000 bytes of string space end in the 15th line of selection 20.
    std::string bytes;
    // Nineteen selections use 19 * 3,003 = 57,057 bytes, which leaves 2,943. The title of number
    // 20 and fourteen of its lines take 2,803 of them, and the 140 left are too few for the
    // fifteenth line of 200.
    for (int i = 1; i <= 32; ++i) {
        // The number is padded to two digits so that each title has three bytes; with "S1" the
        // first nine selections would be a byte shorter and the sums would no longer hold for each
        // one alike.
        bytes += "***S" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
        for (int j = 1; j <= 15; ++j) {
            bytes += std::string(200, 'x') + "\r\n";
        }
    }
    const Checked c = check(bytes);
    ASSERT_TRUE(c.reading.failure);
    EXPECT_EQ(c.reading.failure->number, err::OutOfStringSpace);
    // 19 whole selections of 16 file lines, then the header of number 20, then its fifteenth
    // command line: 304 + 1 + 15 = 320.
    const int line = 19 * 16 + 1 + 15;
    EXPECT_EQ(c.check.outcome.line, line);
    // Stops the test unless there is exactly one finding, as the lines below index into the list.
    // It also shows that running out of space is reported once and not again for the lines behind
    // it.
    ASSERT_EQ(c.check.findings.size(), 1u);
    EXPECT_EQ(c.check.findings[0].kind, K::OutOfStringSpace);
    EXPECT_EQ(c.check.findings[0].line, line);
    EXPECT_EQ(c.picture.end, MenuPicture::End::NotDrawn);
}

TEST(Checker, Report) {
    const std::string bytes = "@echo off\r\n***#14#Word processor for the whole office staff\r\n" +
                              commandLines(16) + "***Cards\r\n";
    const Checked c = check(bytes);
    // The whole text is compared, blanks and blank lines included, so a change to any wording or
    // column of the report has to be made here too. The closing count takes in the two warnings
    // and leaves out the note.
    EXPECT_EQ(
        formatReport(c.check, c.layout, kSELBOX1, "menu/selbox1.dat", bytes.size()),
        "menu/selbox1.dat: as SELBOX1 reads it (selbox1.dat, menu \"APPLICATIONS  DUDI  1\")\n"
        "  19 lines, 206 bytes, CR LF line ends\n"
        "  SELBOX1 shows 2 selections in one column.\n"
        "\n"
        "   1. Word processor for the whole o  colour 14 yellow, line 2, title cut\n"
        "        line 1\n        line 2\n        line 3\n        line 4\n        line 5\n"
        "        line 6\n        line 7\n        line 8\n        line 9\n        line 10\n"
        "        line 11\n        line 12\n        line 13\n        line 14\n"
        "        line 15\n"
        "        (1 more command line, dropped)\n"
        "   2. Cards                           colour 6 brown, line 19\n"
        "        (no command lines)\n"
        "\n"
        "menu/selbox1.dat:1: note: line 1 comes before the first selection: it is read, "
        "never shown\n"
        "menu/selbox1.dat:2: warning: the title of selection 1 has 41 characters: the menu "
        "shows the first 30, \"Word processor for the whole o\"\n"
        "menu/selbox1.dat:18: warning: selection 1 has 16 command lines: only the first 15 "
        "are kept, file line 18 is dropped\n"
        "2 warnings.\n");
}

// The selector's own screen for the same file when it waits for the first key.
struct SelectorScreen {
    // False when the run left no cells on the display, which is what a file that cannot be read
    // leads to. It must then match an empty preview.
    bool drawn = false;
    std::vector<ScreenCell> cells;
};

SelectorScreen selectorScreen(const std::string& bytes, const BuildProfile& profile) {
    test::SelectorHarness h;
    h.dos = test::MemoryDosConsole(true, true);  // in a terminal: the stop report on the screen
    // The build looks for the file under its own name, so the name has to follow the profile. The
    // profile is recognised by its address: pass kUTLBOX itself and not a copy. Any other profile
    // gets SELBOX1.DAT, so a test with a third build needs its own name here.
    h.file(std::string("C:\\") + (&profile == &kUTLBOX ? "UTLBOX.DAT" : "SELBOX1.DAT")) = bytes;
    h.run(profile);
    return SelectorScreen{!h.display.cells.empty(), h.display.cells};
}

TEST(MenuPreview, CellsEqualTheSelectorsOwnScreen) {
    struct Case {
        const char* name;
        std::string bytes;
        const BuildProfile* profile;
        MenuPicture::End end;
    } cases[] = {
        {"five", "***#14#A\r\n***#11#B\r\n***#10#C\r\n***D\r\n***#13#E\r\n", &kSELBOX1,
         MenuPicture::End::Prompt},
        {"twelve", selections(12, "#12#"), &kUTLBOX, MenuPicture::End::Prompt},
        {"thirty-two blinking", selections(32, "#20#"), &kSELBOX1, MenuPicture::End::Prompt},
        {"title with controls", "***A\tB\nC\x07\r\n", &kSELBOX1, MenuPicture::End::Prompt},
        {"refused", selections(33), &kUTLBOX, MenuPicture::End::Stop},
        {"colour 99", "***A\r\n***B\r\n***#99#C\r\n***D\r\n", &kSELBOX1, MenuPicture::End::Failure},
        {"not drawn", "***#%#A\r\n", &kSELBOX1, MenuPicture::End::NotDrawn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Checked checked = check(c.bytes, *c.profile);
        EXPECT_EQ(checked.picture.end, c.end);
        SelectorScreen expected = selectorScreen(c.bytes, *c.profile);
        // Both sides must agree on whether there is a screen at all before the cells are looked
        // at. For a file that stops the reading both are empty, and the case ends there.
        ASSERT_EQ(!checked.picture.cells.empty(), expected.drawn);
        if (!expected.drawn) {
            continue;
        }
        if (c.end == MenuPicture::End::Prompt) {
            // The prompt has written its "? " into the answer field; the preview stops before.
            ScreenCell& mark = expected.cells[static_cast<std::size_t>(21 * 80 + 39)];
            // Without this check, an answer field that moved would lead to some other cell being
            // blanked and a confusing difference further down. Only the code of the cell is
            // replaced; the rest stays as the selector wrote it.
            ASSERT_EQ(mark.code, '?');
            mark.code = ' ';
        }
        EXPECT_EQ(checked.picture.cells, expected.cells);
    }
}

MenuPicture tinyPicture(std::vector<ScreenCell> cells) {
    MenuPicture picture;
    picture.end = MenuPicture::End::Prompt;
    picture.rows = 1;
    // Taken before the move in the next line, after which the size of cells can no longer be
    // relied on.
    picture.columns = static_cast<int>(cells.size());
    picture.cells = std::move(cells);
    return picture;
}

// The low four bits of an attribute are the text colour, the next three the background, the top
// bit the blinking. The PC numbers have the red and blue bits the other way round from ANSI, so 1
// becomes 4, 4 becomes 1, 3 becomes 6 and 6 becomes 3.
TEST(AnsiPicture, ColoursAsTheTerminalPresenterSendsThem) {
    const MenuPicture picture = tinyPicture({
        {'A', 0x0C},   // light red on black
        {'B', 0x0C},   // the same: no SGR
        {' ', 0x0E},   // a blank on black: no SGR either
        {0xC9, 0x01},  // blue: PC 1 is ANSI 4
        {' ', 0x60},   // a blank on brown
        {0, 0x6F},     // code 0 on brown: a blank, no SGR
        {'x', 0x8E},   // blinking yellow
        {'y', 0x34},   // red on cyan: PC 4 is ANSI 1, PC 3 is ANSI 6
    });
    // A sequence is sent when something visible changes: the text colour of a blank is not
    // visible, so the cell 0x6F follows 0x60 without one. Each sequence starts with 0 and then
    // states everything, which is how the blinking of x ends before y. For 0x34 that gives 31 for
    // the text and 46 for the background.
    EXPECT_EQ(ansiPicture(picture),
              "\x1b[0;91;40mAB "
              "\x1b[0;34;40m\xE2\x95\x94"
              "\x1b[0;30;43m  "
              "\x1b[0;5;93;40mx"
              "\x1b[0;31;46my"
              "\x1b[0m\n");
}

// A cell is 10 wide and 20 high, so five cells make 50 by 20. Text sits at the middle of its cell,
// x = 10 * column + 5, which gives 5 and 15 for the first two characters.
TEST(SvgPicture, CellsColoursGlyphsAndBlink) {
    const MenuPicture picture = tinyPicture({
        {'<', 0x0E},  // yellow text, escaped
        {'&', 0x0E},
        {0xCD, 0x0C},  // a double line, drawn as two strokes in light red
        {' ', 0x60},   // brown background
        {'z', 0x9A},   // blinking light green
    });
    const std::string svg = svgPicture(picture, "A & B");
    EXPECT_NE(svg.find("width=\"50\" height=\"20\" viewBox=\"0 0 50 20\""), std::string::npos);
    EXPECT_NE(svg.find("<title>A &amp; B</title>"), std::string::npos);
    // Neighbours of one colour share a group. The characters are escaped as XML needs, as a bare
    // "<" or "&" would make the picture unreadable for a parser.
    EXPECT_NE(svg.find("<g fill=\"#FFFF55\"><text x=\"5\" y=\"15\">&lt;</text>"
                       "<text x=\"15\" y=\"15\">&amp;</text></g>"),
              std::string::npos);
    // The cell in column 2 covers x from 20 to 30. The strokes at heights 8 and 12 run to both of
    // its edges, so that lines in neighbouring cells meet without the gap that a font's glyph
    // could leave.
    EXPECT_NE(svg.find("stroke=\"#FF5555\" stroke-width=\"1.5\" d=\"M23 8H27M23 12H27M20 8H23M20 "
                       "12H23M27 8H30M27 12H30\""),
              std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"30\" y=\"0\" width=\"10\" height=\"20\" fill=\"#AA5500\"/>"),
              std::string::npos);
    // The position of the blinking group is kept, so that the next search for the letter z starts
    // there and cannot match anything before it. 0x9A is the blink bit, background 1 and text
    // colour 10, light green.
    const std::size_t blink = svg.find("<g fill=\"#55FF55\"><animate attributeName=\"opacity\"");
    ASSERT_NE(blink, std::string::npos);
    EXPECT_NE(svg.find(">z</text>", blink), std::string::npos);
    // The first animation in the whole picture is the one of this group, so no group before it has
    // one.
    EXPECT_EQ(svg.find("<animate"), svg.find("<animate", blink));  // nothing else blinks
}

// Files in memory: regular files, symbolic links, hard links, FIFOs and
// directories by name, and names under which nothing can be made (a full disk).
class FakeFiles : public CheckerFiles {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> symbolicLinks;  // name: the name it points to
    std::map<std::string, std::string> hardLinks;      // name: another name of the file
    // What read and kindOf answer for names that are no regular file. A name in none of the maps
    // counts as missing.
    std::map<std::string, FileKind> others;
    // replace refuses these names and leaves files alone, so what was stored under such a name
    // before is still there to be compared.
    std::set<std::string> full;

    // Follows links, as opening a file does, and gives at most limit bytes. A link to a name that
    // is not there, such as dangling.dat, reads as missing.
    Read read(const std::string& path, std::size_t limit) override {
        const std::string name = resolved(path);
        Read result;
        if (const auto it = files.find(name); it != files.end()) {
            result.bytes = it->second.substr(0, limit);
        } else {
            // The count comes first because the index operator of a map would add an entry for a
            // name that is asked about.
            result.kind = others.count(name) != 0 ? others[name] : FileKind::Missing;
        }
        return result;
    }
    // Does not follow a symbolic link but reports the link itself, which is how the program can
    // refuse to write through one. A hard link cannot be told from a file by its kind and is
    // reported as regular; it takes same() to notice that.
    FileKind kindOf(const std::string& path) override {
        if (symbolicLinks.count(path) != 0) {
            return FileKind::SymbolicLink;
        }
        if (others.count(path) != 0) {
            return others[path];
        }
        return files.count(path) + hardLinks.count(path) != 0 ? FileKind::Regular
                                                              : FileKind::Missing;
    }
    bool same(const std::string& a, const std::string& b) override {
        // Both names must lead to one file that exists. Two equal names of a missing file are not
        // the same file, so an output that is yet to be made is not mistaken for the definition
        // file.
        return resolved(a) == resolved(b) && files.count(resolved(a)) != 0;
    }
    // Writes under the name as given, without following links. On a full disk it sets the error
    // text, which the program shows behind the name, and changes nothing.
    bool replace(const std::string& path, std::string_view bytes, std::string& error) override {
        if (full.count(path) != 0) {
            error = "No space left on device";
            return false;
        }
        files[path] = std::string(bytes);
        return true;
    }

private:
    std::string resolved(const std::string& path) {
        // Goes one step only: a link that points to another link is not followed further. The
        // symbolic links are looked up first.
        for (auto* links : {&symbolicLinks, &hardLinks}) {
            if (const auto it = links->find(path); it != links->end()) {
                return it->second;
            }
        }
        return path;
    }
};

// Standard output onto a stream: the text as it is, the picture in ANSI colours.
class StreamOutput : public CheckerOutput {
public:
    // Keeps a reference, so the stream has to live longer than this object.
    explicit StreamOutput(std::ostream& stream) : stream_(stream) {}
    void text(std::string_view text) override { stream_ << text; }
    // The program decides whether the picture is to be in colour and then hands it over as cells;
    // how colours are written is left to the output. Plain previews come through text().
    void colourPicture(const MenuPicture& picture) override { stream_ << ansiPicture(picture); }

private:
    std::ostream& stream_;
};

// One run as the program makes it; standard output gathered in `out`.
int runChecker(std::span<const std::string_view> arguments, CheckerFiles& files, std::ostream& out,
               std::ostream& err, bool terminal = false) {
    // StreamOutput is a CheckerOutput and no std::ostream, so the call below goes to the program's
    // own runChecker and not back into this overload.
    StreamOutput output(out);
    return runChecker(arguments, files, output, err, terminal);
}

TEST(CheckerCommandLine, ExitStatusAndOutput) {
    struct Case {
        std::vector<std::string_view> arguments;
        // 0 when the work was done, even with warnings, as for the title of long.dat; 1 when the
        // definition file has an error or its copy cannot be written without loss; 2 when the
        // command line or one of the files named cannot be used.
        int status;
        const char* out;  // a piece of standard output, or of standard error when nothing is out
    } cases[] = {
        {{}, 2, "dudicheck: no definition file given\nTry 'dudicheck --help' for more.\n"},
        {{"--help"}, 0, "Usage: dudicheck [--build selbox1|selbox2|utlbox]"},
        {{"-h", "nonsense"}, 0, "Usage: dudicheck"},
        {{"--version"}, 0, "dudicheck (Dudi selector) "},
        {{"--verbose", "good/selbox1.dat"}, 2, "unknown option '--verbose'"},
        {{"--build", "selbox3", "good/selbox1.dat"}, 2, "no build 'selbox3'"},
        {{"good/selbox1.dat", "--build"}, 2, "option '--build' needs a value"},
        {{"--svg", "x.svg", "good/selbox1.dat"}, 2, "'--svg' goes with '--preview'"},
        {{"good/selbox1.dat", "bad.dat"}, 2, "one definition file at a time"},
        {{"missing.dat"}, 2, "dudicheck: missing.dat: No such file or directory\n"},
        {{"good/selbox1.dat"}, 0, "SELBOX1 shows 1 selection in one column."},
        {{"good/UTLBOX.DAT"}, 0, "as UTLBOX reads it (UTLBOX.DAT, menu \"DOS UTILITIES DUDI\")"},
        {{"--build=selbox2", "good/selbox1.dat"}, 0, ": note: SELBOX2 reads selbox2.dat"},
        {{"menus\\UTLBOX.DAT"}, 0, "as UTLBOX reads it"},
        {{"bad.dat"}, 1, "bad.dat:1: error: colour 40 of selection 1 is outside 0 to 31"},
        {{"--", "--odd.dat"}, 0, "--odd.dat: as SELBOX1"},
        {{"long.dat"}, 0, "long.dat:1: warning: the title of selection 1 has 31 characters"},
        {{"--preview", "--color=always", "good/selbox1.dat"}, 0, "\x1b[0;93;40mType X to EXIT"},
        {{"--preview", "--color=sometimes", "good/selbox1.dat"},
         2,
         "'--color' is auto, always or never, not 'sometimes'"},
        {{"--preview", "--build", "utlbox", "good/selbox1.dat"}, 0, "DOS UTILITIES DUDI"},
        {{"--preview", "bad.dat"}, 1, "SELBOX1 fails drawing selection 1 (line 1) with error 5"},
        {{"--preview", "mismatch.dat"}, 1, "SELBOX1 stops reading at line 1 with error 13"},
        {{"--preview", "--svg", "out/menu.svg", "good/selbox1.dat"}, 0, "No problems found.\n"},
        {{"pipe.svg"},
         2,
         "dudicheck: pipe.svg: a FIFO (named pipe), not a file: dudicheck reads regular files "
         "only\n"},
        // The files made: never the definition file, through a link or into
        // anything but a regular file; a failed write leaves the old file.
        {{"--preview", "--svg", "good/selbox1.dat", "good/selbox1.dat"},
         2,
         "dudicheck: good/selbox1.dat: the definition file itself: the output goes to another "
         "file\n"},
        {{"--preview", "--svg", "link.svg", "good/selbox1.dat"},
         2,
         "link.svg: the definition file"},
        {{"--preview", "--svg", "other.svg", "good/selbox1.dat"}, 2, "other.svg: the definition"},
        {{"--preview", "--svg=pipe.svg", "good/selbox1.dat"},
         2,
         "dudicheck: pipe.svg: a FIFO (named pipe), not a file: dudicheck writes regular files "
         "only\n"},
        {{"--preview", "--svg=full/menu.svg", "good/selbox1.dat"},
         2,
         "dudicheck: full/menu.svg: No space left on device\n"},
        {{"--fix", "dangling.dat", "lf.dat"},
         2,
         "dudicheck: dangling.dat: a symbolic link: dudicheck writes no file through a link"},
        {{"--fix", "out", "lf.dat"}, 2, "dudicheck: out: Is a directory: dudicheck writes regular"},
        {{"--fix", "full/fixed.dat", "lf.dat"}, 2, "dudicheck: full/fixed.dat: No space left"},
        {{"--fix", "euro.dat", "euro.dat"}, 2, "euro.dat: the definition file itself"},
        {{"--preview", "--svg", "out/m.svg", "mismatch.dat"}, 1, "never draws the menu"},
        {{"--fix", "out/fixed.dat", "lf.dat"},
         0,
         "lf.dat: wrote out/fixed.dat (2 line ends made CR LF)\n"},
        {{"--fix", "out/UTLBOX.DAT", "lf.dat"}, 0, "CR LF)\nNo problems found.\n"},
        {{"--fix", "out/fixed.dat", "longlf.dat"}, 0, "has 31 characters: the menu shows"},
        {{"--fix", "out/fixed.dat", "bad.dat"}, 1, "error: colour 40"},
        {{"--fix", "lf.dat", "lf.dat"}, 2, "dudicheck: lf.dat: the definition file itself"},
        {{"--fix", "out/euro.dat", "euro.dat"},
         1,
         "euro.dat:1: error: \"\xE2\x82\xAC\" (U+20AC) has no glyph in code page 437: the "
         "copy is not written (--force writes \"?\")\n1 character without a glyph; out/euro.dat "
         "not written.\n"},
        {{"--fix", "out/euro.dat", "--force", "euro.dat"}, 0, "euro.dat: wrote out/euro.dat"},
        {{"--force", "euro.dat"}, 2, "'--force' goes with '--fix'"},
        {{"--fix", "x.dat", "--preview", "euro.dat"}, 2, "'--fix' and '--preview'"},
        {{"\x1B[2Jevil.dat"}, 2, "dudicheck: \\x1B[2Jevil.dat: No such file"},
        {{"--\x1B[2J"}, 2, "unknown option '--\\x1B[2J'"},
    };
    for (const Case& c : cases) {
        // The arguments joined, each behind a blank. Besides naming the case in a failure, the
        // string decides which of the extra checks at the end of the loop apply, so a case that is
        // to get them must use the same output names.
        std::string line;
        for (std::string_view a : c.arguments) {
            line += " " + std::string(a);
        }
        SCOPED_TRACE(line);
        // New files for each case, because --fix and --svg write into them and one case must not
        // see what another has made.
        FakeFiles files;
        files.files["good/selbox1.dat"] = "***#14#Word\r\nwp\r\n";
        files.files["good/UTLBOX.DAT"] = "***#14#Word\r\nwp\r\n";
        files.files["menus\\UTLBOX.DAT"] = "***#14#Word\r\nwp\r\n";
        files.files["--odd.dat"] = "***Word\r\n";
        files.files["bad.dat"] = "***#40#Word\r\n";
        files.files["mismatch.dat"] = "***#%#Word\r\n";
        files.files["lf.dat"] = "***Word\nwp\n";
        files.files["euro.dat"] = "***Price \xE2\x82\xAC\r\n";
        files.files["long.dat"] = "***" + std::string(31, 't') + "\r\n";
        files.files["longlf.dat"] = "***" + std::string(31, 't') + "\n";
        // A file that is there already under a name on the full disk: the case that tries to
        // replace it must leave "old" in place.
        files.files["full/fixed.dat"] = "old";
        files.full = {"full/fixed.dat", "full/menu.svg"};
        files.symbolicLinks = {{"link.svg", "good/selbox1.dat"}, {"dangling.dat", "gone.dat"}};
        files.hardLinks["other.svg"] = "good/selbox1.dat";
        files.others = {{"pipe.svg", FileKind::Fifo}, {"out", FileKind::Directory}};
        // Taken after the last file is set up and before the run, so the comparison below covers
        // the definition files, the targets of links and the file on the full disk.
        const std::map<std::string, std::string> before = files.files;
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runChecker(c.arguments, files, out, err), c.status);
        // Standard error counts only if nothing went to standard output. A case that expects an
        // error message therefore also fails when the program has printed something ordinary
        // before it.
        const std::string shown = out.str().empty() ? err.str() : out.str();
        EXPECT_NE(shown.find(c.out), std::string::npos) << shown;
        for (const auto& [name, bytes] : before) {
            EXPECT_EQ(files.files[name], bytes) << name;  // only files under out/ are made
        }
        if (line.find("out/menu.svg") != std::string::npos) {
            // rfind with position 0 can match at the very start only, so this asks whether the
            // file begins with the tag.
            EXPECT_EQ(files.files["out/menu.svg"].rfind("<svg ", 0), 0u);
        }
        if (line.find("out/m.svg") != std::string::npos) {
            // mismatch.dat stops the reading, so there is no picture to write, and no empty or
            // partial file may be left behind.
            EXPECT_EQ(files.files.count("out/m.svg"), 0u);
        }
        if (line.find("out/euro.dat") != std::string::npos) {
            // A character without a glyph keeps the copy from being made; --force is what lets it
            // through with "?" in its place.
            EXPECT_EQ(files.files.count("out/euro.dat"), line.find("--force") != std::string::npos);
        }
    }
}

// Without the option the colour follows the terminal, the same as auto. --color with no value
// means always, and its place among the arguments does not matter. An ESC anywhere in the output
// is taken as the sign of colour.
TEST(CheckerCommandLine, PreviewInColourWhenAskedOrOnATerminal) {
    struct Case {
        std::vector<std::string_view> arguments;
        bool terminal;
        bool colour;
    } cases[] = {
        {{"--preview", "selbox1.dat"}, false, false},
        {{"--preview", "selbox1.dat"}, true, true},
        {{"--preview", "--color=auto", "selbox1.dat"}, true, true},
        {{"--preview", "--color=never", "selbox1.dat"}, true, false},
        {{"--preview", "--color", "selbox1.dat"}, false, true},
        {{"--color=always", "--preview", "selbox1.dat"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments) + (c.terminal ? " on a terminal" : ""));
        FakeFiles files;
        files.files["selbox1.dat"] = "***#14#Word\r\nwp\r\n";
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runChecker(c.arguments, files, out, err, c.terminal), 0);
        const std::string text = out.str();
        EXPECT_EQ(text.find('\x1b') != std::string::npos, c.colour) << text;
        const std::size_t prompt = text.find("Type X to EXIT");
        ASSERT_NE(prompt, std::string::npos);
        EXPECT_GT(text.find("No problems found.\n"), prompt);
    }
}

TEST(CheckerCommandLine, AnyBytesGiveAStatusAndNoControlCharacters) {
    // Random files of the pieces that matter, checked, previewed as SVG and fixed.
    const std::vector<std::string> pieces{
        "***",          "#1#",      "#99#",         "a",        " ",    "\r\n", "\r",
        "\n",           "\0"s,      "\x1A",         "\x1B[2J",  "\x07", "\t",   "\xC3\xA9",
        "\xE2\x82\xAC", "\xC2\x9B", "\xEF\xBB\xBF", "\xFF\xFE", "\xC3"};
    // A fixed start, so each run of the test makes the same 300 files and a failure can be
    // repeated. The multiplication is meant to wrap round at 32 bits, which unsigned arithmetic
    // guarantees.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The upper half, since the low bits of such a generator repeat after a few steps; the
        // lowest one just alternates.
        return seed >> 16;
    };
    const auto controls = [](const std::string& text) {
        return std::count_if(text.begin(), text.end(), [](char c) {
            // char may be signed, and then the bytes of UTF-8 text would be negative and pass for
            // values below 0x20. LF is the one control character allowed, so a CR in a message
            // counts as a fault.
            const auto u = static_cast<unsigned char>(c);
            return (u < 0x20 && c != '\n') || u == 0x7F;
        });
    };
    for (int run = 0; run < 300; ++run) {
        std::string bytes;
        // From 0 to 39 pieces, so empty files can come up as well.
        const std::size_t count = next() % 40;
        for (std::size_t i = 0; i < count; ++i) {
            bytes += pieces[next() % pieces.size()];
        }
        SCOPED_TRACE(testing::PrintToString(bytes));
        // Shared by the three commands of one run, which write to different names, so each of them
        // reads the same in.dat.
        FakeFiles files;
        files.files["in.dat"] = bytes;
        const std::vector<std::vector<std::string_view>> commands{
            {"in.dat"},
            {"--preview", "--svg", "menu.svg", "in.dat"},
            {"--fix", "out.dat", "in.dat"}};
        for (const auto& arguments : commands) {
            std::ostringstream out;
            std::ostringstream err;
            const int status = runChecker(arguments, files, out, err);
            EXPECT_TRUE(status >= 0 && status <= 2) << status;
            EXPECT_EQ(controls(out.str()) + controls(err.str()), 0) << out.str() << err.str();
        }
        // Not there when the menu could not be drawn. The copy in out.dat is not looked at: it
        // carries CR LF line ends and the definition's own bytes, which the count would object to.
        if (files.files.count("menu.svg") != 0) {
            EXPECT_EQ(controls(files.files["menu.svg"]), 0);
        }
    }
}

// Line ends become CR LF where there is one; a last line without an end gets none, as the z shows.
// Titles go from Unicode to code page 437, so the two bytes C3 A9 become 82. Bytes that are code
// page 437 already stay as they are.
TEST(DefinitionFix, CorrectedCopies) {
    struct Case {
        const char* name;
        std::string bytes;
        // Whether command lines are converted like titles. When false they keep their UTF-8 bytes,
        // and out of a UTF-16 file they come as UTF-8: the command E9 00 is written as C3 A9.
        bool commands;
        std::string copy;
        std::vector<int> unconvertibleLines;
    } cases[] = {
        {"clean stays as it is", "***A\r\nx\r\n", false, "***A\r\nx\r\n", {}},
        {"LF and CR alone", "***A\nx\ry\r\nz", false, "***A\r\nx\r\ny\r\nz", {}},
        {"UTF-8 title to code page 437, the command kept",
         "***Caf\xC3\xA9 \xE2\x94\x80\nd\xC3\xA9j\xC3\xA0\n",
         false,
         "***Caf\x82 \xC4\r\nd\xC3\xA9j\xC3\xA0\r\n",
         {}},
        {"--commands converts the command too",
         "***A\r\nd\xC3\xA9j\xC3\xA0\r\n",
         true,
         "***A\r\nd\x82j\x85\r\n",
         {}},
        {"no glyph: \"?\" and listed",
         "***A\r\n***\xE2\x82\xAC \xF0\x9F\x98\x80\r\n",
         false,
         "***A\r\n***? ?\r\n",
         {2, 2}},
        {"code page 437 bytes kept", "***Caf\x82\r\n", false, "***Caf\x82\r\n", {}},
        {"UTF-8 byte order mark removed", "\xEF\xBB\xBF***A\r\n", false, "***A\r\n", {}},
        {"UTF-16 with a mark",
         "\xFF\xFE*\0*\0*\0\xE9\0\n\0\xE9\0\n\0"s,
         false,
         "***\x82\r\n\xC3\xA9\r\n",
         {}},
        {"UTF-16 big endian, a surrogate pair",
         "\0*\0*\0*\0S\0m\0i\0l\0e\0 \xD8\x3D\xDE\x00\0\r\0\n"s,
         false,
         "***Smile ?\r\n",
         {1}},
        {"UTF-32 little endian",
         "*\0\0\0*\0\0\0*\0\0\0\xE9\0\0\0\r\0\0\0\n\0\0\0"s,
         false,
         "***\x82\r\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DefinitionFix fix = fixDefinition(c.bytes, c.commands);
        EXPECT_EQ(fix.bytes, c.copy);
        std::vector<int> lines;
        for (const Unconvertible& u : fix.unconvertible) {
            lines.push_back(u.line);
        }
        EXPECT_EQ(lines, c.unconvertibleLines);
    }
}

TEST(PrintableText, NoControlCharacterPasses) {
    EXPECT_EQ(printableText("plain name.dat"), "plain name.dat");
    // Valid UTF-8 beyond ASCII passes as it is, so names with accents stay readable in the
    // messages.
    EXPECT_EQ(printableText("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xC3\xA9 \xE2\x82\xAC");
    // A control byte turns into four visible characters, a backslash, x and two capital hex
    // digits. The "[31m" behind the ESC is ordinary text and stays. Tab and DEL are written out as
    // well.
    EXPECT_EQ(printableText("\x1B[31m\x07\t\x7F"), "\\x1B[31m\\x07\\x09\\x7F");
    // C1 controls as UTF-8, a lone byte, a cut sequence, an overlong form.
    EXPECT_EQ(printableText("\xC2\x9B|\x9B|\xC3|\xC0\xAF"), "\\xC2\\x9B|\\x9B|\\xC3|\\xC0\\xAF");
}

// Two steps that need each other: printableText removes the control characters and stray bytes,
// which XML does not allow even when escaped, and svgPicture then escapes the markup characters.
// The backslashes of the first step pass through the second unchanged.
TEST(SvgPicture, TitleOfAnyFileNameIsWellFormed) {
    const Checked c = check("***A\r\n");
    const std::string svg =
        svgPicture(c.picture, "SELBOX1 menu from " + printableText("\x1B]0;x\x07<&>\"\xFF.dat"));
    const std::size_t start = svg.find("<title>");
    // Ends before the closing tag, which is why the expected text has none.
    const std::string title = svg.substr(start, svg.find("</title>") - start);
    EXPECT_EQ(title, "<title>SELBOX1 menu from \\x1B]0;x\\x07&lt;&amp;&gt;&quot;\\xFF.dat");
}

#ifdef DUDI_CHECKER_SOURCE_DIR
std::string sourceFile(const std::string& path) {
    // Binary, so that no system changes the line ends on the way: the example is checked for them
    // and the picture is compared byte for byte. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(std::string(DUDI_CHECKER_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(CheckerDocs, ReadmePictureIsTheMenuOfTheExample) {
    // Regenerate with: dudicheck --preview --svg docs/menu.svg examples/selbox1.dat
    const std::string bytes = sourceFile("examples/selbox1.dat");
    // Catches a wrong directory or a missing example here, before an empty definition is checked
    // and reported as a file without selections.
    ASSERT_FALSE(bytes.empty());
    const Checked c = check(bytes);
    EXPECT_FALSE(c.check.problems());
    // Any change to the drawing, the SVG or the example makes the stored picture differ until it
    // is made again with the command above. The title has to be the one the program writes for
    // that command, with the file's name and not its directory.
    EXPECT_EQ(sourceFile("docs/menu.svg"), svgPicture(c.picture, "SELBOX1 menu from selbox1.dat"));
}
#endif  // a build for another system has no source tree at hand

}  // namespace
}  // namespace dudi
