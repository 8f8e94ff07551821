/*
 * Groups registered component classes into named pages, and finds or drops them by scanning those
 * pages. Register consults Find before adding, which keeps a class unique across the whole
 * palette.
 */
#include "registry/palette.h"

#include <algorithm>

#include "loader/package_loader.h"
#include "registry/package_entries.h"
#include "rtl/sysutils.h"

namespace host {

void PaletteRegistry::Register(const std::string& page, const std::vector<TClass>& classes,
                               const LoadedPackage* package) {
  auto it = std::find_if(FPages.begin(), FPages.end(),
                         [&](const PalettePage& p) { return p.Name == page; });
  if (it == FPages.end()) it = FPages.insert(FPages.end(), PalettePage{page, {}});
  for (TClass cls : classes) {
    // Each class is added before the next is tested, so a duplicate within the same call is
    // skipped too.
    if (Find(cls)) continue;
    const TResourceEntry* bitmap =
        package ? FindResource(package->Module, RT_BITMAP, UpperCase(cls->Name)) : nullptr;
    it->Components.push_back({cls, package, bitmap});
  }
  // A page from an earlier call has at least one entry, so only a page created above can go here,
  // as when every class given is already on another page.
  if (it->Components.empty()) FPages.erase(it);
}

const PalettePage* PaletteRegistry::FindPage(std::string_view name) const noexcept {
  for (const auto& p : FPages)
    if (p.Name == name) return &p;
  return nullptr;
}

const PaletteEntry* PaletteRegistry::Find(TClass cls) const noexcept {
  for (const auto& p : FPages)
    for (const auto& e : p.Components)
      if (e.Class == cls) return &e;
  return nullptr;
}

void PaletteRegistry::DropPackage(const LoadedPackage& package) {
  for (auto& p : FPages) DropPackageEntries(p.Components, package);
  std::erase_if(FPages, [](const PalettePage& p) { return p.Components.empty(); });
}

}  // namespace host
