// Name resolution: drive letters, relative and absolute paths, folding, case
// and the forbidden characters.
#include "console/dos_name.h"

#include <gtest/gtest.h>

#include <string>

#include "console/run_error.h"
#include "fakes/memory_files.h"

namespace dudi {
namespace {

class DosNameTest : public ::testing::Test {
protected:
    // C: starts in a subdirectory with mixed case, so relative names show which result keeps that
    // case. D: is missing and E: is not ready. B: has no entry, and the cases below expect its
    // relative names to start at the root.
    DosNameTest() {
        files.directories = {{'C', "WORK\\Sub"}, {'E', "Deep\\er"}};
        files.missingDrives = {'D'};
        files.notReady = {'E'};
    }

    // Gives the error number of a refused name, or 0 when the name resolves. Another kind of
    // exception is not caught here and fails the test.
    int errorOf(std::string_view name) {
        try {
            resolveDosName(name, files);
        } catch (const RunError& failure) {
            return failure.number();
        }
        return 0;
    }

    test::MemoryFiles files;
};

// Each name is checked in two forms: `resolved` is all upper case, while `spelling` keeps the case
// of the typed part and of the stored directory. From C:\WORK\Sub, "..\x.txt" drops Sub and gives
// C:\WORK\X.TXT and C:\WORK\x.txt.
TEST_F(DosNameTest, Resolves) {
    const struct {
        const char* name;
        const char* resolved;
        const char* spelling;
    } cases[] = {
        {"control.bat", "C:\\WORK\\SUB\\CONTROL.BAT", "C:\\WORK\\Sub\\control.bat"},
        {"b:control.bat", "B:\\CONTROL.BAT", "b:\\control.bat"},
        {"B:CONTROL.BAT", "B:\\CONTROL.BAT", "B:\\CONTROL.BAT"},
        {"c:\\dudi\\Menu.dat", "C:\\DUDI\\MENU.DAT", "c:\\dudi\\Menu.dat"},
        {"/dudi/menu.dat", "C:\\DUDI\\MENU.DAT", "C:\\dudi\\menu.dat"},
        {"sub/x", "C:\\WORK\\SUB\\SUB\\X", "C:\\WORK\\Sub\\sub\\x"},
        {"..\\x.txt", "C:\\WORK\\X.TXT", "C:\\WORK\\x.txt"},
        {".\\a\\.\\b", "C:\\WORK\\SUB\\A\\B", "C:\\WORK\\Sub\\a\\b"},
        {"a\\\\b\\", "C:\\WORK\\SUB\\A\\B", "C:\\WORK\\Sub\\a\\b"},
        {"\\a\\..\\b", "C:\\B", "C:\\b"},
        {"b:", "B:\\", "b:\\"},
        {"d:\\x", "D:\\X", "d:\\x"},  // absolute: the drive is not asked now
        {"caf\x82 menu.$$$", "C:\\WORK\\SUB\\CAF\x82 MENU.$$$", "C:\\WORK\\Sub\\caf\x82 menu.$$$"},
        {"~a-b_c!#%&'(){}^@`", "C:\\WORK\\SUB\\~A-B_C!#%&'(){}^@`",
         "C:\\WORK\\Sub\\~a-b_c!#%&'(){}^@`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DosName name = resolveDosName(c.name, files);
        EXPECT_EQ(name.resolved, c.resolved);
        EXPECT_EQ(name.spelling, c.spelling);
    }
}

// Error 76 marks a climb above the root: from WORK\Sub the first two ".." of "..\..\.." reach the
// root and the third has nowhere to go.
TEST_F(DosNameTest, Refuses) {
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {"", 52},      {"a.b.c", 64}, {"x\\a..b\\y", 64}, {"...", 64},
        {"c:a:b", 64}, {"1:x", 64},   {"\\..", 76},       {"..\\..\\..", 76},
        {"d:x", 68},   {"e:x", 71},   {"d:a*b", 68},  // the drive is asked before the characters
                                                      // are looked at
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.name), c.error);
    }
    // The zero byte is added separately because a string built from a literal ends at its first
    // zero. The names are absolute on B:, so no drive error can come before the 64.
    for (char forbidden : std::string("\"+,:;<=>[]|*?\x01\x1f") + '\0') {
        SCOPED_TRACE(static_cast<int>(forbidden));
        EXPECT_EQ(errorOf(std::string("b:\\dir") + forbidden + "\\x"), 64);
    }
}

}  // namespace
}  // namespace dudi
