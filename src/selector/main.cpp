// One main for the three builds; DUDI_PROFILE names the build's profile. The
// platform's objects come from its platform_main.cpp, chosen by the build.
#include "selector/build_profile.h"
#include "selector/driver.h"

int main() {
    return dudi::runOnPlatform(dudi::DUDI_PROFILE);
}
