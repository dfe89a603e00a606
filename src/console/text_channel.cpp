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

void StringSpace::giveBack(std::size_t bytes) {
    free_ += bytes;
}

struct TextChannel::Record {
    int channel = 0;
    OpenMode mode = OpenMode::Input;
    std::unique_ptr<DosFile> file;
    std::string resolvedName;
    std::array<std::uint8_t, kBufferBytes> buffer{};
    std::size_t held = 0;     // bytes in the buffer
    std::size_t next = 0;     // input: position of the next byte in the buffer
    bool moreData = true;     // input: cleared once the end of the file is met
    bool cutPending = true;   // output: the old content goes at the first byte or the close
    bool spoilt = false;      // output: a write-out failed, nothing more reaches the file
    std::uint8_t column = 0;  // output
};

TextChannel::TextChannel(DosFiles& files, StringSpace& strings)
    : files_(files), strings_(strings) {}

TextChannel::~TextChannel() = default;

TextChannel::Record* TextChannel::find(int channel) const {
    for (const auto& record : open_) {
        if (record->channel == channel) {
            return record.get();
        }
    }
    return nullptr;
}

TextChannel::Record& TextChannel::inputRecord(int channel) const {
    Record* record = find(channel);
    if (record == nullptr || record->mode != OpenMode::Input) {
        throw RunError::numbered(err::BadFileNameOrNumber);
    }
    return *record;
}

TextChannel::Record& TextChannel::outputRecord(int channel) const {
    Record* record = find(channel);
    if (record == nullptr || record->mode != OpenMode::Output) {
        throw RunError::numbered(err::BadFileNameOrNumber);
    }
    return *record;
}

void TextChannel::release(const Record& record) {
    std::erase_if(open_, [&](const auto& held) { return held.get() == &record; });
}

void TextChannel::open(std::string_view fileName, int channel, OpenMode mode) {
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
    record->file = fileService([&] {
        return mode == OpenMode::Input ? files_.openInputSpelled(name.resolved, name.spelling)
                                       : files_.openOutput(name.resolved, name.spelling);
    });
    open_.push_back(std::move(record));
}

std::optional<std::uint8_t> TextChannel::readByte(Record& record) {
    if (!record.moreData) {
        return std::nullopt;
    }
    if (record.next == record.held) {
        record.next = 0;
        record.held = 0;
        const std::size_t got = fileService([&] { return record.file->read(record.buffer); });
        record.held = std::min(got, kBufferBytes);
        if (record.held == 0) {
            record.moreData = false;
            return std::nullopt;
        }
    }
    if (record.buffer[record.next] == kEndOfFile) {
        record.moreData = false;  // the 1Ah stays where it is
        return std::nullopt;
    }
    return record.buffer[record.next++];
}

std::int16_t TextChannel::atEnd(int channel) {
    Record& record = inputRecord(channel);
    if (!readByte(record)) {
        return -1;
    }
    --record.next;
    return 0;
}

void TextChannel::appendToLine(std::string& line, std::uint8_t byte) const {
    if (line.size() >= kLongestLine) {
        throw RunError::numbered(err::IllegalFunctionCall);
    }
    if (line.size() >= strings_.free()) {
        throw RunError::numbered(err::OutOfStringSpace);
    }
    line.push_back(static_cast<char>(byte));
}

std::string TextChannel::readLine(int channel) {
    Record& record = inputRecord(channel);
    std::optional<std::uint8_t> byte = readByte(record);
    if (!byte) {
        throw RunError::numbered(err::InputPastEndOfFile);
    }

    std::string line;
    bool afterLineFeed = false;  // an LF in the line makes a CR right after it data too
    for (; byte; byte = readByte(record)) {
        if (*byte == kNul) {
            continue;
        }
        if (*byte == kCarriageReturn && !afterLineFeed) {
            const std::optional<std::uint8_t> following = readByte(record);
            if (following && *following != kLineFeed) {
                --record.next;  // it begins the next line
            }
            return line;
        }
        afterLineFeed = *byte == kLineFeed;
        appendToLine(line, *byte);
    }
    return line;
}

void TextChannel::cut(Record& record) {
    fileService([&] { record.file->truncate(); });
    record.cutPending = false;
}

bool TextChannel::writeOut(Record& record) {
    const std::size_t count = record.held;
    record.held = 0;  // whatever fails below, these bytes are gone
    if (record.cutPending) {
        cut(record);
    }
    if (count == 0 || record.spoilt) {
        return true;
    }
    try {
        const std::size_t stored = fileService([&] {
            return record.file->write({record.buffer.data(), count});
        });
        return stored >= count;
    } catch (const RunError&) {
        // The file holds a gap now: it must never become the file's content.
        record.spoilt = true;
        throw;
    }
}

void TextChannel::putByte(Record& record, std::uint8_t byte) {
    // The first byte of new content ends the old one at once, so that no end
    // of the run, however abrupt, can leave it for a caller.
    if (record.cutPending) {
        cut(record);
    }
    if (record.held == kBufferBytes && !writeOut(record)) {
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

void TextChannel::write(int channel, std::string_view text) {
    Record& record = outputRecord(channel);
    for (char c : text) {
        putByte(record, static_cast<std::uint8_t>(c));
    }
}

void TextChannel::writeLine(int channel, std::string_view text) {
    Record& record = outputRecord(channel);
    for (char c : text) {
        putByte(record, static_cast<std::uint8_t>(c));
    }
    putByte(record, kCarriageReturn);
    putByte(record, kLineFeed);
}

int TextChannel::column(int channel) const {
    return outputRecord(channel).column;
}

void TextChannel::close(int channel) {
    const auto it = std::find_if(open_.begin(), open_.end(),
                                 [&](const auto& record) { return record->channel == channel; });
    if (it == open_.end()) {
        return;
    }
    // The channel is released from here on, whatever fails below; the file
    // object closes its handle if close() is not reached.
    const std::unique_ptr<Record> record = std::move(*it);
    open_.erase(it);
    if (record->mode == OpenMode::Output) {
        if (!writeOut(*record)) {
            throw RunError::numbered(err::DiskFull);
        }
        if (record->spoilt) {
            return;  // the failure was reported; the file object drops what it staged
        }
    }
    fileService([&] { record->file->close(); });
}

void TextChannel::closeAll() {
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
