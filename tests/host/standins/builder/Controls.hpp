/*
 * Passes the owner through both control bases to TComponent, which stores it.
 */
#pragma once
#include <Classes.hpp>

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* Owner) : TComponent(Owner) {}
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* Owner) : TControl(Owner) {}
};
