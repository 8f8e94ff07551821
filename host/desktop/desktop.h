// The desktop the packages' Windows calls act on: it records beeps, foreground-window
// requests and invalidated windows in order, so people and tests can see them. It owns the
// application object (the owner of the IDE's windows) and runs the message loop.
//
// The record keeps the newest events only (kKeptEvents of them): it tells what the last
// gestures did, and does not grow with a session of any length.
#pragma once

#include <cstddef>
#include <cstdint>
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

  static constexpr std::size_t kKeptEvents = 4096;

  // The recorded events, oldest first: at most kKeptEvents, the newest ones.
  const std::deque<DesktopEvent>& Events() const noexcept { return FEvents; }
  // How many events there have been since the desktop was made, those no longer kept and
  // those cleared included: the last of Events() is event number EventCount() - 1.
  std::uint64_t EventCount() const noexcept { return FCount; }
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
  void Record(const DesktopEvent& event);

  std::deque<DesktopEvent> FEvents;
  std::uint64_t FCount = 0;
  std::deque<std::function<void()>> FPosted;
  TWindowsSystem* FPrevious;
  TApplication* FApplication = nullptr;
};

}  // namespace host
