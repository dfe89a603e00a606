/*
 * Runs the selector's screen drawing against the preview devices and copies the console's cells
 * into a MenuPicture. The table comes from an earlier reading, and a failed reading ends the work
 * before any device is made. A RunError thrown while drawing becomes either a stop, whose report
 * goes onto the same screen, or a numbered failure.
 */
#include "checker/menu_preview.h"

#include "checker/definition_disk.h"
#include "checker/preview_devices.h"
#include "console/console.h"
#include "console/program_ends.h"
#include "console/run_error.h"
#include "console/text_channel.h"
#include "selector/dudi_screen.h"
#include "selector/run_state.h"

namespace dudi {

MenuPicture drawMenuPicture(const SelectorReading& reading, const BuildProfile& profile) {
    MenuPicture picture;
    if (reading.failure) {
        return picture;
    }
    PreviewDisplay display;
    NoKeys keyboard;
    PreviewConsole dosConsole;
    Console console(display, keyboard, dosConsole, nullptr);
    DefinitionDisk disk("");
    StringSpace strings;
    TextChannels channels(disk, strings);
    // Stands outside the try because the handler reads the failure point left in it.
    RunState run;
    run.table = reading.table;

    try {
        drawDudiScreen(run, console, profile);
        picture.end = MenuPicture::End::Prompt;
    } catch (RunError& error) {
        error.setFailurePoint(run.failurePoint);
        picture.statement = kStatementTable.lookup(run.failurePoint).value_or(0);
        if (error.kind() == RunErrorKind::Stop) {
            // The stop report and the key prompt land on the screen, as in a terminal.
            ProgramEnds(console, channels, profile.moduleName)
                .fatalReport(error, picture.statement);
            picture.end = MenuPicture::End::Stop;
        } else {
            picture.end = MenuPicture::End::Failure;
            picture.errorNumber = error.number();
        }
    }
    // Reached after a RunError too, so the picture then holds what was drawn up to it.
    const Screen& screen = console.screen();
    picture.rows = screen.rows();
    picture.columns = screen.columns();
    picture.cells = screen.cells();
    return picture;
}

}  // namespace dudi
