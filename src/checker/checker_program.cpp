/*
 * Runs the checker once and turns its result, or an exception out of it, into an exit status and
 * text on standard error.
 */
#include "checker/checker_program.h"

#include <exception>
#include <new>
#include <sstream>
#include <vector>

#include "checker/printable_text.h"

namespace dudi {

int runCheckerProgram(std::span<const std::string> arguments, CheckerFiles& files,
                      ProgramOutput& output, bool terminal) {
    try {
        const std::vector<std::string_view> views(arguments.begin(), arguments.end());
        std::ostringstream err;
        const int status = runChecker(views, files, output, err, terminal);
        output.error(err.str());
        // Tested after the run has handed over its text: a failed write overrides the status, so a
        // cut-off report does not pass for a working menu.
        if (output.failed()) {
            output.error("dudicheck: the output could not be written\n");
            return kCheckCouldNotRun;
        }
        return status;
    } catch (const std::bad_alloc&) {
        output.error("dudicheck: out of memory\n");
    } catch (const std::exception& e) {
        output.error("dudicheck: " + printableText(e.what()) + "\n");
    } catch (...) {
        output.error("dudicheck: failed\n");
    }
    return kCheckCouldNotRun;
}

}  // namespace dudi
