// Unit LumoTaskPanelForm: the form that task-panel forms descend from.
#pragma once

#include "vcl/forms.h"

class PACKAGE_API TLumoTaskPanelForm : public TForm {
  DECLARE_CLASS(TLumoTaskPanelForm, TForm)

 public:
  // A descendant reads its form file; the form itself has none and is made with CreateNew.
  explicit TLumoTaskPanelForm(TComponent* owner = nullptr) : TForm(owner) {}
  TLumoTaskPanelForm(TComponent* owner, TCreateNew tag) : TForm(owner, tag) {}
  ~TLumoTaskPanelForm() override;
};
