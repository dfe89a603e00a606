// The selector's main sequence, statements 40 to 720, and the one place where
// failures are handled.
#pragma once

#include "selector/build_profile.h"

namespace dudi {

class Display;
class DosConsole;
class DosFiles;
class Keyboard;

// One run of the selector with the given build and platform. Returns the exit code: always 0.
int runSelector(const BuildProfile& profile, Display& display, Keyboard& keyboard,
                DosConsole& dosConsole, DosFiles& files);

// One run of the selector on this platform's display, keyboard, console and
// files: defined once per platform, in src/platform/<platform>/platform_main.cpp.
int runOnPlatform(const BuildProfile& profile);

}  // namespace dudi
