// One run of a build over in-memory platform services, for tests.
#pragma once

#include <string>

#include "fakes/memory_display.h"
#include "fakes/memory_dos_console.h"
#include "fakes/memory_files.h"
#include "fakes/scripted_keyboard.h"
#include "selector/build_profile.h"
#include "selector/driver.h"

namespace dudi::test {

struct SelectorHarness {
    MemoryDisplay display;
    ScriptedKeyboard keyboard;
    // Standard input is not the console (no key prompt); the reports go to `dos.out`.
    MemoryDosConsole dos{false, false};
    MemoryFiles files;

    int run(const BuildProfile& profile = kSELBOX1) {
        return runSelector(profile, display, keyboard, dos, files, &display);
    }

    std::string& file(const std::string& resolvedName) { return files.files[resolvedName]; }
    bool exists(const std::string& resolvedName) const {
        return files.files.count(resolvedName) != 0;
    }
};

}  // namespace dudi::test
