/*
 * Chooses the editor class for a property from its type, the owning component class and its name.
 * EditorClassFor asks Find for the best registration, then the list filled by SetIdeDefault, and
 * finally DefaultPropertyEditorClass. Find narrows the registrations with TypeMatches and ranks
 * the rest with MoreSpecific. Its result points into the list, so it must not be kept across a
 * later Register or DropPackage.
 */
#include "registry/property_editors.h"

#include <algorithm>

#include "registry/package_entries.h"
#include "rtl/sysutils.h"

namespace host {

void PropertyEditorRegistry::Register(PTypeInfo propertyType, TClass componentClass,
                                      const std::string& propertyName,
                                      TPropertyEditorClass editorClass,
                                      const LoadedPackage* package) {
  if (!propertyType)
    throw EInvalidOperation("RegisterPropertyEditor: no property type given for editor " +
                            std::string(editorClass ? editorClass.get()->Name : "(none)"));
  FRegistrations.push_back(
      PropertyEditorRegistration{propertyType, componentClass, propertyName, editorClass, package});
}

void PropertyEditorRegistry::SetIdeDefault(PTypeInfo classType, TPropertyEditorClass editorClass) {
  FIdeDefaults.emplace_back(classType, editorClass);
}

namespace {
TClass ClassOfType(PTypeInfo type) {
  if (!type || type->Kind != tkClass) return nullptr;
  const TTypeData* data = GetTypeData(type);
  return data ? data->ClassType : nullptr;
}

// Types other than classes match only when both pointers are the same type info; a class type also
// matches a registration for one of its ancestors.
bool TypeMatches(PTypeInfo registered, PTypeInfo property) {
  if (registered == property) return true;
  TClass reg = ClassOfType(registered);
  TClass prop = ClassOfType(property);
  return reg && prop && prop->InheritsFrom(reg);
}

// True when candidate p is a better match than the current choice c (both apply).
bool MoreSpecific(const PropertyEditorRegistration& p, const PropertyEditorRegistration& c,
                  PTypeInfo propertyType) {
  // Winning one test is enough, whatever the others would say: a candidate with a component class
  // replaces a choice that has a property name but no class.
  if (!c.ComponentClass && p.ComponentClass) return true;
  if (c.PropertyName.empty() && !p.PropertyName.empty()) return true;
  if (c.PropertyType != propertyType && p.PropertyType == propertyType) return true;
  TClass pt = ClassOfType(p.PropertyType);
  TClass ct = ClassOfType(c.PropertyType);
  if (pt && ct && pt != ct && pt->InheritsFrom(ct)) return true;
  if (p.ComponentClass && c.ComponentClass && p.ComponentClass != c.ComponentClass &&
      p.ComponentClass->InheritsFrom(c.ComponentClass))
    return true;
  return false;
}
}  // namespace

const PropertyEditorRegistration* PropertyEditorRegistry::Find(
    PTypeInfo propertyType, TClass componentClass, std::string_view propertyName) const {
  const PropertyEditorRegistration* best = nullptr;
  // The latest registration is looked at first, so an earlier one replaces it only when it
  // is strictly more specific.
  for (auto it = FRegistrations.rbegin(); it != FRegistrations.rend(); ++it) {
    const PropertyEditorRegistration& r = *it;
    if (!TypeMatches(r.PropertyType, propertyType)) continue;
    // A null componentClass leaves only registrations made without a component class.
    if (r.ComponentClass && !(componentClass && componentClass->InheritsFrom(r.ComponentClass)))
      continue;
    if (!r.PropertyName.empty() && !SameText(r.PropertyName, propertyName)) continue;
    if (!best || MoreSpecific(r, *best, propertyType)) best = &r;
  }
  return best;
}

TPropertyEditorClass PropertyEditorRegistry::EditorClassFor(PTypeInfo propertyType,
                                                            TClass componentClass,
                                                            std::string_view propertyName) const {
  // A registration found here ends the search even when its editor class is empty.
  if (const PropertyEditorRegistration* r = Find(propertyType, componentClass, propertyName))
    return r->EditorClass;
  // The first match in the order of the SetIdeDefault calls wins, without ranking, so a default
  // for a descendant type takes effect only if set before one for its ancestor.
  for (const auto& [type, editor] : FIdeDefaults)
    if (TypeMatches(type, propertyType)) return editor;
  return DefaultPropertyEditorClass(propertyType);
}

void PropertyEditorRegistry::DropPackage(const LoadedPackage& package) {
  // FIdeDefaults entries carry no package and stay as they are.
  DropPackageEntries(FRegistrations, package);
}

}  // namespace host
