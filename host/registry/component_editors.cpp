/*
 * Keeps component editor registrations in one list and answers a lookup by scanning all of it for
 * the smallest distance up the parent chain. EditorClassFor relies on Find, whose result points
 * into that list and must not be kept across a later Register or DropPackage.
 */
#include "registry/component_editors.h"

#include <algorithm>

#include "registry/package_entries.h"

namespace host {

void ComponentEditorRegistry::Register(TClass componentClass, TComponentEditorClass editorClass,
                                       const LoadedPackage* package) {
  if (!componentClass)
    throw EInvalidOperation("RegisterComponentEditor: no component class given for editor " +
                            std::string(editorClass ? editorClass.get()->Name : "(none)"));
  FRegistrations.push_back({componentClass, editorClass, package});
}

namespace {
// Steps from cls up to ancestor; cls must inherit from ancestor.
int Distance(TClass cls, TClass ancestor) {
  int d = 0;
  // An ancestor outside the chain would yield the length of the whole chain, so Find tests
  // InheritsFrom first.
  for (TClass c = cls; c && c != ancestor; c = c->Parent) ++d;
  return d;
}
}  // namespace

const ComponentEditorRegistration* ComponentEditorRegistry::Find(TClass componentClass) const {
  if (!componentClass) return nullptr;
  const ComponentEditorRegistration* best = nullptr;
  int bestDistance = 0;
  for (const ComponentEditorRegistration& r : FRegistrations) {
    if (!componentClass->InheritsFrom(r.ComponentClass)) continue;
    const int d = Distance(componentClass, r.ComponentClass);
    // The <= lets an equally near entry further down the list replace the current one: distances
    // 2, 1, 1 select the third entry.
    if (!best || d <= bestDistance) {
      best = &r;
      bestDistance = d;
    }
  }
  return best;
}

TComponentEditorClass ComponentEditorRegistry::EditorClassFor(TClass componentClass) const {
  const ComponentEditorRegistration* r = Find(componentClass);
  return r ? r->EditorClass : TComponentEditorClass();
}

void ComponentEditorRegistry::DropPackage(const LoadedPackage& package) {
  DropPackageEntries(FRegistrations, package);
}

}  // namespace host
