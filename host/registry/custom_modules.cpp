/*
 * Stores custom module registrations and finds the one for a form class by walking up its parent
 * chain.
 */
#include "registry/custom_modules.h"

#include "registry/package_entries.h"

namespace host {

void CustomModuleRegistry::Register(TClass componentBaseClass, TCustomModuleClass moduleClass,
                                    const LoadedPackage* package) {
  if (!componentBaseClass) throw EInvalidOperation("A custom module needs a form class");
  FRegistrations.push_back({componentBaseClass, moduleClass, package});
}

const CustomModuleRegistration* CustomModuleRegistry::Find(TClass formClass) const noexcept {
  // With the class chain as the outer loop, an old registration for the form class itself beats a
  // newer one for its parent.
  for (TClass c = formClass; c; c = c->Parent)
    for (auto it = FRegistrations.rbegin(); it != FRegistrations.rend(); ++it)
      if (it->ComponentBaseClass == c) return &*it;
  return nullptr;
}

void CustomModuleRegistry::DropPackage(const LoadedPackage& package) {
  DropPackageEntries(FRegistrations, package);
}

}  // namespace host
