// The console's screen operations, direct console output and the hand-back of
// screen and keyboard. The line input is in line_input.cpp.
#include "console/console.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace dudi {

namespace {

constexpr std::chrono::milliseconds kKeyPromptPause{20};

// The screen of the display's model size; the display is asked once.
Screen screenOfDisplay(Display& display) {
    const DisplayGeometry size = display.geometry();
    return Screen(size.rows, size.columns);
}

}  // namespace

Console::Console(Display& display, Keyboard& keyboard, DosConsole& dosConsole, TextStream* stream)
    : display_(display),
      keyboard_(keyboard),
      dosConsole_(dosConsole),
      screen_(screenOfDisplay(display)) {
    screen_.setObserver(this);
    screen_.setTextStream(stream);
}

// Every screen operation begins here: the safe point to act on an end request.
void Console::startScreen() {
    if (keyboard_.endRequested()) {
        throw EndRequested{};
    }
    started_ = true;
}

void Console::clearScreen() {
    startScreen();
    screen_.clearScreen();
}

void Console::moveCursor(int row, int column) {
    startScreen();
    screen_.moveCursor(row, column);
}

void Console::setColour(int foreground, int background) {
    startScreen();
    screen_.setColour(foreground, background);
}

void Console::writeText(std::string_view text) {
    startScreen();
    screen_.writeText(text);
}

void Console::newLine() {
    startScreen();
    screen_.newLine();
}

void Console::tabTo(int column) {
    startScreen();
    screen_.tabTo(column);
}

void Console::writeUsing(std::string_view picture, int number) {
    startScreen();
    screen_.writeUsing(picture, number);
}

void Console::beep() {
    display_.beep();
}

Frame Console::frame(bool cursorVisible, CursorShape shape,
                     std::optional<CursorCell> shownAt) const {
    Frame f;
    f.rows = screen_.rows();
    f.columns = screen_.columns();
    f.cells = screen_.cells();
    // While a wrap is pending the cursor stands on the row's last column.
    const CursorCell at = shownAt.value_or(
        CursorCell{screen_.cursorRow(), std::min(screen_.cursorColumn(), screen_.columns())});
    f.cursorRow = at.row;
    f.cursorColumn = at.column;
    f.cursorVisible = cursorVisible;
    f.cursorShape = shape;
    return f;
}

void Console::flush(bool cursorVisible, CursorShape shape, std::optional<CursorCell> shownAt) {
    if (started_) {
        display_.present(frame(cursorVisible, shape, shownAt));
    }
}

std::optional<Key> Console::nextKey(bool cursorVisible, CursorShape shape,
                                    std::optional<CursorCell> shownAt) {
    keyboard_.expectKeys();
    for (;;) {
        if (!keyboard_.keyWaiting()) {
            flush(cursorVisible, shape, shownAt);
        }
        std::optional<Key> key = keyboard_.readKey();
        if (key && key->code == KeyCode::Redraw) {
            display_.invalidate();
            continue;
        }
        if (!key && keyboard_.endRequested()) {
            throw EndRequested{};
        }
        return key;
    }
}

void Console::directOutput(std::string_view bytes) {
    if (!(started_ && dosConsole_.standardOutputIsConsole())) {
        flush();
        dosConsole_.writeStandardOutput(bytes);
        return;
    }
    for (unsigned char c : bytes) {
        switch (c) {
            case '\r':
                screen_.carriageReturn();
                break;
            case '\n':
                screen_.newLine();
                break;
            case '\a':
                display_.beep();
                break;
            default:
                screen_.writeCharacter(c);
                break;
        }
    }
    flush();
}

bool Console::bothStandardHandlesAreConsole() const {
    return dosConsole_.standardInputIsConsole() && dosConsole_.standardOutputIsConsole();
}

void Console::discardTypeAhead() {
    keyboard_.discardTypeAhead();
}

void Console::keyPrompt() {
    if (!bothStandardHandlesAreConsole()) {
        return;
    }
    keyboard_.expectKeys();
    directOutput("\r\nHit any key to return to system");
    // A pause of fixed length, so that the key that led here is not taken as the answer.
    std::this_thread::sleep_for(kKeyPromptPause);
    keyboard_.discardTypeAhead();
    try {
        nextKey(true, CursorShape::Underline);  // the cursor shows that a key is awaited
    } catch (const EndRequested&) {
        return;  // the end goes on without the key
    }
    directOutput("\r\n");
}

void Console::holdEndRequests() {
    keyboard_.holdEndRequests();
}

void Console::handBack() {
    if (!started_) {
        return;
    }
    screen_.blankBottomRow(0x07);
    screen_.setColour(7, 0);
    display_.release(frame(true, CursorShape::Underline, std::nullopt));
}

}  // namespace dudi
