// Statements 70 to 280: loading the definition file.
#include "selector/dudi_table.h"

#include <string_view>

#include "console/number.h"
#include "console/run_error.h"
#include "console/text_channel.h"
#include "selector/build_profile.h"
#include "selector/run_state.h"

namespace dudi {

namespace {

// The line count of a slot saturates: past the 15 lines kept it only has to
// stay past them.
std::int16_t countUp(std::int16_t count) {
    return count < INT16_MAX ? count + 1 : count;
}

// The count of header lines is a 16-bit integer that the menu screen compares:
// one more than 32,767 does not fit it, error 6.
std::int16_t countSelection(std::int16_t count) {
    if (count == INT16_MAX) {
        throw RunError::numbered(err::Overflow);
    }
    return static_cast<std::int16_t>(count + 1);
}

void storeText(std::string& slot, std::string_view text, StringSpace& strings) {
    strings.take(text.size());
    slot.assign(text);
}

}  // namespace

std::optional<HeaderLine> parseHeaderLine(std::string_view line) {
    const std::size_t marker = line.find("***");
    if (marker == std::string_view::npos) {
        return std::nullopt;
    }
    HeaderLine header;
    header.marker = marker;
    std::size_t titleStart = marker + 3;
    if (titleStart < line.size() && line[titleStart] == '#') {
        const std::size_t closing = line.find('#', titleStart + 1);
        if (closing == std::string_view::npos) {
            header.code = HeaderLine::Code::Unclosed;
        } else if (closing - titleStart - 1 > 2) {
            header.code = HeaderLine::Code::TooLong;
        } else {
            header.code = HeaderLine::Code::Taken;
            header.codeText = line.substr(titleStart + 1, closing - titleStart - 1);
            titleStart = closing + 1;
        }
    }
    if (titleStart < line.size()) {
        header.title = line.substr(titleStart);
    }
    return header;
}

void loadDudiTable(RunState& run, TextChannels& channels, StringSpace& strings) {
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
        run.at(110);
        const std::string_view line = channels.readLine(kChannel);
        run.at(120);
        const std::optional<HeaderLine> header = parseHeaderLine(line);

        if (!header) {
            run.at(140);  // a command line
            lineCount = countUp(lineCount);
            DudiEntry* slot = slotOf(table.selectionCount);
            if (slot && lineCount <= kMaxCommandLines) {
                strings.take(line.size());
                slot->keepLine(line);
            }
            continue;
        }

        run.at(160);  // a header line: the slot before it is complete
        storeLineCount();
        run.at(170);
        lineCount = 0;
        table.selectionCount = countSelection(table.selectionCount);
        DudiEntry* slot = slotOf(table.selectionCount);
        run.at(180);
        std::int16_t colour = 6;

        run.at(190);  // a "#" after "***" and a closing one
        run.at(200);
        if (header->code == HeaderLine::Code::Taken || header->code == HeaderLine::Code::TooLong) {
            run.at(210);  // at most two characters between them
            if (header->code == HeaderLine::Code::Taken) {
                run.at(220);
                colour = roundToInt16(readColourCode(header->codeText));
                run.at(230);
            }
        }
        run.at(250);
        const std::string_view title = header->title.substr(0, kMaxTitleLength);
        if (slot) {
            slot->colour = colour;
            storeText(slot->title, title, strings);
        }
        run.at(270);
    }
    run.at(280);
    storeLineCount();
}

void readDefinitionFile(RunState& run, TextChannels& channels, StringSpace& strings,
                        const BuildProfile& profile) {
    run.at(60);
    channels.open(profile.definitionFileName, kChannel, OpenMode::Input);
    loadDudiTable(run, channels, strings);
    run.at(300);
    channels.close(kChannel);
}

}  // namespace dudi
