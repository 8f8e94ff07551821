// Component editors registered by packages (RegisterComponentEditor), and the lookup that
// picks the editor class for a component.
#pragma once

#include <vector>

#include "design/designeditors.h"

namespace host {

struct LoadedPackage;

struct ComponentEditorRegistration {
  TClass ComponentClass = nullptr;
  TComponentEditorClass EditorClass;
  const LoadedPackage* Package = nullptr;  // the package whose Register made it; null: the IDE
};

// Registrations are kept in the order they were made.
class ComponentEditorRegistry {
 public:
  // Records a registration made by package (null: the IDE itself). A null component class
  // raises EInvalidOperation and records nothing.
  void Register(TClass componentClass, TComponentEditorClass editorClass,
                const LoadedPackage* package);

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
  std::vector<ComponentEditorRegistration> FRegistrations;
};

}  // namespace host
