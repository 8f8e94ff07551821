/*
 * Makes the list view and the task band windowed controls that just forward their owner.
 */
#pragma once
#include <Controls.hpp>

class TLumoListview : public TWinControl {
 public:
  explicit TLumoListview(TComponent* Owner) : TWinControl(Owner) {}
};

class TLumoTaskBand : public TWinControl {
 public:
  explicit TLumoTaskBand(TComponent* Owner) : TWinControl(Owner) {}
};
