/*
 * Lists the published properties of the list-view classes and ties each component to the
 * collections it owns. A constructor hands the new collection its owner and the matching
 * destructor frees it. That owner link lets a collection find its list view, from a group's items
 * up through the group, the groups and the settings object. The image list is only borrowed, so
 * its removal is watched through Notification.
 */
#include "LumoListviewD10/LumoListview.h"

#include "rtl/resources.h"
#include "vcl/graphics.h"

namespace {
const TPropInfo kCustomListviewProps[] = {
    Published<&TControl::Font>("Font"),
    Published<&TCustomLumoListview::Images, &TCustomLumoListview::SetImages>("Images"),
    Published<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont"),
};
const TPropInfo kGroupProps[] = {
    Published<&TLumoGroup::Items>("Items"),
};
const TPropInfo kListviewProps[] = {
    Published<&TLumoListview::Groups>("Groups"),
};
const TPropInfo kTaskBandProps[] = {
    Published<&TLumoTaskBand::Items>("Items"),
};
const TPropInfo kTaskPanelBandProps[] = {
    Published<&TLumoTaskPanelBand::Items>("Items"),
};
}  // namespace

IMPLEMENT_CLASS_PROPS(TCustomLumoListview, kCustomListviewProps);
IMPLEMENT_CLASS_PROPS(TLumoGroup, kGroupProps);
IMPLEMENT_CLASS(TLumoGroupSettings);
IMPLEMENT_CLASS_PROPS(TLumoListview, kListviewProps);
IMPLEMENT_CLASS_PROPS(TLumoTaskBand, kTaskBandProps);
IMPLEMENT_CLASS_PROPS(TLumoTaskPanelBand, kTaskPanelBandProps);
IMPLEMENT_CLASS(TLumoScrollButton);

TCustomLumoListview::TCustomLumoListview(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 200, 150);
}
TCustomLumoListview::~TCustomLumoListview() = default;

void TCustomLumoListview::SetImages(TCustomImageList* images) {
  // Setting the same list again must neither ask for a second notification nor repaint.
  if (images == FImages) return;
  FImages = images;
  if (images) images->FreeNotification(this);
  Invalidate();
}

void TCustomLumoListview::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  // Compared with the current list only, so the removal of a list that was replaced earlier
  // changes nothing.
  if (operation == opRemove && component == FImages) {
    FImages = nullptr;
    Invalidate();
  }
}

TLumoGroup::~TLumoGroup() {
  delete FItems;
}

TLumoCollection* TLumoGroup::Items() const {
  // The group becomes the owner, hence the cast in a const method.
  if (!FItems) FItems = new TLumoCollection(const_cast<TLumoGroup*>(this));
  return FItems;
}

TCustomLumoListview* TLumoGroup::GetOwnerListview() const {
  return Collection() ? Collection()->GetOwnerListview() : nullptr;
}

// FGroups is declared before FOwner and so is made first: while the collection is constructed,
// GetOwner has no valid answer yet.
TLumoGroupSettings::TLumoGroupSettings(TPersistent* owner)
    : FGroups(new TLumoCollection(this, TLumoCollectionItemClass::Of<TLumoGroup>())),
      FOwner(owner) {}
TLumoGroupSettings::~TLumoGroupSettings() {
  delete FGroups;
}

TLumoListview::TLumoListview(TComponent* owner)
    : TCustomLumoListview(owner), FGroupSettings(new TLumoGroupSettings(this)) {}
TLumoListview::~TLumoListview() {
  delete FGroupSettings;
}

TLumoTaskBand::TLumoTaskBand(TComponent* owner)
    : TCustomLumoListview(owner), FItems(new TLumoCollection(this)) {}
TLumoTaskBand::~TLumoTaskBand() {
  delete FItems;
}

TLumoTaskPanelBand::TLumoTaskPanelBand(TComponent* owner)
    : TCustomLumoListview(owner), FItems(new TLumoCollection(this)) {}
TLumoTaskPanelBand::~TLumoTaskPanelBand() {
  delete FItems;
}

TLumoScrollButton::TLumoScrollButton(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 16, 16);
}
TLumoScrollButton::~TLumoScrollButton() = default;
