// The standard handles as the program needs them, set up first thing in main.
#pragma once

namespace dudi {

// Opens /dev/null on each of standard input, output and error that is closed,
// so that no descriptor the program opens takes one of them: a closed input
// is an input at its end, a closed output takes what is written silently.
void openClosedStandardHandles();

// Writing to a pipe whose reader has gone fails (EPIPE), and a write past the
// file-size limit comes up short (SIGXFSZ), instead of ending the process.
// Set once for the whole run: the process ends anyway.
void ignoreWriteSignals();

}  // namespace dudi
