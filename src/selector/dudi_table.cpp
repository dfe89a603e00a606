// Statements 70 to 280: loading the definition file.
#include "selector/dudi_table.h"

#include <string_view>

#include "console/number.h"
#include "console/text_channel.h"
#include "selector/run_state.h"

namespace dudi {

namespace {

constexpr int kChannel = 1;

// Counts saturate: a count past the table's limits only has to stay past them.
std::int16_t countUp(std::int16_t count) {
    return count < INT16_MAX ? count + 1 : count;
}

void storeText(std::string& slot, std::string_view text, StringSpace& strings) {
    strings.take(text.size());
    slot.assign(text);
}

}  // namespace

void loadDudiTable(RunState& run, TextChannel& channels, StringSpace& strings) {
    DudiTable& table = run.table;
    run.at(70);
    table.selectionCount = 0;
    std::int16_t lineCount = 0;

    // The slot a header line opens, or none once the 32 slots are used.
    auto slotOf = [&table](int selection) -> DudiEntry* {
        return selection <= kMaxSelections ? &table.entries[static_cast<std::size_t>(selection)]
                                           : nullptr;
    };
    auto storeLineCount = [&] {
        if (DudiEntry* slot = slotOf(table.selectionCount)) {
            slot->lineCount = lineCount < kMaxCommandLines ? lineCount : kMaxCommandLines;
        }
    };

    for (;;) {
        run.at(90);
        if (channels.atEnd(kChannel) != 0) {
            break;
        }
        run.at(100);
        std::size_t k = 0;  // position of the closing "#", 0 for none
        run.at(110);
        const std::string line = channels.readLine(kChannel);
        run.at(120);
        const std::size_t found = line.find("***");
        std::size_t p = found == std::string::npos ? 0 : found + 1;

        if (p == 0) {
            run.at(140);  // a command line
            lineCount = countUp(lineCount);
            DudiEntry* slot = slotOf(table.selectionCount);
            if (slot && lineCount <= kMaxCommandLines) {
                storeText(slot->lines[static_cast<std::size_t>(lineCount - 1)], line, strings);
            }
            continue;
        }

        run.at(160);  // a header line: the slot before it is complete
        storeLineCount();
        run.at(170);
        lineCount = 0;
        table.selectionCount = countUp(table.selectionCount);
        DudiEntry* slot = slotOf(table.selectionCount);
        run.at(180);
        std::int16_t colour = 6;

        run.at(190);  // positions count from 1: line[p + 2] is the character after "***"
        if (p + 2 < line.size() && line[p + 2] == '#') {
            const std::size_t hash = line.find('#', p + 3);
            k = hash == std::string::npos ? 0 : hash + 1;
        }
        run.at(200);
        if (k != 0) {
            run.at(210);
            if (k - p - 3 <= 3) {
                run.at(220);
                colour =
                    roundToInt16(readColourCode(std::string_view(line).substr(p + 3, k - p - 4)));
                run.at(230);
                p = k - 2;
            }
        }
        run.at(250);
        std::string_view title;
        if (p + 2 < line.size()) {
            title = std::string_view(line).substr(p + 2, kMaxTitleLength);
        }
        if (slot) {
            slot->colour = colour;
            storeText(slot->title, title, strings);
        }
        run.at(270);
    }
    run.at(280);
    storeLineCount();
}

}  // namespace dudi
