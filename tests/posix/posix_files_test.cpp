// The POSIX file layer on real temporary directories: the drive table, letter
// case, read-only files and write-protected drives, the pending cut on disk,
// and the errno table.
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "console/text_channel.h"
#include "fakes/error_number.h"
#include "fakes/host_file_contents.h"
#include "platform/posix/standard_handles.h"

namespace dudi {
namespace {

using test::contentOf;
using test::put;

namespace fs = std::filesystem;

// Runs the file layer against real directories, mostly through a drive B mapped to one of them,
// with the working directory beside it. Tests fill the environment map and the staging kind, and
// files() builds the layer from them on first use, so a later change counts after restart(). Some
// tests call the layer directly and compare the error number; others go through TextChannels,
// which shows when buffered text reaches the disk. Replacement, staging leftovers and real host
// failures follow, and the last test sweeps the errno table without touching a directory.
class PosixFilesTest : public ::testing::Test {
protected:
    PosixFilesTest() {
        fs::create_directories(work_);
        fs::create_directories(driveB_);
        // Drive B is the one letter mapped by default. A letter without a variable goes to the
        // host's working directory, as the DriveTable test checks for D.
        environment["DUDI_DRIVE_B"] = driveB_.string();
    }
    ~PosixFilesTest() override {
        std::error_code ignored;
        // A test may leave drive B without write permission, and its entries could not be deleted
        // then, so the owner's rights come back before the removal. The error_code overloads keep
        // a failed cleanup from throwing out of the destructor.
        fs::permissions(driveB_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    // Test name and process number together keep apart the tests of one run and two runs at the
    // same time: DriveTable in process 1234 gets dudi-files-DriveTable-1234.
    static fs::path uniqueRoot() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return fs::temp_directory_path() /
               ("dudi-files-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
    }

    // Collects blocks of up to 512 bytes until read gives 0, which is taken as the end of the
    // file.
    static std::string readWhole(DosInputFile& file) {
        std::string content;
        std::uint8_t buffer[512];
        while (const std::size_t got = file.read(buffer)) {
            content.append(reinterpret_cast<const char*>(buffer), got);
        }
        return content;
    }

    // Members are initialised in the order of declaration, so root_ has to stay ahead of the two
    // paths made from it.
    const fs::path root_ = uniqueRoot();
    const fs::path work_ = root_ / "work";
    const fs::path driveB_ = root_ / "b";
    std::map<std::string, std::string, std::less<>> environment;

    StagingFiles staging = StagingFiles::Unnamed;

    // The files as the environment now sets them up: the drive table is read,
    // and its roots opened, when the object is made.
    PosixFiles& files() {
        // Built on the first call and then kept, so a test can still change the environment in its
        // first lines.
        if (!files_) {
            std::vector<std::string> entries;
            for (const auto& [name, value] : environment) {
                entries.push_back(name + "=" + value);
            }
            std::vector<const char*> pointers;
            // A second loop, because growing entries may move its strings and leave earlier
            // c_str() pointers dangling. Pointers are taken once the vector has its final size.
            for (const std::string& entry : entries) {
                pointers.push_back(entry.c_str());
            }
            // The list ends with a null pointer, the shape of the environ array, which carries no
            // length.
            pointers.push_back(nullptr);
            files_ = std::make_unique<PosixFiles>(driveRootsOf(pointers.data()), work_.string(),
                                                  staging);
        }
        return *files_;
    }
    // Destroys the layer, so a reference from an earlier files() call, or a TextChannels built on
    // one, must not be used afterwards. The next files() call reads environment and staging anew.
    void restart() { files_.reset(); }
    // One output file replaced: its content whole at the close, its marks kept.
    void checkReplacement();

private:
    std::unique_ptr<PosixFiles> files_;
};

TEST_F(PosixFilesTest, DriveTable) {
    put(root_ / "plain.txt", "x");
    // The expected directory has no leading separator and uses backslashes: /tmp/r/work becomes
    // tmp\r\work.
    std::string hostWork = work_.string().substr(1);
    std::replace(hostWork.begin(), hostWork.end(), '/', '\\');
    const struct {
        const char* name;
        std::optional<std::string> value;
        int error;
        std::string directory;
    } cases[] = {
        {"unset: the host, in the working directory", std::nullopt, 0, hostWork},
        {"a directory: its root", driveB_.string(), 0, ""},
        {"empty: no such drive", "", 68, ""},
        {"a missing path: not ready", (root_ / "missing").string(), 71, ""},
        {"a plain file: not ready", (root_ / "plain.txt").string(), 71, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the value of the previous case would still be set. The unset case and the
        // empty string are different cases: the first gives the host, the second error 68.
        environment.erase("DUDI_DRIVE_D");
        if (c.value) {
            environment["DUDI_DRIVE_D"] = *c.value;
        }
        restart();
        std::string directory;
        // The assignment happens inside the lambda, so on a failing case directory stays empty,
        // which is what the table lists for those rows.
        EXPECT_EQ(test::errorNumberOf([&] { directory = files().currentDirectory('D'); }), c.error);
        EXPECT_EQ(directory, c.directory);
        // A drive that cannot be used refuses both kinds of opening with the same number as the
        // directory query.
        if (c.error != 0) {
            EXPECT_EQ(test::errorNumberOf([&] { files().openInput("D:\\X", ""); }), c.error);
            EXPECT_EQ(test::errorNumberOf([&] { files().openOutput("D:\\X", "D:\\x"); }), c.error);
        }
    }
    EXPECT_EQ(files().currentDrive(), 'C');
    // A character that is no letter gives 68 like a drive that does not exist.
    EXPECT_EQ(test::errorNumberOf([&] { files().currentDirectory('1'); }), 68);
}

TEST_F(PosixFilesTest, UnsetDrivesShareTheWorkingDirectory) {
    // Drive B loses its mapping too, so b: and a name without a drive lead to the same directory.
    // The file written as b:control.bat is then read back as CONTROL.BAT.
    environment.clear();
    StringSpace strings;
    TextChannels channels(files(), strings);
    channels.open("b:control.bat", 1, OpenMode::Output);
    channels.writeLine(1, "CLS");
    channels.close(1);
    EXPECT_EQ(contentOf(work_ / "control.bat"), "CLS\r\n");
    channels.open("CONTROL.BAT", 1, OpenMode::Input);
    EXPECT_EQ(channels.readLine(1), "CLS");
}

TEST_F(PosixFilesTest, OpeningFailures) {
    put(driveB_ / "data.txt", "d");
    put(driveB_ / "ro.txt", "r");
    fs::permissions(driveB_ / "ro.txt", fs::perms(0444));
    // A directory under a file's name, to check that the kind of the entry decides and not its
    // extension.
    fs::create_directory(driveB_ / "selbox1.dat");
    const struct {
        const char* name;
        bool output;
        int error;
    } cases[] = {
        {"B:\\MISSING.TXT", false, 53},
        {"B:\\NOPE\\X.TXT", false, 76},
        {"B:\\NOPE\\X.TXT", true, 76},
        {"B:\\DATA.TXT\\X", false, 76},
        {"B:\\SELBOX1.DAT", false, 75},
        {"B:\\SELBOX1.DAT", true, 75},
        {"B:\\", false, 75},
        {"B:\\RO.TXT", true, 75},
        {"B:\\RO.TXT", false, 0},
        {"B:\\DATA.TXT", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.output ? " for output" : " for input"));
        EXPECT_EQ(test::errorNumberOf([&] {
                      if (c.output) {
                          // The returned file is dropped at once, with neither write() nor
                          // close(). That data.txt still holds its content at the end shows that
                          // opening and destroying an output do not cut it.
                          files().openOutput(c.name, "");
                      } else {
                          files().openInput(c.name, "");
                      }
                  }),
                  c.error);
    }
    EXPECT_EQ(contentOf(driveB_ / "data.txt"), "d") << "opening for output leaves the content";
}

TEST_F(PosixFilesTest, WriteProtectedDrive) {
    put(driveB_ / "control.bat", "old");
    fs::permissions(driveB_, fs::perms(0555));

    // A new name has to be created in the directory, so the refusal comes at the opening. An
    // existing file can still be opened on such a drive and is refused later, at the cut or the
    // write.
    EXPECT_EQ(test::errorNumberOf([&] { files().openOutput("B:\\NEW.BAT", "B:\\new.bat"); }), 70);
    EXPECT_FALSE(fs::exists(driveB_ / "new.bat"));

    EXPECT_EQ(test::errorNumberOf(
                  [&] { files().openOutput("B:\\CONTROL.BAT", "B:\\control.bat")->cut(); }),
              70);
    const std::uint8_t byte = 'x';
    EXPECT_EQ(test::errorNumberOf([&] {
                  files().openOutput("B:\\CONTROL.BAT", "B:\\control.bat")->write({&byte, 1});
              }),
              70);

    StringSpace strings;
    TextChannels channels(files(), strings);
    // Not wrapped in errorNumberOf, so an error thrown here would fail the test: the refusal has
    // to wait for the close.
    channels.open("b:control.bat", 1, OpenMode::Output);
    EXPECT_EQ(test::errorNumberOf([&] { channels.close(1); }), 70) << "the cut at the close";
    EXPECT_EQ(contentOf(driveB_ / "control.bat"), "old");
    // Channel 1 can be opened again, so the failed close has still released it.
    channels.open("b:control.bat", 1, OpenMode::Input);
    EXPECT_EQ(channels.readLine(1), "old");
}

TEST_F(PosixFilesTest, LetterCase) {
    // Each file holds its own name, so the content read back tells which of the look-alikes was
    // opened. The directory has to tell letter case apart for these files to exist side by side.
    for (const char* name : {"Menu.Dat", "data.txt", "DATA.TXT", "Data.Txt", "dAta.x", "daTa.x"}) {
        put(driveB_ / name, name);
    }
    fs::create_directory(driveB_ / "Sub");
    put(driveB_ / "Sub" / "Inner.txt", "Inner.txt");
    const struct {
        const char* resolved;
        const char* spelling;
        const char* opened;
    } cases[] = {
        {"B:\\MENU.DAT", "B:\\menu.dat", "Menu.Dat"},
        {"B:\\DATA.TXT", "B:\\Data.Txt", "Data.Txt"},
        {"B:\\DATA.TXT", "B:\\data.txt", "data.txt"},
        {"B:\\DATA.TXT", "B:\\dAtA.txt", "DATA.TXT"},
        {"B:\\DATA.X", "B:\\data.x", "dAta.x"},
        {"B:\\SUB\\INNER.TXT", "B:\\sub\\inner.txt", "Inner.txt"},
        {"B:\\DATA.TXT", "b:data.txt", "data.txt"},  // the name as given
        {"B:\\DATA.TXT", "", "DATA.TXT"},
        {"B:\\SUB\\INNER.TXT", "b:control.bat", "Inner.txt"},  // a spelling of another name
    };
    // An exact match with the spelling wins: Data.Txt opens Data.Txt. The spelling dAtA.txt
    // matches no entry, so the upper-case DATA.TXT is taken. For data.x neither exists, and dAta.x
    // is expected, which comes before daTa.x in byte order. A spelling that belongs to another
    // name, such as b:control.bat, is disregarded.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.resolved) + " spelled " + c.spelling);
        auto file = files().openInput(c.resolved, c.spelling);
        EXPECT_EQ(readWhole(*file), c.opened);
    }
}

TEST_F(PosixFilesTest, CreatedFileKeepsTheProgramsSpelling) {
    put(driveB_ / "OLD.TXT", "old");
    fs::create_directory(driveB_ / "Sub");
    // A known mask makes the mode of the new files predictable. It belongs to the whole process,
    // so the old one is put back right after the files are made.
    const mode_t previous = ::umask(027);
    files().openOutput("B:\\NEW.TXT", "b:\\New.txt")->close();
    // The directory is found as Sub although it is spelled sub here; the given spelling shapes
    // just the name of the new file.
    files().openOutput("B:\\SUB\\NEW.TXT", "b:\\sub\\nEw.txt")->close();
    files().openOutput("B:\\OLD.TXT", "b:\\old.txt")->close();
    files().openOutput("B:\\NEW2.TXT", "b:New2.txt")->close();
    ::umask(previous);

    struct stat status {};
    ASSERT_EQ(::stat((driveB_ / "New.txt").c_str(), &status), 0);
    // 0666 without the bits of 027 leaves 0640.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_TRUE(fs::exists(driveB_ / "Sub" / "nEw.txt"));
    EXPECT_TRUE(fs::exists(driveB_ / "New2.txt")) << "spelled as the name was given";
    EXPECT_FALSE(fs::exists(driveB_ / "old.txt")) << "the existing file is opened, not a twin";
    EXPECT_EQ(contentOf(driveB_ / "OLD.TXT"), "") << "and cut at its close";
}

// The entries of a directory whose names begin with a dot: what a replacement
// leaves behind.
std::vector<std::string> dotEntries(const fs::path& directory) {
    std::vector<std::string> names;
    // The iterator leaves out the entries . and .. by itself, so an empty result means that no
    // hidden file is there.
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (entry.path().filename().string().front() == '.') {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

TEST_F(PosixFilesTest, TheFileIsReplacedWholeAndKeepsItsMode) {
    for (const StagingFiles kind : {StagingFiles::Unnamed, StagingFiles::Named}) {
        SCOPED_TRACE(kind == StagingFiles::Unnamed ? "unnamed staging" : "named staging");
        // The kind is handed over when the layer is built, so it has to be set before the restart
        // takes effect.
        staging = kind;
        restart();
        checkReplacement();
    }
}

void PosixFilesTest::checkReplacement() {
    const fs::path control = driveB_ / "control.bat";
    // Longer than the 605 bytes written later, so any rest of the old content would show in the
    // comparison at the end.
    put(control, std::string(1000, 'o'));
    fs::permissions(control, fs::perms(0640));
    // Giving a file to another owner needs root, so the ownership part runs for root alone and the
    // rest runs for everybody.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(control.c_str(), 65534, 65534), 0);
    }
    StringSpace strings;
    TextChannels channels(files(), strings);

    channels.open("b:control.bat", 1, OpenMode::Output);
    EXPECT_TRUE(dotEntries(driveB_).empty()) << "nothing beside it while the menu waits";
    channels.writeLine(1, "CLS");
    EXPECT_EQ(contentOf(control), std::string(1000, 'o')) << "untouched until the first write-out";
    // The 5 bytes of the first line and these 600 are more than the channel buffers, so a first
    // block goes out and the rest waits for the close. From here until the close the name shows an
    // empty file, not half of the new text.
    channels.write(1, std::string(600, 'n'));
    EXPECT_EQ(fs::file_size(control), 0u) << "the first write-out cuts";
    // The first buffer is staged: in an unnamed file where the file system
    // has them, else beside it, the run's number in its name.
    const std::vector<std::string> beside = dotEntries(driveB_);
    ASSERT_LE(beside.size(), 1u);
    if (!beside.empty()) {
        // The 13 characters are the dot, the 11 of control.bat and the dot before the run's
        // number.
        EXPECT_EQ(beside[0].substr(0, 13), ".control.bat.");
    }
    channels.close(1);
    EXPECT_EQ(contentOf(control), "CLS\r\n" + std::string(600, 'n'));
    // The name now belongs to a new file, so the old mode is there just because the replacement
    // carried it over.
    EXPECT_EQ(fs::status(control).permissions(), fs::perms(0640));
    struct stat status {};
    ASSERT_EQ(::stat(control.c_str(), &status), 0);
    if (root) {
        EXPECT_EQ(status.st_uid, 65534u) << "the owner kept where the system allows it";
    }
    EXPECT_TRUE(dotEntries(driveB_).empty());

    // The second round starts from the 605 bytes just written and sends nothing, so the close
    // alone has to do the cut.
    channels.open("b:control.bat", 1, OpenMode::Output);
    channels.close(1);
    EXPECT_EQ(fs::file_size(control), 0u) << "closed without a line: cut";
}

TEST_F(PosixFilesTest, LinksAreReplacedNotWrittenThrough) {
    const fs::path target = root_ / "elsewhere.txt";
    put(target, "target");
    fs::create_symlink(target, driveB_ / "control.bat");
    put(driveB_ / "one.bat", "shared");
    // Both names share one file on disk. Writing in place through two.bat would change one.bat as
    // well; putting a new file under the name leaves one.bat as it was.
    fs::create_hard_link(driveB_ / "one.bat", driveB_ / "two.bat");
    StringSpace strings;
    TextChannels channels(files(), strings);
    for (const char* name : {"b:control.bat", "b:two.bat"}) {
        channels.open(name, 1, OpenMode::Output);
        channels.writeLine(1, "CLS");
        channels.close(1);
    }
    // symlink_status looks at the entry itself. Plain status would follow a link and report a
    // regular file even if the link were still there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(driveB_ / "control.bat")));
    EXPECT_EQ(contentOf(driveB_ / "control.bat"), "CLS\r\n");
    EXPECT_EQ(contentOf(target), "target");
    EXPECT_EQ(contentOf(driveB_ / "two.bat"), "CLS\r\n");
    EXPECT_EQ(contentOf(driveB_ / "one.bat"), "shared");
}

// A staging file named by a run that died before its rename is removed by
// the next replacement beside it, or before, when the program first waits
// (tidyStaging). Everything else of a look-alike name is kept: a user's file,
// a link, a FIFO, a directory, a file that a live run holds (whatever its
// process number: the live run may be in another process-id space), and
// another user's.
TEST_F(PosixFilesTest, OnlyDeadRunsStagingFilesAreRemoved) {
    // The table below keeps a pointer into this string, so it has to outlive the table. Its shape
    // is the output's name, then two numbers; the look-alikes break one part each, such as 07 with
    // its leading zero.
    const std::string dead = ".control.bat.4000000.7";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool removed;
    } cases[] = {
        {dead.c_str(), [](const fs::path& p) { put(p, "left"); }, true},
        {".control.bat.4000000.notes", [](const fs::path& p) { put(p, "notes"); }, false},
        {".control.bat.4000000.07", [](const fs::path& p) { put(p, "notes"); }, false},
        {".control.bat.4000001.1", [](const fs::path& p) { fs::create_symlink("control.bat", p); },
         false},
        {".control.bat.4000002.1", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, false},
        {".control.bat.4000003.1", [](const fs::path& p) { fs::create_directory(p); }, false},
        {".other.bat.4000000.1", [](const fs::path& p) { put(p, "another name's"); }, false},
    };
    // Dead files can go by two routes, and both have to spare the same look-alikes, so the whole
    // set is made anew for each.
    for (const bool tidiedWhileWaiting : {false, true}) {
        SCOPED_TRACE(tidiedWhileWaiting ? "tidied while waiting" : "at the replacement");
        restart();
        for (const auto& c : cases) {
            std::error_code ignored;
            // Most entries survive the first pass, and making a link, a FIFO or a directory fails
            // where the name is taken. Removing a link takes the link and not its target.
            fs::remove(driveB_ / c.name, ignored);
            c.make(driveB_ / c.name);
        }
        // A live run's, held as every run holds its staging files.
        const fs::path live = driveB_ / ".control.bat.1.1";
        put(live, "in use");
        const int held = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        // The lock lives as long as this descriptor is open, so held is closed only after the
        // checks. The number 1 in the name plays no part in the test's claim; the lock is what
        // marks the file as in use.
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        // Another user's, where the test may give it one.
        const fs::path others = driveB_ / ".control.bat.4000005.1";
        put(others, "theirs");
        // Without root the file stays the test's own, and then it is an ordinary dead leftover
        // that has to go. The check further down therefore expects it to exist exactly when the
        // change of owner worked.
        const bool othersMade = ::geteuid() == 0 && ::chown(others.c_str(), 65534, 65534) == 0;

        auto file = files().openOutput("B:\\CONTROL.BAT", "b:control.bat");
        if (tidiedWhileWaiting) {
            // Checked before anything is written, so the removal can be credited to this call and
            // not to the replacement that follows.
            files().tidyStaging();
            EXPECT_FALSE(fs::exists(driveB_ / dead));
        }
        const std::string list = "CLS\r\n";
        file->write({reinterpret_cast<const std::uint8_t*>(list.data()), list.size()});
        file->close();
        for (const auto& c : cases) {
            // Asks for the entry itself, so the symbolic link is judged by its own presence and
            // not by that of control.bat, to which it points.
            EXPECT_EQ(fs::exists(fs::symlink_status(driveB_ / c.name)), !c.removed) << c.name;
        }
        EXPECT_TRUE(fs::exists(live));
        EXPECT_EQ(fs::exists(others), othersMade);
        ::close(held);
        fs::remove(live);
        EXPECT_EQ(contentOf(driveB_ / "control.bat"), "CLS\r\n");
    }
}

TEST_F(PosixFilesTest, OnlyAPlainFileIsOpenedForOutput) {
    ASSERT_EQ(::mkfifo((driveB_ / "fifo.bat").c_str(), 0644), 0);
    EXPECT_EQ(test::errorNumberOf([&] { files().openOutput("B:\\FIFO.BAT", ""); }), 75)
        << "a pipe without a reader is refused at once, not waited on";
    // Mapping a drive to /dev brings a device within reach as F:\NULL. It exists and can be
    // written, but it is no regular file and gives 75 like the FIFO.
    environment["DUDI_DRIVE_F"] = "/dev";
    restart();
    EXPECT_EQ(test::errorNumberOf([&] { files().openOutput("F:\\NULL", ""); }), 75);
}

TEST_F(PosixFilesTest, AFileSizeLimitGivesAShortWriteAndAnEmptyFile) {
    put(driveB_ / "control.bat", "old");
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Lowering just the soft limit lets the test raise it again without privileges.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Going over the size limit raises SIGXFSZ, which ends a process by default. With the signal
    // ignored, the write reports the failure instead.
    ignoreWriteSignals();
    StringSpace strings;
    TextChannels channels(files(), strings);
    channels.open("b:control.bat", 1, OpenMode::Output);
    channels.write(1, std::string(512, 'x'));
    // The 512 bytes before went into the buffer without an error; this one more forces them out,
    // and the limit of 100 cuts the write short. The number is kept and compared after the limit
    // is lifted, so that a failure report is not itself limited.
    const int error = test::errorNumberOf([&] { channels.write(1, "y"); });
    ::setrlimit(RLIMIT_FSIZE, &previous);
    EXPECT_EQ(error, 61) << "SIGXFSZ did not end the process, the write came up short";
    EXPECT_EQ(test::errorNumberOf([&] { channels.close(1); }), 0) << "released";
    // The old content was cut at the first write-out, and the close does not put the partial text
    // in its place.
    EXPECT_EQ(fs::file_size(driveB_ / "control.bat"), 0u);
    EXPECT_TRUE(dotEntries(driveB_).empty());
}

TEST_F(PosixFilesTest, HostDirectoriesAreTakenAsTheyAre) {
    // On the host a backslash is an ordinary character, so a\b is one directory here. The tree a/b
    // and the sibling MIXED are decoys that hold other text, which shows if a host path is split
    // at the backslash or changed in case.
    const fs::path odd = root_ / "a\\b" / "Mixed";
    fs::create_directories(odd);
    fs::create_directories(root_ / "a" / "b" / "Mixed");
    fs::create_directories(root_ / "a\\b" / "MIXED");
    put(odd / "selbox1.dat", "right");
    put(root_ / "a" / "b" / "Mixed" / "selbox1.dat", "wrong");
    put(root_ / "a\\b" / "MIXED" / "selbox1.dat", "wrong case");
    // A layer of its own with no drives mapped, since the fixture's layer is tied to work_.
    PosixFiles inOdd(DriveRoots{}, odd.string());
    StringSpace strings;
    TextChannels channels(inOdd, strings);
    ASSERT_EQ(test::errorNumberOf([&] { channels.open("selbox1.dat", 1, OpenMode::Input); }), 0);
    EXPECT_EQ(channels.readLine(1), "right");
    channels.close(1);
    channels.open("control.bat", 1, OpenMode::Output);
    channels.writeLine(1, "CLS");
    channels.close(1);
    EXPECT_EQ(contentOf(odd / "control.bat"), "CLS\r\n");

    // Below the drive's root the program's rules for names apply again: mixed matches no entry as
    // spelled, so MIXED is taken before Mixed.
    environment["DUDI_DRIVE_D"] = (root_ / "a\\b").string();
    TextChannels onDriveD(files(), strings);
    ASSERT_EQ(
        test::errorNumberOf([&] { onDriveD.open("d:mixed\\selbox1.dat", 1, OpenMode::Input); }), 0);
    EXPECT_EQ(onDriveD.readLine(1), "wrong case") << "a drive's root is a host path too";
}

TEST_F(PosixFilesTest, NoWorkingDirectoryIsNoCurrentDirectory) {
    // Stands for a process whose working directory cannot be told. Relative names then fail with
    // 68, while an absolute one gets as far as the search and gives 53.
    PosixFiles lost(DriveRoots{}, std::nullopt);
    EXPECT_EQ(test::errorNumberOf([&] { lost.currentDirectory('C'); }), 68);
    StringSpace strings;
    TextChannels channels(lost, strings);
    EXPECT_EQ(test::errorNumberOf([&] { channels.open("selbox1.dat", 1, OpenMode::Input); }), 68);
    EXPECT_EQ(test::errorNumberOf([&] { channels.open("\\x", 1, OpenMode::Input); }), 53)
        << "an absolute name needs no current directory";
}

TEST_F(PosixFilesTest, ADrivePathTooLongForTheHostIs64) {
    // Longer than the system takes for a path, so the failure is one of length and gives 64, not
    // the 71 of a missing directory.
    environment["DUDI_DRIVE_D"] = "/" + std::string(PATH_MAX + 10, 'd');
    EXPECT_EQ(test::errorNumberOf([&] { files().currentDirectory('D'); }), 64);
}

// Host failures made for real, each through the errno it brings.
TEST_F(PosixFilesTest, RealHostFailuresGiveTheirNumbers) {
    put(driveB_ / "data.txt", "d");
    // The link points to itself, so following it cannot end and the system gives ELOOP.
    fs::create_directory_symlink(driveB_ / "loop", driveB_ / "loop");
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (driveB_ / "sock.dat").string();
    // The address holds a short fixed array. Strictly less leaves room for the final null, which
    // the zeroed structure supplies, as copy() adds none.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A single name of 300 characters, above the usual limit of 255 for one entry.
    const std::string tooLong(300, 'n');

    const struct {
        const char* name;
        std::function<void()> action;
        int error;
    } cases[] = {
        {"ENAMETOOLONG creating", [&] { files().openOutput("B:\\" + tooLong, ""); }, 64},
        {"ELOOP in the path, input", [&] { files().openInput("B:\\LOOP\\X", ""); }, 76},
        {"ELOOP in the path, output", [&] { files().openOutput("B:\\LOOP\\X", ""); }, 76},
        {"ENOTDIR in the path", [&] { files().openInput("B:\\DATA.TXT\\X", ""); }, 76},
        {"ENXIO opening a socket", [&] { files().openInput("B:\\SOCK.DAT", ""); }, 71},
        {"a socket for output", [&] { files().openOutput("B:\\SOCK.DAT", ""); }, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(test::errorNumberOf(c.action), c.error);
    }
    ::close(socket);

    // EMFILE: no descriptor left.
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    rlimit none = previous;
    // With a limit of 0 no new descriptor can be had, while those already open keep working. The
    // layer was built in the loop above, so its drive roots are open by now.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    // Both numbers are taken first and compared after the limit is back, as reporting a failure
    // may itself need a descriptor.
    const int input = test::errorNumberOf([&] { files().openInput("B:\\DATA.TXT", ""); });
    const int output = test::errorNumberOf([&] { files().openOutput("B:\\DATA.TXT", ""); });
    ::setrlimit(RLIMIT_NOFILE, &previous);
    EXPECT_EQ(input, 53) << "no handle, for input";
    EXPECT_EQ(output, 67) << "no handle, for output";
}

// The table's shape: every errno at every step gives a number of the
// catalogue that the step can give.
TEST(FileErrorNumbers, EveryErrnoGivesANumberItsStepCanGive) {
    using Op = FileStep;
    // The permitted numbers differ by step: 53 appears for opening input alone, 67 for the two
    // output openings, and 61 for writing and closing.
    const struct {
        Op operation;
        std::vector<int> numbers;
    } steps[] = {
        {Op::OpenInput, {53, 57, 64, 68, 70, 71, 72, 75, 76}},
        {Op::OpenOutput, {57, 64, 67, 68, 70, 71, 72, 75, 76}},
        {Op::Create, {57, 64, 67, 68, 70, 71, 72, 75, 76}},
        {Op::Read, {57, 68, 70, 71, 72, 75}},
        {Op::Write, {57, 61, 68, 70, 71, 72, 75}},
        {Op::Close, {57, 61, 68, 70, 71, 72, 75}},
    };
    for (const auto& step : steps) {
        // The range takes in 0 and values that no errno uses, so the fallback for unknown codes
        // has to stay within the step's list as well.
        for (int code = 0; code < 200; ++code) {
            const int number = fileErrorNumber(step.operation, code);
            EXPECT_NE(std::find(step.numbers.begin(), step.numbers.end(), number),
                      step.numbers.end())
                << "errno " << code << " at step " << static_cast<int>(step.operation) << " gives "
                << number;
            // A number without a text of its own would give this message, so each result must also
            // be in the catalogue.
            EXPECT_NE(errorMessage(number), "Unprintable error");
        }
    }
    // The same errno gives two numbers, which is why the step is a parameter of the lookup.
    EXPECT_EQ(fileErrorNumber(Op::Write, ENOSPC), 61) << "no room is a short write";
    EXPECT_EQ(fileErrorNumber(Op::Create, ENOSPC), 67) << "no room for a new entry";
}

}  // namespace
}  // namespace dudi
