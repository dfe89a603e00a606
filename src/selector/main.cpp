// One main for the three builds; DUDI_PROFILE names the build's profile.
#include <clocale>
#include <memory>

#include "platform/posix/posix_dos_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/stream_display.h"
#include "platform/posix/terminal_display.h"
#include "selector/build_profile.h"
#include "selector/driver.h"

#include <unistd.h>

int main() {
    std::setlocale(LC_CTYPE, "");
    dudi::PosixDosConsole dosConsole;
    dudi::PosixTerminal terminal;
    std::unique_ptr<dudi::Display> display;
    if (dosConsole.standardOutputIsConsole()) {
        display = std::make_unique<dudi::TerminalDisplay>(STDOUT_FILENO);
    } else {
        display = std::make_unique<dudi::StreamDisplay>(STDOUT_FILENO);
    }
    dudi::PosixKeyboard keyboard(terminal);
    dudi::PosixFiles files(dudi::processEnvironment);
    return dudi::runSelector(dudi::DUDI_PROFILE, *display, keyboard, dosConsole, files);
}
