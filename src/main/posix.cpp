// The programs on POSIX, built once per profile (DUDI_PROFILE): the terminal
// presenter, or the stream display when standard output is not a terminal or
// is a dumb one (terminal_type.h);
// the terminal keyboard in raw mode with its signal handlers; the drive table
// over the host's files.
#include <clocale>
#include <cstdio>
#include <memory>

#include "platform/posix/descriptor_output.h"
#include "platform/posix/locale_character_set.h"
#include "platform/posix/posix_dos_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/posix_terminal.h"
#include "platform/posix/standard_handles.h"
#include "platform/stream_display.h"
#include "platform/terminal_display.h"
#include "platform/terminal_type.h"
#include "selector/build_profile.h"
#include "selector/driver.h"
#include "selector/program_arguments.h"

#include <unistd.h>

int main(int argc, char** argv) {
    using namespace dudi;
    ignoreWriteSignals();  // also for the help: a reader that has gone is no death by SIGPIPE
    if (const auto text =
            informationAsked(DUDI_PROFILE, DUDI_VERSION, argc, argv, ArgumentStyle::Posix)) {
        std::fputs(text->c_str(), stdout);
        return 0;
    }
    openClosedStandardHandles();
    if (!localeNameSettlesCharacterSet()) {
        std::setlocale(LC_CTYPE, "");
    }
    const CharacterSet characterSet = localeCharacterSet();
    PosixTerminal terminal;
    DescriptorOutput consoleOutput(STDOUT_FILENO, &terminal);
    PosixDosConsole dosConsole(consoleOutput, terminal.isTerminal(), consoleOutput.isTerminal());
    std::unique_ptr<Display> display;
    TextStream* stream = nullptr;
    if (dosConsole.standardOutputIsConsole() && terminalTakesEscapes(processEnvironment("TERM"))) {
        display = std::make_unique<TerminalDisplay>(
            consoleOutput, characterSet,
            terminalColours(processEnvironment("COLORTERM"), processEnvironment("DUDI_COLOURS")));
    } else {
        terminal.omitDisplayReset();
        // On a terminal, raw mode has its output processing off: CR LF ends a line.
        const bool terminalOut = dosConsole.standardOutputIsConsole();
        auto streamDisplay = std::make_unique<StreamDisplay>(
            [&consoleOutput](std::string_view bytes) { consoleOutput.write(bytes); },
            terminalOut ? "\r\n" : "\n", characterSet,
            terminalOut ? StreamTarget::Terminal : StreamTarget::FileOrPipe);
        stream = streamDisplay.get();
        display = std::move(streamDisplay);
    }
    PosixFiles files(processDriveRoots());
    // A definition file that waits for its bytes (a FIFO) waits as the
    // keyboard does: the signals that end the run still end it.
    files.waitInputsWith([&terminal](int fd) { terminal.waitReadable(fd); });
    PosixKeyboard keyboard(terminal, characterSet == CharacterSet::Utf8);
    // The left-overs of killed runs are looked for while the menu waits, not
    // when its answer is to be handed off.
    keyboard.whenFirstWaiting([&files] { files.tidyStaging(); });
    return runSelector(DUDI_PROFILE, *display, keyboard, dosConsole, files, stream);
}
