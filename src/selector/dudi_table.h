// The menu table: the definition file as read. Slot 0 holds the preamble,
// slots 1 to 32 the selections.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dudi {

class TextChannels;
class StringSpace;
struct BuildProfile;
struct RunState;

inline constexpr int kMaxSelections = 32;
inline constexpr int kMaxCommandLines = 15;
inline constexpr std::size_t kMaxTitleLength = 30;

struct DudiEntry {
    std::string title;
    std::int16_t colour = 0;
    std::int16_t lineCount = 0;

    // Command line `number`, from 1; empty past those kept.
    std::string_view line(int number) const {
        if (number < 1 || number > kept_) {
            return {};
        }
        const auto n = static_cast<std::size_t>(number);
        const std::size_t begin = n == 1 ? 0 : ends_[n - 2];
        return std::string_view(lines_).substr(begin, ends_[n - 1] - begin);
    }
    // Keeps `text` as the next command line, while fewer than 15 are kept.
    void keepLine(std::string_view text) {
        if (kept_ < kMaxCommandLines) {
            lines_ += text;
            ends_[static_cast<std::size_t>(kept_++)] = lines_.size();
        }
    }

    friend bool operator==(const DudiEntry&, const DudiEntry&) = default;

private:
    // The lines kept, one after another, line n ending at ends_[n - 1]: one
    // text in place of fifteen keeps the table quick to make and to free.
    std::string lines_;
    std::array<std::size_t, kMaxCommandLines> ends_{};
    int kept_ = 0;
};

struct DudiTable {
    std::int16_t selectionCount = 0;  // header lines read; may exceed the 32 slots
    std::array<DudiEntry, kMaxSelections + 1> entries;

    const DudiEntry& entry(int slot) const { return entries[static_cast<std::size_t>(slot)]; }
};

// A header line taken apart: the first "***", then a colour code "#", up to
// two characters, "#", then the title. The loader below and dudicheck both
// read header lines by this one rule. The views point into the line.
struct HeaderLine {
    enum class Code {
        None,      // no "#" right after "***"
        Taken,     // "#", zero to two characters, "#"
        TooLong,   // a closing "#" after more than two characters: not a code
        Unclosed,  // no closing "#": not a code
    };
    std::size_t marker = 0;  // offset of the first "***"
    Code code = Code::None;
    std::string_view codeText;  // between the two "#" when taken
    std::string_view title;     // in full, before the cut to 30 characters
};

// Empty when the line is a command line (no "***" in it).
std::optional<HeaderLine> parseHeaderLine(std::string_view line);

// Statements 70 to 280: reads channel 1, open for input on the definition
// file, to its end into `run.table`. Header lines beyond the 32nd are counted
// but not kept, and so are command lines beyond the 15th of a slot; a count of
// header lines past 32,767 raises RunError 6 at 170.
void loadDudiTable(RunState& run, TextChannels& channels, StringSpace& strings);

// Statements 60 to 300: the build's definition file opened on channel 1,
// loaded, and closed. The selector's start and dudicheck both read by it.
void readDefinitionFile(RunState& run, TextChannels& channels, StringSpace& strings,
                        const BuildProfile& profile);

}  // namespace dudi
