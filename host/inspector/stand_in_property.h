// The inspector's editor of a property of a stand-in (a component of a class the host does
// not know, kept as the file gave it): the value's text as read or set, typed values checked
// by the kind of value the file holds, written back in place when the form is saved.
#pragma once

#include <string>
#include <vector>

#include "design/propedit.h"
#include "vcl/streaming.h"

namespace host {

// Stand-ins and the items of their collections: what has its properties as the file gave
// them. The calls below take such an object (EPropertyError for any other).
bool IsStandIn(TPersistent* obj);
std::vector<TUnknownProperty> StandInProperties(TPersistent* obj);

class TStandInProperty : public TPropertyEditor {
  DECLARE_CLASS(TStandInProperty, TPropertyEditor)

 public:
  using inherited::SetValue;
  TStandInProperty() = default;
  ~TStandInProperty() override;

  // The property's name; set once, before the editor is asked anything.
  void SetPropertyName(std::string name) { FName = std::move(name); }
  // The kind's name ("Integer", "String", ...) for the inspector's type column.
  static std::string KindName(TUnknownValueKind kind);

  bool AllEqual() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetName() override;
  std::string GetValue() override;
  // A collection's ellipsis: the IDE's collection editor on its items.
  void Edit() override;
  // Every selected stand-in is checked before any is changed: a text one of them cannot
  // keep raises EPropertyError and changes none.
  void SetValue(const std::string& value) override;

 private:
  TUnknownProperty Property(int index) const;
  std::string ValueAt(int index) const;
  std::string FName;
};

}  // namespace host
