// How an output file becomes its new content, on every system: the one rule
// over the primitives of a HostDirectory.
//
// - The cut (the channel's first write-out, or its close) puts an empty new
//   file in the place of the name; the content gathers in a private staging
//   file that takes the name at the close. Either step is one rename: a death
//   of the process or a second run at any moment leaves the old content, an
//   empty file or the whole new content. Nothing is written to the disk on
//   purpose (no sync): a power failure may leave any of the three.
// - A close's write-out that the disk cannot take while the old content still
//   holds its room makes the cut first, and is written again: a list that fits
//   the room the old file leaves is written whole.
// - A directory that takes no new file (the user may not write it, no entry
//   or inode is left), or refuses the rename over the name, at the opening or
//   later: a plain file there with one name is written where it stands, cut
//   at the same moments and emptied on any failure. From its cut to its close
//   the run holds it against every other run that writes it in place, so two
//   runs never mix their lists. The list is written there at the close, in
//   one write, the room for each write-out made sure of at the write-out; a
//   run killed in that one write may leave a part of the list.
// - A file written in place is touched only while its name still refers to
//   it and it has no other name, asked before the cut and before each later
//   write-out. Otherwise (moved away, given a second name) it is left as it
//   is, and the name is given the list by the replacement, where the
//   directory takes a new file by then; where not, the directory's refusal is
//   raised there.
// - A file with more than one name is never cut or written in place: where it
//   cannot be replaced, the failure is raised and every name keeps its content.
// - A write-protected drive takes nothing: an existing file opens, and its
//   cut or close raises 70; a new file is refused at the opening (70).
// - A symbolic link is replaced by the file; what it points to is never written.
// - The staging file has the old file's marks from the start (the mode bits,
//   the owner where the user may give it), so that a private list is never
//   open to others.
// - After a failure the name is emptied where the cut was due, but only while
//   it still holds the file this run opened: what another run has put there
//   meanwhile stays.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos_files.h"
#include "platform/host_directory.h"

namespace dudi {

// Opens `name` in `directory` for output: an existing file is left as it is,
// a missing one is created empty. Raises FileFailure with the opening's
// numbers: 75 for a read-only file or a name that is no plain file, 70 for a
// new file on a write-protected drive, 67 or 75 for a directory that takes no
// new file when the file cannot be written in place.
std::unique_ptr<DosOutputFile> openReplacedOutput(std::unique_ptr<HostDirectory> directory,
                                                  std::string name, bool writeProtected);

// Puts `bytes` under `name` in `directory` in one step, for a file that is
// made whole at once and is never written in place: a staging file with the
// old file's marks takes the name. A name that is no plain file or link, or
// a file the user may not write, is refused. On any failure HostFailure is
// raised (kNoRoom for a full disk) and the name holds what it held, with
// nothing left beside it.
void replaceWhole(HostDirectory& directory, std::string_view name,
                  std::span<const std::uint8_t> bytes);

}  // namespace dudi
