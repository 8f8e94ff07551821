// Everything packages register with the IDE, one registry per kind. The registries
// install the platform's registration hooks for their lifetime, record which package
// each registration came from, and drop a package's registrations when it unloads,
// before its code goes away.
#pragma once

#include "design/registration.h"
#include "registry/component_editors.h"
#include "registry/custom_modules.h"
#include "registry/palette.h"
#include "registry/property_categories.h"
#include "registry/property_editors.h"
#include "registry/wizards.h"

namespace host {

struct Registries {
  explicit Registries(const PackageLoader& loader);
  ~Registries();
  Registries(const Registries&) = delete;
  Registries& operator=(const Registries&) = delete;
  void DropPackage(const LoadedPackage& package);

  PropertyEditorRegistry PropertyEditors;
  ComponentEditorRegistry ComponentEditors;
  PaletteRegistry Palette;
  CustomModuleRegistry CustomModules;
  WizardRegistry Wizards;
  PropertyCategoryRegistry PropertyCategories;

 private:
  TDesignRegistrationHooks FPreviousDesignHooks;
  TRegisterPackageWizardHook FPreviousWizardHook;
};

}  // namespace host
