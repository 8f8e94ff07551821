/*
 * Derives the image lists from TComponent directly, so they are components but not controls.
 */
#pragma once
#include <Classes.hpp>

class TCustomImageList : public TComponent {
 public:
  explicit TCustomImageList(TComponent* Owner) : TComponent(Owner) {}
};

class TImageList : public TCustomImageList {
 public:
  explicit TImageList(TComponent* Owner) : TCustomImageList(Owner) {}
};
