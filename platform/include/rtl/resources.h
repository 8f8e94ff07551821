// Module resources: every library carries a directory of resources (package information,
// version, icons, bitmaps, form files) embedded at build time, found by type and name.
#pragma once

#include <cstddef>
#include <string_view>

#include "rtl/system.h"

struct TResourceEntry {
  const char* Type;
  const char* Name;
  const unsigned char* Data;  // followed by one zero byte not counted in Size
  std::size_t Size;
};

struct TResourceDirectory {
  const TResourceEntry* Entries;
  std::size_t Count;
};

// A module handle is the module's resource directory.
using HINSTANCE = const TResourceDirectory*;
using HMODULE = HINSTANCE;

// The handle of the module (library or program) the calling code is compiled into.
__attribute__((visibility("hidden"))) inline HINSTANCE HInstance() noexcept {
  return &ModuleResources;
}

// Resource types used by the system.
inline constexpr std::string_view RT_RCDATA = "RCDATA";
inline constexpr std::string_view RT_BITMAP = "BITMAP";
inline constexpr std::string_view RT_GROUP_ICON = "GROUP_ICON";
inline constexpr std::string_view RT_VERSION = "VERSION";

// The resource of that type and name in the module (names compare ignoring letter case, as
// resource names do), or null.
PLATFORM_API const TResourceEntry* FindResource(HINSTANCE module, std::string_view type,
                                                std::string_view name) noexcept;

// The bytes of a resource as text.
inline std::string_view ResourceText(const TResourceEntry& entry) noexcept {
  return {reinterpret_cast<const char*>(entry.Data), entry.Size};
}

// The text of a resource, or EResNotFound naming it.
PLATFORM_API std::string_view ResourceText(HINSTANCE module, std::string_view type,
                                           std::string_view name);
