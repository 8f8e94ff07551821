/*
 * Puts itself in place as the windows system for as long as it lives, records the calls made to
 * it, and runs a queue of posted messages, freeing released windows before each one.
 */
#include "desktop/desktop.h"

namespace host {

Desktop::Desktop() : FPrevious(SetWindowsSystem(this)) {
  // An application made elsewhere is used but not owned: FApplication stays null and the
  // destructor leaves it alone.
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

void Desktop::Record(const DesktopEvent& event) {
  if (FEvents.size() == kKeptEvents) FEvents.pop_front();
  FEvents.push_back(event);
  ++FCount;
}

void Desktop::Beep(DWORD frequency, DWORD duration) {
  Record({DesktopEvent::Beep, frequency, duration});
}

void Desktop::SetForegroundWindow(HWND window) {
  Record({DesktopEvent::Foreground, 0, 0, window});
}

void Desktop::InvalidateRect(HWND window, const TRect* rect, bool erase) {
  Record({DesktopEvent::Invalidate, 0, 0, window, rect == nullptr, erase});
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
      // Back to the top after freeing, since a window's destruction may release others or post
      // messages.
      continue;
    }
    if (FPosted.empty()) break;
    // Off the queue before it runs: the message may post more or call ProcessMessages itself.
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
