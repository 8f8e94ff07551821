/*
 * Keeps an owned, ordered list of items, each linked back to its collection through FCollection.
 * An item stores no position of its own: Index() searches FItems, so moving or deleting items
 * leaves no stale numbers. Code that removes an item unlinks it before freeing it, and changes to
 * the list end in one Changed() call, except in the destructor.
 */
#include "rtl/collections.h"

#include <algorithm>

#include "rtl/resources.h"
#include "rtl/sysutils.h"

IMPLEMENT_CLASS(TCollectionItem);
IMPLEMENT_CLASS(TCollection);

TCollectionItem::~TCollectionItem() = default;

int TCollectionItem::Index() const {
  return FCollection ? FCollection->IndexOf(this) : -1;
}

// Without a collection the call is ignored, while a bad index throws before anything moves.
void TCollectionItem::SetIndex(int index) {
  if (!FCollection) return;
  std::vector<TCollectionItem*>& items = FCollection->FItems;
  if (index < 0 || index >= static_cast<int>(items.size()))
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  const int from = Index();
  if (from == index) return;
  auto at = items.begin();
  // Rotating shifts only the items between the two places. With A B C D, moving 1 to 3 gives A C D
  // B, and moving 3 to 1 gives A D B C.
  if (from < index)
    std::rotate(at + from, at + from + 1, at + index + 1);
  else
    std::rotate(at + index, at + from, at + from + 1);
  FCollection->Changed();
}

std::string TCollectionItem::GetDisplayName() {
  return ClassName();
}

std::string TCollectionItem::GetNamePath() {
  if (!FCollection) return ClassName();
  return FCollection->GetNamePath() + "[" + IntToStr(Index()) + "]";
}

TPersistent* TCollectionItem::GetOwner() {
  return FCollection;
}

TCollection::TCollection(TPersistent* owner, TCollectionItemClass itemClass)
    : FOwner(owner), FItemClass(itemClass) {}

TCollection::~TCollection() {
  for (TCollectionItem* item : FItems) {
    item->FCollection = nullptr;
    TObject::Free(item);
  }
}

TCollectionItem* TCollection::Items(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FItems[static_cast<std::size_t>(index)];
}

TCollectionItem* TCollection::Add() {
  // The check comes first, so a collection without an item class throws with its list unchanged.
  if (!FItemClass) throw EInvalidOperation(ClassName() + " has no item class");
  TCollectionItem* item = FItemClass.Create();
  item->FCollection = this;
  FItems.push_back(item);
  Changed();
  return item;
}

void TCollection::Delete(int index) {
  // Items() checks the range and throws before the list is touched.
  TCollectionItem* item = Items(index);
  FItems.erase(FItems.begin() + index);
  item->FCollection = nullptr;
  TObject::Free(item);
  Changed();
}

void TCollection::Clear() {
  if (FItems.empty()) return;
  std::vector<TCollectionItem*> items;
  // The swap empties FItems first, so code that runs while an item is freed already sees an empty
  // collection.
  items.swap(FItems);
  for (TCollectionItem* item : items) {
    item->FCollection = nullptr;
    TObject::Free(item);
  }
  Changed();
}

int TCollection::IndexOf(const TCollectionItem* item) const noexcept {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

std::string TCollection::GetNamePath() {
  return FOwner ? FOwner->GetNamePath() : ClassName();
}

TPersistent* TCollection::GetOwner() {
  return FOwner;
}
