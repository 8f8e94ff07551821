#include "desktop/desktop.h"

namespace host {

Desktop::Desktop() : FPrevious(SetWindowsSystem(this)) {}

Desktop::~Desktop() {
  SetWindowsSystem(FPrevious);
}

void Desktop::Beep(DWORD frequency, DWORD duration) {
  FEvents.push_back({DesktopEvent::Beep, frequency, duration});
}

void Desktop::SetForegroundWindow(HWND window) {
  FEvents.push_back({DesktopEvent::Foreground, 0, 0, window});
}

void Desktop::InvalidateRect(HWND window, const TRect* rect, bool erase) {
  FEvents.push_back({DesktopEvent::Invalidate, 0, 0, window, rect == nullptr, erase});
}

std::vector<DesktopEvent> Desktop::EventsOf(DesktopEvent::Kind kind) const {
  std::vector<DesktopEvent> out;
  for (const auto& e : FEvents)
    if (e.What == kind) out.push_back(e);
  return out;
}

void Desktop::ProcessMessages() {}

}  // namespace host
