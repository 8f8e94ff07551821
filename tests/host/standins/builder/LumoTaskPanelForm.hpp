/*
 * Adds one form layer that hands its owner on to TForm.
 */
#pragma once
#include <Forms.hpp>

class TLumoTaskPanelForm : public TForm {
 public:
  explicit TLumoTaskPanelForm(TComponent* Owner) : TForm(Owner) {}
};
