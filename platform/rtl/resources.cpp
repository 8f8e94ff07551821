/*
 * Looks up resources by a linear search of a module's table, as a pointer that may be null or as
 * text that must exist.
 */
#include "rtl/resources.h"

#include "rtl/sysutils.h"

const TResourceEntry* FindResource(HINSTANCE module, std::string_view type,
                                   std::string_view name) noexcept {
  if (!module || name.empty()) return nullptr;
  for (std::size_t i = 0; i < module->Count; ++i) {
    const TResourceEntry& e = module->Entries[i];
    // The type must match exactly, the name only without regard to ASCII case; the first match
    // wins.
    if (type == e.Type && SameText(name, e.Name)) return &e;
  }
  return nullptr;
}

std::string_view ResourceText(HINSTANCE module, std::string_view type, std::string_view name) {
  const TResourceEntry* e = FindResource(module, type, name);
  if (!e) throw EResNotFound("Resource " + std::string(name) + " not found");
  return ResourceText(*e);
}
