// Text channels over an in-memory file system: line bytes, the buffer, the
// pending cut, and what stays after each kind of failure.
#include "console/text_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "fakes/error_number.h"
#include "fakes/memory_files.h"

namespace dudi {
namespace {

using test::MemoryFiles;
using test::Primitive;
using namespace std::string_literals;

// Shared setup: text channels over a fake disk and a string space, built anew for each test. A
// test puts content or a fault into `files`, drives `channels`, then checks what the fake
// recorded. By default a bare name resolves to the root of C: in capitals, so "in.txt" is the
// entry C:\IN.TXT. Several table tests build their own local set in each round, so that no fault
// or open channel carries over to the next case.
class TextChannelTest : public ::testing::Test {
protected:
    // Every line of a file, read as the definition file is: end test, then line.
    std::vector<std::string> readAll(const std::string& content) {
        // Each call overwrites the same entry, so a test can call this in a loop.
        files.files["C:\\IN.TXT"] = content;
        channels.open("in.txt", 1, OpenMode::Input);
        std::vector<std::string> lines;
        // The end test gives 0 while a line is left and -1 at the end. A last line without CR LF
        // still counts as a line.
        while (channels.atEnd(1) == 0) {
            lines.emplace_back(channels.readLine(1));
        }
        // EXPECT and not ASSERT: a fatal assertion cannot be used in a function that returns a
        // value.
        EXPECT_EQ(channels.atEnd(1), -1) << "the end stays";
        EXPECT_EQ(test::errorNumberOf([&] { channels.readLine(1); }), 62);
        // Without this the next call's open would raise 55, channel already open.
        channels.close(1);
        return lines;
    }

    MemoryFiles files;
    StringSpace strings;
    // Must stay below the two members it is built from, since members are initialised in the order
    // they are declared. It works on this very `files` object: tests change it after construction
    // and the channels see the change.
    TextChannels channels{files, strings};
};

TEST_F(TextChannelTest, LineBytes) {
    const std::string x511(511, 'x');
    const std::string x510(510, 'x');
    // The buffer holds 512 bytes, hence the odd lengths. With 511 x's the CR is the buffer's last
    // byte and the LF is the first of the next; with 510 the CR LF fills the buffer and 1Ah opens
    // the next. The literal "a\x1a" is split before the b because b is a hex digit and would be
    // read into the escape.
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"CR LF between lines, none at the end", "a\r\nb", {"a", "b"}},
        {"CR LF at the end gives no empty line", "a\r\n", {"a"}},
        {"CR LF CR LF ends in an empty line", "a\r\n\r\n", {"a", ""}},
        {"an LF alone is part of the line", "a\nb\r\n", {"a\nb"}},
        {"LF CR is part of the line", "a\n\rb\r\n", {"a\n\rb"}},
        {"a CR alone ends the line", "a\rb", {"a", "b"}},
        {"two CRs make an empty line", "\r\r\n", {"", ""}},
        {"1Ah ends the file",
         "a\x1a"
         "b\r\n",
         {"a"}},
        {"1Ah right after a CR", "a\r\x1a", {"a"}},
        {"an empty file", "", {}},
        {"a file of only 1Ah", "\x1a", {}},
        {"NUL bytes are dropped", "a\0b\0\r\n"s, {"ab"}},
        {"CR and LF in two buffers", x511 + "\r\nb", {x511, "b"}},
        {"a CR at the end of a buffer", x511 + "\rb", {x511, "b"}},
        {"1Ah first in the second buffer", x510 + "\r\n\x1a" + "junk", {x510}},
        {"bytes 80h and above", "\x80\xff\r\n", {"\x80\xff"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(c.content), c.lines);
    }
}

// The line rule byte by byte, as plainly as it can be put: up to the first
// 1Ah, NULs dropped, a CR ends a line (an LF right after it goes with it)
// unless it follows an LF in the line.
std::vector<std::string> linesByTheRule(const std::string& content) {
    // Without a 1Ah, find gives npos, the largest value there is, so the minimum is the whole
    // size.
    const std::size_t end = std::min(content.find('\x1a'), content.size());
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < end) {
        std::string line;
        // Starts afresh with each line, so only an LF inside the current line can protect a CR.
        bool afterLineFeed = false;
        for (; i < end; ++i) {
            const char byte = content[i];
            // Skipped before the flag is updated, so in LF NUL CR the CR still counts as following
            // an LF and stays in the line.
            if (byte == '\0') {
                continue;
            }
            if (byte == '\r' && !afterLineFeed) {
                // The condition is the whole expression before the question mark. Bounding it by
                // `end` keeps an LF behind a 1Ah out of sight. The break skips the loop's ++i, so
                // the step is exactly 2 or 1: in "a\r\nb" i goes from 1 to 3.
                i += i + 1 < end && content[i + 1] == '\n' ? 2 : 1;
                break;
            }
            // A kept CR clears the flag, so in LF CR CR the second CR ends the line.
            afterLineFeed = byte == '\n';
            line += byte;
        }
        // Also reached when the bytes run out without a CR, which gives the unfinished last line.
        // A tail of nothing but NULs gives an empty line.
        lines.push_back(line);
    }
    return lines;
}

TEST_F(TextChannelTest, LinesAcrossBufferEdgesFollowTheRule) {
    // Few kinds of byte, so that every pair of them meets at a buffer's edge.
    constexpr std::string_view kBytes("xxxx\0\n\r\r\n", 9);
    // The fixed seed makes each run produce the same contents, so a failing round can be repeated.
    std::mt19937 random(13);
    for (int round = 0; round < 400; ++round) {
        // From 0 to 1599 bytes, so the longest contents reach into a fourth buffer.
        std::string content(random() % 1600, 'x');
        for (char& byte : content) {
            byte = kBytes[random() % kBytes.size()];
        }
        // The check for empty content also keeps the modulo below from dividing by zero.
        if (round % 4 == 0 && !content.empty()) {
            content[random() % content.size()] = '\x1a';
        }
        SCOPED_TRACE(round);
        // Stops at the first bad round, whose number the trace shows.
        ASSERT_EQ(readAll(content), linesByTheRule(content));
    }
}

TEST_F(TextChannelTest, ReadsAskForWholeBuffers) {
    files.files["C:\\IN.TXT"] = std::string(1300, 'x') + "\r\n";
    channels.open("in.txt", 1, OpenMode::Input);
    EXPECT_EQ(channels.readLine(1).size(), 1300u);
    EXPECT_EQ(channels.atEnd(1), -1);
    // The file has 1302 bytes, which come as 512, 512 and 278. The fourth request finds the end. A
    // short read does not shrink the size asked for.
    EXPECT_EQ(files.readRequests, (std::vector<std::size_t>{512, 512, 512, 512}));
}

TEST_F(TextChannelTest, LongLinesAndStringSpace) {
    // A line may have up to 32766 bytes, and more raises 5. It must also fit the free string
    // space, or 14 is raised. In the last case the 32000 free bytes run out before the length
    // limit is reached, so 14 wins.
    const struct {
        const char* name;
        std::size_t length;
        std::size_t freeSpace;
        int error;
    } cases[] = {
        {"longest line", 32766, kStringSpaceBytes, 0},
        {"one byte too long", 32767, kStringSpaceBytes, 5},
        {"fills the free space", 100, 100, 0},
        {"one byte more than the free space", 101, 100, 14},
        {"free space before the length limit", 40000, 32000, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFiles fs;
        StringSpace space(c.freeSpace);
        TextChannels channel(fs, space);
        fs.files["C:\\IN.TXT"] = std::string(c.length, 'x') + "\r\nnext\r\n";
        channel.open("in.txt", 1, OpenMode::Input);
        std::string line;
        // errorNumberOf gives 0 when nothing is raised, so one table covers success and failure.
        EXPECT_EQ(test::errorNumberOf([&] { line = channel.readLine(1); }), c.error);
        if (c.error == 0) {
            EXPECT_EQ(line.size(), c.length);
            EXPECT_EQ(channel.readLine(1), "next");
        }
        EXPECT_EQ(space.free(), c.freeSpace) << "reading takes no string space";
    }
}

TEST_F(TextChannelTest, OverlongLineStopsReadingTheFile) {
    files.files["C:\\IN.TXT"] = std::string(1 << 20, 'x');
    channels.open("in.txt", 1, OpenMode::Input);
    EXPECT_EQ(test::errorNumberOf([&] { channels.readLine(1); }), 5);
    // Of the 1048576 bytes at most 33279 may be read: the 32767 that prove the line too long, plus
    // one buffer.
    EXPECT_LE(files.bytesRead, 32767u + 512u);
    EXPECT_EQ(channels.atEnd(1), 0) << "the channel stays open";
}

TEST_F(TextChannelTest, BytesReachTheFileWhenTheBufferOverflowsAndAtClose) {
    // A full buffer is written out only when a further byte needs room. So 512 bytes wait for the
    // close, while the 513th pushes out 512 and leaves 1 behind.
    const struct {
        std::size_t bytes;
        std::vector<std::size_t> beforeClose;
        std::vector<std::size_t> all;
    } cases[] = {
        {511, {}, {511}},
        {512, {}, {512}},
        {513, {512}, {512, 1}},
        {1025, {512, 512}, {512, 512, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        MemoryFiles fs;
        StringSpace space;
        TextChannels channel(fs, space);
        channel.open("out.txt", 1, OpenMode::Output);
        channel.write(1, std::string(c.bytes, 'x'));
        EXPECT_EQ(fs.writeSizes, c.beforeClose);
        channel.close(1);
        EXPECT_EQ(fs.writeSizes, c.all);
        EXPECT_EQ(fs.files["C:\\OUT.TXT"], std::string(c.bytes, 'x'));
    }
}

TEST_F(TextChannelTest, LinesEndInCrLf) {
    channels.open("control.bat", 1, OpenMode::Output);
    channels.writeLine(1, "CLS");
    channels.writeLine(1, "");
    // The s suffix keeps the NUL in the string. Output passes CR, 1Ah and NUL through unchanged,
    // though input gives each a meaning of its own.
    channels.writeLine(1, "a\rb\x1a\0"s);
    channels.close(1);
    EXPECT_EQ(files.files["C:\\CONTROL.BAT"], "CLS\r\n\r\na\rb\x1a\0\r\n"s);
}

TEST_F(TextChannelTest, OldContentGoesAtTheFirstWriteOutAndTheNewComesWholeAtTheClose) {
    files.files["C:\\CONTROL.BAT"] = std::string(1000, 'o');
    channels.open("control.bat", 1, OpenMode::Output);
    channels.writeLine(1, "CLS");
    EXPECT_EQ(files.files["C:\\CONTROL.BAT"], std::string(1000, 'o')) << "still in the buffer";
    // With the 5 bytes of "CLS" and its CR LF this makes 605, so 512 are written out and 93 stay
    // in the buffer until the close.
    channels.write(1, std::string(600, 'n'));
    EXPECT_EQ(files.files["C:\\CONTROL.BAT"], "") << "the first write-out cuts";
    ASSERT_EQ(files.staged.size(), 1u) << "a write-out is staged, not the content";
    EXPECT_EQ(files.staged.begin()->second.size(), 512u);
    channels.close(1);
    EXPECT_EQ(files.files["C:\\CONTROL.BAT"], "CLS\r\n" + std::string(600, 'n'));

    channels.open("control.bat", 1, OpenMode::Output);
    channels.close(1);
    EXPECT_EQ(files.files["C:\\CONTROL.BAT"], "") << "closed without a line: cut";
}

// Whatever fails once the cut is due, the file ends empty: never a part of
// what was written.
TEST_F(TextChannelTest, AFailedWriteOutOrCloseLeavesTheFileEmpty) {
    // `bytes` counts everything written up to the checked write: 600 overflows the buffer there, 5
    // stays in it until the close. In the last case the cut's own rename succeeds, as the 0 at the
    // write shows, and the one at the close fails.
    const struct {
        const char* name;
        std::function<void(MemoryFiles&)> fault;
        std::size_t bytes;
        int atWrite;  // the error of the write that fills the buffer
        int atClose;
    } cases[] = {
        {"disk full at a write-out", [](MemoryFiles& fs) { fs.spaceLeft = 100; }, 600, 61, 0},
        {"disk full at the close", [](MemoryFiles& fs) { fs.spaceLeft = 3; }, 5, 0, 61},
        {"device error at a write-out", [](MemoryFiles& fs) { fs.failAt(Primitive::Write, 57); },
         600, 57, 0},
        {"device error at the close's write-out",
         [](MemoryFiles& fs) { fs.failAt(Primitive::Write, 57); }, 5, 0, 57},
        {"the close's rename fails",
         [](MemoryFiles& fs) { fs.failAt(Primitive::RenameOver, StepNumbers(71), 2); }, 600, 0, 71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFiles fs;
        StringSpace space;
        TextChannels channel(fs, space);
        fs.files["C:\\CONTROL.BAT"] = "old";
        channel.open("control.bat", 1, OpenMode::Output);
        channel.write(1, "x");
        // Set only after the open and one buffered byte, so that it strikes a write-out or the
        // close and not the open.
        c.fault(fs);
        EXPECT_EQ(test::errorNumberOf([&] { channel.write(1, std::string(c.bytes - 1, 'x')); }),
                  c.atWrite);
        // The result is ignored because it depends on the case: a full disk has released the
        // channel, a device error has not.
        test::errorNumberOf([&] { channel.writeLine(1, "more"); });  // 52 once released
        // An error already raised by the write is not raised again here.
        EXPECT_EQ(test::errorNumberOf([&] { channel.close(1); }), c.atClose);
        // Not "old" either: the cut takes effect before the write that fails.
        EXPECT_EQ(fs.files["C:\\CONTROL.BAT"], "");
        EXPECT_EQ(fs.openFiles, 0);
        EXPECT_TRUE(fs.staged.empty()) << "nothing staged is left behind";
    }
}

TEST_F(TextChannelTest, ShortWriteRaises61AndReleasesTheChannel) {
    files.spaceLeft = 100;
    channels.open("out.txt", 1, OpenMode::Output);
    // Exactly fills the buffer, so the lack of space goes unnoticed until the next byte.
    channels.write(1, std::string(512, 'x'));
    EXPECT_EQ(test::errorNumberOf([&] { channels.write(1, "y"); }), 61);
    EXPECT_EQ(files.openFiles, 0);
    // Closing a channel that is not open is no error, while writing to it raises 52.
    EXPECT_EQ(test::errorNumberOf([&] { channels.close(1); }), 0);
    EXPECT_EQ(test::errorNumberOf([&] { channels.writeLine(1, "z"); }), 52);
}

TEST_F(TextChannelTest, FailedWriteOutKeepsTheChannelButNothingMoreReachesTheFile) {
    channels.open("out.txt", 1, OpenMode::Output);
    channels.write(1, std::string(512, 'x'));
    files.failAt(Primitive::Write, 57);
    EXPECT_EQ(test::errorNumberOf([&] { channels.write(1, "y"); }), 57);
    // With the fault gone, the empty file at the end can only come from the channel dropping what
    // follows its failed write-out.
    files.clearFaults();
    channels.writeLine(1, "z");
    EXPECT_EQ(test::errorNumberOf([&] { channels.close(1); }), 0) << "reported once";
    EXPECT_EQ(files.files["C:\\OUT.TXT"], "");
}

// The cut fails at the write-out that makes it, once: the channel is released.
TEST_F(TextChannelTest, AFailedCutKeepsTheOldContentAndReleasesTheChannel) {
    files.files["C:\\CONTROL.BAT"] = "old";
    channels.open("control.bat", 1, OpenMode::Output);
    // The cut is made by this rename, so failing it leaves the old file as it was.
    files.failAt(Primitive::RenameOver, 70);
    channels.writeLine(1, "CLS");
    // 5 + 512 bytes exceed the buffer, which forces the first write-out and with it the cut.
    EXPECT_EQ(test::errorNumberOf([&] { channels.write(1, std::string(512, 'x')); }), 70);
    EXPECT_EQ(test::errorNumberOf([&] { channels.close(1); }), 0) << "released";
    EXPECT_EQ(files.files["C:\\CONTROL.BAT"], "old");
    EXPECT_EQ(files.openFiles, 0);
    files.clearFaults();
    // Would raise 55 if the channel or the file were still held.
    EXPECT_EQ(test::errorNumberOf([&] { channels.open("control.bat", 1, OpenMode::Output); }), 0)
        << "released";
}

TEST_F(TextChannelTest, FailedReadKeepsTheChannel) {
    files.files["C:\\IN.TXT"] = "a\r\nb\r\n";
    channels.open("in.txt", 1, OpenMode::Input);
    files.readError = 71;
    EXPECT_EQ(test::errorNumberOf([&] { channels.readLine(1); }), 71);
    // The end test has to read as well, so it raises the same error and does not report an end.
    EXPECT_EQ(test::errorNumberOf([&] { channels.atEnd(1); }), 71);
    files.readError = 0;
    // The failed reads lost nothing: reading goes on from the first line.
    EXPECT_EQ(channels.readLine(1), "a");
    EXPECT_EQ(channels.readLine(1), "b");
}

TEST_F(TextChannelTest, ChannelNumbersAndModes) {
    // Each action meets channel 1 open for input, channel 2 open for output and channel 3 free.
    // Using a channel in the wrong mode raises 52, as if it were closed. Output to a file that is
    // already open raises 55, however its name is spelled; a second input is allowed.
    const struct {
        const char* name;
        std::function<void(TextChannels&)> action;
        int error;
    } cases[] = {
        {"channel 0", [](TextChannels& t) { t.open("x", 0, OpenMode::Output); }, 52},
        {"channel 256", [](TextChannels& t) { t.open("x", 256, OpenMode::Output); }, 52},
        {"channel -1", [](TextChannels& t) { t.open("x", -1, OpenMode::Output); }, 52},
        {"channel 255", [](TextChannels& t) { t.open("x", 255, OpenMode::Output); }, 0},
        {"empty name", [](TextChannels& t) { t.open("", 3, OpenMode::Input); }, 52},
        {"channel already open", [](TextChannels& t) { t.open("x", 1, OpenMode::Output); }, 55},
        {"output of a file open for input",
         [](TextChannels& t) { t.open("C:\\IN.TXT", 3, OpenMode::Output); }, 55},
        {"output of a file open for output",
         [](TextChannels& t) { t.open("/Out.Txt", 3, OpenMode::Output); }, 55},
        {"input of a file open for input",
         [](TextChannels& t) { t.open("in.txt", 3, OpenMode::Input); }, 0},
        {"end test, not open", [](TextChannels& t) { t.atEnd(3); }, 52},
        {"read, not open", [](TextChannels& t) { t.readLine(3); }, 52},
        {"write, not open", [](TextChannels& t) { t.writeLine(3, "x"); }, 52},
        {"column, not open", [](TextChannels& t) { t.column(3); }, 52},
        {"read an output channel", [](TextChannels& t) { t.readLine(2); }, 52},
        {"end test of an output channel", [](TextChannels& t) { t.atEnd(2); }, 52},
        {"write an input channel", [](TextChannels& t) { t.writeLine(1, "x"); }, 52},
        {"close, not open", [](TextChannels& t) { t.close(3); }, 0},
        {"close channel 0", [](TextChannels& t) { t.close(0); }, 0},
        {"missing input file", [](TextChannels& t) { t.open("none.txt", 3, OpenMode::Input); }, 53},
        {"missing drive", [](TextChannels& t) { t.open("d:x", 3, OpenMode::Output); }, 68},
        {"forbidden character", [](TextChannels& t) { t.open("a+b", 3, OpenMode::Output); }, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFiles fs;
        fs.missingDrives = {'D'};
        StringSpace space;
        TextChannels channel(fs, space);
        fs.files["C:\\IN.TXT"] = "a\r\n";
        channel.open("in.txt", 1, OpenMode::Input);
        channel.open("out.txt", 2, OpenMode::Output);
        EXPECT_EQ(test::errorNumberOf([&] { c.action(channel); }), c.error);
        // Reading the first line also shows that the action did not move channel 1's place in the
        // file.
        EXPECT_EQ(channel.readLine(1), "a") << "the open channels are untouched";
    }
}

TEST_F(TextChannelTest, OpenFailuresCarryTheSystemNumber) {
    files.notReady.insert('B');
    // All three opens use channel 1, so a failed one that kept it would make the next raise 55.
    EXPECT_EQ(test::errorNumberOf([&] { channels.open("b:control.bat", 1, OpenMode::Output); }),
              71);
    files.openError = 75;
    EXPECT_EQ(test::errorNumberOf([&] { channels.open("control.bat", 1, OpenMode::Output); }), 75);
    files.openError = 0;
    EXPECT_EQ(test::errorNumberOf([&] { channels.open("control.bat", 1, OpenMode::Output); }), 0)
        << "a failed open leaves the channel closed";
}

TEST_F(TextChannelTest, CreatedFileGetsTheProgramsSpelling) {
    // The current directory of C:, which goes before the bare name. Files are looked up in
    // capitals but created with the case as given.
    files.directories['C'] = "Work";
    channels.open("Control.Bat", 1, OpenMode::Output);
    channels.close(1);
    EXPECT_EQ(files.createdSpelling["C:\\WORK\\CONTROL.BAT"], "C:\\Work\\Control.Bat");
}

TEST_F(TextChannelTest, OutputColumn) {
    // Bytes from 20h up count one each, those above 7Fh included. A CR sets the column back to 0,
    // an LF does not: "ab\ncd" gives 4, "abc\rd" gives 1. Other control bytes do not count.
    const struct {
        std::string written;
        int column;
    } cases[] = {
        {"REM  error # --->", 17}, {"ab\a\x01", 2}, {"ab\ncd", 4}, {"abc\rd", 1}, {"\x80\xff", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        channels.open("out.txt", 1, OpenMode::Output);
        channels.write(1, c.written);
        EXPECT_EQ(channels.column(1), c.column);
        channels.writeLine(1, "x");
        EXPECT_EQ(channels.column(1), 0);
        channels.close(1);
    }
}

TEST_F(TextChannelTest, CloseAllWritesOutEveryChannel) {
    channels.open("one.txt", 1, OpenMode::Output);
    channels.open("two.txt", 2, OpenMode::Output);
    channels.writeLine(1, "1");
    channels.writeLine(2, "2");
    channels.closeAll();
    EXPECT_EQ(files.files["C:\\ONE.TXT"], "1\r\n");
    EXPECT_EQ(files.files["C:\\TWO.TXT"], "2\r\n");
    EXPECT_EQ(files.openFiles, 0);

    channels.open("one.txt", 1, OpenMode::Output);
    channels.open("two.txt", 2, OpenMode::Output);
    // Nothing has been written, but closing an output channel still cuts its file, so the rename
    // is reached and fails.
    files.failAt(Primitive::RenameOver, 57);
    EXPECT_EQ(test::errorNumberOf([&] { channels.closeAll(); }), 57);
    EXPECT_EQ(files.openFiles, 0) << "every channel released despite the failure";
    EXPECT_EQ(test::errorNumberOf([&] { channels.closeAll(); }), 0);
}

TEST(StringSpace, TakeUpToTheCapacity) {
    StringSpace space(10);
    space.take(4);
    // Only 6 of the 10 bytes are left. The later take of exactly 6 fits.
    EXPECT_EQ(test::errorNumberOf([&] { space.take(7); }), 14);
    EXPECT_EQ(space.free(), 6u) << "a refused take takes nothing";
    space.take(6);
    EXPECT_EQ(space.free(), 0u);
}

}  // namespace
}  // namespace dudi
