// Sequential text files on numbered channels, each with one 512-byte buffer.
// Output reaches the file when 512 bytes have gathered and at the close, and
// an output file is never seen half written: its old content stays until the
// first write-out of the channel (or its close), which cuts it to nothing;
// what is written becomes its content at the close, whole, or the file stays
// empty when a write-out or the close fails.
//
// Failures are RunErrors with the system's numbers, raised by the write or
// close that met them. A failure during a close, a failed cut and a short
// write (61) release the channel; after another failed read or write the
// channel stays open and the output waiting in its buffer is lost, as is
// everything written to that channel from then on.
// Reading or testing the end of an output channel, and writing an input
// channel, raise 52 like a channel that is not open.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_files.h"

namespace dudi {

enum class OpenMode { Input = 1, Output = 2 };

// The string space that holds every text read from a file, the menu table's
// included. Lines that no longer fit raise RunError 14.
inline constexpr std::size_t kStringSpaceBytes = 60000;

class StringSpace {
public:
    explicit StringSpace(std::size_t capacity = kStringSpaceBytes) : free_(capacity) {}
    std::size_t free() const { return free_; }
    // Takes `bytes` of the space; RunError 14 when they do not fit.
    void take(std::size_t bytes);

private:
    std::size_t free_;
};

// The program's numbered channels, 1 to 255, each open on one file or not.
class TextChannels {
public:
    // Both must outlive the channels.
    TextChannels(DosFiles& files, StringSpace& strings);
    // Releases the files still open without writing their buffers out: the
    // program's ends call closeAll() first.
    ~TextChannels();
    TextChannels(const TextChannels&) = delete;
    TextChannels& operator=(const TextChannels&) = delete;

    void open(std::string_view fileName, int channel, OpenMode mode);
    std::int16_t atEnd(int channel);  // -1 at the end, 0 otherwise
    // The next line without its end, valid until the next end test or read of
    // the channel, or its close. Raises 62 at the end of the file, 5 for a line of more
    // than 32,766 bytes, 14 for one longer than the free string space (which
    // it does not take: the caller that keeps the text does).
    std::string_view readLine(int channel);
    void writeLine(int channel, std::string_view text);
    // The bytes of `text` without a line end (the print zones of the trap's lines).
    void write(int channel, std::string_view text);
    // The output column of a channel: characters of 20h and above since the last CR.
    int column(int channel) const;
    // A channel that is not open is skipped.
    void close(int channel);
    // Closes every channel, each released whatever fails; raises the first failure.
    void closeAll();

private:
    struct Record;

    Record* find(int channel) const;
    Record& inputRecord(int channel) const;
    Record& outputRecord(int channel) const;
    void release(const Record& record);
    void putByte(Record& record, std::uint8_t byte);
    // Moves `count` bytes from the input buffer onto the record's line; 5 or
    // 14 when they do not fit.
    void takeIntoLine(Record& record, std::size_t count) const;
    // readLine for a line that is not read where it lies.
    std::string_view gatherLine(Record& record);

    // Whether a byte is there to read, refilling the buffer when it is used
    // up; false at the end of the file and at a 1Ah.
    static bool hasByte(Record& record);
    static bool refill(Record& record);
    // False when the file took fewer bytes than asked. The first write-out
    // that is not the close's cuts the file first; the close cuts it itself.
    bool writeOut(Record& record, bool closing);

    DosFiles& files_;
    StringSpace& strings_;
    std::vector<std::unique_ptr<Record>> open_;
};

}  // namespace dudi
