// The devices a preview draws onto: a display of 25 rows and 80 columns that
// shows nothing (the console's own screen is the picture), a keyboard with no
// keys, and a console whose standard handles are both the console, as when a
// build runs in a terminal, with its direct output going nowhere but the screen.
#pragma once

#include <optional>
#include <string_view>

#include "platform/display.h"
#include "platform/dos_console.h"
#include "platform/keyboard.h"

namespace dudi {

class PreviewDisplay : public Display {
public:
    DisplayGeometry geometry() override { return DisplayGeometry{25, 80}; }
    void present(const Frame& /*frame*/) override {}
    void invalidate() override {}
    void release(const Frame& /*frame*/) override {}
    void beep() override {}
};

class NoKeys : public Keyboard {
public:
    std::optional<Key> readKey() override { return std::nullopt; }
    void discardTypeAhead() override {}
};

class PreviewConsole : public DosConsole {
public:
    bool standardInputIsConsole() const override { return true; }
    bool standardOutputIsConsole() const override { return true; }
    void writeStandardOutput(std::string_view /*bytes*/) override {}
};

}  // namespace dudi
