// Resolving a file name as the program gives it into the DOS name that the
// file services take: "D:\PATH\NAME", drive and path made whole, in upper case.
//
// Folding of the parts of the path (a free choice of this system):
// - separators are "\" and "/"; empty parts (doubled or trailing separators) are dropped;
// - a "." part is dropped; a ".." part drops the part before it, and one that
//   would climb above the root raises 76 "Path not found";
// - any other part with two or more dots raises 64;
// - names are not cut to eight and three characters, and no length is refused.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace dudi {

struct DosName {
    std::string resolved;  // "B:\CONTROL.BAT"
    std::string spelling;  // the same path in the program's letter case: "b:\control.bat"
};

// Raises RunError 52 for an empty name, 64 for a forbidden character or form,
// 76 for ".." above the root, and 68 or 71 when the current directory of the
// drive cannot be had (asked of `files` only for a relative path).
DosName resolveDosName(std::string_view name, DosFiles& files);

}  // namespace dudi
