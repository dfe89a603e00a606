// The job alone: what any program that does a whole run of the menu must do,
// and nothing more. The terminal in raw mode, the definition file read, the
// precomputed frame written, the answer read up to its Enter and echoed, the
// hand-off file replaced as the selectors replace it (an unnamed file, named
// through /proc for a moment, swapped with the old file, which then goes), the
// terminal given back. No checks, no signals, no error handling: a yardstick
// for the benchmark, not a program to run.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "floor_frame.h"

int main() {
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);

    char definition[8192];
    const int in = open("selbox1.dat", O_RDONLY);
    while (in >= 0 && read(in, definition, sizeof definition) > 0) {
    }
    close(in);

    ssize_t written = write(STDOUT_FILENO, kFloorFrame, sizeof kFloorFrame);
    char c = 0;
    while (read(STDIN_FILENO, &c, 1) == 1 && c != '\r') {
        written = write(STDOUT_FILENO, &c, 1);
    }

    const int directory = open(".", O_RDONLY | O_DIRECTORY);
    const int staged = openat(directory, ".", O_TMPFILE | O_WRONLY, 0644);
    written = write(staged, "CLS\r\n", 5);
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", staged);
    linkat(AT_FDCWD, path, directory, ".control.bat.0", AT_SYMLINK_FOLLOW);
    close(staged);
    if (renameat2(directory, ".control.bat.0", directory, "control.bat", RENAME_EXCHANGE) == 0) {
        unlinkat(directory, ".control.bat.0", 0);
    } else {
        renameat(directory, ".control.bat.0", directory, "control.bat");
    }
    close(directory);

    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return written < 0;
}
