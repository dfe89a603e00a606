// Ctrl+C and Ctrl+Break as the console's control handler reports them. The
// keyboard reads Ctrl+C as the character 03h where the console gives it as a
// key; where it comes as a control event instead, and for Ctrl+Break always,
// the handler notes it here and wakes the keyboard's wait.
//
// One ConsoleBreak at a time: it owns the process's control handler for
// Ctrl+C and Ctrl+Break while it lives. Other events (closing the console,
// logging off) go on to the system's handler, which ends the process.
#pragma once

namespace dudi {

class ConsoleBreak {
public:
    ConsoleBreak();
    ~ConsoleBreak();
    ConsoleBreak(const ConsoleBreak&) = delete;
    ConsoleBreak& operator=(const ConsoleBreak&) = delete;

    // Whether a break came since the last take or clear. Taken once.
    static bool take();
    // Forgets a break that came (the type-ahead is discarded).
    static void clear();
    // An event (a HANDLE) that is signalled when a break comes.
    static void* signal();

    // What the handler does for a control event of type `type` (CTRL_C_EVENT
    // ...): true when it took the event.
    static bool handle(unsigned long type);
};

}  // namespace dudi
