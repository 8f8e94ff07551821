/*
 * Forwards desktop calls to the one system held in gSystem; without one, or with a null window,
 * they return false and do nothing.
 */
#include "winapi/windows.h"

namespace {
TWindowsSystem* gSystem = nullptr;
}

TWindowsSystem::~TWindowsSystem() = default;

// Nothing is deleted here: the previous system goes back to the caller.
TWindowsSystem* SetWindowsSystem(TWindowsSystem* system) noexcept {
  TWindowsSystem* previous = gSystem;
  gSystem = system;
  return previous;
}

BOOL Beep(DWORD frequency, DWORD duration) {
  if (!gSystem) return false;
  gSystem->Beep(frequency, duration);
  // True means forwarded, not that it succeeded.
  return true;
}

HICON LoadIconA(HINSTANCE module, const char* name) {
  if (!name) return nullptr;
  return FindResource(module, RT_GROUP_ICON, name);
}

BOOL SetForegroundWindow(HWND window) {
  if (!gSystem || !window) return false;
  gSystem->SetForegroundWindow(window);
  return true;
}

BOOL InvalidateRect(HWND window, const TRect* rect, BOOL erase) {
  if (!gSystem || !window) return false;
  gSystem->InvalidateRect(window, rect, erase);
  return true;
}
