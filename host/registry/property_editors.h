// Property editors registered by packages (RegisterPropertyEditor), and the lookup that
// picks the editor class for one property of one component.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design/propedit.h"

namespace host {

struct LoadedPackage;

struct PropertyEditorRegistration {
  PTypeInfo PropertyType = nullptr;
  TClass ComponentClass = nullptr;         // null: any class
  std::string PropertyName;                // empty: every property of the type
  TPropertyEditorClass EditorClass;        // empty: the property is hidden from the inspector
  const LoadedPackage* Package = nullptr;  // the package whose Register made it; null: the IDE
};

// Registrations are kept in the order they were made.
class PropertyEditorRegistry {
 public:
  // Records a registration made by package (null: the IDE itself). A null property type
  // raises EInvalidOperation and records nothing.
  void Register(PTypeInfo propertyType, TClass componentClass, const std::string& propertyName,
                TPropertyEditorClass editorClass, const LoadedPackage* package);

  // The registration that applies to property `propertyName` of type `propertyType` on an
  // object of class `componentClass`, or null when none does.
  //
  // A registration applies when
  //   - its type is the property's type, or both are class types and the property's class
  //     inherits from the registered one;
  //   - its component class is null, or the object's class is it or inherits from it;
  //   - its name is empty, or equals the property's name ignoring letter case.
  // Of those that apply, the later registration wins unless an earlier one is more
  // specific: one that names a component class beats one that does not, one that names
  // the property beats one that does not, an exact type beats an ancestor class type, a
  // nearer class type beats a farther one, and a descendant component class beats its
  // ancestor. So a later registration of equal or more specific scope wins.
  const PropertyEditorRegistration* Find(PTypeInfo propertyType, TClass componentClass,
                                         std::string_view propertyName) const;

  // The IDE's own editor for properties of a class type (and its descendants) that no
  // registration covers, as the collection editor is for every TCollection. It is not a
  // registration: any registration that applies wins over it.
  void SetIdeDefault(PTypeInfo classType, TPropertyEditorClass editorClass);

  // The editor class for the property: the registered one, else the IDE's own default for
  // its class, else the platform's default for the property's kind. Empty when a
  // registration hides the property.
  TPropertyEditorClass EditorClassFor(PTypeInfo propertyType, TClass componentClass,
                                      std::string_view propertyName) const;

  const std::vector<PropertyEditorRegistration>& Registrations() const noexcept {
    return FRegistrations;
  }

  // Drops every registration the package made: their editor classes live in its code.
  void DropPackage(const LoadedPackage& package);

 private:
  std::vector<PropertyEditorRegistration> FRegistrations;
  std::vector<std::pair<PTypeInfo, TPropertyEditorClass>> FIdeDefaults;
};

}  // namespace host
