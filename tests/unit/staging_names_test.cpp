// The staging name form read back: only the exact form a run makes is taken
// for a staging file, so that nothing else of a look-alike name is ever
// examined as a left-over.
#include "platform/staging_names.h"

#include <gtest/gtest.h>

namespace dudi {
namespace {

TEST(StagingNames, OnlyTheExactFormIsReadBack) {
    EXPECT_EQ(stagingName("control.bat", 4321, 7), ".control.bat.4321.7");
    const struct {
        const char* entry;
        bool staging;
    } cases[] = {
        {".control.bat.4321.7", true},
        {".control.bat.1.0", true},
        {".control.bat.4000000.notes", false},  // a user's file
        {".control.bat.4321.07", false},        // a leading zero: never made
        {".control.bat.04321.7", false},
        {".control.bat.4321.", false},
        {".control.bat.4321", false},
        {".control.bat..7", false},
        {".control.bat.4321.7.bak", false},
        {".control.bat.-1.7", false},
        {".control.bat.12345678901234567890.1", false},  // beyond any process number
        {"control.bat.4321.7", false},
        {".other.bat.4321.7", false},
        {".control.bat.x.4321.7", false},
        {".CONTROL.BAT.4321.7", false},  // another name: letter case counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(parseStagingName("control.bat", c.entry).has_value(), c.staging);
    }
    const std::optional<StagingName> parsed =
        parseStagingName("control.bat", ".control.bat.4321.7");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->process, 4321u);
    EXPECT_EQ(parsed->count, 7u);
}

}  // namespace
}  // namespace dudi
