/*
 * Implements actions, the lists that group them and the link by which a control follows an action.
 * An action and its list point at each other, and SetActionList keeps both sides in step. Lists
 * and links hold plain pointers to components they don't own, so they ask for a free notification
 * and clear the pointer when it arrives.
 */
#include "vcl/actnlist.h"

#include <algorithm>

#include "rtl/resources.h"
#include "rtl/sysutils.h"

namespace {
// The same member is given as getter and setter because the event is a plain field.
const TPropInfo kBasicActionProps[] = {
    Published<&TBasicAction::OnExecute, &TBasicAction::OnExecute>("OnExecute"),
};
const TPropInfo kContainedActionProps[] = {
    Published<&TContainedAction::Category, &TContainedAction::SetCategory>("Category"),
};
const TPropInfo kCustomActionProps[] = {
    Published<&TCustomAction::Caption, &TCustomAction::SetCaption>("Caption"),
    Published<&TCustomAction::Enabled, &TCustomAction::SetEnabled>("Enabled"),
    Published<&TCustomAction::Hint, &TCustomAction::SetHint>("Hint"),
    Published<&TCustomAction::ImageIndex, &TCustomAction::SetImageIndex>("ImageIndex"),
    Published<&TCustomAction::ShortCut, &TCustomAction::SetShortCut>("ShortCut"),
};
const TPropInfo kCustomActionListProps[] = {
    Published<&TCustomActionList::Images, &TCustomActionList::SetImages>("Images"),
};
}  // namespace

IMPLEMENT_CLASS_PROPS(TBasicAction, kBasicActionProps);
IMPLEMENT_CLASS_PROPS(TContainedAction, kContainedActionProps);
IMPLEMENT_CLASS_PROPS(TCustomAction, kCustomActionProps);
IMPLEMENT_CLASS(TAction);
IMPLEMENT_CLASS_PROPS(TCustomActionList, kCustomActionListProps);
IMPLEMENT_CLASS(TActionList);

TBasicAction::~TBasicAction() = default;

// The result tells whether a handler was there to run, not whether it achieved anything.
bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

TContainedAction::~TContainedAction() {
  SetActionList(nullptr);
}

void TContainedAction::SetActionList(TCustomActionList* list) {
  // Returning early keeps the action from being listed twice or moved to the end of its own list.
  if (list == FActionList) return;
  if (FActionList) {
    auto& a = FActionList->FActions;
    a.erase(std::remove(a.begin(), a.end(), this), a.end());
  }
  FActionList = list;
  if (list) list->FActions.push_back(this);
}

int TContainedAction::Index() const {
  if (!FActionList) return -1;
  const auto& a = FActionList->FActions;
  // An action with a list is always among its FActions, so the search finds it.
  return static_cast<int>(std::find(a.begin(), a.end(), this) - a.begin());
}

TCustomAction::~TCustomAction() = default;

bool TCustomAction::Execute() {
  // A disabled action reports false and its handler doesn't run.
  return FEnabled && TBasicAction::Execute();
}

TAction::~TAction() = default;

TCustomActionList::~TCustomActionList() {
  // Actions are detached, not freed. The field is cleared directly because SetActionList would
  // erase from the vector being walked.
  for (TContainedAction* a : FActions) a->FActionList = nullptr;
}

void TCustomActionList::SetImages(TCustomImageList* images) {
  FImages = images;
  // This request is what lets Notification clear FImages when the image list is freed.
  if (images) images->FreeNotification(this);
}

TContainedAction* TCustomActionList::Actions(int index) const {
  if (index < 0 || index >= ActionCount())
    throw EListError("Action index out of bounds (" + IntToStr(index) + ")");
  return FActions[static_cast<std::size_t>(index)];
}

void TCustomActionList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FImages) FImages = nullptr;
}

TActionList::~TActionList() = default;

// The client must pass removals on to Drop from its own Notification, as TToolButton does;
// otherwise FAction would dangle.
void TActionLink::Set(TComponent* client, TCustomAction* action) {
  if (action == FAction) return;
  FAction = action;
  if (action) action->FreeNotification(client);
}

void TActionLink::Drop(TComponent*, TComponent* freed) noexcept {
  // The freed component is only compared by address, never accessed.
  if (freed == FAction) FAction = nullptr;
}
