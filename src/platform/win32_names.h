// DOS names as the Win32 file services take them. Pure.
//
// The file layer speaks bytes; Windows names are UTF-16. The bytes of a name
// are UTF-8, so every name the system gives (a current directory) comes back
// as it was; a byte that is no part of UTF-8 is read as its code page 437
// character.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dudi {

std::u16string utf16Of(std::string_view bytes);
std::string utf8Of(std::u16string_view text);

// The name to hand to the system for "D:\PATH\NAME" (`resolvedName`, in upper
// case): the program's spelling of it, so that a file created gets the
// program's letter case. `spelling` may spell the whole path ("B:\control.bat")
// or be the name as given ("b:control.bat"), which spells the last part only.
std::string hostName(std::string_view resolvedName, std::string_view spelling);

// The drive letter, in upper case, of a path that begins with one ("c:\x").
std::optional<char> driveLetterOf(std::u16string_view path);

// The directory of a full path "D:\DIR\SUB" or "D:\DIR\SUB\" below the root of
// its drive: "DIR\SUB"; "" for the root or for a path without a drive letter.
std::string directoryBelowRoot(std::u16string_view fullPath);

}  // namespace dudi
