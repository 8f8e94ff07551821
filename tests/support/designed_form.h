// A new form opened in the host's designer and shown in the host's inspector.
#pragma once

#include <vector>

#include "ide.h"

namespace testsupport {

struct DesignedForm {
  explicit DesignedForm(host::Ide& ide)
      : Designer(&ide.designers().Open()), Root(Designer->Root()) {
    ide.inspector().SetDesigner(AsIntf<IDesigner>(Designer));
  }

  // Makes the objects the designer's selection, in this order.
  void Select(const std::vector<TPersistent*>& objects) const {
    IntfPtr<IDesignerSelections> list = CreateSelectionList();
    for (TPersistent* p : objects) list->Add(p);
    Designer->SetSelections(list.get());
  }
  int ModifiedCount() const { return Designer->ModifiedCalls(); }

  host::FormDesigner* Designer;
  TComponent* Root;
};

}  // namespace testsupport
