#include "platform/posix/posix_dos_console.h"

#include <cerrno>

#include <unistd.h>

namespace dudi {

PosixDosConsole::PosixDosConsole()
    : inputIsConsole_(isatty(STDIN_FILENO) == 1), outputIsConsole_(isatty(STDOUT_FILENO) == 1) {}

void PosixDosConsole::writeStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;  // the direct console output cannot fail; a closed output loses the text
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace dudi
