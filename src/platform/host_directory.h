// The few things each system does for the replacement of an output file
// (output_replacement.h): one directory, held open for the file's life, that
// makes private staging files, renames them over a name, opens a file to write
// it where it stands, and tells what a name is. Every failing call raises
// HostFailure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/file_failures.h"

namespace dudi {

enum class NameKind {
    Missing,
    File,   // a plain file
    Link,   // a symbolic link (or a reparse point): replaced, never followed
    Other,  // a directory, a pipe, a device
};

// What a file that replaces another keeps of it: the mode bits and owner
// (POSIX), or the attributes in `mode` (Windows).
struct KeptMarks {
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

struct NameFacts {
    NameKind kind = NameKind::Missing;
    unsigned names = 1;     // a file's number of names (hard links)
    bool readOnly = false;  // without its owner's write bit (the read-only attribute)
    KeptMarks marks;
};

// An open file of the directory: a staging file, or a file written in place.
class HostFile {
public:
    virtual ~HostFile() = default;
    // Returns how many bytes the disk took; fewer than asked: it is full.
    virtual std::size_t write(std::span<const std::uint8_t> bytes) = 0;
    // Cuts the file to length 0.
    virtual void empty() = 0;
    // The number of names of the file held (0 for a staging file not yet named).
    virtual unsigned names() = 0;
    virtual void close() = 0;
};

class HostDirectory {
public:
    virtual ~HostDirectory() = default;

    virtual NameFacts facts(std::string_view name) = 0;
    // Why the directory takes no new file now (the user may not write it, no
    // entry or inode is left); nothing when it takes one. Asked of the system
    // where it can tell, without making a file.
    virtual std::optional<HostFailure> newFileRefusal() = 0;
    // Creates `name` as a new empty file (the opening of a file that does not exist).
    virtual void createEmpty(std::string_view name) = 0;
    // A new file that no other program can open or find under the name,
    // given the marks `kept` (nothing: those of a new file) before it holds a
    // byte and never open to more users than they allow. A run that dies
    // leaves none behind, or the next run removes it.
    virtual std::unique_ptr<HostFile> makeStaging(std::string_view besideName,
                                                  const std::optional<KeptMarks>& kept) = 0;
    // Closes the staging file and puts it in the place of `name` in one step,
    // whatever stood there; it is gone when this fails.
    virtual void renameOver(std::unique_ptr<HostFile> staging, std::string_view name) = 0;
    // Opens the plain file `name` for writing without changing it; a link is
    // not followed.
    virtual std::unique_ptr<HostFile> openInPlace(std::string_view name) = 0;
};

}  // namespace dudi
