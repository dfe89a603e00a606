// DOS names between the file layer's bytes and the system's UTF-16.
#include "platform/win32_names.h"

#include <gtest/gtest.h>

namespace dudi {
namespace {

TEST(Win32Names, Utf8AndUtf16) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"ASCII", "C:\\WORK\\control.bat", u"C:\\WORK\\control.bat"},
        {"two-byte", "Z:\\tmp\\caf\xC3\xA9", u"Z:\\tmp\\caf\u00E9"},
        {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
        {"beyond the plane: a pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        {"empty", "", u""},
    };
    // Each pair is checked in both directions, so these names come back unchanged after a round
    // trip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16Of(c.bytes), c.text);
        EXPECT_EQ(utf8Of(c.text), c.bytes);
    }
    // One bad sequence makes the whole string code page 437, byte by byte: 82h is e acute, C9h the
    // box corner. The way back gives UTF-8, so such a name doesn't return to its first bytes.
    EXPECT_EQ(utf16Of("\x82\xC9x"), u"\u00E9\u2554x") << "bytes that are no UTF-8: code page 437";
    EXPECT_EQ(utf16Of("\xC3"), u"\u251C") << "a cut character";
    EXPECT_EQ(utf16Of("\xE0\x80\xAF"), u"\u03B1\u00C7\u00BB") << "an overlong form";
    // EF BF BD is U+FFFD, the replacement character; the letters around the lone half are kept.
    EXPECT_EQ(utf8Of(u"a\xD800z"), "a\xEF\xBF\xBDz") << "half of a pair alone";
}

TEST(Win32Names, TheProgramsSpellingGoesToTheSystem) {
    struct Case {
        const char* name;
        const char* resolved;
        const char* spelling;
        const char* host;
    } cases[] = {
        {"whole path spelled", "B:\\CONTROL.BAT", "b:\\control.bat", "b:\\control.bat"},
        {"mixed case", "C:\\USERS\\ME\\SELBOX1.DAT", "C:\\Users\\me\\selbox1.dat",
         "C:\\Users\\me\\selbox1.dat"},
        {"the name as given", "C:\\WORK\\CONTROL.BAT", "control.bat", "C:\\WORK\\control.bat"},
        {"the name with a drive", "B:\\CONTROL.BAT", "b:control.bat", "B:\\control.bat"},
        {"a spelling of another name", "C:\\A.DAT", "b.dat", "C:\\A.DAT"},
        {"no spelling", "C:\\A.DAT", "", "C:\\A.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A spelling with the whole path is used as it is. A bare name, or one after a drive,
        // replaces only the last part of the resolved path, so the directory keeps its capitals.
        // If the names differ by more than case, or there is no spelling, the resolved path
        // stands.
        EXPECT_EQ(hostName(c.resolved, c.spelling), c.host);
    }
}

TEST(Win32Names, DriveAndDirectoryOfAFullPath) {
    EXPECT_EQ(driveLetterOf(u"c:\\users"), 'C');
    EXPECT_EQ(driveLetterOf(u"Z:\\"), 'Z');
    // Only a letter followed by a colon counts, and it comes back as a capital; a network path has
    // none.
    EXPECT_EQ(driveLetterOf(u"\\\\server\\share"), std::nullopt);
    EXPECT_EQ(driveLetterOf(u"1:\\"), std::nullopt);
    EXPECT_EQ(driveLetterOf(u"c"), std::nullopt);

    // The result is UTF-8 without a backslash at either end.
    EXPECT_EQ(directoryBelowRoot(u"C:\\users\\root\\Temp"), "users\\root\\Temp");
    EXPECT_EQ(directoryBelowRoot(u"B:\\dir\\"), "dir");
    EXPECT_EQ(directoryBelowRoot(u"B:\\"), "");
    EXPECT_EQ(directoryBelowRoot(u"Z:\\tmp\\caf\u00E9"), "tmp\\caf\xC3\xA9");
    // The same empty result as for a root, so it doesn't tell the two apart; driveLetterOf does.
    EXPECT_EQ(directoryBelowRoot(u"\\\\server\\share\\dir"), "");
}

}  // namespace
}  // namespace dudi
