// The component editor of the list-view components (unit LumoListviewReg): double-clicking
// one opens the collection editor on its collection.
#pragma once

#include "design/designeditors.h"

class PACKAGE_API TLumoListviewEditor : public TDefaultEditor {
  DECLARE_CLASS(TLumoListviewEditor, TDefaultEditor)

 public:
  TLumoListviewEditor() = default;
  ~TLumoListviewEditor() override;
  // A task band's own collection, or the groups a list view keeps in its member object.
  void Edit() override;
};
