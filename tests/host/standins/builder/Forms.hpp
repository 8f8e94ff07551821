/*
 * Layers the form bases so that an owner given to TForm reaches TComponent.
 */
#pragma once
#include <Controls.hpp>

class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* Owner) : TWinControl(Owner) {}
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* Owner) : TCustomForm(Owner) {}
};
