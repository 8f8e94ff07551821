// Menus: a popup menu and its items, each item a caption (a line when it is "-"), a
// picture and an action.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "vcl/actnlist.h"
#include "vcl/imglist.h"

class PLATFORM_API TMenuItem : public TComponent {
  DECLARE_CLASS(TMenuItem, TComponent)

 public:
  explicit TMenuItem(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TMenuItem() override;

  std::string Caption() const;
  void SetCaption(const std::string& caption) { FCaption = caption; }
  bool Enabled() const;
  void SetEnabled(bool enabled) { FEnabled = enabled; }
  int ImageIndex() const;
  void SetImageIndex(int index) { FImageIndex = index; }
  TCustomAction* Action() const noexcept { return FLink.Action(); }
  void SetAction(TCustomAction* action) { FLink.Set(this, action); }
  bool IsLine() const { return Caption() == "-"; }

  // The sub-items, in menu order; they are not owned by this item.
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int index) const;
  void Add(TMenuItem* item);
  void Remove(TMenuItem* item) noexcept;
  TMenuItem* Parent() const noexcept { return FParent; }

  // The user picks the item: an enabled item executes its action, or runs OnClick.
  void Click();
  TNotifyEvent OnClick;

  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::string FCaption;
  bool FEnabled = true;
  int FImageIndex = -1;
  TActionLink FLink;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
};

class PLATFORM_API TMenu : public TComponent {
  DECLARE_CLASS(TMenu, TComponent)

 public:
  explicit TMenu(TComponent* owner = nullptr);
  ~TMenu() override;
  // The root item whose sub-items are the menu's items.
  TMenuItem* Items() const noexcept { return FItems.get(); }
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* images);
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::unique_ptr<TMenuItem> FItems;
  TCustomImageList* FImages = nullptr;
};

class PLATFORM_API TPopupMenu : public TMenu {
  DECLARE_CLASS(TPopupMenu, TMenu)

 public:
  explicit TPopupMenu(TComponent* owner = nullptr) : TMenu(owner) {}
  ~TPopupMenu() override;
};
