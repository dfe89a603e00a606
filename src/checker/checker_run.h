// One run of dudicheck over its arguments: the options, the file read, the
// report or the preview written, and the exit status (0 clean, 1 problems
// found, 2 a usage or file error). The files and the output are the caller's.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace dudi {

class CheckerFiles {
public:
    virtual ~CheckerFiles() = default;
    // The file's bytes; empty with `error` set when it cannot be read.
    virtual std::optional<std::string> read(const std::string& path, std::string& error) = 0;
    // False with `error` set when it cannot be written.
    virtual bool write(const std::string& path, std::string_view bytes, std::string& error) = 0;
};

inline constexpr int kCheckClean = 0;
inline constexpr int kCheckProblems = 1;
inline constexpr int kCheckUsage = 2;

int runChecker(std::span<const std::string_view> arguments, CheckerFiles& files, std::ostream& out,
               std::ostream& err);

}  // namespace dudi
