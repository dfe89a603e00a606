#include "checker/selector_reading.h"

#include "checker/definition_disk.h"
#include "console/run_error.h"
#include "console/text_channel.h"
#include "selector/run_state.h"

namespace dudi {

namespace {

// One run of statements 60 to 300 over `bytes`: the table it fills and the
// failure that stopped it, without the line it met.
SelectorReading runReader(std::string_view bytes, const BuildProfile& profile) {
    DefinitionDisk disk(bytes);
    StringSpace strings;
    TextChannels channels(disk, strings);
    RunState run;
    SelectorReading reading;
    try {
        readDefinitionFile(run, channels, strings, profile);
    } catch (const RunError& error) {
        reading.failure =
            ReadFailure{error.number(), kStatementTable.lookup(run.failurePoint).value_or(0), 0};
    }
    reading.table = run.table;
    return reading;
}

}  // namespace

SelectorReading readAsSelector(std::string_view bytes, const DefinitionLayout& layout,
                               const BuildProfile& profile) {
    SelectorReading reading = runReader(bytes, profile);
    if (!reading.failure || layout.lines.empty()) {
        return reading;
    }
    // The reader goes through the file once, front to back: the first line
    // whose file prefix already fails is the one the failure met.
    std::size_t good = 0;  // prefixes of this many lines read without failure
    std::size_t bad = layout.lines.size();
    while (bad - good > 1) {
        const std::size_t middle = good + (bad - good) / 2;
        const std::size_t end = layout.lines[middle - 1].endOffset;
        (runReader(bytes.substr(0, end), profile).failure ? bad : good) = middle;
    }
    reading.failure->lineIndex = bad - 1;
    return reading;
}

}  // namespace dudi
