// The rules for the files dudicheck reads and makes, over CheckerFiles: a
// name that is no regular file is named for what it is; a file made (the SVG
// picture, the corrected copy) is never the definition file itself, under
// any of its names, is never written through a symbolic link or into a FIFO
// or a device, and replaces the old file in one step.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "checker/checker_files.h"

namespace dudi {

// The largest file read: far beyond what the selector holds (about 60,000
// bytes of text), and small enough that checking it stays within memory.
inline constexpr std::size_t kLargestDefinition = 1 << 20;

// The definition file's bytes; empty with `error` set when it is no regular
// file, cannot be read, or is larger than kLargestDefinition.
std::optional<std::string> readDefinitionFile(CheckerFiles& files, const std::string& path,
                                              std::string& error);

// Why `path` may not be made from the definition file `input`: it is that
// file, a symbolic link, or no regular file; none when it may.
std::optional<std::string> outputRefusal(CheckerFiles& files, const std::string& path,
                                         const std::string& input);

// Puts `bytes` under `path`, made from the definition file `input`; false
// with `error` set when the name may not be written or a step fails.
bool writeOutputFile(CheckerFiles& files, const std::string& path, const std::string& input,
                     std::string_view bytes, std::string& error);

}  // namespace dudi
