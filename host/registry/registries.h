// Everything packages register with the IDE, one registry per kind. The registries are
// plain containers; Registries installs the platform's registration hooks for its
// lifetime, records with each registration the package whose initialization or Register
// made it, and drops a package's registrations when it unloads, before its code goes away.
#pragma once

#include "design/designeditors.h"
#include "design/propedit.h"
#include "design/registration.h"
#include "registry/component_editors.h"
#include "registry/custom_modules.h"
#include "registry/palette.h"
#include "registry/property_categories.h"
#include "registry/property_editors.h"
#include "registry/wizards.h"
#include "toolsapi/toolsapi.h"

namespace host {

class PackageLoader;

struct Registries {
  explicit Registries(const PackageLoader& loader);
  // Puts back the hooks that were installed before.
  ~Registries();
  Registries(const Registries&) = delete;
  Registries& operator=(const Registries&) = delete;
  // Forgets every registration of every kind that the package made.
  void DropPackage(const LoadedPackage& package);

  PropertyEditorRegistry PropertyEditors;
  ComponentEditorRegistry ComponentEditors;
  PaletteRegistry Palette;
  CustomModuleRegistry CustomModules;
  WizardRegistry Wizards;
  PropertyCategoryRegistry PropertyCategories;

 private:
  TRegisterPropertyEditorHook FPreviousPropertyEditorHook;
  TComponentEditorHooks FPreviousComponentEditorHooks;
  TDesignRegistrationHooks FPreviousDesignHooks;
  TRegisterPackageWizardHook FPreviousWizardHook;
};

}  // namespace host
