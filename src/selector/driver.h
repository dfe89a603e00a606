// The selector's main sequence, statements 40 to 720, and the one place where
// failures are handled.
#pragma once

#include "selector/build_profile.h"

namespace dudi {

class Display;
class DosConsole;
class DosFiles;
class Keyboard;
class TextStream;

// One run of the selector with the given build and platform. `stream` is the
// display's text stream when the display is one (a stream of characters),
// else none. Returns the exit code: always 0.
int runSelector(const BuildProfile& profile, Display& display, Keyboard& keyboard,
                DosConsole& dosConsole, DosFiles& files, TextStream* stream);

}  // namespace dudi
