// The floor: a program that writes one precomputed frame of the menu and ends.
#include <unistd.h>

#include "floor_frame.h"

int main() {
    const ssize_t written = write(STDOUT_FILENO, kFloorFrame, sizeof kFloorFrame);
    return written == static_cast<ssize_t>(sizeof kFloorFrame) ? 0 : 1;
}
