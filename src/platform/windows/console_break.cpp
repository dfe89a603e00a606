// The control handler runs on a thread of its own, which the system starts
// for each event. The end request's state changes only by
// compare-and-exchange, so a request that comes while the run ends is either
// seen by finishRun or passed on.
#include "platform/windows/console_break.h"

#include "platform/windows/win32_api.h"

namespace dudi {

namespace {

// The ConsoleBreak that owns the handler: the system's handler routine is
// given no pointer of its own.
std::atomic<ConsoleBreak*> owner{nullptr};

BOOL WINAPI onControlEvent(DWORD type) {
    ConsoleBreak* const consoleBreak = owner.load();
    return consoleBreak != nullptr && consoleBreak->handle(type) ? TRUE : FALSE;
}

}  // namespace

ConsoleBreak::ConsoleBreak()
    : breakEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      runEnded_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    owner = this;
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

ConsoleBreak::~ConsoleBreak() {
    SetConsoleCtrlHandler(onControlEvent, FALSE);
    owner = nullptr;
    for (void* event : {breakEvent_, runEnded_}) {
        if (event != nullptr) {
            CloseHandle(event);
        }
    }
}

bool ConsoleBreak::handle(unsigned long type) {
    EndState state = endState_.load();
    ControlDecision decision = decideControlEvent(type, state);
    while (!endState_.compare_exchange_weak(state, decision.next)) {
        decision = decideControlEvent(type, state);
    }
    switch (decision.action) {
        case ControlAction::Break:
            breakCame_ = true;
            SetEvent(breakEvent_);
            return true;
        case ControlAction::PassOn:
            return false;
        case ControlAction::RequestEnd:
            SetEvent(breakEvent_);
            [[fallthrough]];
        case ControlAction::AwaitEnd:
            WaitForSingleObject(runEnded_, static_cast<DWORD>(kEndWait.count()));
            return false;
    }
    return false;
}

bool ConsoleBreak::take() {
    return breakCame_.exchange(false);
}

void ConsoleBreak::clear() {
    breakCame_ = false;
    ResetEvent(breakEvent_);
}

void ConsoleBreak::holdEndRequests() {
    EndState state = endState_.load();
    while (!endState_.compare_exchange_weak(state, holdEnds(state))) {
    }
}

bool ConsoleBreak::endRequested() const {
    return endState_.load() == EndState::Requested;
}

bool ConsoleBreak::finishRun() {
    const bool requested = endState_.exchange(EndState::Finished) == EndState::Requested;
    SetEvent(runEnded_);
    return requested;
}

}  // namespace dudi
