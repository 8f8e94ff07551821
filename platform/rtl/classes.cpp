/*
 * Implements the ownership tree, free notifications and string lists that the component classes
 * rest on. An owner holds its components in creation order and frees them from the back, while
 * pairs that asked for free notification stand in each other's lists, so whichever goes first can
 * tell the other. Constructing, moving and freeing a component go through InsertComponent and
 * RemoveComponent, which keep the owner pointer, the list and the owner's published field in step.
 * Names are checked against the current owner when they are set. The string lists check every
 * index before touching their storage.
 */
#include "rtl/classes.h"

#include <algorithm>

#include "rtl/resources.h"
#include "rtl/sysutils.h"

IMPLEMENT_CLASS(TPersistent);
IMPLEMENT_CLASS(TComponent);
IMPLEMENT_CLASS(TStrings);
IMPLEMENT_CLASS(TStringList);

// --- TPersistent -----------------------------------------------------------------------

void TPersistent::Assign(TPersistent* source) {
  // Reached when no override accepts the source; a null source is reported as "nil".
  throw EConvertError("Cannot assign a " + (source ? source->ClassName() : std::string("nil")) +
                      " to a " + ClassName());
}

TPersistent* TPersistent::GetOwner() {
  return nullptr;
}

std::string TPersistent::GetNamePath() {
  return ClassName();
}

// --- TComponent ------------------------------------------------------------------------

bool IsValidIdent(std::string_view ident) noexcept {
  // ASCII letters, digits and underscore only, with no leading digit: "Button_1" passes, "1Button"
  // and "" fail.
  if (ident.empty()) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(ident[0])) return false;
  return std::all_of(ident.begin() + 1, ident.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

TComponent::TComponent(TComponent* owner) {
  // The owner's opInsert notification runs from here, before derived constructors have run and
  // while the name is still empty.
  if (owner) owner->InsertComponent(this);
}

void TComponent::BeforeDestruction() {
  SetComponentStateFlag(csDestroying, true);
}

TComponent::~TComponent() {
  // Must come before the loops below: ClearReference tests this flag and then leaves the fields of
  // a dying owner alone.
  SetComponentStateFlag(csDestroying, true);
  // Tell every component that asked for it; each removes its own entry in turn.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    // Both entries are taken out before the call, so the loop ends and the other component keeps
    // no pointer to this one.
    FFreeNotifies.pop_back();
    // Each is listed once; searched from the end, where a component freed with its owner
    // (the last created first) stands in a list that watches many.
    auto& theirs = other->FFreeNotifies;
    if (auto it = std::find(theirs.rbegin(), theirs.rend(), this); it != theirs.rend())
      theirs.erase(std::next(it).base());
    // The derived parts of this object are already destroyed here, so a handler may compare the
    // pointer but not use it as its former class.
    other->Notification(this, opRemove);
  }
  // Owned components go first, the last created first.
  while (!FComponents.empty()) {
    TComponent* child = FComponents.back();
    child->SetComponentStateFlag(csDestroying, true);
    // Detaching first clears the child's FOwner, so its destructor does not call back into this
    // list.
    RemoveComponent(child);
    delete child;
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FComponents[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(std::string_view name) const noexcept {
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName, name)) return c;
  return nullptr;
}

void TComponent::SetName(const std::string& name) {
  if (name == FName) return;
  if (!name.empty() && !IsValidIdent(name))
    throw EComponentError("'" + name + "' is not a valid component name");
  if (FOwner && !name.empty()) {
    TComponent* other = FOwner->FindComponent(name);
    // The lookup ignores case, so renaming "button1" to "Button1" finds the component itself,
    // which is no clash.
    if (other && other != this)
      throw EComponentError("A component named " + name + " already exists");
  }
  FName = name;
}

void TComponent::InsertComponent(TComponent* component) {
  // Inserting a component its owner already holds moves it to the end, with opRemove followed by
  // opInsert.
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  component->FOwner = this;
  FComponents.push_back(component);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  // Searched from the end: components go last-created first when their owner is freed.
  if (std::find(FComponents.rbegin(), FComponents.rend(), component) == FComponents.rend()) return;
  Notification(component, opRemove);
  ClearReference(component);
  // Looked up again because the notification and the field's setter may have changed the list,
  // which would invalidate an earlier iterator.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
  if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
  component->FOwner = nullptr;
}

void TComponent::Notification(TComponent*, TOperation) {}

// The owner's published object property of the component's name (a form's field, which the
// form reader binds) holds it no longer once the component leaves the owner, so nothing
// reads it after it is freed. An owner that is itself going is left alone.
void TComponent::ClearReference(TComponent* component) {
  if (component->FName.empty() || FComponentState.Contains(csDestroying)) return;
  PPropInfo field = GetPropInfo(ClassType(), component->FName);
  if (!field || !field->PropType || field->PropType->Kind != tkClass || !field->GetObj ||
      !field->SetObj)
    return;
  // A field that by now holds another object keeps it.
  if (field->GetObj(this) == component) field->SetObj(this, nullptr);
}

void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  // Entries are added and removed in pairs, so checking one side is enough to prevent duplicates
  // on both.
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), component) == FFreeNotifies.end()) {
    FFreeNotifies.push_back(component);
    component->FFreeNotifies.push_back(this);
  }
}

void TComponent::Loaded() {
  SetComponentStateFlag(csLoading, false);
}

void TComponent::SetDesigning(bool designing, bool children) {
  SetComponentStateFlag(csDesigning, designing);
  if (children)
    for (TComponent* c : FComponents) c->SetDesigning(designing, true);
}

void TComponent::SetLoading(bool loading) {
  SetComponentStateFlag(csLoading, loading);
}

void TComponent::SetComponentStateFlag(TComponentStateFlag flag, bool on) noexcept {
  if (on)
    FComponentState.Include(flag);
  else
    FComponentState.Exclude(flag);
}

std::string TComponent::GetNamePath() {
  return FName;
}

TPersistent* TComponent::GetOwner() {
  return FOwner;
}

// --- string lists ----------------------------------------------------------------------

TStrings::~TStrings() = default;

int TStrings::IndexOf(std::string_view value) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Get(i), value)) return i;
  return -1;
}

std::string TStrings::Text() const {
  std::string out;
  for (int i = 0; i < Count(); ++i) {
    out += Get(i);
    // The last line is terminated too: "a", "b" gives "a\r\nb\r\n", and an empty list gives "".
    out += "\r\n";
  }
  return out;
}

void TStrings::Assign(TPersistent* source) {
  if (auto* other = ObjectAs<TStrings>(source)) {
    // Without this check, Clear would empty the source before it is copied.
    if (other == this) return;
    Clear();
    for (int i = 0; i < other->Count(); ++i) Add(other->Get(i));
    return;
  }
  TPersistent::Assign(source);
}

TStringList::~TStringList() = default;

void TStringList::CheckIndex(int index, bool allowEnd) const {
  // With three items the valid range is 0 to 2, or 0 to 3 with allowEnd; an empty list gives a
  // limit of -1, which rejects every index.
  const int limit = allowEnd ? Count() : Count() - 1;
  if (index < 0 || index > limit)
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

const std::string& TStringList::Get(int index) const {
  CheckIndex(index);
  return FItems[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const std::string& value) {
  CheckIndex(index);
  FItems[static_cast<std::size_t>(index)] = value;
}

int TStringList::Add(const std::string& value) {
  FItems.push_back(value);
  return Count() - 1;
}

void TStringList::Insert(int index, const std::string& value) {
  // An index equal to Count is allowed and appends.
  CheckIndex(index, true);
  FItems.insert(FItems.begin() + index, value);
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  FItems.erase(FItems.begin() + index);
}
