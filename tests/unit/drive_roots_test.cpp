// The drive table taken from the environment's entries.
#include "platform/drive_roots.h"

#include <gtest/gtest.h>

namespace dudi {
namespace {

TEST(DriveRoots, OnlyTheDrivesNamedTakeARoot) {
    const char* const environment[] = {
        "HOME=/home/a",
        "DUDI_DRIVE_B=/srv/b",
        "DUDI_DRIVE_C=",  // set but empty: a drive with no disk
        "DUDI_DRIVE_Z=/z=with=equals",
        "DUDI_DRIVE_d=/lower",  // no drive: the letter is upper case
        "DUDI_DRIVE_EF=/two",   // no drive: one letter
        "DUDI_DRIVE_G",         // no value at all
        "XDUDI_DRIVE_H=/elsewhere",
        "DUDI_DRIVE_B=/second",  // the first entry of a name counts
        nullptr,
    };
    const DriveRoots roots = driveRootsOf(environment);
    EXPECT_EQ(roots['B' - 'A'], "/srv/b");
    EXPECT_EQ(roots['C' - 'A'], "");
    EXPECT_EQ(roots['Z' - 'A'], "/z=with=equals");
    for (const char letter : {'A', 'D', 'E', 'F', 'G', 'H'}) {
        EXPECT_FALSE(roots[static_cast<std::size_t>(letter - 'A')].has_value()) << letter;
    }
    EXPECT_FALSE(driveRootsOf(nullptr)[1].has_value());
}

}  // namespace
}  // namespace dudi
