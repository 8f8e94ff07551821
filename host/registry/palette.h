// The component palette: pages of components registered by packages (RegisterComponents).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/resources.h"
#include "rtl/system.h"

namespace host {

struct LoadedPackage;

struct PaletteEntry {
  TClass Class = nullptr;
  const LoadedPackage* Package = nullptr;  // null: registered by the IDE itself
  // The bitmap resource named by the class name in upper case in the registering
  // package's resources, or null when the package carries none.
  const TResourceEntry* Bitmap = nullptr;
};

struct PalettePage {
  std::string Name;
  std::vector<PaletteEntry> Components;
};

// Rules:
//   - pages appear in the order in which they were first named; page names compare
//     exactly;
//   - a page lists its components in registration order;
//   - a class that is already on the palette is not added again: its first registration
//     stands, on whichever page it was;
//   - a page whose last component goes (its package unloads) goes with it.
class PaletteRegistry {
 public:
  void Register(const std::string& page, const std::vector<TClass>& classes,
                const LoadedPackage* package);
  const std::vector<PalettePage>& Pages() const noexcept { return FPages; }
  const PalettePage* FindPage(std::string_view name) const noexcept;
  const PaletteEntry* Find(TClass cls) const noexcept;
  void DropPackage(const LoadedPackage& package);

 private:
  std::vector<PalettePage> FPages;
};

}  // namespace host
