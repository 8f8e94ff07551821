// Everything packages register with the IDE, one registry per kind. Each drops what a
// package registered when that package unloads, before the package's code goes away.
#pragma once

#include "registry/component_editors.h"
#include "registry/property_editors.h"

namespace host {

struct Registries {
  explicit Registries(const PackageLoader& loader);
  void DropPackage(const LoadedPackage& package);

  PropertyEditorRegistry PropertyEditors;
  ComponentEditorRegistry ComponentEditors;
};

}  // namespace host
