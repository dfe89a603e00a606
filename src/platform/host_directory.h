// The few things each system does for the replacement of an output file
// (output_replacement.h): one directory, held open for the file's life, that
// makes private staging files that take a name in one step, opens a file to
// write it where it stands, tells what a name is, and lists and removes the
// left-overs of dead runs (staging_names.h). Every failing call raises
// HostFailure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Which file a name holds: the device and the file's number on it. Two
// identities compare equal only when both are known; where the system cannot
// tell, an unknown identity (all 0) matches any.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool known() const { return device != 0 || file != 0; }
    bool matches(const FileIdentity& other) const {
        return !known() || !other.known() || (device == other.device && file == other.file);
    }
};

struct NameFacts {
    NameKind kind = NameKind::Missing;
    unsigned names = 1;     // a file's number of names (hard links)
    bool readOnly = false;  // without its owner's write bit (the read-only attribute)
    KeptMarks marks;
    FileIdentity identity;  // of a plain file
};

// An open file of the directory.
class HostFile {
public:
    virtual ~HostFile() = default;
    // Returns how many bytes the disk took; fewer than asked: it is full.
    virtual std::size_t write(std::span<const std::uint8_t> bytes) = 0;
    // Cuts the file to length 0.
    virtual void empty() = 0;
    virtual void close() = 0;
};

// A new file that no other program can open or find under the name it is
// made for, given the marks asked for before it holds a byte, and held
// against the clean-up of other runs for as long as it exists. Dropped, it
// goes, and nothing of it is left.
class StagingFile : public HostFile {
public:
    // Closes it and puts it in the place of the name it was made for in one
    // step, whatever stood there; it is gone when this fails.
    virtual void takeName() = 0;
};

// A plain file opened to be written where it stands.
class InPlaceFile : public HostFile {
public:
    // Holds the file against every other run of the program that writes it
    // in place, until it is closed; waits while another run holds it.
    virtual void holdAgainstOtherRuns() = 0;
    // Whether the name it was opened by still refers to this file, and the
    // file has no other name.
    virtual bool aloneAtItsName() = 0;
    // Makes sure the disk has room for the file to hold `bytes` bytes,
    // without changing what a reader finds in it; false when it has not.
    // Where the system cannot tell, it says yes, and the write says no.
    virtual bool reserve(std::uint64_t /*bytes*/) { return true; }
};

class HostDirectory {
public:
    virtual ~HostDirectory() = default;

    virtual NameFacts facts(std::string_view name) = 0;
    // Why the directory takes no new file now (the user may not write it, no
    // entry or inode is left); nothing when it takes one. Asked of the system
    // where it can tell; where a file must be made to know, the system
    // removes that file itself before it answers.
    virtual std::optional<HostFailure> newFileRefusal() = 0;
    // Creates `name` as a new empty file (the opening of a file that does not exist).
    virtual void createEmpty(std::string_view name) = 0;
    // A staging file for `name` (see StagingFile), with the marks `kept`
    // (nothing: those of a new file). The first one made for a name also
    // removes what dead runs left beside it (sweepLeftOvers).
    virtual std::unique_ptr<StagingFile> makeStaging(std::string_view name,
                                                     const std::optional<KeptMarks>& kept) = 0;
    // Opens the plain file `name` for writing without changing it; a link is
    // not followed.
    virtual std::unique_ptr<InPlaceFile> openInPlace(std::string_view name) = 0;

    // For the clean-up of dead runs' staging files (staging_names.h): the
    // names of the directory's entries, and the removal of one of them when
    // the system shows it a dead run's own (isDeadRunsStaging).
    virtual std::vector<std::string> entryNames() = 0;
    virtual void removeIfDeadRunsStaging(std::string_view entry) = 0;
};

}  // namespace dudi
