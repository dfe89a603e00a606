// The menu screen: the framed title, the list of selections in one or two
// columns, the exit box and the prompt box.
#include "selector/dudi_screen.h"

#include <string>
#include <string_view>

#include "console/console.h"
#include "console/run_error.h"
#include "selector/run_state.h"

namespace dudi {

namespace {

// Each is a single byte of code page 437, so a text's size is also its width in columns; the same
// characters in UTF-8 would take three bytes each.
constexpr std::string_view kTopLeft = "\xC9";      // ╔
constexpr std::string_view kTopRight = "\xBB";     // ╗
constexpr std::string_view kVertical = "\xBA";     // ║
constexpr std::string_view kBottomLeft = "\xC8";   // ╚
constexpr std::string_view kBottomRight = "\xBC";  // ╝

// "═" `count` times, as many as a frame's edge has at most.
std::string_view horizontal(int count) {
    static constexpr std::string_view kEdge =
        "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
        "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD";
    // A count beyond the stored edge gives a shorter line, not an error, so a frame wider than 39
    // needs a longer kEdge.
    return kEdge.substr(0, static_cast<std::size_t>(count));
}

// The rest of a frame's top or bottom edge: "═" `count` times, its corner, the line end.
void finishEdge(Console& console, int count, std::string_view corner) {
    console.writeText(horizontal(count));
    console.writeText(corner);
    console.newLine();
}

}  // namespace

// The run.at marks record how far the drawing has come; the driver copies the last one into a
// RunError to find the statement to report. Each mark must therefore stay ahead of the calls it
// covers.
void drawDudiScreen(RunState& run, Console& console, const BuildProfile& profile) {
    // The count may exceed the 32 slots of the table, so entries are touched only in the branches
    // below 33.
    const int n = run.table.selectionCount;

    run.at(350);
    console.clearScreen();
    console.moveCursor(1, 20);
    console.setColour(12, 8);
    run.at(360);
    console.writeText(kTopLeft);
    // "═" 30 times, one character at a time: on the row from column 21 every
    // one fits where the one before left the cursor, so the 30 go as one text.
    console.writeText(horizontal(30));
    console.writeText(kTopRight);
    console.newLine();
    run.at(370);
    console.tabTo(20);
    console.writeText(kVertical);
    console.setColour(14, 0);
    run.at(380);
    console.writeText(profile.title);
    console.setColour(12, 8);
    console.writeText(kVertical);
    console.newLine();
    run.at(390);
    console.tabTo(20);
    console.writeText(kBottomLeft);
    run.at(400);
    finishEdge(console, 30, kBottomRight);

    // An odd count puts the extra entry in the right column: 9 selections give 1 to 4 on the left
    // and 5 to 9 on the right. The row steps keep the list above the boxes at row 21: 8 entries
    // two rows apart end at row 19, and 16 entries one row apart at row 20.
    const int half = n / 2;
    if (n < 9) {
        run.at(420);
        drawSelectionColumn(run, console, 1, n, 20, 2);
    } else if (n < 17) {
        run.at(430);
        drawSelectionColumn(run, console, 1, half, 5, 2);
        run.at(430);
        drawSelectionColumn(run, console, half + 1, n, 45, 2);
    } else if (n < 33) {
        run.at(440);
        drawSelectionColumn(run, console, 1, half, 5, 1);
        run.at(440);
        drawSelectionColumn(run, console, half + 1, n, 45, 1);
    } else {
        run.at(470);
        console.moveCursor(10, 10);
        console.writeText("TOO MANY DUDI SELECTIONS IN DUDI.DAT");
        console.newLine();
        run.at(480);
        console.moveCursor(12, 10);
        console.writeText("THERE MUST BE LESS THAN 33 SELECTIONS");
        console.newLine();
        run.at(490);
        console.tabTo(10);
        console.writeText("IN THE MAIN DUDI");
        console.newLine();
        run.at(500);
        console.directOutput("\r\n");
        // Leaves before the boxes are drawn, so the driver does not go on to ask for a selection.
        throw RunError::stop();
    }

    run.at(511);
    console.moveCursor(21, 50);
    console.setColour(12, 0);
    console.writeText(kTopLeft);
    run.at(512);
    finishEdge(console, 16, kTopRight);
    run.at(513);
    console.moveCursor(22, 50);
    console.writeText(kVertical);
    console.setColour(14, 0);
    run.at(514);
    // The text is 16 characters, as wide as the edges above and below; with its borders the box
    // covers columns 50 to 67.
    console.writeText(" Type X to EXIT ");
    console.setColour(12, 0);
    console.writeText(kVertical);
    console.newLine();
    run.at(515);
    console.moveCursor(23, 50);
    console.writeText(kBottomLeft);
    run.at(516);
    finishEdge(console, 16, kBottomRight);

    run.at(530);
    console.moveCursor(21, 6);
    console.setColour(12, 0);
    console.writeText(kTopLeft);
    run.at(540);
    finishEdge(console, 39, kTopRight);
    run.at(550);
    console.moveCursor(22, 6);
    console.writeText(kVertical);
    console.setColour(14, 0);
    run.at(560);
    // The inside must add up to the edge of 39: 33 characters of text, 5 blanks as the entry field
    // and 1 blank before the border. The field thus lies at columns 40 to 44, and the right border
    // at 46 stays clear of the exit box at 50.
    console.writeText(" Enter your selection please ... ");
    console.setColour(0, 14);
    console.writeText("     ");
    run.at(570);
    console.setColour(12, 0);
    console.writeText(joinTexts(" ", kVertical));
    console.newLine();
    run.at(580);
    console.moveCursor(23, 6);
    console.writeText(kBottomLeft);
    run.at(590);
    // The line end after this corner leaves the cursor at the start of row 24, which callers rely
    // on.
    finishEdge(console, 39, kBottomRight);
}

void drawSelectionColumn(RunState& run, Console& console, int first, int last, int column,
                         int rowStep) {
    run.at(760);
    int row = 5;
    run.at(770);
    // With `first` above `last`, as for an empty table, nothing is drawn.
    for (int i = first; i <= last; ++i) {
        const DudiEntry& entry = run.table.entry(i);
        run.at(780);
        // The row is set afresh for each entry, so the line end after a title does not affect the
        // spacing.
        console.moveCursor(row, column);
        run.at(790);
        console.setColour(entry.colour, 0);
        run.at(800);
        // The number takes four columns and a title at most 30, so an entry begun at column 5 ends
        // by column 38, short of the second column at 45.
        console.writeUsing("##. ", i);
        run.at(810);
        console.writeText(entry.title);
        console.newLine();
        run.at(820);
        row += rowStep;
        run.at(830);
    }
    run.at(840);
}

}  // namespace dudi
