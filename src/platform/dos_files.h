// The DOS file services: drives and their current directories, and files
// opened by their resolved name. Every host failure arrives as a FileFailure
// carrying the system's error number (53, 61, 68, 70, 71, 75, ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/error_numbers.h"

namespace dudi {

struct FileFailure {
    int errorNumber;  // one of err::
};

// A file opened for input. Reads go straight to the system; buffering is the
// caller's.
class DosInputFile {
public:
    virtual ~DosInputFile() = default;
    // Up to buffer.size() bytes; 0 at the end of the file.
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
    virtual void close() = 0;
};

// A file opened for output. Its old content stays until the cut, which the
// channel makes at its first write-out or, failing that, at its close; what is
// written becomes the file's content at the close. The caller finds the old
// content, nothing, or everything written; never a part (outputReplacement()
// says how). After a failure of any call the file is as empty as the system
// lets it be, and the object does nothing more.
class DosOutputFile {
public:
    virtual ~DosOutputFile() = default;
    // The old content goes now, for good. Called before the first write, or
    // not at all.
    virtual void cut() = 0;
    // Appends the bytes and returns how many the disk took; fewer than asked
    // means the disk is full. Before cut() they become the content at the
    // close, the cut with them.
    virtual std::size_t write(std::span<const std::uint8_t> bytes) = 0;
    // Makes what was written the file's content (cutting it now when cut()
    // was never called).
    virtual void close() = 0;
};

class DosFiles {
public:
    virtual ~DosFiles() = default;

    // The drive of a name without a drive letter: 'A' to 'Z'.
    virtual char currentDrive() = 0;
    // The current directory of a drive, without drive and leading backslash,
    // in the system's spelling ("" for the root). Raises 68 for a drive that does
    // not exist, 71 for one that is not ready.
    virtual std::string currentDirectory(char drive) = 0;

    // `resolvedName` is drive, colon, backslash and the path in upper case, as
    // "B:\CONTROL.BAT". `spelling` is the name as the program gave it: the one
    // preferred among the entries that match without regard to letter case
    // (a service without letter case may ignore it), and the name of a file
    // that is created.

    // Opens an existing file for input.
    virtual std::unique_ptr<DosInputFile> openInput(std::string_view resolvedName,
                                                    std::string_view spelling) = 0;
    // Opens an existing file for output without touching its content, or
    // creates a new empty file. A name that is not a plain file (a directory,
    // a pipe, a device) or may not be written is refused here.
    virtual std::unique_ptr<DosOutputFile> openOutput(std::string_view resolvedName,
                                                      std::string_view spelling) = 0;
};

}  // namespace dudi
