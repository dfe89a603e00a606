// The Win32 file layer on real directories: current drive and directory, the
// program's spelling, the pending cut on disk, read-only files and
// directories, missing files, paths and drives. The names go through the DOS
// name layer as the program's do.
#include "platform/windows/win32_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/dos_name.h"
#include "console/run_error.h"
#include "fakes/error_number.h"
#include "fakes/host_file_contents.h"
#include "platform/win32_names.h"
#include "platform/windows/win32_api.h"
#include "platform/windows/win32_directory.h"

namespace dudi {
namespace {

using test::contentOf;
using test::put;

namespace fs = std::filesystem;

// Runs the file layer against a real directory tree and checks both what the open files report and
// what lies on disk. The helpers resolve a DOS name against `files` and open the result, so a test
// covers name lookup and file access together. Content passes through `readWhole`, which reads
// 512-byte blocks until a read returns 0, and `writeText`. The fixture moves the process's current
// directory, which is state shared by the whole process, and puts it back afterwards.
std::string readWhole(DosInputFile& file) {
    std::string content;
    std::uint8_t buffer[512];
    while (const std::size_t got = file.read(buffer)) {
        content.append(reinterpret_cast<const char*>(buffer), got);
    }
    return content;
}

// A short write fails the test. The fatal assertion leaves only this helper, so the calling test
// still runs on.
void writeText(DosOutputFile& file, std::string_view text) {
    ASSERT_EQ(file.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
              text.size());
}

// A letter that names no drive on this system; 0 when every letter does.
char missingDrive() {
    // Searches downwards from Z and stops at D, so A, B and C are not tried.
    for (char letter = 'Z'; letter >= 'D'; --letter) {
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) {
            return letter;
        }
    }
    return 0;
}

// Each test works in a fresh directory below the temporary directory, which
// is the current directory while it runs.
class WindowsFilesTest : public ::testing::Test {
protected:
    WindowsFilesTest() {
        fs::create_directories(work_);
        fs::current_path(work_);
    }
    // The order matters: Windows does not remove a directory that is a process's current one, so
    // the old directory comes back first. Then the attributes are reset, because a read-only file
    // such as `locked.bat` could otherwise stop the removal of the tree.
    ~WindowsFilesTest() override {
        std::error_code ignored;
        fs::current_path(saved_, ignored);
        for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        fs::remove_all(root_, ignored);
    }

    // The test name and the process id together keep tests running in parallel processes out of
    // each other's directories.
    static fs::path uniqueRoot() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return fs::temp_directory_path() / ("dudi-files-" + std::string(test->name()) + "-" +
                                            std::to_string(GetCurrentProcessId()));
    }

    std::unique_ptr<DosInputFile> openInput(std::string_view name) {
        const DosName resolved = resolveDosName(name, files);
        return files.openInput(resolved.resolved, resolved.spelling);
    }
    std::unique_ptr<DosOutputFile> openOutput(std::string_view name) {
        const DosName resolved = resolveDosName(name, files);
        return files.openOutput(resolved.resolved, resolved.spelling);
    }

    // Members are initialised in the order declared: `saved_` is taken before the constructor body
    // changes the directory, and `work_` needs `root_` to be set already.
    const fs::path saved_ = fs::current_path();
    const fs::path root_ = uniqueRoot();
    const fs::path work_ = root_ / "work";
    WindowsFiles files;
};

TEST_F(WindowsFilesTest, CurrentDriveAndDirectoryAreTheSystems) {
    // `wchar_t` has 16 bits on Windows, so copying unit by unit gives the same UTF-16 text.
    const std::u16string full(work_.native().begin(), work_.native().end());
    ASSERT_TRUE(driveLetterOf(full));
    EXPECT_EQ(files.currentDrive(), *driveLetterOf(full));
    EXPECT_EQ(files.currentDirectory(files.currentDrive()), directoryBelowRoot(full));

    // The directory changes after `files` was constructed, so the layer has to follow the process.
    // U+00E9 is expected back as the two bytes C3 A9.
    const fs::path accent = work_ / L"caf\u00E9";
    fs::create_directories(accent);
    fs::current_path(accent);
    EXPECT_EQ(files.currentDirectory(files.currentDrive()),
              directoryBelowRoot(full) + "\\caf\xC3\xA9")
        << "the system's spelling, in UTF-8";
    auto file = openOutput("x.txt");
    writeText(*file, "here");
    file->close();
    EXPECT_EQ(contentOf(accent / "x.txt"), "here");
}

TEST_F(WindowsFilesTest, AFileCreatedGetsTheProgramsSpellingAndReadsBack) {
    auto file = openOutput("Control.Bat");
    writeText(*file, "echo 3\r\n");
    file->close();
    ASSERT_TRUE(fs::exists(work_ / "Control.Bat"));
    // `exists` ignores letter case here, so the stored spelling is read from the directory entry.
    // The file is the only entry, which makes the first one the right one.
    EXPECT_EQ(fs::directory_iterator(work_)->path().filename(), "Control.Bat");

    auto input = openInput("CONTROL.BAT");
    EXPECT_EQ(readWhole(*input), "echo 3\r\n") << "found without regard to letter case";
    input->close();

    // Follows one replacement through its stages: opening leaves the 8 old bytes, `cut` empties
    // the file on disk, writing does not show under the name yet, and `close` puts the 5 new bytes
    // there.
    auto again = openOutput("control.bat");
    EXPECT_EQ(contentOf(work_ / "Control.Bat"), "echo 3\r\n") << "kept until the first write-out";
    again->cut();
    EXPECT_EQ(contentOf(work_ / "Control.Bat"), "") << "the cut is at once";
    writeText(*again, "CLS\r\n");
    EXPECT_EQ(contentOf(work_ / "Control.Bat"), "") << "the content is staged beside it";
    again->close();
    EXPECT_EQ(contentOf(work_ / "Control.Bat"), "CLS\r\n");
    EXPECT_EQ(fs::directory_iterator(work_)->path().filename(), "Control.Bat")
        << "an existing file keeps its name";
    EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 1)
        << "nothing staged is left";

    // The cut reached the disk at once and stays, while the staged text goes with the object. The
    // file ends up empty, not back at "CLS", and the entry count shows the staging file is gone
    // too.
    auto dropped = openOutput("control.bat");
    dropped->cut();
    writeText(*dropped, "never\r\n");
    dropped.reset();
    EXPECT_EQ(contentOf(work_ / "Control.Bat"), "") << "dropped without a close: nothing of it";
    EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 1);
}

// A handle of this test's own on `path`, as another run would hold it.
class Held {
public:
    Held(const fs::path& path, DWORD share, bool locked)
        : handle_(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, share, nullptr, OPEN_ALWAYS, 0,
                              nullptr)) {
        OVERLAPPED whole{};
        locked_ = handle_ != INVALID_HANDLE_VALUE &&
                  (!locked || LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD,
                                         &whole) != 0);
    }
    ~Held() { CloseHandle(handle_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    bool made() const { return locked_; }

private:
    HANDLE handle_;
    bool locked_ = false;
};

// Last written a minute ago: past the moment of its making.
void makeOld(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(1));
}

// A second name keeps its content. A staging file left by a run that died is
// removed by the next replacement beside it, or before, when the program
// first waits (tidyStaging). Everything else of a look-alike name is kept: a
// user's file, a directory, a file with a second name, one just made, a live
// run's (shared with no one, as under the same system; or shared but held by
// its lock, as a run under another wineserver or the POSIX build holds it),
// and the user's own ".probe." files, which no run removes by their name.
TEST_F(WindowsFilesTest, OnlyDeadRunsStagingFilesAreRemoved) {
    const auto file = [](std::string content, bool old) {
        return [content, old](const fs::path& p) {
            put(p, content);
            if (old) {
                makeOld(p);
            }
        };
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        bool removed;
    } cases[] = {
        {".control.bat.4000000.7", file("left", true), true},
        {".control.bat.4000000.notes", file("notes", true), false},
        {".control.bat.4000000.07", file("notes", true), false},
        {".control.bat.4000001.1", file("just made", false), false},
        {".control.bat.4000002.1", [](const fs::path& p) { fs::create_directory(p); }, false},
        {".control.bat.4000003.1",
         [&](const fs::path& p) {
             file("two names", true)(p);
             fs::create_hard_link(p, work_ / "second.txt");
         },
         false},
        {".probe.123.1", file("the user's", true), false},
        {".other.bat.4000000.1", file("another name's", true), false},
    };
    for (const bool tidiedWhileWaiting : {false, true}) {
        SCOPED_TRACE(tidiedWhileWaiting ? "tidied while waiting" : "at the replacement");
        for (const auto& entry : fs::directory_iterator(work_)) {
            fs::remove_all(entry.path());
        }
        put(work_ / "control.bat", "old\r\n");
        ASSERT_NE(
            CreateHardLinkW((work_ / "keep.bat").c_str(), (work_ / "control.bat").c_str(), nullptr),
            0);
        for (const auto& c : cases) {
            c.make(work_ / c.name);
        }
        const fs::path alone = work_ / ".control.bat.1.1";
        const fs::path elsewhere = work_ / ".control.bat.2.1";
        put(alone, "in use");
        put(elsewhere, "in use");
        makeOld(alone);
        makeOld(elsewhere);
        const Held liveHere(alone, 0, false);
        const Held liveElsewhere(elsewhere, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 true);
        ASSERT_TRUE(liveHere.made() && liveElsewhere.made());

        WindowsFiles run;
        const DosName resolved = resolveDosName("control.bat", run);
        auto output = run.openOutput(resolved.resolved, resolved.spelling);
        if (tidiedWhileWaiting) {
            run.tidyStaging();
            EXPECT_FALSE(fs::exists(work_ / cases[0].name)) << "before any staging file";
        }
        writeText(*output, "CLS\r\n");
        output->close();
        EXPECT_EQ(contentOf(work_ / "control.bat"), "CLS\r\n");
        EXPECT_EQ(contentOf(work_ / "keep.bat"), "old\r\n");
        for (const auto& c : cases) {
            EXPECT_EQ(fs::exists(work_ / c.name), !c.removed) << c.name;
        }
        EXPECT_TRUE(fs::exists(alone));
        EXPECT_TRUE(fs::exists(elsewhere));
    }
}

// While its content gathers, the staging file is shared with no one and held
// by its lock: another run's clean-up can neither open it to delete it nor
// take its hold.
TEST_F(WindowsFilesTest, AStagingFileIsHeldWhileItExists) {
    auto output = openOutput("control.bat");
    writeText(*output, "CLS\r\n");
    std::vector<fs::path> staged;
    for (const auto& entry : fs::directory_iterator(work_)) {
        if (entry.path().filename() != "control.bat") {
            staged.push_back(entry.path());
        }
    }
    ASSERT_EQ(staged.size(), 1u);
    const std::string name = staged[0].filename().string();
    EXPECT_EQ(name.rfind(".control.bat." + std::to_string(GetCurrentProcessId()) + ".", 0), 0u)
        << name;
    const HANDLE sweep = CreateFileW(staged[0].c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(sweep, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    output->close();
    EXPECT_FALSE(fs::exists(staged[0]));
    EXPECT_EQ(contentOf(work_ / "control.bat"), "CLS\r\n");
}

TEST_F(WindowsFilesTest, FailuresAsErrorNumbers) {
    fs::create_directories(work_ / "sub");
    put(work_ / "locked.bat", "old\r\n");
    SetFileAttributesW((work_ / "locked.bat").c_str(), FILE_ATTRIBUTE_READONLY);

    // A missing file in an existing directory gives 53, a missing directory on the way gives 76,
    // and a directory or read-only file that refuses the open gives 75.
    EXPECT_EQ(test::errorNumberOf([&] { openInput("missing.dat"); }), 53);
    EXPECT_EQ(test::errorNumberOf([&] { openInput("nodir\\x.dat"); }), 76);
    EXPECT_EQ(test::errorNumberOf([&] { openOutput("nodir\\x.bat"); }), 76);
    EXPECT_EQ(test::errorNumberOf([&] { openInput("sub"); }), 75) << "a directory is no file";
    EXPECT_EQ(test::errorNumberOf([&] { openOutput("sub"); }), 75);
    // The refusal comes at the open, before any cut or write, so the old content must still be
    // there.
    EXPECT_EQ(test::errorNumberOf([&] { openOutput("locked.bat"); }), 75) << "read-only";
    EXPECT_EQ(contentOf(work_ / "locked.bat"), "old\r\n");
    auto input = openInput("locked.bat");
    EXPECT_EQ(readWhole(*input), "old\r\n") << "a read-only file reads";
}

TEST_F(WindowsFilesTest, ADriveThatDoesNotExistIs68) {
    const char drive = missingDrive();
    if (drive == 0) {
        GTEST_SKIP() << "every drive letter is in use";
    }
    // Without a backslash the name is relative to that drive's current directory, for example
    // `Z:control.bat`. The input name below starts at the root, so both forms must give 68.
    const std::string name = std::string(1, drive) + ":control.bat";
    EXPECT_EQ(test::errorNumberOf([&] { files.currentDirectory(drive); }), 68);
    EXPECT_EQ(test::errorNumberOf([&] { openOutput(name); }), 68);
    EXPECT_EQ(test::errorNumberOf([&] { openInput(std::string(1, drive) + ":\\selbox1.dat"); }),
              68);
}

// A file written in place: held against another run from its cut to its
// close (the other waits), and alone at its name only while the name still
// refers to it and it has no other.
TEST_F(WindowsFilesTest, AFileInPlaceIsHeldAndKnowsItsName) {
    put(work_ / "control.bat", "old\r\n");
    const std::wstring directory = work_.native() + L"\\";
    const auto first = openWin32Directory(directory, std::make_shared<bool>(true));
    const auto second = openWin32Directory(directory, std::make_shared<bool>(true));
    auto mine = first->openInPlace("control.bat");
    auto theirs = second->openInPlace("control.bat");
    EXPECT_TRUE(mine->aloneAtItsName());
    mine->holdAgainstOtherRuns();
    std::atomic<bool> held{false};
    std::thread other([&] {
        theirs->holdAgainstOtherRuns();
        held = true;
    });
    Sleep(200);
    EXPECT_FALSE(held) << "the other run waits";
    mine->empty();
    const std::string text = "mine\r\n";
    EXPECT_EQ(mine->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
              text.size());
    mine->close();
    other.join();
    EXPECT_TRUE(held) << "and holds it once it is closed";
    theirs->close();
    EXPECT_EQ(contentOf(work_ / "control.bat"), "mine\r\n");

    // The system may refuse to move a file that is open (with no sharing of
    // its deletion): then it is still alone at its name.
    const auto move = [&] {
        return MoveFileW((work_ / "control.bat").c_str(), (work_ / "notes.bat").c_str()) != 0;
    };
    const auto moveBack = [&] {
        if (fs::exists(work_ / "notes.bat")) {
            fs::rename(work_ / "notes.bat", work_ / "control.bat");
        }
    };
    const struct {
        const char* change;
        std::function<bool()> make;
        std::function<void()> undo;
    } changes[] = {
        {"a second name",
         [&] {
             fs::create_hard_link(work_ / "control.bat", work_ / "notes.bat");
             return true;
         },
         [&] { fs::remove(work_ / "notes.bat"); }},
        {"moved away, another file at the name",
         [&] {
             const bool moved = move();
             if (moved) {
                 put(work_ / "control.bat", "new\r\n");
             }
             return moved;
         },
         moveBack},
        {"moved away", move, moveBack},
    };
    for (const auto& c : changes) {
        auto file = first->openInPlace("control.bat");
        const bool changed = c.make();
        EXPECT_EQ(file->aloneAtItsName(), !changed) << c.change;
        file->close();
        c.undo();
    }
}

// Not a test of its own: the live run that tests/windows/replacement_test.sh
// starts under another wineserver, beside a run that clears left-overs. In
// the current directory it stages a list for control.bat, makes the file
// "staged", and gives the list its name once the file "go" is there.
TEST(WindowsLiveRun, HoldsItsStagingFileUntilTold) {
    if (std::getenv("DUDI_LIVE_RUN") == nullptr) {
        GTEST_SKIP() << "started by replacement_test.sh";
    }
    WindowsFiles files;
    const DosName resolved = resolveDosName("control.bat", files);
    auto output = files.openOutput(resolved.resolved, resolved.spelling);
    writeText(*output, "echo held\r\n");
    put("staged", "");
    for (int wait = 0; wait < 600 && !fs::exists("go"); ++wait) {
        Sleep(100);
    }
    output->close();
    EXPECT_EQ(contentOf("control.bat"), "echo held\r\n");
}

}  // namespace
}  // namespace dudi
