/*
 * Sorts a control event into an action and the state that follows, keeping nothing itself. The
 * caller must store the returned state, or a second close would count as the first again.
 */
#include "platform/win32_control_events.h"

namespace dudi {

namespace {

bool isEndRequest(std::uint32_t type) {
    return type == win32::kCtrlCloseEvent || type == win32::kCtrlLogoffEvent ||
           type == win32::kCtrlShutdownEvent;
}

}  // namespace

ControlDecision decideControlEvent(std::uint32_t type, EndState state) {
    if (type == win32::kCtrlCEvent || type == win32::kCtrlBreakEvent) {
        return {ControlAction::Break, state};
    }
    if (!isEndRequest(type)) {
        return {ControlAction::PassOn, state};
    }
    switch (state) {
        case EndState::Held:
            return {ControlAction::RequestEnd, EndState::Requested};
        case EndState::Requested:
            return {ControlAction::AwaitEnd, state};
        case EndState::Free:
        case EndState::Finished:
            break;
    }
    return {ControlAction::PassOn, state};
}

// Only Free changes, so a late call cannot erase a recorded request or reopen a finished run.
EndState holdEnds(EndState state) {
    return state == EndState::Free ? EndState::Held : state;
}

}  // namespace dudi
