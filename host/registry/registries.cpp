/*
 * Routes each platform registration call into the registry of its kind, tagged with what the
 * loader reports as registering at that moment. The constructor keeps the hooks it displaces, and
 * the destructor puts them back. The installed functions hold pointers to this object and to the
 * loader, so the loader must outlive it.
 */
#include "registry/registries.h"

#include "loader/package_loader.h"

namespace host {

Registries::Registries(const PackageLoader& loader) {
  // Every registration is made by the package whose initialization or Register is running
  // (none: the IDE itself).
  const PackageLoader* l = &loader;
  // Registering() is asked inside the function, at each call; read once here, it would tag every
  // later registration alike.
  FPreviousPropertyEditorHook = SetRegisterPropertyEditorHook(
      [this, l](PTypeInfo type, TClass cls, const std::string& name, TPropertyEditorClass editor) {
        PropertyEditors.Register(type, cls, name, editor, l->Registering());
      });
  // The second function of this pair records nothing: it answers lookups from the same registry.
  FPreviousComponentEditorHooks = SetComponentEditorHooks(
      TComponentEditorHooks{[this, l](TClass cls, TComponentEditorClass editor) {
                              ComponentEditors.Register(cls, editor, l->Registering());
                            },
                            [this](TClass cls) { return ComponentEditors.EditorClassFor(cls); }});
  TDesignRegistrationHooks hooks;
  hooks.Components = [this, l](const std::string& page, const std::vector<TClass>& classes) {
    Palette.Register(page, classes, l->Registering());
  };
  hooks.CustomModule = [this, l](TClass cls, TCustomModuleClass module) {
    CustomModules.Register(cls, module, l->Registering());
  };
  hooks.PropertiesInCategory = [this, l](const std::string& category, TClass cls,
                                         const std::vector<std::string>& filters) {
    PropertyCategories.Register(category, cls, filters, l->Registering());
  };
  FPreviousDesignHooks = SetDesignRegistrationHooks(std::move(hooks));
  FPreviousWizardHook = SetRegisterPackageWizardHook([this, l](IntfPtr<IOTAWizard> wizard) {
    Wizards.Register(std::move(wizard), l->Registering());
  });
}

Registries::~Registries() {
  // Once the earlier hooks are back, no installed function points at the registries, which are
  // destroyed after this body.
  SetRegisterPackageWizardHook(std::move(FPreviousWizardHook));
  SetDesignRegistrationHooks(std::move(FPreviousDesignHooks));
  SetComponentEditorHooks(std::move(FPreviousComponentEditorHooks));
  SetRegisterPropertyEditorHook(std::move(FPreviousPropertyEditorHook));
}

// Goes through the kinds in the reverse of the order their hooks were installed.
void Registries::DropPackage(const LoadedPackage& package) {
  Wizards.DropPackage(package);
  PropertyCategories.DropPackage(package);
  CustomModules.DropPackage(package);
  Palette.DropPackage(package);
  ComponentEditors.DropPackage(package);
  PropertyEditors.DropPackage(package);
}

}  // namespace host
