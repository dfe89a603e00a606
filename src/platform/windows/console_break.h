// The console's control events as the control handler reports them. The
// keyboard reads Ctrl+C as the character 03h where the console gives it as a
// key; where it comes as a control event instead, and for Ctrl+Break always,
// the handler notes it here and wakes the keyboard's wait.
//
// Closing the console window, logging off and shutting down are end requests
// (platform/win32_control_events.h decides): until holdEndRequests() the
// system's handler ends the process at once, as it does for the other events.
// From then on the first one is recorded and wakes the keyboard's wait, and
// the handler's thread waits until the run has made its end (finishRun) or
// kEndWait has passed; then the process ends.
//
// One ConsoleBreak at a time: it owns the process's control handler while it
// lives, and the handler's threads reach it through the one pointer the
// system's handler routine (which takes no argument) needs.
#pragma once

#include <atomic>

#include "platform/win32_control_events.h"

namespace dudi {

class ConsoleBreak {
public:
    ConsoleBreak();
    ~ConsoleBreak();
    ConsoleBreak(const ConsoleBreak&) = delete;
    ConsoleBreak& operator=(const ConsoleBreak&) = delete;

    // Whether a break came since the last take or clear. Taken once.
    bool take();
    // Forgets a break that came (the type-ahead is discarded).
    void clear();
    // An event (a HANDLE) that is signalled when a break or an end request comes.
    void* signal() const { return breakEvent_; }

    // From now on close, log-off and shutdown events are held for the run.
    void holdEndRequests();
    // One of them was held: the run is to make its end.
    bool endRequested() const;
    // The run has ended: a handler waiting for it returns, and later events
    // end the process at once again. True when an end request was held; the
    // caller then ends the process as the system's handler would.
    bool finishRun();

    // What the handler does for a control event of type `type` (CTRL_C_EVENT
    // ...): true when it took the event. For a held end request it returns
    // (false) only once the run has ended or kEndWait has passed.
    bool handle(unsigned long type);

private:
    // Written by the handler's threads, read by the keyboard; the events are
    // set after the flags.
    std::atomic<bool> breakCame_{false};
    std::atomic<EndState> endState_{EndState::Free};
    void* breakEvent_;  // auto reset: a break or an end request came
    void* runEnded_;    // manual reset: set once the run has ended
};

}  // namespace dudi
