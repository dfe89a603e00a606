// The control handler runs on a thread of its own, which the system starts
// for each event: the flag is atomic and the event is set after it.
#include "platform/windows/console_break.h"

#include <atomic>

#include "platform/windows/win32_api.h"

namespace dudi {

namespace {

// The handler's state: written by the handler's thread, read by the keyboard.
std::atomic<bool> breakCame{false};
std::atomic<HANDLE> breakEvent{nullptr};

BOOL WINAPI onControlEvent(DWORD type) {
    return ConsoleBreak::handle(type) ? TRUE : FALSE;
}

}  // namespace

bool ConsoleBreak::handle(unsigned long type) {
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) {
        return false;
    }
    breakCame = true;
    if (HANDLE event = breakEvent.load()) {
        SetEvent(event);
    }
    return true;
}

ConsoleBreak::ConsoleBreak() {
    breakCame = false;
    breakEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

ConsoleBreak::~ConsoleBreak() {
    SetConsoleCtrlHandler(onControlEvent, FALSE);
    if (HANDLE event = breakEvent.exchange(nullptr)) {
        CloseHandle(event);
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

}  // namespace dudi
