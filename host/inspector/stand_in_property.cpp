#include "inspector/stand_in_property.h"

#include "designer/collection_editor.h"
#include "rtl/sysutils.h"

namespace host {

IMPLEMENT_CLASS(TStandInProperty);

TStandInProperty::~TStandInProperty() = default;

std::string TStandInProperty::KindName(TUnknownValueKind kind) {
  switch (kind) {
    case TUnknownValueKind::Integer:
      return "Integer";
    case TUnknownValueKind::Float:
      return "Float";
    case TUnknownValueKind::String:
      return "String";
    case TUnknownValueKind::Identifier:
      return "Identifier";
    case TUnknownValueKind::Set:
      return "Set";
    case TUnknownValueKind::List:
      return "List";
    case TUnknownValueKind::Collection:
      return "Collection";
    // Leaves the switch, so a value outside the enumerators also gets a name.
    case TUnknownValueKind::Binary:
      break;
  }
  return "Binary";
}

namespace {

[[noreturn]] void NoStandIn() {
  throw EPropertyError("the object holds no properties as read from a file");
}

void CheckOn(TPersistent* obj, const std::string& name, const std::string& text) {
  if (auto* c = ObjectAs<TUnknownComponent>(obj)) return c->CheckProperty(name, text);
  if (auto* i = ObjectAs<TUnknownItem>(obj)) return i->CheckProperty(name, text);
  NoStandIn();
}

void SetOn(TPersistent* obj, const std::string& name, const std::string& text) {
  if (auto* c = ObjectAs<TUnknownComponent>(obj)) return c->SetProperty(name, text);
  if (auto* i = ObjectAs<TUnknownItem>(obj)) return i->SetProperty(name, text);
  NoStandIn();
}

}  // namespace

bool IsStandIn(TPersistent* obj) {
  return ObjectIs<TUnknownComponent>(obj) || ObjectIs<TUnknownItem>(obj);
}

std::vector<TUnknownProperty> StandInProperties(TPersistent* obj) {
  if (auto* c = ObjectAs<TUnknownComponent>(obj)) return c->Properties();
  if (auto* i = ObjectAs<TUnknownItem>(obj)) return i->Properties();
  NoStandIn();
}

// Matches the name in any letter case. An object without the property yields an empty String one,
// so reading its value gives empty text, not an error.
TUnknownProperty TStandInProperty::Property(int index) const {
  for (TUnknownProperty& p : StandInProperties(GetComponent(index)))
    if (SameText(p.Name, FName)) return std::move(p);
  return {FName, TUnknownValueKind::String, {}, false};
}

std::string TStandInProperty::ValueAt(int index) const {
  return Property(index).Text;
}

// Compares texts exactly, not kinds: "True" and "true" differ. A single object is always equal to
// itself.
bool TStandInProperty::AllEqual() {
  const std::string first = ValueAt(0);
  for (int i = 1; i < PropCount(); ++i)
    if (ValueAt(i) != first) return false;
  return true;
}

// A collection gets the dialog only on a single selected component; on an item, or with two
// components selected, it gets paMultiSelect.
TPropertyAttributes TStandInProperty::GetAttributes() {
  if (PropCount() == 1 && ObjectIs<TUnknownComponent>(GetComponent(0)) &&
      Property(0).Kind == TUnknownValueKind::Collection)
    return {paDialog};
  return {paMultiSelect};
}

void TStandInProperty::Edit() {
  auto* standIn = ObjectAs<TUnknownComponent>(GetComponent(0));
  if (!standIn) return;
  if (TUnknownCollection* items = standIn->Collection(FName))
    ShowCollectionEditor(Designer().get(), standIn, items, items->PropertyName());
}

std::string TStandInProperty::GetName() {
  return FName;
}

std::string TStandInProperty::GetValue() {
  return ValueAt(0);
}

void TStandInProperty::SetValue(const std::string& value) {
  for (int i = 0; i < PropCount(); ++i) CheckOn(GetComponent(i), FName, value);
  for (int i = 0; i < PropCount(); ++i) SetOn(GetComponent(i), FName, value);
  // Reached only when both passes end without an exception, so a refused text reports no change.
  Modified();
}

}  // namespace host
