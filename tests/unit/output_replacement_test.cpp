// The replacement rule over the in-memory directory, through a text channel:
// for a fault at each primitive, where the failure is raised (at the opening,
// at the write-out that cuts, or at the close), its number, and what the
// directory holds afterwards under the file's name and under a second name.
#include "platform/output_replacement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/text_channel.h"
#include "fakes/error_number.h"
#include "fakes/memory_files.h"

namespace dudi {
namespace {

using test::MemoryFiles;
using test::Primitive;

// Both names are on drive C, so the rows that limit or protect that drive act on either one.
const std::string kName = "C:\\CONTROL.BAT";
const std::string kOther = "C:\\KEEP.BAT";
// Five bytes, a size that matters in the rows with a drive capacity. The text differs from the
// list and from "theirs", so the content found shows whose file is at a name.
constexpr const char* kOld = "old\r\n";

// The file written: `bytes` bytes in lines of 10; above 512 the first
// write-out comes before the close.
std::string listOf(std::size_t bytes) {
    std::string list;
    // Whole lines only, so the size is rounded up to a multiple of 10: 10 gives one line, 1030
    // gives 103.
    while (list.size() < bytes) {
        list += "12345678\r\n";
    }
    return list;
}

// A row names at most one failing step. An error at the opening ends the row there; an error at
// the write is still followed by the close, which must then succeed, so that a failure is reported
// once.
TEST(OutputReplacement, EachFaultWhereItIsRaisedAndWhatItLeaves) {
    const auto oldFile = [](MemoryFiles& fs) { fs.files[kName] = kOld; };
    // The two names belong to one file. Writing it in place would change what the second name
    // shows, while a rename over the first name leaves the second with the old content.
    const auto twoNames = [](MemoryFiles& fs) {
        fs.files[kName] = kOld;
        fs.link(kName, kOther);
    };
    const struct {
        const char* name;
        std::function<void(MemoryFiles&)> setUp;
        std::size_t bytes;
        int atOpen;
        int atWrite;  // the write-out that cuts (bytes above 512)
        int atClose;
        // An empty string expects a file that is there but holds nothing, as after a cut whose
        // list did not follow.
        std::string content;  // "<list>": the whole list; "<absent>"
        // Compared only when the second name exists at the end, so rows with one name can leave
        // the default. The fields are filled by position, so a row that gives afterOpen has to
        // write this one out too.
        std::string other = kOld;
        // What other programs do once the file is open.
        std::function<void(MemoryFiles&)> afterOpen = [](MemoryFiles&) {};
    } cases[] = {
        {"no fault, at the close", oldFile, 10, 0, 0, 0, "<list>"},
        {"no fault, a write-out first", oldFile, 1030, 0, 0, 0, "<list>"},
        {"the cut's rename fails",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // The cut is itself a rename of a staging file over the name. When it fails the old
             // content is untouched, and the write-out reports the lock as 70.
             fs.failAt(Primitive::RenameOver, failure::kLocked);
         },
         1030, 0, 70, 0, kOld},
        {"no staging file for the cut (a disk failure)",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.failAt(Primitive::MakeStaging, failure::kDiskFailure);
         },
         1030, 0, 57, 0, kOld},
        {"a write after the cut fails",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // The last argument is the number of the call that fails, counted from 1; without it
             // each call fails. The cut needs no write, so write 1 already belongs to the list,
             // and by then the old content is gone.
             fs.failAt(Primitive::Write, failure::kDiskFailure, 1);
         },
         1030, 0, 57, 0, ""},
        {"the close's write fails: cut all the same",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.failAt(Primitive::Write, failure::kDiskFailure);
         },
         10, 0, 0, 57, ""},
        {"the close's rename fails once: cut all the same",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // Rename 1 would bring in the finished list. The cut that follows is a second rename,
             // which succeeds, so the file ends empty; in the row where each rename fails, the old
             // content stays.
             fs.failAt(Primitive::RenameOver, failure::kDiskFailure, 1);
         },
         10, 0, 0, 57, ""},
        {"staging closed with a failure",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.failAt(Primitive::Close, failure::kNoMedium, 2);  // 1: the opening's look
         },
         10, 0, 0, 71, ""},
        {"every rename fails: nothing can change it",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.failAt(Primitive::RenameOver, failure::kDiskFailure);
         },
         10, 0, 0, 57, kOld},
        {"the directory fills after the opening: written in place",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // No room and a refusal are the failures that lead to writing in place. A disk
             // failure at the same primitive, as in an earlier row, is raised instead.
             fs.failAt(Primitive::MakeStaging, failure::kNoRoom);
         },
         1030, 0, 0, 0, "<list>"},
        {"the directory turns read-only: written in place",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.failAt(Primitive::MakeStaging, failure::kRefused);
         },
         10, 0, 0, 0, "<list>"},
        {"the directory fills, two names: never in place",
         [&](MemoryFiles& fs) {
             twoNames(fs);
             // Without a staging file the only way left is in place, which would also change the
             // other name, so the write-out fails with 61 and both names keep the old content.
             fs.failAt(Primitive::MakeStaging, failure::kNoRoom);
         },
         1030, 0, 61, 0, kOld},
        {"the directory turns read-only, two names",
         [&](MemoryFiles& fs) {
             twoNames(fs);
             fs.failAt(Primitive::MakeStaging, failure::kRefused);
         },
         10, 0, 0, 75, kOld},
        {"no new file from the start: written in place",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.refusesNewFiles = failure::kNoRoom;
         },
         1030, 0, 0, 0, "<list>"},
        {"in place, the one write of the list fails: emptied",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.refusesNewFiles = failure::kRefused;
             // In place, the write-out only empties the file, and the list is held back for one
             // write at the close. That is why 57 comes from the close here, though the list is
             // longer than 512 bytes.
             fs.failAt(Primitive::Write, failure::kDiskFailure, 1);
         },
         1030, 0, 0, 57, ""},
        {"in place, the disk fills: emptied",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.refusesNewFiles = failure::kNoRoom;
             // 700 bytes would take a first 512 but not the whole 1030. The shortage is reported
             // at the write-out, and no partial list may remain.
             fs.spaceLeft = 700;
         },
         1030, 0, 61, 0, ""},
        {"in place, the close fails: emptied",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.refusesNewFiles = failure::kNoRoom;
             // Close 1 is here the one at the end: in place, the opening closes nothing, unlike
             // the rows where its look at the file counts as the first close.
             fs.failAt(Primitive::Close, failure::kNoMedium, 1);
         },
         10, 0, 0, 71, ""},
        {"in place, the cut fails",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.refusesNewFiles = failure::kNoRoom;
             fs.failAt(Primitive::Empty, failure::kDiskFailure);
         },
         1030, 0, 57, 0, kOld},
        {"no new file, two names: refused at the opening",
         [&](MemoryFiles& fs) {
             twoNames(fs);
             // The same lack of room is 67 when found at the opening and 61 when found later.
             fs.refusesNewFiles = failure::kNoRoom;
         },
         10, 67, 0, 0, kOld},
        {"no new file, not writable, two names",
         [&](MemoryFiles& fs) {
             twoNames(fs);
             fs.refusesNewFiles = failure::kRefused;
         },
         10, 75, 0, 0, kOld},
        {"no new file, a symbolic link",
         [](MemoryFiles& fs) {
             fs.links.insert(kName);
             fs.refusesNewFiles = failure::kNoRoom;
         },
         10, 67, 0, 0, "<absent>"},
        {"no new file, no file", [](MemoryFiles& fs) { fs.refusesNewFiles = failure::kNoRoom; }, 10,
         67, 0, 0, "<absent>"},
        {"write-protected drive, at the close",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // An existing file on a protected drive still opens, and 70 comes with the first
             // change. A new file there fails at the opening.
             fs.writeProtected.insert('C');
         },
         10, 0, 0, 70, kOld},
        {"write-protected drive, at the write-out",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.writeProtected.insert('C');
         },
         1030, 0, 70, 0, kOld},
        {"write-protected drive, a new file",
         [](MemoryFiles& fs) { fs.writeProtected.insert('C'); }, 10, 70, 0, 0, "<absent>"},
        {"read-only",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.readOnly.insert(kName);
         },
         10, 75, 0, 0, kOld},
        {"a directory of the name", [](MemoryFiles& fs) { fs.others.insert(kName); }, 10, 75, 0, 0,
         "<absent>"},
        {"another owner's file",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // The opening tries the file in place, so a refusal shows up before anything is
             // written.
             fs.failAt(Primitive::OpenInPlace, failure::kRefused);
         },
         10, 75, 0, 0, kOld},
        {"two names, no fault: the other keeps its content", twoNames, 10, 0, 0, 0, "<list>"},
        {"the rename over is refused: written in place",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.failAt(Primitive::RenameOver, failure::kRefused);
         },
         1030, 0, 0, 0, "<list>"},
        {"the rename over is refused, two names",
         [&](MemoryFiles& fs) {
             twoNames(fs);
             fs.failAt(Primitive::RenameOver, failure::kRefused);
         },
         1030, 0, 75, 0, kOld},
        {"a full disk: the old file's room takes the list",
         [](MemoryFiles& fs) {
             fs.files[kName] = std::string(600, 'o');
             // Old file and list together need 600 + 10 = 610 bytes, over the 605 there are. Once
             // the old file is cut, the 10 bytes fit, so no error is raised.
             fs.capacity['C'] = 605;
         },
         10, 0, 0, 0, "<list>"},
        {"a full disk: no room even without the old file",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // The list's 10 bytes exceed 8 even with the old 5 given up. The cut has been made by
             // then, so the old content is lost as well.
             fs.capacity['C'] = 8;
         },
         10, 0, 0, 61, ""},
        {"in place, moved away while the file is open",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // After the move the name belongs to a file that was not opened, and no staging file
             // can be made to replace it. The close fails with 61, and both files keep their
             // content.
             fs.refusesNewFiles = failure::kNoRoom;
         },
         10, 0, 0, 61, "theirs", kOld,
         [](MemoryFiles& fs) { fs.moveAway(kName, kOther, "theirs"); }},
        {"in place, moved away, and the directory takes a new file again",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.refusesNewFiles = failure::kNoRoom;
         },
         10, 0, 0, 0, "<list>", kOld,
         [](MemoryFiles& fs) {
             fs.moveAway(kName, kOther, "theirs");
             // With new files possible again, the list replaces "theirs" by a rename, and the file
             // moved away keeps the old content.
             fs.refusesNewFiles.reset();
         }},
        {"in place, a second name made while the file is open",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // The count of names has to be looked at again before the first change: the file had
             // one name at the opening and has two at the write-out.
             fs.refusesNewFiles = failure::kRefused;
         },
         1030, 0, 75, 0, kOld, kOld, [](MemoryFiles& fs) { fs.link(kName, kOther); }},
        {"in place, moved away between two write-outs",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // The second name is expected empty, not old: the file was cut in place before it was
             // moved away, and the list then goes to the first name alone.
             fs.refusesNewFiles = failure::kNoRoom;
         },
         1030, 0, 0, 0, "<list>", "",
         [](MemoryFiles& fs) {
             fs.afterInPlaceStep = [&fs] {
                 fs.afterInPlaceStep = nullptr;
                 fs.moveAway(kName, kOther, "theirs");
                 fs.refusesNewFiles.reset();
             };
         }},
        {"no staging file after the cut, in place on the empty file; its close fails",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             // Staging file 1 makes the cut and number 2, for the list, is refused, so the list
             // goes into the emptied file. Close 3 is the close of that file.
             fs.failAt(Primitive::MakeStaging, failure::kRefused, 2);
             fs.failAt(Primitive::Close, failure::kNoMedium, 3);
         },
         1030, 0, 0, 71, ""},
        {"the staging file vanished, another run's list at the name",
         [](MemoryFiles& fs) {
             fs.files[kName] = kOld;
             fs.failAt(Primitive::RenameOver, failure::kMissingFile, 1);
             // The file now at the name is another run's, so the failed rename must not be
             // followed by a cut, as it is in the row where the rename fails once. The old file
             // goes to a name that is not checked.
             fs.beforeRename = [&fs] { fs.moveAway(kName, "C:\\GONE.BAT", "theirs"); };
         },
         10, 0, 0, 57, "theirs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each row, since counted faults, hooks and the tallies checked below
        // would otherwise carry over.
        MemoryFiles fs;
        c.setUp(fs);
        StringSpace strings;
        TextChannels channel(fs, strings);
        const std::string list = listOf(c.bytes);
        EXPECT_EQ(test::errorNumberOf([&] { channel.open("control.bat", 1, OpenMode::Output); }),
                  c.atOpen);
        if (c.atOpen == 0) {
            // Runs between the opening and the first write, so what the opening found may no
            // longer hold.
            c.afterOpen(fs);
            EXPECT_EQ(test::errorNumberOf([&] { channel.write(1, list); }), c.atWrite);
            EXPECT_EQ(test::errorNumberOf([&] { channel.close(1); }), c.atClose);
        }
        const std::string expected = c.content == "<list>" ? list : c.content;
        EXPECT_EQ(fs.files.contains(kName) ? fs.files[kName] : "<absent>", expected);
        if (fs.otherName.contains(kOther) || fs.files.contains(kOther)) {
            EXPECT_EQ(fs.files[kOther], c.other) << "the second name";
        }
        // These checks also apply to rows that fail, even at the opening: a failure may leave
        // neither a staging file, nor an open file, nor a hold behind.
        EXPECT_TRUE(fs.staged.empty()) << "nothing staged is left";
        EXPECT_EQ(fs.openFiles, 0);
        EXPECT_EQ(fs.holds, 0) << "no file is held after the close";
        EXPECT_EQ(fs.unheldChanges, 0) << "a file in place is changed only while held";
        // The refusal must still be set at the end. Rows that lift it on the way finish through a
        // new file, so the count of writes is not checked for them.
        if (c.content == "<list>" && fs.refusesNewFiles && c.other == kOld) {
            EXPECT_EQ(fs.writeSizes.size(), 1u) << "in place, the list goes in one write";
        }
    }
}

// A staging file is made with the marks of the file it replaces from the
// start, so that a private list is never open to more users than it was; a
// new file's staging file has a new file's.
TEST(OutputReplacement, StagingFilesHaveTheMarksOfTheFileTheyReplace) {
    MemoryFiles fs;
    fs.files[kName] = kOld;
    StringSpace strings;
    TextChannels channel(fs, strings);
    channel.open("control.bat", 1, OpenMode::Output);
    channel.writeLine(1, "CLS");
    channel.close(1);
    channel.open("new.bat", 1, OpenMode::Output);
    // Closed without a write, yet a staging file is still made, which gives the second entry
    // expected below.
    channel.close(1);
    ASSERT_EQ(fs.stagingMarks.size(), 2u);
    // Stops the test before the next line reads through marks that are not there.
    ASSERT_TRUE(fs.stagingMarks.at(1));
    // The test sets no mode itself; 0644 is what the in-memory directory gives the old file.
    EXPECT_EQ(fs.stagingMarks.at(1)->mode, 0644u);
    EXPECT_FALSE(fs.stagingMarks.at(2));
}

}  // namespace
}  // namespace dudi
