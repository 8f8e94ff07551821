#include "session/component_library.h"

#include <unordered_map>
#include <utility>

#include "LumoListviewD10/LumoCollection.h"
#include "LumoListviewD10/LumoListview.h"
#include "design/designwindows.h"
#include "rtl/collections.h"
#include "rtl/sysutils.h"

namespace host::session {

std::optional<int> CollectionCount(TPersistent* obj) {
  if (auto* c = ObjectAs<TLumoCollection>(obj)) return c->GetCount();
  if (auto* c = ObjectAs<TCollection>(obj)) return c->Count();
  return std::nullopt;
}

TPersistent* CollectionItem(TPersistent* obj, int index) {
  if (auto* c = ObjectAs<TCollection>(obj))
    return index >= 0 && index < c->Count() ? c->Items(index) : nullptr;
  auto* c = ObjectAs<TLumoCollection>(obj);
  if (!c || index < 0 || index >= c->GetCount()) return nullptr;
  return c->GetItem(index);
}

TPersistent* ItemCollection(TPersistent* obj, int& index) {
  if (auto* item = ObjectAs<TCollectionItem>(obj)) {
    if (!item->Collection()) return nullptr;
    index = item->Index();
    return item->Collection();
  }
  auto* item = ObjectAs<TLumoCollectionItem>(obj);
  if (!item || !item->Collection()) return nullptr;
  index = item->Index();
  return item->Collection();
}

bool ItemLevel(TPersistent* collection) {
  return ObjectAs<TLumoCollection>(collection) != nullptr;
}

TPersistent* CollectionOf(TPersistent* item) {
  if (auto* i = ObjectAs<TLumoCollectionItem>(item)) return i->Collection();
  if (auto* i = ObjectAs<TCollectionItem>(item)) return i->Collection();
  return nullptr;
}

std::vector<TPersistent*> CollectionItems(TPersistent* collection) {
  std::vector<TPersistent*> out;
  if (auto* c = ObjectAs<TLumoCollection>(collection)) {
    const int n = c->GetCount();
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(c->GetItem(i));
  } else if (auto* c = ObjectAs<TCollection>(collection)) {
    for (int i = 0; i < c->Count(); ++i) out.push_back(c->Items(i));
  }
  return out;
}

void BeginItemChanges(TPersistent* collection, bool deleting) {
  if (auto* c = ObjectAs<TLumoCollection>(collection)) c->BeginChanges(deleting);
}

void EndItemChanges(TPersistent* collection, bool added) {
  if (auto* c = ObjectAs<TLumoCollection>(collection)) c->EndChanges(added);
}

void DeleteItems(TPersistent* collection, const std::vector<int>& descending) {
  if (auto* c = ObjectAs<TLumoCollection>(collection)) {
    for (int i : descending) c->Delete(i);
  } else if (auto* c = ObjectAs<TCollection>(collection)) {
    for (int i : descending) c->Delete(i);
  }
}

void ArrangeItems(TPersistent* collection, const std::vector<TPersistent*>& order) {
  std::vector<TPersistent*> now = CollectionItems(collection);
  if (now.size() != order.size()) throw EListError("The items to arrange are not the collection's");
  // Where each item stands, then each place filled in turn from where its item stands: one
  // exchange for every item not yet in its place.
  std::size_t first = 0;
  while (first < now.size() && now[first] == order[first]) ++first;
  std::unordered_map<TPersistent*, int> at;
  at.reserve(now.size() - first);
  for (std::size_t i = first; i < now.size(); ++i) at.emplace(now[i], static_cast<int>(i));
  auto* lumo = ObjectAs<TLumoCollection>(collection);
  auto* plain = ObjectAs<TCollection>(collection);
  for (std::size_t i = first; i < order.size(); ++i) {
    if (now[i] == order[i]) continue;
    auto it = at.find(order[i]);
    if (it == at.end()) throw EListError("The items to arrange are not the collection's");
    const auto from = static_cast<std::size_t>(it->second);
    if (lumo) {
      lumo->Exchange(static_cast<int>(i), static_cast<int>(from));
      std::swap(now[i], now[from]);
      at[now[from]] = static_cast<int>(from);
    } else if (plain) {
      // The platform's collection moves an item, the ones between shifting by one.
      static_cast<TCollectionItem*>(order[i])->SetIndex(static_cast<int>(i));
      now.erase(now.begin() + static_cast<std::ptrdiff_t>(from));
      now.insert(now.begin() + static_cast<std::ptrdiff_t>(i), order[i]);
      for (std::size_t k = i; k <= from; ++k) at[now[k]] = static_cast<int>(k);
    }
    at[order[i]] = static_cast<int>(i);
  }
}

// What a design window says it edits, through the platform's interface: the package's
// window class itself stays unknown to the host.
TPersistent* EditedCollection(TCustomForm* window) {
  auto* design = ObjectAs<TDesignWindow>(window);
  return design ? design->EditedObject() : nullptr;
}

std::string UnitOfClass(TClass cls, bool& platformUnit) {
  platformUnit = false;
  for (TClass c = cls; c; c = c->Parent)
    if (c == ClassOf<TCustomLumoListview>() || c == ClassOf<TLumoScrollButton>())
      return "LumoListview";
  // The platform's units, by the classes each declares.
  static const std::pair<const char*, const char*> kPlatform[] = {
      {"TCustomImageList", "ImgList"},   {"TListView", "ComCtrls"},   {"TToolBar", "ComCtrls"},
      {"TStatusBar", "ComCtrls"},        {"TToolButton", "ComCtrls"}, {"TBasicAction", "ActnList"},
      {"TCustomActionList", "ActnList"}, {"TMenuItem", "Menus"},      {"TMenu", "Menus"},
  };
  platformUnit = true;
  for (TClass c = cls; c; c = c->Parent)
    for (const auto& [name, unit] : kPlatform)
      if (SameText(c->Name, name)) return unit;
  platformUnit = false;
  return {};
}

}  // namespace host::session
