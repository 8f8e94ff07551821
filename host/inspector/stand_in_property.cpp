#include "inspector/stand_in_property.h"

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
    case TUnknownValueKind::Binary:
      break;
  }
  return "Binary";
}

TUnknownComponent* TStandInProperty::StandIn(int index) const {
  auto* c = ObjectAs<TUnknownComponent>(GetComponent(index));
  if (!c) throw EPropertyError("Property " + FName + " belongs to no stand-in");
  return c;
}

std::string TStandInProperty::ValueAt(int index) const {
  for (const TUnknownProperty& p : StandIn(index)->Properties())
    if (SameText(p.Name, FName)) return p.Text;
  return {};
}

bool TStandInProperty::AllEqual() {
  const std::string first = ValueAt(0);
  for (int i = 1; i < PropCount(); ++i)
    if (ValueAt(i) != first) return false;
  return true;
}

TPropertyAttributes TStandInProperty::GetAttributes() {
  return {paMultiSelect};
}

std::string TStandInProperty::GetName() {
  return FName;
}

std::string TStandInProperty::GetValue() {
  return ValueAt(0);
}

void TStandInProperty::SetValue(const std::string& value) {
  for (int i = 0; i < PropCount(); ++i) StandIn(i)->CheckProperty(FName, value);
  for (int i = 0; i < PropCount(); ++i) StandIn(i)->SetProperty(FName, value);
  Modified();
}

}  // namespace host
