// The few Windows calls the packages make. The desktop they act on is the host's: it
// installs a TWindowsSystem that records beeps and window calls; without one they do
// nothing.
#pragma once

#include <cstdint>

#include "rtl/resources.h"
#include "rtl/system.h"
#include "rtl/types.h"

struct HWND__;
using HWND = HWND__*;
using HICON = const TResourceEntry*;  // an icon handle is its resource entry; 0 is none
using BOOL = bool;
using DWORD = std::uint32_t;

class PLATFORM_API TWindowsSystem {
 public:
  virtual ~TWindowsSystem();
  virtual void Beep(DWORD frequency, DWORD duration) = 0;
  virtual void SetForegroundWindow(HWND window) = 0;
  virtual void InvalidateRect(HWND window, const TRect* rect, bool erase) = 0;
};

// Installs the desktop the calls below act on (null: none); returns the previous one.
PLATFORM_API TWindowsSystem* SetWindowsSystem(TWindowsSystem* system) noexcept;

PLATFORM_API BOOL Beep(DWORD frequency, DWORD duration);
// The icon group of that name among the module's own resources, or null (also for an empty
// name or a null module).
PLATFORM_API HICON LoadIconA(HINSTANCE module, const char* name);
PLATFORM_API BOOL SetForegroundWindow(HWND window);
PLATFORM_API BOOL InvalidateRect(HWND window, const TRect* rect, BOOL erase);
