// The programs on Windows, built once per profile (DUDI_PROFILE): the console display, or the text
// stream when standard output is not the console; the console keyboard with its control handler;
// the system's drives and files. A run ended by closing the console (a log-off, a shutdown) ends
// the process once it has made its end, with the exit code the system's handler gives.
#include <cstdio>
#include <memory>

#include "platform/stream_display.h"
#include "platform/win32_control_events.h"
#include "platform/windows/console_break.h"
#include "platform/windows/console_display.h"
#include "platform/windows/win32_api.h"
#include "platform/windows/win32_dos_console.h"
#include "platform/windows/win32_files.h"
#include "platform/windows/win32_keyboard.h"
#include "selector/build_profile.h"
#include "selector/driver.h"
#include "selector/program_arguments.h"

namespace dudi {

namespace {

// The run, its console given back (mode and screen) before the handler's wait ends.
int runInConsole(const BuildProfile& profile, const StandardHandles& handles,
                 ConsoleBreak& consoleBreak) {
    WindowsDosConsole dosConsole(handles);
    std::unique_ptr<Display> display;
    TextStream* stream = nullptr;
    if (dosConsole.standardOutputIsConsole()) {
        display = std::make_unique<ConsoleDisplay>(handles.output);
    } else {
        auto streamDisplay = std::make_unique<StreamDisplay>(
            [&dosConsole](std::string_view bytes) { dosConsole.writeStandardOutput(bytes); },
            "\r\n");
        stream = streamDisplay.get();
        display = std::move(streamDisplay);
    }
    WindowsFiles files;
    WindowsKeyboard keyboard(consoleBreak, handles.input, dosConsole.standardInputIsConsole());
    keyboard.whenFirstWaiting([&files] { files.tidyStaging(); });
    return runSelector(profile, *display, keyboard, dosConsole, files, stream);
}

}  // namespace

}  // namespace dudi

int main(int argc, char** argv) {
    using namespace dudi;
    if (const auto text =
            informationAsked(DUDI_PROFILE, DUDI_VERSION, argc, argv, ArgumentStyle::Windows)) {
        std::fputs(text->c_str(), stdout);
        return 0;
    }
    // Before any handle of the program's own is made (see StandardHandles).
    const StandardHandles handles = StandardHandles::ofProcess();
    ConsoleBreak consoleBreak;
    const int status = runInConsole(DUDI_PROFILE, handles, consoleBreak);
    if (consoleBreak.finishRun()) {
        ExitProcess(win32::kStatusControlCExit);  // as the system's handler would, at once
    }
    return status;
}
