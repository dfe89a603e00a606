// One run of dudicheck over its arguments: the options, the file read, the
// report, the preview or the corrected copy written, and the exit status (0
// clean, 1 problems found, 2 a usage or file error). The files and the output
// are the caller's.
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
    // The file's bytes; empty with `error` set when it cannot be read (no
    // regular file, or larger than kLargestDefinition).
    virtual std::optional<std::string> read(const std::string& path, std::string& error) = 0;
    // False with `error` set when it cannot be written.
    virtual bool write(const std::string& path, std::string_view bytes, std::string& error) = 0;
    // Whether two names name the same existing file.
    virtual bool same(const std::string& a, const std::string& b) = 0;
};

inline constexpr int kCheckClean = 0;
inline constexpr int kCheckProblems = 1;
inline constexpr int kCheckUsage = 2;

// The largest file read: far beyond what the selector holds (about 60,000
// bytes of text), and small enough that checking it stays within memory.
inline constexpr std::size_t kLargestDefinition = 1 << 20;

// How the preview is shown: in colour (ANSI), or as plain text for a console
// that takes no escape sequences.
enum class PreviewStyle { Colour, Plain };

int runChecker(std::span<const std::string_view> arguments, CheckerFiles& files, std::ostream& out,
               std::ostream& err, PreviewStyle style = PreviewStyle::Colour);

}  // namespace dudi
