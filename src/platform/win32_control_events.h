// What the console's control handler does with each control event. Pure: the
// event types come in by value and the end request's state is a plain value,
// so the decisions are checked on every host; the handler applies them.
//
// Ctrl+C and Ctrl+Break are always breaks. Closing the console window,
// logging off and shutting down are end requests: before the run holds them
// (and again once the run has ended) they go on to the system's handler, which
// ends the process at once; while the run holds them, the first one is
// recorded and wakes the keyboard, and the handler waits until the run has
// made its end (or kEndWait has passed) before it lets the system end the
// process. Those that come while one is recorded only wait as well.
#pragma once

#include <chrono>
#include <cstdint>

namespace dudi {

// The control event types, by value.
namespace win32 {
inline constexpr std::uint32_t kCtrlCEvent = 0;
inline constexpr std::uint32_t kCtrlBreakEvent = 1;
inline constexpr std::uint32_t kCtrlCloseEvent = 2;
inline constexpr std::uint32_t kCtrlLogoffEvent = 5;
inline constexpr std::uint32_t kCtrlShutdownEvent = 6;
// The exit code the system's handler ends a process with.
inline constexpr std::uint32_t kStatusControlCExit = 0xC000013A;
}  // namespace win32

// The system ends a process whose handler has not returned within about 5 s of
// a close, log-off or shutdown: the handler's wait stays well inside that.
inline constexpr std::chrono::milliseconds kEndWait{3500};
static_assert(kEndWait < std::chrono::seconds(5));

enum class EndState : std::uint8_t {
    Free,       // end requests end the process at once
    Held,       // end requests are held for the run
    Requested,  // one was held: the run is making its end
    Finished,   // the run has ended: end requests end the process at once again
};

enum class ControlAction : std::uint8_t {
    Break,       // note a break and wake the keyboard; the event is taken
    PassOn,      // leave the event to the system's handler
    RequestEnd,  // wake the keyboard, wait for the run's end, then pass the event on
    AwaitEnd,    // an end is already under way: wait for it, then pass the event on
};

struct ControlDecision {
    ControlAction action;
    EndState next;  // the state after the event
    friend bool operator==(const ControlDecision&, const ControlDecision&) = default;
};

// What control event `type` does in state `state`.
ControlDecision decideControlEvent(std::uint32_t type, EndState state);

// The state once the run holds end requests: Held from Free, else unchanged.
EndState holdEnds(EndState state);

}  // namespace dudi
