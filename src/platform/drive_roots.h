// The drive table as the environment gives it: DUDI_DRIVE_<letter> names the
// host directory that is the root of that drive; an unset one leaves the drive
// on the host file system (see posix/posix_files.h for what each value means).
#pragma once

#include <array>
#include <optional>
#include <string>

namespace dudi {

// The value given for each drive, A to Z; nothing where it is unset.
using DriveRoots = std::array<std::optional<std::string>, 26>;

// The drive table of an environment of "NAME=VALUE" entries ending in a null
// pointer (the process's own: environ), taken in one pass over it.
DriveRoots driveRootsOf(const char* const* environment);

}  // namespace dudi
