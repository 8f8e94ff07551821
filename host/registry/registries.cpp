#include "registry/registries.h"

namespace host {

Registries::Registries(const PackageLoader& loader)
    : PropertyEditors(loader), ComponentEditors(loader) {}

void Registries::DropPackage(const LoadedPackage& package) {
  ComponentEditors.DropPackage(package);
  PropertyEditors.DropPackage(package);
}

}  // namespace host
