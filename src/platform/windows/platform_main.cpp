// The programs on Windows: the console display, or the text stream when
// standard output is not the console; the console keyboard with its control
// handler; the system's drives and files.
#include <memory>

#include "platform/stream_display.h"
#include "platform/windows/console_break.h"
#include "platform/windows/console_display.h"
#include "platform/windows/win32_api.h"
#include "platform/windows/win32_dos_console.h"
#include "platform/windows/win32_files.h"
#include "platform/windows/win32_keyboard.h"
#include "selector/driver.h"

namespace dudi {

int runOnPlatform(const BuildProfile& profile) {
    ConsoleBreak consoleBreak;
    WindowsDosConsole dosConsole;
    std::unique_ptr<Display> display;
    if (dosConsole.standardOutputIsConsole()) {
        display = std::make_unique<ConsoleDisplay>(GetStdHandle(STD_OUTPUT_HANDLE));
    } else {
        display = std::make_unique<StreamDisplay>(
            [&dosConsole](std::string_view bytes) { dosConsole.writeStandardOutput(bytes); },
            "\r\n");
    }
    WindowsKeyboard keyboard(GetStdHandle(STD_INPUT_HANDLE), dosConsole.standardInputIsConsole());
    WindowsFiles files;
    return runSelector(profile, *display, keyboard, dosConsole, files);
}

}  // namespace dudi
