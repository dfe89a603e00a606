// The menu table: the definition file as read. Slot 0 holds the preamble,
// slots 1 to 32 the selections.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dudi {

class TextChannel;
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
    std::array<std::string, kMaxCommandLines> lines;  // command lines 1 to 15

    const std::string& line(int number) const {
        return lines[static_cast<std::size_t>(number - 1)];
    }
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
void loadDudiTable(RunState& run, TextChannel& channels, StringSpace& strings);

// Statements 60 to 300: the build's definition file opened on channel 1,
// loaded, and closed. The selector's start and dudicheck both read by it.
void readDefinitionFile(RunState& run, TextChannel& channels, StringSpace& strings,
                        const BuildProfile& profile);

}  // namespace dudi
