/*
 * Implements the designer's selection list and the process-wide list of design notification
 * receivers. Selections compare by object identity and order, and receivers are kept as plain
 * pointers in order of registration. A receiver must therefore unregister before it dies. A
 * counter moves with each real change of the receiver list, so a holder of a copy can tell whether
 * it is out of date.
 */
#include "design/designintf.h"

#include <algorithm>
#include <utility>

#include "rtl/resources.h"
#include "rtl/sysutils.h"

IMPLEMENT_CLASS(TDesignerSelections);

TDesignerSelections::~TDesignerSelections() = default;

int TDesignerSelections::Add(TPersistent* item) {
  // A package adds the objects of a selection one by one, many of them at times: no call
  // more than storing it.
  FItems.push_back(item);
  return static_cast<int>(FItems.size()) - 1;
}

bool TDesignerSelections::Equals(IDesignerSelections* list) {
  if (!list || list->GetCount() != GetCount()) return false;
  // When the other list is this platform's own class, the vectors are compared directly, without a
  // virtual Get per item.
  if (TDesignerSelections* own = PlatformSelectionList(list)) return own->FItems == FItems;
  for (int i = 0; i < GetCount(); ++i)
    if (list->Get(i) != FItems[static_cast<std::size_t>(i)]) return false;
  return true;
}

TPersistent* TDesignerSelections::Get(int index) {
  if (index < 0 || index >= GetCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FItems[static_cast<std::size_t>(index)];
}

IntfPtr<IDesignerSelections> CreateSelectionList() {
  return AsIntf<IDesignerSelections>(New<TDesignerSelections>());
}

IntfPtr<IDesignerSelections> CreateSelectionList(std::vector<TPersistent*> items) {
  return AsIntf<IDesignerSelections>(New<TDesignerSelections>(std::move(items)));
}

TDesignerSelections* PlatformSelectionList(IDesignerSelections* list) noexcept {
  return dynamic_cast<TDesignerSelections*>(list);
}

namespace {
std::vector<IDesignNotification*>& Notifications() {
  static std::vector<IDesignNotification*> list;
  return list;
}
constinit std::uint64_t gNotificationChanges = 0;
}  // namespace

void RegisterDesignNotification(IDesignNotification* notification) {
  // Null and repeated registrations are ignored and leave the counter alone, so one unregistration
  // is enough.
  if (!notification || IsDesignNotificationRegistered(notification)) return;
  Notifications().push_back(notification);
  ++gNotificationChanges;
}

void UnregisterDesignNotification(IDesignNotification* notification) noexcept {
  auto& list = Notifications();
  const auto kept = std::remove(list.begin(), list.end(), notification);
  // Nothing was removed, so the change counter must stay as it is.
  if (kept == list.end()) return;
  list.erase(kept, list.end());
  ++gNotificationChanges;
}

bool IsDesignNotificationRegistered(IDesignNotification* notification) noexcept {
  const auto& list = Notifications();
  return std::find(list.begin(), list.end(), notification) != list.end();
}

std::vector<IDesignNotification*> DesignNotifications() {
  // Returns a copy, so a caller can walk it while receivers register or unregister.
  return Notifications();
}

std::size_t CopyDesignNotifications(IDesignNotification** out, std::size_t capacity) noexcept {
  const auto& list = Notifications();
  std::copy_n(list.begin(), std::min(capacity, list.size()), out);
  // The result is the full size, not the number copied: with 5 receivers and a capacity of 3, 3
  // are written and 5 is returned.
  return list.size();
}

std::uint64_t DesignNotificationChanges() noexcept {
  return gNotificationChanges;
}
