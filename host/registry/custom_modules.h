// Custom modules registered by packages (RegisterCustomModule): which designer module a
// form class is designed with.
#pragma once

#include <vector>

#include "design/registration.h"

namespace host {

struct LoadedPackage;

struct CustomModuleRegistration {
  TClass ComponentBaseClass = nullptr;
  TCustomModuleClass ModuleClass;
  const LoadedPackage* Package = nullptr;
};

// Rule: a form class is designed with the module registered for the nearest class it is
// or inherits from; of two registrations for the same class the later wins. A form class
// that inherits from no registered class has no custom module (null).
class CustomModuleRegistry {
 public:
  void Register(TClass componentBaseClass, TCustomModuleClass moduleClass,
                const LoadedPackage* package);
  const CustomModuleRegistration* Find(TClass formClass) const noexcept;
  const std::vector<CustomModuleRegistration>& Registrations() const noexcept {
    return FRegistrations;
  }
  void DropPackage(const LoadedPackage& package);

 private:
  std::vector<CustomModuleRegistration> FRegistrations;
};

}  // namespace host
