// The control handler runs on a thread of its own, which the system starts
// for each event: the flags are atomic and the event is set after them. The
// end request's state changes only by compare-and-exchange, so a request
// that comes while the run ends is either seen by finishRun or passed on.
#include "platform/windows/console_break.h"

#include <atomic>

#include "platform/win32_control_events.h"
#include "platform/windows/win32_api.h"

namespace dudi {

namespace {

// The handler's state: written by the handler's thread, read by the keyboard.
std::atomic<bool> breakCame{false};
std::atomic<HANDLE> breakEvent{nullptr};
std::atomic<EndState> endState{EndState::Free};
std::atomic<HANDLE> runEnded{nullptr};  // manual reset: set once the run has ended

BOOL WINAPI onControlEvent(DWORD type) {
    return ConsoleBreak::handle(type) ? TRUE : FALSE;
}

void wakeKeyboard() {
    if (HANDLE event = breakEvent.load()) {
        SetEvent(event);
    }
}

}  // namespace

bool ConsoleBreak::handle(unsigned long type) {
    EndState state = endState.load();
    ControlDecision decision = decideControlEvent(type, state);
    while (!endState.compare_exchange_weak(state, decision.next)) {
        decision = decideControlEvent(type, state);
    }
    switch (decision.action) {
        case ControlAction::Break:
            breakCame = true;
            wakeKeyboard();
            return true;
        case ControlAction::PassOn:
            return false;
        case ControlAction::RequestEnd:
            wakeKeyboard();
            [[fallthrough]];
        case ControlAction::AwaitEnd:
            if (HANDLE ended = runEnded.load()) {
                WaitForSingleObject(ended, static_cast<DWORD>(kEndWait.count()));
            }
            return false;
    }
    return false;
}

ConsoleBreak::ConsoleBreak() {
    breakCame = false;
    endState = EndState::Free;
    breakEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    runEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

ConsoleBreak::~ConsoleBreak() {
    SetConsoleCtrlHandler(onControlEvent, FALSE);
    for (std::atomic<HANDLE>* event : {&breakEvent, &runEnded}) {
        if (HANDLE handle = event->exchange(nullptr)) {
            CloseHandle(handle);
        }
    }
}

bool ConsoleBreak::take() {
    return breakCame.exchange(false);
}

void ConsoleBreak::clear() {
    breakCame = false;
    if (HANDLE event = breakEvent.load()) {
        ResetEvent(event);
    }
}

void* ConsoleBreak::signal() {
    return breakEvent.load();
}

void ConsoleBreak::holdEndRequests() {
    EndState state = endState.load();
    while (!endState.compare_exchange_weak(state, holdEnds(state))) {
    }
}

bool ConsoleBreak::endRequested() {
    return endState.load() == EndState::Requested;
}

bool ConsoleBreak::finishRun() {
    const bool requested = endState.exchange(EndState::Finished) == EndState::Requested;
    if (HANDLE ended = runEnded.load()) {
        SetEvent(ended);
    }
    return requested;
}

}  // namespace dudi
