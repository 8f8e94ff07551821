#include "session/component_library.h"

#include <algorithm>
#include <functional>
#include <span>
#include <utility>
#include <vector>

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

TPersistent* ItemPlaces::At(int index) const {
  return FLumo ? static_cast<TPersistent*>(FLumo->GetItem(index)) : FPlain->Items(index);
}

bool ItemPlaces::LookAhead(TPersistent* obj, int from, int& index) {
  const int end = std::min(FCount, from + kAhead);
  for (int i = from; i < end; ++i)
    if (At(i) == obj) {
      index = i;
      FNext = i + 1;
      return true;
    }
  return false;
}

TPersistent* ItemPlaces::Find(TPersistent* obj, int& index) {
  // The collection is as it was for the last item: nothing changes it in between.
  if (FCollection && obj && LookAhead(obj, FNext, index)) return FCollection;
  TPersistent* collection = CollectionOf(obj);
  if (!collection) {
    FCollection = nullptr;
    return nullptr;
  }
  if (collection != FCollection) {
    FCollection = collection;
    FLumo = ObjectAs<TLumoCollection>(collection);
    FPlain = FLumo ? nullptr : ObjectAs<TCollection>(collection);
    FCount = FLumo ? FLumo->GetCount() : FPlain->Count();
    // A selection of many mostly starts at the top.
    if (LookAhead(obj, 0, index)) return collection;
  }
  ItemCollection(obj, index);
  FNext = index + 1;
  return collection;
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
    const std::span<TLumoCollectionItem* const> items = c->Items();
    out.assign(items.begin(), items.end());
  } else if (auto* c = ObjectAs<TCollection>(collection)) {
    for (int i = 0; i < c->Count(); ++i) out.push_back(c->Items(i));
  }
  return out;
}

namespace {

// Calls f with each item at indexes in their order (an index out of range passed over) until
// f says stop.
template <class F>
void WalkCollectionItems(TPersistent* collection, const std::vector<int>& indexes, F&& f) {
  if (auto* c = ObjectAs<TLumoCollection>(collection)) {
    // Only the addresses are read: no item is asked for early.
    const std::span<TLumoCollectionItem* const> items = c->Items();
    for (int index : indexes)
      if (static_cast<std::size_t>(static_cast<unsigned>(index)) < items.size() &&
          !f(items[static_cast<std::size_t>(index)]))
        return;
  } else if (auto* c = ObjectAs<TCollection>(collection)) {
    const auto n = static_cast<unsigned>(c->Count());
    for (int index : indexes)
      if (static_cast<unsigned>(index) < n && !f(c->Items(index))) return;
  }
}

}  // namespace

void AppendCollectionItems(TPersistent* collection, const std::vector<int>& indexes,
                           std::vector<TPersistent*>& out) {
  out.reserve(out.size() + indexes.size());
  WalkCollectionItems(collection, indexes, [&](TPersistent* item) {
    out.push_back(item);
    return true;
  });
}

bool SameCollectionItems(TPersistent* collection, const std::vector<int>& indexes,
                         const std::vector<TPersistent*>& list, std::size_t& at) {
  bool same = true;
  WalkCollectionItems(collection, indexes, [&](TPersistent* item) {
    same = at < list.size() && list[at] == item;
    ++at;
    return same;
  });
  return same;
}

void BeginItemChanges(TPersistent* collection, bool deleting) {
  if (auto* c = ObjectAs<TLumoCollection>(collection)) c->BeginChanges(deleting);
}

void EndItemChanges(TPersistent* collection, bool added) {
  if (auto* c = ObjectAs<TLumoCollection>(collection)) c->EndChanges(added);
}

std::vector<TPersistent*> DetachItems(TPersistent* collection, const std::vector<int>& ascending,
                                      std::vector<TPersistent*> into) {
  auto* c = ObjectAs<TLumoCollection>(collection);
  if (!c) throw EListError("Only the library's collections give their items out");
  into.resize(ascending.size());
  c->DetachItems(ascending, into);
  return into;
}

void InsertItems(TPersistent* collection, const std::vector<TPersistent*>& items,
                 const std::vector<int>& places) {
  auto* c = ObjectAs<TLumoCollection>(collection);
  if (!c) throw EListError("Only the library's collections take items in");
  // The collection checks the class of each item as it takes them in.
  c->InsertItems(std::span<TPersistent* const>(items), places);
}

namespace {

TLumoCollectionItem* CopyOf(
    TLumoCollectionItem* item,
    const std::function<void(TPersistent*, TPersistent*, TPersistent*)>& copied,
    TPersistent* collection) {
  auto* copy = static_cast<TLumoCollectionItem*>(item->ClassType()->Create());
  try {
    copy->Assign(item);
    copied(item, copy, collection);
    auto* group = ObjectAs<TLumoGroup>(item);
    TLumoCollection* items = group ? group->ItemsIfMade() : nullptr;
    if (items && items->GetCount() > 0) {
      TLumoCollection* into = static_cast<TLumoGroup*>(copy)->Items();
      const int n = items->GetCount();
      std::vector<TLumoCollectionItem*> copies;
      std::vector<int> places;
      copies.reserve(static_cast<std::size_t>(n));
      try {
        for (int i = 0; i < n; ++i) {
          copies.push_back(CopyOf(items->GetItem(i), copied, into));
          places.push_back(i);
        }
      } catch (...) {
        for (TLumoCollectionItem* c : copies) TObject::Free(c);
        throw;
      }
      into->InsertItems(copies, places);
    }
  } catch (...) {
    TObject::Free(copy);
    throw;
  }
  return copy;
}

}  // namespace

TPersistent* CopyItem(TPersistent* item,
                      const std::function<void(TPersistent*, TPersistent*, TPersistent*)>& copied) {
  auto* i = ObjectAs<TLumoCollectionItem>(item);
  if (!i) throw EListError("Only the library's items are copied");
  return CopyOf(i, copied, i->Collection());
}

void FreeItems(const std::vector<TPersistent*>& items) {
  for (TPersistent* item : items) TObject::Free(item);
}

std::size_t ItemBytes(TPersistent* item) {
  auto* i = ObjectAs<TLumoCollectionItem>(item);
  if (!i) return 0;
  // An item or a group takes one slot of the package's item heap, a cache line; a caption
  // longer than the 14 code units the item holds has a block of its own.
  static_assert(sizeof(TLumoGroup) <= 64);
  std::size_t bytes = 64;
  if (i->Caption().size() > 14) bytes += i->Caption().size() * sizeof(char16_t);
  if (auto* group = ObjectAs<TLumoGroup>(i))
    if (TLumoCollection* items = group->ItemsIfMade()) {
      bytes += sizeof(TLumoCollection) +
               static_cast<std::size_t>(items->GetCount()) * sizeof(TLumoCollectionItem*);
      for (int k = 0; k < items->GetCount(); ++k) bytes += ItemBytes(items->GetItem(k));
    }
  return bytes;
}

void ArrangeItems(TPersistent* collection, std::vector<int> target) {
  const std::vector<TPersistent*> items = CollectionItems(collection);
  if (items.size() != target.size()) throw EListError("The places do not fit the collection");
  std::vector<bool> taken(target.size(), false);
  for (int t : target) {
    if (t < 0 || static_cast<std::size_t>(t) >= target.size() || taken[static_cast<std::size_t>(t)])
      throw EListError("The places do not fit the collection");
    taken[static_cast<std::size_t>(t)] = true;
  }
  if (auto* c = ObjectAs<TLumoCollection>(collection)) {
    // Each item that is not in its place changes places with the one that is there, which
    // then goes on from there: one exchange for every item that moves.
    for (std::size_t i = 0; i < target.size(); ++i)
      while (static_cast<std::size_t>(target[i]) != i) {
        const auto j = static_cast<std::size_t>(target[i]);
        c->Exchange(static_cast<int>(i), static_cast<int>(j));
        std::swap(target[i], target[j]);
      }
    return;
  }
  // The platform's collection moves an item to a place, the items between shifting by one:
  // the items in their new order, each moved to its place from the first on.
  std::vector<TPersistent*> order(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    order[static_cast<std::size_t>(target[i])] = items[i];
  for (std::size_t i = 0; i < order.size(); ++i)
    if (auto* item = ObjectAs<TCollectionItem>(order[i])) item->SetIndex(static_cast<int>(i));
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
