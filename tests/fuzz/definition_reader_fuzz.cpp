// Fuzz target: the definition reader (statements 70 to 280) over a text
// channel on an in-memory file. The first input byte picks the string space
// and the file: 40h, the full space and the other bytes followed by 32,767
// bytes more without a line end, so that a line over 32,766 bytes is reached
// (slow: one value only); other values below 80h the full space and the other
// bytes as they are; from 80h on a small space (0 to 1016 bytes), so that
// error 14 is reached.
//
// Invariants: only numbered errors escape, each from the statement that can
// raise it; the counts stay in range; a slot holds at most 15 command lines
// and a title of at most 30 bytes; no kept text holds NUL or Ctrl-Z; the
// string space taken is exactly the bytes the table keeps. And a file whose
// only LFs follow a CR reads the same with a CR alone for each CR LF.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/run_error.h"
#include "console/text_channel.h"
#include "fakes/memory_files.h"
#include "fuzz_check.h"
#include "selector/dudi_table.h"
#include "selector/run_state.h"

namespace dudi::fuzz {
namespace {

bool raisedAt(const RunState& run, std::initializer_list<std::uint16_t> statements) {
    for (std::uint16_t statement : statements) {
        if (run.failurePoint == failurePointIn(statement)) {
            return true;
        }
    }
    return false;
}

void checkError(const RunError& error, const RunState& run) {
    check(error.kind() == RunErrorKind::Numbered, "only numbered errors escape");
    switch (error.number()) {
        case err::TypeMismatch:
        case err::Overflow:
            check(raisedAt(run, {220}), "errors 6 and 13 come from the colour code (220)");
            break;
        case err::IllegalFunctionCall:
            check(raisedAt(run, {110}), "error 5 comes from reading a line (110)");
            break;
        case err::OutOfStringSpace:
            check(raisedAt(run, {110, 140, 250}), "error 14 comes from reading or keeping a text");
            break;
        default:
            fail("an error the definition reader cannot raise");
    }
}

bool plainText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && text.find('\x1a') == std::string_view::npos;
}

// The bytes the table keeps, checking every slot on the way. After a failure
// the slot being read may hold command lines its line count does not yet show.
std::size_t checkTable(const DudiTable& table, bool complete) {
    check(table.selectionCount >= 0, "selection count not negative");
    const int used = std::min<int>(table.selectionCount, kMaxSelections);
    std::size_t kept = 0;
    for (int slot = 0; slot <= kMaxSelections; ++slot) {
        const DudiEntry& entry = table.entry(slot);
        check(entry.title.size() <= kMaxTitleLength, "a title of at most 30 bytes");
        check(entry.lineCount >= 0 && entry.lineCount <= kMaxCommandLines,
              "a line count from 0 to 15");
        check(slot > 0 || entry.title.empty(), "the preamble has no title");
        check(slot <= used || (entry.title.empty() && entry.lineCount == 0 && entry.colour == 0),
              "slots past the selection count untouched");
        check(plainText(entry.title), "no NUL or Ctrl-Z in a title");
        kept += entry.title.size();
        for (int line = 1; line <= kMaxCommandLines; ++line) {
            const bool beingRead = !complete && slot == table.selectionCount;
            check(line <= entry.lineCount || entry.line(line).empty() || beingRead,
                  "no command line kept past the line count");
            check(plainText(entry.line(line)), "no NUL or Ctrl-Z in a command line");
            kept += entry.line(line).size();
        }
    }
    return kept;
}

struct Loaded {
    RunState run;
    std::optional<int> error;
    std::size_t taken = 0;  // string space
};

Loaded load(const std::string& content, std::size_t capacity) {
    test::MemoryFiles files;
    files.files["C:\\SELBOX1.DAT"] = content;
    StringSpace strings(capacity);
    Loaded loaded;
    RunState& run = loaded.run;
    {
        TextChannels channels(files, strings);
        try {
            channels.open("selbox1.dat", 1, OpenMode::Input);
            loadDudiTable(run, channels, strings);
            check(run.failurePoint == failurePointIn(280), "a complete read ends at 280");
        } catch (const RunError& error) {
            checkError(error, run);
            loaded.error = error.number();
        }
    }
    check(strings.free() <= capacity, "the string space never grows past its size");
    loaded.taken = capacity - strings.free();
    check(loaded.taken == checkTable(run.table, !loaded.error),
          "the string space taken is what the table keeps");
    return loaded;
}

bool sameTable(const DudiTable& a, const DudiTable& b) {
    if (a.selectionCount != b.selectionCount) {
        return false;
    }
    for (int slot = 0; slot <= kMaxSelections; ++slot) {
        const DudiEntry& x = a.entry(slot);
        const DudiEntry& y = b.entry(slot);
        if (x != y) {
            return false;
        }
    }
    return true;
}

// With no LF but those of CR LF pairs, the file with CR alone for each pair.
std::optional<std::string> withCarriageReturnsAlone(const std::string& content) {
    std::string shorter;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\n') {
            if (i == 0 || content[i - 1] != '\r') {
                return std::nullopt;
            }
            continue;
        }
        shorter += content[i];
    }
    return shorter;
}

}  // namespace
}  // namespace dudi::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dudi;
    if (size == 0) {
        return 0;
    }
    const std::size_t capacity = data[0] < 0x80 ? kStringSpaceBytes : (data[0] - 0x80U) * 8U;
    std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] == 0x40) {
        content.append(32767, 'L');
    }
    const fuzz::Loaded loaded = fuzz::load(content, capacity);

    // CR LF and CR alone end a line alike.
    if (const std::optional<std::string> shorter = fuzz::withCarriageReturnsAlone(content)) {
        const fuzz::Loaded again = fuzz::load(*shorter, capacity);
        fuzz::check(
            again.error == loaded.error && again.run.failurePoint == loaded.run.failurePoint &&
                again.taken == loaded.taken && fuzz::sameTable(again.run.table, loaded.run.table),
            "CR LF and CR alone end a line alike");
    }
    return 0;
}
