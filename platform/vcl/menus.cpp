/*
 * Builds menus as trees of items linked both ways: a parent lists its children, a child points
 * back at its parent, and Add, Remove and the destructor keep the two sides in step. An item tied
 * to an action takes its caption, enabled state, image and click from the action rather than from
 * its own fields. A menu owns one root item and borrows its image list, dropping the pointer when
 * told that the list is going.
 */
#include "vcl/menus.h"

#include <algorithm>

#include "rtl/resources.h"
#include "rtl/sysutils.h"

namespace {
const TPropInfo kMenuItemProps[] = {
    Published<&TMenuItem::Action, &TMenuItem::SetAction>("Action"),
    Published<&TMenuItem::Caption, &TMenuItem::SetCaption>("Caption"),
    Published<&TMenuItem::Enabled, &TMenuItem::SetEnabled>("Enabled"),
    Published<&TMenuItem::ImageIndex, &TMenuItem::SetImageIndex>("ImageIndex"),
    Published<&TMenuItem::OnClick, &TMenuItem::OnClick>("OnClick"),
};
const TPropInfo kMenuProps[] = {
    Published<&TMenu::Images, &TMenu::SetImages>("Images"),
};
}  // namespace

IMPLEMENT_CLASS_PROPS(TMenuItem, kMenuItemProps);
IMPLEMENT_CLASS_PROPS(TMenu, kMenuProps);
IMPLEMENT_CLASS(TPopupMenu);

TMenuItem::~TMenuItem() {
  if (FParent) FParent->Remove(this);
  // The children are not freed here, only cut loose: their own destructors would otherwise call
  // Remove on this dead parent.
  for (TMenuItem* item : FItems) item->FParent = nullptr;
}

std::string TMenuItem::Caption() const {
  return Action() ? Action()->Caption() : FCaption;
}

bool TMenuItem::Enabled() const {
  return Action() ? Action()->Enabled() : FEnabled;
}

int TMenuItem::ImageIndex() const {
  return Action() ? Action()->ImageIndex() : FImageIndex;
}

TMenuItem* TMenuItem::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("Menu index out of bounds (" + IntToStr(index) + ")");
  return FItems[static_cast<std::size_t>(index)];
}

void TMenuItem::Add(TMenuItem* item) {
  if (!item || item == this) throw EInvalidOperation("Cannot add this menu item here");
  // Taken out of its old parent first, so that it does not sit in two lists; adding it again to
  // the same parent moves it to the end.
  if (item->FParent) item->FParent->Remove(item);
  item->FParent = this;
  FItems.push_back(item);
}

void TMenuItem::Remove(TMenuItem* item) noexcept {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  item->FParent = nullptr;
}

void TMenuItem::Click() {
  if (!Enabled() || IsLine()) return;
  if (Action())
    Action()->Execute();
  else
    OnClick(this);
}

void TMenuItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove) FLink.Drop(this, component);
}

TMenu::TMenu(TComponent* owner) : TComponent(owner), FItems(std::make_unique<TMenuItem>()) {}

TMenu::~TMenu() = default;

void TMenu::SetImages(TCustomImageList* images) {
  FImages = images;
  if (images) images->FreeNotification(this);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // A list replaced earlier may still announce its end, hence the comparison with the current one.
  if (operation == opRemove && component == FImages) FImages = nullptr;
}

TPopupMenu::~TPopupMenu() = default;
