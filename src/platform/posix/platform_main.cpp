// The programs on POSIX: the terminal presenter, or the stream display when
// standard output is not a terminal; the terminal keyboard in raw mode with
// its signal handlers; the drive table over the host's files.
#include <clocale>
#include <memory>

#include "platform/posix/locale_character_set.h"
#include "platform/posix/posix_dos_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/terminal_display.h"
#include "platform/stream_display.h"
#include "selector/driver.h"

#include <unistd.h>

namespace dudi {

int runOnPlatform(const BuildProfile& profile) {
    if (!localeNameSettlesCharacterSet()) {
        std::setlocale(LC_CTYPE, "");
    }
    PosixDosConsole dosConsole;
    PosixTerminal terminal;
    std::unique_ptr<Display> display;
    if (dosConsole.standardOutputIsConsole()) {
        display = std::make_unique<TerminalDisplay>(STDOUT_FILENO);
    } else {
        std::shared_ptr<DisplayOutput> output = descriptorOutput(STDOUT_FILENO);
        display = std::make_unique<StreamDisplay>(
            [output](std::string_view bytes) { output->write(bytes); }, "\n", localeCharacterSet());
    }
    PosixKeyboard keyboard(terminal);
    PosixFiles files(processEnvironment);
    return runSelector(profile, *display, keyboard, dosConsole, files);
}

}  // namespace dudi
