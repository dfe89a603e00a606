// The console: the text screen (a Screen value shown through the platform's
// Display), the keyboard line input, and direct console output for the
// reports. It owns the screen state: cursor, colour pair, attribute.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "platform/display.h"
#include "platform/dos_console.h"
#include "platform/keyboard.h"

namespace dudi {

// Thrown by the screen operations and the line input when the program was
// asked to end from outside (a hang-up, a termination request): the run ends
// as at END, with nothing more on the screen.
struct EndRequested {};

// A cell of the screen, row and column from 1: where a waiting line input
// shows the cursor when that is not where the screen's cursor stands.
struct CursorCell {
    int row = 1;
    int column = 1;
};

class Console : private ScreenObserver {
public:
    // `stream`, when the display is a stream of characters, takes the written
    // text (the same object as the display, or none).
    Console(Display& display, Keyboard& keyboard, DosConsole& dosConsole, TextStream* stream);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    const Screen& screen() const { return screen_; }

    // The screen operations. The first of them takes the display over. Each
    // throws EndRequested when an end is requested.
    void clearScreen();
    void moveCursor(int row, int column);
    void setColour(int foreground, int background);
    void writeText(std::string_view text);
    void newLine();
    void tabTo(int column);
    void writeUsing(std::string_view picture, int number);

    // Asks one question at the cursor: prints `prompt` and "? ", edits one line
    // and returns the answer taken from it. Raises RunError 62 at the end of a
    // standard input that is not the keyboard; throws BreakRequested for Ctrl+C
    // and Ctrl+Break, EndRequested when an end is requested.
    std::string inputText(std::string_view prompt);

    // The BEL character to the console output (the screen's bell too).
    void beep() override;

    // Bytes through the system's direct console output: at the cursor of the
    // screen once the display is in use and is the terminal, to standard
    // output as they are otherwise. CR and LF act as on a console.
    void directOutput(std::string_view bytes);

    bool bothStandardHandlesAreConsole() const;
    void discardTypeAhead();
    // "Hit any key to return to system", when both standard handles are the
    // console. An end request ends the wait at once.
    void keyPrompt();

    // From now on an end request is the console's to act on (see Keyboard).
    void holdEndRequests();

    // Brings the display in line with the screen (before waiting and at the
    // end), the cursor shown at `shownAt` when given.
    void flush(bool cursorVisible = false, CursorShape shape = CursorShape::Underline,
               std::optional<CursorCell> shownAt = std::nullopt);

    // At every end: row R blanked in (7, 0), colours back to (7, 0), the
    // display handed back. Does nothing to a display that was never used.
    void handBack();

    // Waits for a key, redrawing the display when it reports that what it
    // showed was lost; the cursor as flush() shows it. Empty at the end of a
    // redirected standard input; throws EndRequested when an end is requested.
    std::optional<Key> nextKey(bool cursorVisible, CursorShape shape,
                               std::optional<CursorCell> shownAt = std::nullopt);

private:
    void startScreen();
    Frame frame(bool cursorVisible, CursorShape shape, std::optional<CursorCell> shownAt) const;

    Display& display_;
    Keyboard& keyboard_;
    DosConsole& dosConsole_;
    Screen screen_;
    bool started_ = false;
};

}  // namespace dudi
