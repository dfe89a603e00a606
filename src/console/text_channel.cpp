// Text channels: the buffer, the pending cut, line reading and the output column.
#include "console/text_channel.h"

#include <algorithm>

#include "console/dos_name.h"
#include "console/run_error.h"

namespace dudi {

namespace {

constexpr std::size_t kBufferBytes = 512;
constexpr std::size_t kLongestLine = 32766;
constexpr int kLastChannel = 255;

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::uint8_t kFirstPrintable = 0x20;

// The bytes at which a line's reading stops to decide.
bool decides(std::uint8_t byte) {
    constexpr std::uint32_t kDeciding =
        1U << kNul | 1U << kLineFeed | 1U << kCarriageReturn | 1U << kEndOfFile;
    return byte <= kEndOfFile && (kDeciding >> byte & 1U) != 0;
}

// Runs a file service, turning its failure into the numbered run error.
template <typename Service>
auto fileService(Service&& service) -> decltype(service()) {
    try {
        return service();
    } catch (const FileFailure& failure) {
        throw RunError::numbered(failure.errorNumber);
    }
}

}  // namespace

void StringSpace::take(std::size_t bytes) {
    if (bytes > free_) {
        throw RunError::numbered(err::OutOfStringSpace);
    }
    free_ -= bytes;
}

struct TextChannels::Record {
    int channel = 0;
    OpenMode mode = OpenMode::Input;
    std::unique_ptr<DosInputFile> input;
    std::unique_ptr<DosOutputFile> output;
    std::string resolvedName;
    std::array<std::uint8_t, kBufferBytes> buffer{};
    std::size_t held = 0;     // bytes in the buffer
    std::size_t next = 0;     // input: position of the next byte in the buffer
    bool moreData = true;     // input: cleared once the end of the file is met
    bool cutPending = true;   // output: the old content goes at the first write-out or the close
    bool spoilt = false;      // output: a write-out failed, nothing more reaches the file
    std::uint8_t column = 0;  // output
    std::string line;         // input: the last line read, its room kept for the next
};

TextChannels::TextChannels(DosFiles& files, StringSpace& strings)
    : files_(files), strings_(strings) {}

TextChannels::~TextChannels() = default;

TextChannels::Record* TextChannels::find(int channel) const {
    for (const auto& record : open_) {
        if (record->channel == channel) {
            return record.get();
        }
    }
    return nullptr;
}

TextChannels::Record& TextChannels::inputRecord(int channel) const {
    Record* record = find(channel);
    if (record == nullptr || record->mode != OpenMode::Input) {
        throw RunError::numbered(err::BadFileNameOrNumber);
    }
    return *record;
}

TextChannels::Record& TextChannels::outputRecord(int channel) const {
    Record* record = find(channel);
    if (record == nullptr || record->mode != OpenMode::Output) {
        throw RunError::numbered(err::BadFileNameOrNumber);
    }
    return *record;
}

void TextChannels::release(const Record& record) {
    std::erase_if(open_, [&](const auto& held) { return held.get() == &record; });
}

void TextChannels::open(std::string_view fileName, int channel, OpenMode mode) {
    const DosName name = resolveDosName(fileName, files_);
    if (channel < 1 || channel > kLastChannel) {
        throw RunError::numbered(err::BadFileNameOrNumber);
    }
    if (find(channel) != nullptr) {
        throw RunError::numbered(err::FileAlreadyOpen);
    }
    if (mode == OpenMode::Output &&
        std::any_of(open_.begin(), open_.end(),
                    [&](const auto& record) { return record->resolvedName == name.resolved; })) {
        throw RunError::numbered(err::FileAlreadyOpen);
    }

    auto record = std::make_unique<Record>();
    record->channel = channel;
    record->mode = mode;
    record->resolvedName = name.resolved;
    fileService([&] {
        if (mode == OpenMode::Input) {
            record->input = files_.openInput(name.resolved, name.spelling);
        } else {
            record->output = files_.openOutput(name.resolved, name.spelling);
        }
    });
    open_.push_back(std::move(record));
}

bool TextChannels::hasByte(Record& record) {
    // A byte in the buffer that is not a 1Ah: the data goes on (the end, once
    // met, leaves the buffer used up or at its 1Ah).
    if (record.next != record.held && record.buffer[record.next] != kEndOfFile) {
        return true;
    }
    return refill(record);
}

bool TextChannels::refill(Record& record) {
    if (!record.moreData) {
        return false;
    }
    if (record.next == record.held) {
        record.next = 0;
        record.held = 0;
        const std::size_t got = fileService([&] { return record.input->read(record.buffer); });
        record.held = std::min(got, kBufferBytes);
        if (record.held == 0) {
            record.moreData = false;
            return false;
        }
    }
    if (record.buffer[record.next] == kEndOfFile) {
        record.moreData = false;  // the 1Ah stays where it is
        return false;
    }
    return true;
}

std::int16_t TextChannels::atEnd(int channel) {
    return hasByte(inputRecord(channel)) ? 0 : -1;
}

void TextChannels::takeIntoLine(Record& record, std::size_t count) const {
    std::string& line = record.line;
    const std::size_t limit = std::min(kLongestLine, strings_.free());
    if (count > limit - line.size()) {
        // The first byte past the room fails, and is read like those before it.
        record.next += limit - line.size() + 1;
        throw RunError::numbered(limit == kLongestLine ? err::IllegalFunctionCall
                                                       : err::OutOfStringSpace);
    }
    line.append(reinterpret_cast<const char*>(record.buffer.data() + record.next), count);
    record.next += count;
}

// The common line lies whole in the buffer, its CR and the byte after it
// there too, with no NUL or LF in it: it is read where it lies.
std::string_view TextChannels::readLine(int channel) {
    Record& record = inputRecord(channel);
    if (!hasByte(record)) {
        throw RunError::numbered(err::InputPastEndOfFile);
    }
    const std::uint8_t* const buffer = record.buffer.data();
    std::size_t stop = record.next;
    while (stop != record.held && !decides(buffer[stop])) {
        ++stop;
    }
    const std::size_t length = stop - record.next;
    if (stop + 1 < record.held && buffer[stop] == kCarriageReturn &&
        length <= std::min(kLongestLine, strings_.free())) {
        const std::string_view line(reinterpret_cast<const char*>(buffer + record.next), length);
        record.next = buffer[stop + 1] == kLineFeed ? stop + 2 : stop + 1;
        return line;
    }
    return gatherLine(record);
}

// Any other line is gathered from the buffer in runs of bytes that need no
// decision, up to the next NUL, LF, CR or 1Ah.
std::string_view TextChannels::gatherLine(Record& record) {
    const std::uint8_t* const buffer = record.buffer.data();
    record.line.clear();
    bool afterLineFeed = false;  // an LF in the line makes a CR right after it data too
    while (hasByte(record)) {
        std::size_t stop = record.next;
        while (stop != record.held && !decides(buffer[stop])) {
            ++stop;
        }
        if (stop != record.next) {
            takeIntoLine(record, stop - record.next);
            afterLineFeed = false;
        }
        if (stop == record.held || buffer[stop] == kEndOfFile) {
            continue;  // the next buffer, or the end
        }
        switch (buffer[stop]) {
            case kNul:
                ++record.next;  // dropped
                break;
            case kCarriageReturn:
                if (!afterLineFeed) {
                    ++record.next;
                    // An LF right after it ends the line too; anything else
                    // begins the next line.
                    if (hasByte(record) && record.buffer[record.next] == kLineFeed) {
                        ++record.next;
                    }
                    return record.line;
                }
                takeIntoLine(record, 1);
                afterLineFeed = false;
                break;
            default:  // kLineFeed
                takeIntoLine(record, 1);
                afterLineFeed = true;
                break;
        }
    }
    return record.line;
}

bool TextChannels::writeOut(Record& record, bool closing) {
    const std::size_t count = record.held;
    record.held = 0;  // whatever fails below, these bytes are gone
    if (record.cutPending && !closing) {
        record.cutPending = false;
        try {
            fileService([&] { record.output->cut(); });
        } catch (const RunError&) {
            release(record);
            throw;
        }
    }
    if (count == 0 || record.spoilt) {
        return true;
    }
    try {
        const std::size_t stored = fileService([&] {
            return record.output->write({record.buffer.data(), count});
        });
        return stored >= count;
    } catch (const RunError&) {
        // The file holds a gap now: it must never become the file's content.
        record.spoilt = true;
        throw;
    }
}

void TextChannels::putByte(Record& record, std::uint8_t byte) {
    if (record.held == kBufferBytes && !writeOut(record, false)) {
        release(record);
        throw RunError::numbered(err::DiskFull);
    }
    record.buffer[record.held++] = byte;
    if (byte == kCarriageReturn) {
        record.column = 0;
    } else if (byte >= kFirstPrintable) {
        ++record.column;
    }
}

void TextChannels::write(int channel, std::string_view text) {
    Record& record = outputRecord(channel);
    for (char c : text) {
        putByte(record, static_cast<std::uint8_t>(c));
    }
}

void TextChannels::writeLine(int channel, std::string_view text) {
    write(channel, text);
    write(channel, "\r\n");
}

int TextChannels::column(int channel) const {
    return outputRecord(channel).column;
}

void TextChannels::close(int channel) {
    const auto it = std::find_if(open_.begin(), open_.end(),
                                 [&](const auto& record) { return record->channel == channel; });
    if (it == open_.end()) {
        return;
    }
    // The channel is released from here on, whatever fails below; the file
    // object closes its handle if close() is not reached.
    const std::unique_ptr<Record> record = std::move(*it);
    open_.erase(it);
    if (record->mode == OpenMode::Input) {
        fileService([&] { record->input->close(); });
        return;
    }
    if (!writeOut(*record, true)) {
        throw RunError::numbered(err::DiskFull);
    }
    if (record->spoilt) {
        return;  // the failure was reported and the file left empty
    }
    fileService([&] { record->output->close(); });
}

void TextChannels::closeAll() {
    std::optional<RunError> first;
    while (!open_.empty()) {
        try {
            close(open_.front()->channel);
        } catch (const RunError& failure) {
            if (!first) {
                first = failure;
            }
        }
    }
    if (first) {
        throw *first;
    }
}

}  // namespace dudi
