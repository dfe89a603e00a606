// The primitives of an output file's replacement (platform/host_directory.h)
// through the Win32 API, for one directory.
//
// - A staging file is ".NAME.<process>.<n>" (platform/staging_names.h),
//   opened with no sharing and held by an exclusive lock on every byte for as
//   long as it exists; it takes its name by a rename through its own handle,
//   so it is never without its hold under the staging name. Until that
//   rename it is marked to be deleted when its handle closes, so that the
//   system deletes it when it is dropped or its run dies. The lock is the hold other runs test:
//   under Wine it is also the lock of the host's file (a record lock), so that it reaches other
//   wineservers and runs of the POSIX build on the same folder that test with a record lock; the
//   sharing reaches other runs under the same system.
// - A dead run's staging file is removed only when it has the exact name
//   form, is a plain file with one name, is owned by the user the run runs
//   as, opens with no sharing, takes the lock at once, was last written a
//   while ago (a file just made may not hold its lock yet), and its name
//   still refers to the file opened. It is deleted through the handle that
//   proved all that.
// - Whether the directory takes a new file is asked by making one that the
//   system deletes when it is closed (or its maker dies): no name pattern is
//   ever swept for it.
// - A file written in place is held by the same lock from its cut to its
//   close (another run waits for it, up to kHoldWait); its name is shared with
//   no deleting while it is open, and is asked again for its file's identity
//   (volume and file number) and number of names when the rule asks.
// - Another run's move onto a name holds the files it moves for a moment:
//   the openings and renames here are tried again while the system says the
//   file is in use or refused, for up to about a second.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host_directory.h"

namespace dudi {

// How long a run waits for another run's hold on a file written in place.
inline constexpr std::chrono::seconds kHoldWait{30};

// How old a staging file's last write must be before a dead run's may go.
inline constexpr std::chrono::seconds kSettledAge{10};

// `path` is the directory's, ending in a backslash. The directory is held
// open for the object's life, so that it is not renamed or removed meanwhile.
// `swept`: whether dead runs' staging files beside the name were removed; the
// first staging file made removes them otherwise, and sets it.
std::unique_ptr<HostDirectory> openWin32Directory(std::wstring path, std::shared_ptr<bool> swept);

// Puts `bytes` under the path `path` in one step by replaceWhole (the staging
// files and their clean-up as for the output files): 0, or the Win32 error
// code of the failure, after which the name holds what it held.
unsigned long replaceHostFile(const std::wstring& path, std::string_view bytes);

}  // namespace dudi
