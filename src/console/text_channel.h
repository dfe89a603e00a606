// Sequential text files on numbered channels, each with one 512-byte buffer.
// Output reaches the disk when 512 bytes have gathered and at the close; an
// existing output file keeps its old content until then.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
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
    void giveBack(std::size_t bytes);

private:
    std::size_t free_;
};

class TextChannel {
public:
    TextChannel(DosFiles& files, StringSpace& strings);
    ~TextChannel();
    TextChannel(const TextChannel&) = delete;
    TextChannel& operator=(const TextChannel&) = delete;

    void open(std::string_view fileName, int channel, OpenMode mode);
    std::int16_t atEnd(int channel);  // -1 at the end, 0 otherwise
    std::string readLine(int channel);
    void writeLine(int channel, std::string_view text);
    // The bytes of `text` without a line end (the print zones of the trap's lines).
    void write(int channel, std::string_view text);
    // The output column of a channel: characters of 20h and above since the last CR.
    int column(int channel) const;
    void close(int channel);
    void closeAll();

private:
    struct Record;
    DosFiles& files_;
    StringSpace& strings_;
    std::vector<std::unique_ptr<Record>> open_;
};

}  // namespace dudi
