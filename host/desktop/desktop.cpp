#include "desktop/desktop.h"

namespace host {

Desktop::Desktop() : FPrevious(SetWindowsSystem(this)) {
  if (!Application) Application = FApplication = new TApplication();
}

Desktop::~Desktop() {
  FPosted.clear();
  if (FApplication) {
    // The windows go with their owner; Application stays set while they do.
    TObject::Free(FApplication);
    Application = nullptr;
  }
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

int Desktop::ProcessMessages() {
  int freed = 0;
  for (;;) {
    if (Application && Application->HasReleased()) {
      freed += Application->FreeReleased();
      continue;
    }
    if (FPosted.empty()) break;
    std::function<void()> message = std::move(FPosted.front());
    FPosted.pop_front();
    message();
  }
  return freed;
}

void Desktop::Post(std::function<void()> message) {
  FPosted.push_back(std::move(message));
}

bool Desktop::HasPendingMessages() const noexcept {
  return !FPosted.empty() || (Application && Application->HasReleased());
}

}  // namespace host
