// A designer of one root whose selection the test sets directly, counting Modified.
#pragma once

#include <vector>

#include "design/designintf.h"

namespace testsupport {

class TTestDesigner : public TImplements<TInterfacedObject, IDesigner> {
  DECLARE_CLASS(TTestDesigner, TInterfacedObject)

 public:
  TComponent* Root = nullptr;
  // Plain pointers, so a test must keep the selected objects alive, or clear the selection, before
  // anything reads it.
  std::vector<TPersistent*> Selection;
  int ModifiedCount = 0;

  void Modified() override { ++ModifiedCount; }
  TComponent* GetRoot() override { return Root; }
  void GetSelections(IDesignerSelections* list) override {
    for (TPersistent* p : Selection) list->Add(p);
  }
  void SetSelections(IDesignerSelections* list) override {
    Selection.clear();
    // The old selection is dropped before the list is looked at, so a null list leaves the
    // selection empty.
    for (int i = 0; list && i < list->GetCount(); ++i) Selection.push_back(list->Get(i));
  }
  // A null instance gives a selection of one null entry, not an empty one.
  void SelectComponent(TPersistent* instance) override { Selection = {instance}; }
  void ClearSelection() override { Selection.clear(); }
  void ModalEdit(char, IActivatable*) override {}
  bool IsComponentOfRoot(TPersistent*) override { return true; }
};

// The designer and the counted reference that keeps it alive.
struct TestDesignerRef {
  TTestDesigner* Object = nullptr;
  IntfPtr<IDesigner> Intf;
  TTestDesigner* operator->() const noexcept { return Object; }

  static TestDesignerRef Make(TComponent* root) {
    auto* d = New<TTestDesigner>();
    // Intf holds the counted reference, while Object is a plain pointer that is good only as long
    // as a reference remains.
    TestDesignerRef r{d, AsIntf<IDesigner>(d)};
    d->Root = root;
    return r;
  }
};

}  // namespace testsupport
