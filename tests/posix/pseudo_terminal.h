// A pseudo-terminal for the tests that need a real terminal, opened as every
// POSIX system opens one (posix_openpt), where openpty's header and library
// differ from system to system.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace dudi::test {

// Opens a pseudo-terminal: its master side in `master`, the terminal itself
// in `terminal` (not made the caller's controlling terminal). False if any
// step fails, nothing left open then.
inline bool openPseudoTerminal(int& master, int& terminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        return false;
    }
    const char* name = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        (name = ::ptsname(master)) == nullptr || (terminal = ::open(name, O_RDWR | O_NOCTTY)) < 0) {
        ::close(master);
        master = -1;
        return false;
    }
    return true;
}

}  // namespace dudi::test
