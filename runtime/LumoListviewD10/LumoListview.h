// Unit LumoListview: the list-view components. TCustomLumoListview is their windowed base;
// TLumoListview keeps its groups (a collection of TLumoGroup, each with a collection of its
// own) in a member object; the task bands hold their collection directly.
#pragma once

#include "LumoListviewD10/LumoCollection.h"
#include "rtl/classes.h"
#include "vcl/controls.h"
#include "vcl/imglist.h"

class PACKAGE_API TCustomLumoListview : public TWinControl {
  DECLARE_CLASS(TCustomLumoListview, TWinControl)

 public:
  explicit TCustomLumoListview(TComponent* owner = nullptr);
  ~TCustomLumoListview() override;
  // How often the list view laid out its items again after items were added.
  int LayoutCount() const noexcept { return FLayoutCount; }
  void ItemsAdded() noexcept { ++FLayoutCount; }
  // The pictures the items' ImageIndex values refer to; cleared when the list goes.
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* images);
  void Notification(TComponent* component, TOperation operation) override;
  // Paints the rows in view: groups with their items, or the items of a band.
  bool PaintTo(TCanvas* canvas) override;

 private:
  int FLayoutCount = 0;
  TCustomImageList* FImages = nullptr;
};

// A group of a list view: selectable in the designer, with items of its own.
class PACKAGE_API TLumoGroup : public TLumoCollectionItem {
  DECLARE_CLASS(TLumoGroup, TLumoCollectionItem)

 public:
  TLumoGroup() = default;
  ~TLumoGroup() override;
  // Made on first use, so a large collection of groups costs no collection per group
  // until one is looked at.
  TLumoCollection* Items() const;
  // The items when they were made, else null (none made for asking).
  TLumoCollection* ItemsIfMade() const noexcept { return FItems; }
  TCustomLumoListview* GetOwnerListview() const;

 private:
  mutable TLumoCollection* FItems = nullptr;  // owned
};

// What a TLumoListview keeps of its groups.
class PACKAGE_API TLumoGroupSettings : public TPersistent {
  DECLARE_CLASS(TLumoGroupSettings, TPersistent)

 public:
  TLumoGroupSettings() : TLumoGroupSettings(nullptr) {}
  explicit TLumoGroupSettings(TPersistent* owner);
  ~TLumoGroupSettings() override;
  TLumoCollection* Groups() const noexcept { return FGroups; }

  // Owned; a collection of TLumoGroup.
  TLumoCollection* FGroups;

 protected:
  TPersistent* GetOwner() override { return FOwner; }

 private:
  TPersistent* FOwner;
};

class PACKAGE_API TLumoListview : public TCustomLumoListview {
  DECLARE_CLASS(TLumoListview, TCustomLumoListview)

 public:
  explicit TLumoListview(TComponent* owner = nullptr);
  ~TLumoListview() override;
  TLumoCollection* Groups() const noexcept { return FGroupSettings->FGroups; }

  // Owned.
  TLumoGroupSettings* FGroupSettings;
};

class PACKAGE_API TLumoTaskBand : public TCustomLumoListview {
  DECLARE_CLASS(TLumoTaskBand, TCustomLumoListview)

 public:
  explicit TLumoTaskBand(TComponent* owner = nullptr);
  ~TLumoTaskBand() override;
  TLumoCollection* Items() const noexcept { return FItems; }

  // Owned.
  TLumoCollection* FItems;
};

class PACKAGE_API TLumoTaskPanelBand : public TCustomLumoListview {
  DECLARE_CLASS(TLumoTaskPanelBand, TCustomLumoListview)

 public:
  explicit TLumoTaskPanelBand(TComponent* owner = nullptr);
  ~TLumoTaskPanelBand() override;
  TLumoCollection* Items() const noexcept { return FItems; }

  // Owned.
  TLumoCollection* FItems;
};

class PACKAGE_API TLumoScrollButton : public TWinControl {
  DECLARE_CLASS(TLumoScrollButton, TWinControl)

 public:
  explicit TLumoScrollButton(TComponent* owner = nullptr);
  ~TLumoScrollButton() override;
  bool PaintTo(TCanvas* canvas) override;
};
