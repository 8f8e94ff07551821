// Component editors registered by packages (RegisterComponentEditor), and the lookup that
// picks the editor class for a component.
#pragma once

#include <vector>

#include "design/designeditors.h"

namespace host {

struct LoadedPackage;
class PackageLoader;

struct ComponentEditorRegistration {
  TClass ComponentClass = nullptr;
  TComponentEditorClass EditorClass;
  const LoadedPackage* Package = nullptr;  // the package whose Register made it; null: the IDE
};

// Installs the platform's component-editor hooks for its lifetime. Registrations are kept
// in the order they were made.
class ComponentEditorRegistry {
 public:
  explicit ComponentEditorRegistry(const PackageLoader& loader);
  ~ComponentEditorRegistry();
  ComponentEditorRegistry(const ComponentEditorRegistry&) = delete;
  ComponentEditorRegistry& operator=(const ComponentEditorRegistry&) = delete;

  // What the hook calls; records the package being registered. A null component class
  // raises EInvalidOperation.
  void Register(TClass componentClass, TComponentEditorClass editorClass);

  // The registration for a component of class componentClass, or null.
  //
  // A registration applies when componentClass is its class or a descendant of it. Of
  // those that apply, the one for the nearest class wins (a descendant with an editor of
  // its own gets that one, not its ancestor's); between registrations of the same class,
  // the later one wins.
  const ComponentEditorRegistration* Find(TClass componentClass) const;
  // The editor class of that registration; empty (the default editor) when none applies.
  TComponentEditorClass EditorClassFor(TClass componentClass) const;

  const std::vector<ComponentEditorRegistration>& Registrations() const noexcept {
    return FRegistrations;
  }

  // Drops every registration the package made: their editor classes live in its code.
  void DropPackage(const LoadedPackage& package);

 private:
  const PackageLoader& FLoader;
  std::vector<ComponentEditorRegistration> FRegistrations;
  TComponentEditorHooks FPreviousHooks;
};

}  // namespace host
