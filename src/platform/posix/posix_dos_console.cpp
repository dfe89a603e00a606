/*
 * Builds the console from two isatty answers; a closed descriptor gives 0 and counts as no
 * console.
 */
#include "platform/posix/posix_dos_console.h"

#include <unistd.h>

namespace dudi {

PosixDosConsole::PosixDosConsole(DisplayOutput& standardOutput)
    : output_(standardOutput),
      inputIsConsole_(isatty(STDIN_FILENO) == 1),
      outputIsConsole_(isatty(STDOUT_FILENO) == 1) {}

}  // namespace dudi
