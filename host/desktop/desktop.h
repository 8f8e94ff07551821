// The desktop the packages' Windows calls act on: it records beeps, foreground-window
// requests and invalidated windows in order, so people and tests can see them. It owns the
// application object (the owner of the IDE's windows) and runs the message loop.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "vcl/forms.h"
#include "winapi/windows.h"

namespace host {

struct DesktopEvent {
  enum Kind { Beep, Foreground, Invalidate } What;
  DWORD Frequency = 0;       // Beep
  DWORD Duration = 0;        // Beep
  HWND Window = nullptr;     // Foreground, Invalidate
  bool WholeClient = false;  // Invalidate: no rectangle given
  bool Erase = false;        // Invalidate
};

class Desktop : public TWindowsSystem {
 public:
  Desktop();
  ~Desktop() override;
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  void Beep(DWORD frequency, DWORD duration) override;
  void SetForegroundWindow(HWND window) override;
  void InvalidateRect(HWND window, const TRect* rect, bool erase) override;

  const std::vector<DesktopEvent>& Events() const noexcept { return FEvents; }
  std::vector<DesktopEvent> EventsOf(DesktopEvent::Kind kind) const;
  void ClearEvents() { FEvents.clear(); }

  // Handles pending messages until none is left: frees released windows, then delivers
  // the posted messages in the order they were posted (a message may post or release
  // more). Returns the number of windows freed.
  int ProcessMessages();
  // Queues a message for the next ProcessMessages.
  void Post(std::function<void()> message);
  bool HasPendingMessages() const noexcept;

 private:
  std::vector<DesktopEvent> FEvents;
  std::deque<std::function<void()>> FPosted;
  TWindowsSystem* FPrevious;
  TApplication* FApplication = nullptr;
};

}  // namespace host
