// The system's files as dudicheck needs them: the definition file read, and
// the files it makes (the picture, the corrected copy) put in place in one
// step. Each system implements it in its root (src/main/dudicheck_*.cpp);
// the tests use one held in memory. Names are UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dudi {

// What a name is, a symbolic link not followed unless said.
enum class FileKind {
    Missing,
    Regular,
    Directory,
    SymbolicLink,
    Fifo,
    CharacterDevice,
    BlockDevice,
    Socket,
    Other,
};

class CheckerFiles {
public:
    virtual ~CheckerFiles() = default;

    struct Read {
        std::optional<std::string> bytes;   // at most `limit` bytes of a regular file
        FileKind kind = FileKind::Regular;  // without bytes: what the name is (links followed)...
        std::string error;                  // ... or, for a regular file, why it cannot be read
    };
    // Opening a FIFO or a device does not wait for a writer, and only a
    // regular file is read.
    virtual Read read(const std::string& path, std::size_t limit) = 0;

    // What the name itself is: a symbolic link is not followed.
    virtual FileKind kindOf(const std::string& path) = 0;

    // Whether two names name one existing file (links followed).
    virtual bool same(const std::string& a, const std::string& b) = 0;

    // Puts `bytes` under `path`: written to a new private file in its
    // directory, then renamed over it. False with `error` set when a step
    // fails; whatever had the name is then as it was, and no new file is left.
    virtual bool replace(const std::string& path, std::string_view bytes, std::string& error) = 0;
};

}  // namespace dudi
