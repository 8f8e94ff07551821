// The desktop the packages' Windows calls act on: it records beeps, foreground-window
// requests and invalidated windows in order, so people and tests can see them.
#pragma once

#include <string>
#include <vector>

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

  // Handles pending messages: frees released windows and delivers what waits.
  void ProcessMessages();

 private:
  std::vector<DesktopEvent> FEvents;
  TWindowsSystem* FPrevious;
};

}  // namespace host
