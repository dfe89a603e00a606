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

// One open file. Reads go straight to the system; buffering is the caller's.
// A file opened for input refuses write() and truncate(), one opened for
// output read(), with 75.
//
// A file opened for output is replaced, never changed in place: what is
// written is staged beside it and becomes the file's whole content at
// close(), in one step that a crash or a second program cannot cut in half.
// The file therefore always holds its old content, nothing (after
// truncate()), or everything written since; never a part. Destroying the
// object without close() drops whatever was staged and leaves the file as it
// stands.
class DosFile {
public:
    virtual ~DosFile() = default;

    // Up to buffer.size() bytes; 0 at the end of the file.
    virtual std::size_t read(std::span<std::uint8_t> buffer) = 0;
    // Stages the bytes and returns how many the system took; fewer than asked
    // means the disk is full.
    virtual std::size_t write(std::span<const std::uint8_t> bytes) = 0;
    // Cuts the file to length 0 at once and for good (it stays empty through
    // a crash); drops what was staged before.
    virtual void truncate() = 0;
    // Output: makes the bytes written since the last cut the file's content.
    // When that fails, the file stays as it was before the close.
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
    // "B:\CONTROL.BAT". `spelling` is the name as the program gave it, used for
    // the name of a file that is created.
    //
    // Opens an existing file for output without touching its content, or
    // creates a new empty file. A name that is not a plain file (a directory,
    // a pipe, a device) or may not be replaced is refused here.
    virtual std::unique_ptr<DosFile> openOutput(std::string_view resolvedName,
                                                std::string_view spelling) = 0;

    // Opens an existing file for input, preferring among the entries that
    // match without regard to letter case the one spelled as `spelling`
    // (which a service without letter case may ignore).
    virtual std::unique_ptr<DosFile> openInputSpelled(std::string_view resolvedName,
                                                      std::string_view spelling) = 0;
};

}  // namespace dudi
