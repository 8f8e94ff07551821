#include "LumoListviewD10/LumoCollection.h"

#include <algorithm>

#include "LumoListviewD10/LumoListview.h"
#include "rtl/resources.h"
#include "rtl/sysutils.h"
#include "vcl/forms.h"

namespace {
const TPropInfo kItemProps[] = {
    Published<&TLumoCollectionItem::Caption, &TLumoCollectionItem::SetCaption>("Caption"),
    PublishedImageIndex<&TLumoCollectionItem::ImageIndex, &TLumoCollectionItem::SetImageIndex>(
        "ImageIndex"),
};

// Closes a bracket that an operation opened itself, on every way out.
class TImplicitBracket {
 public:
  TImplicitBracket(TLumoCollection& c, bool deleting, bool added)
      : FCollection(c), FOpen(c.ChangeLevel() == 0), FAdded(added) {
    if (FOpen) FCollection.BeginChanges(deleting);
  }
  ~TImplicitBracket() {
    if (FOpen) FCollection.EndChanges(FAdded);
  }
  TImplicitBracket(const TImplicitBracket&) = delete;
  TImplicitBracket& operator=(const TImplicitBracket&) = delete;

 private:
  TLumoCollection& FCollection;
  bool FOpen;
  bool FAdded;
};
}  // namespace

IMPLEMENT_CLASS_PROPS(TLumoCollectionItem, kItemProps);
IMPLEMENT_CLASS(TLumoCollection);

// --- items -----------------------------------------------------------------------------

TLumoCollectionItem::~TLumoCollectionItem() = default;

int TLumoCollectionItem::Index() const {
  return FCollection ? FCollection->IndexOf(this) : -1;
}

WideString TLumoCollectionItem::GetDisplayText() {
  return FCaption.empty() ? AnsiToWide(ClassName()) : FCaption;
}

void TLumoCollectionItem::Assign(TPersistent* source) {
  if (auto* other = ObjectAs<TLumoCollectionItem>(source)) {
    FCaption = other->FCaption;
    FImageIndex = other->FImageIndex;
    return;
  }
  TPersistent::Assign(source);
}

std::string TLumoCollectionItem::GetNamePath() {
  if (!FCollection) return ClassName();
  return FCollection->GetNamePath() + "[" + IntToStr(Index()) + "]";
}

TPersistent* TLumoCollectionItem::GetOwner() {
  return FCollection;
}

// --- the collection --------------------------------------------------------------------

TLumoCollection::TLumoCollection()
    : FItemClass(TLumoCollectionItemClass::Of<TLumoCollectionItem>()) {}

TLumoCollection::TLumoCollection(TPersistent* owner, TLumoCollectionItemClass itemClass)
    : FOwner(owner), FItemClass(itemClass) {}

TLumoCollection::~TLumoCollection() {
  std::vector<TLumoCollectionItem*> items;
  items.swap(FItems);
  FHoles = 0;
  IDesignerHook* designer = FindRootDesigner(this);
  for (TLumoCollectionItem* item : items) {
    if (!item) continue;
    if (designer) designer->Notification(item, opRemove);
    item->FCollection = nullptr;
    TObject::Free(item);
  }
}

void TLumoCollection::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
}

void TLumoCollection::Compact() {
  if (FHoles == 0) return;
  auto first = FItems.begin() + static_cast<std::ptrdiff_t>(FMinHole);
  FItems.erase(std::remove(first, FItems.end(), nullptr), FItems.end());
  for (std::size_t i = FMinHole; i < FItems.size(); ++i) FItems[i]->FIndex = static_cast<int>(i);
  FHoles = 0;
}

TLumoCollectionItem* TLumoCollection::GetItem(int index) {
  CheckIndex(index);
  if (FHoles > 0 && static_cast<std::size_t>(index) >= FMinHole) Compact();
  return FItems[static_cast<std::size_t>(index)];
}

int TLumoCollection::IndexOf(const TLumoCollectionItem* item) {
  if (!item || item->FCollection != this) return -1;
  if (FHoles > 0 && static_cast<std::size_t>(item->FIndex) >= FMinHole) Compact();
  return item->FIndex;
}

TLumoCollectionItem* TLumoCollection::Add(TObject* data) {
  TImplicitBracket bracket(*this, false, true);
  Compact();
  TLumoCollectionItem* item = FItemClass.Create();
  try {
    if (auto* source = ObjectAs<TLumoCollectionItem>(data)) item->Assign(source);
  } catch (...) {
    TObject::Free(item);
    throw;
  }
  item->FCollection = this;
  item->FIndex = static_cast<int>(FItems.size());
  FItems.push_back(item);
  FAdded = true;
  return item;
}

void TLumoCollection::FreeItem(TLumoCollectionItem* item) {
  if (IDesignerHook* designer = FindRootDesigner(this)) designer->Notification(item, opRemove);
  item->FCollection = nullptr;
  TObject::Free(item);
}

void TLumoCollection::Delete(int index) {
  CheckIndex(index);
  TImplicitBracket bracket(*this, true, false);
  auto at = static_cast<std::size_t>(index);
  if (FHoles > 0 && at >= FMinHole) Compact();
  TLumoCollectionItem* item = FItems[at];
  if (FChangeLevel > 0 && !FItems.empty()) {
    // Below every hole: the slot is the item's own, and the items before it keep theirs.
    FItems[at] = nullptr;
    ++FHoles;
    FMinHole = at;
  } else {
    FItems.erase(FItems.begin() + index);
    for (std::size_t i = at; i < FItems.size(); ++i) FItems[i]->FIndex = static_cast<int>(i);
  }
  FreeItem(item);
}

void TLumoCollection::Exchange(int index1, int index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Compact();
  if (index1 == index2) return;
  auto a = static_cast<std::size_t>(index1);
  auto b = static_cast<std::size_t>(index2);
  std::swap(FItems[a], FItems[b]);
  FItems[a]->FIndex = index1;
  FItems[b]->FIndex = index2;
  Modified();
}

TCustomLumoListview* TLumoCollection::GetOwnerListview() const {
  for (TPersistent* p = FOwner; p; p = TPersistentAccess::GetOwner(p))
    if (auto* view = ObjectAs<TCustomLumoListview>(p)) return view;
  return nullptr;
}

void TLumoCollection::BeginChanges(bool) {
  ++FChangeLevel;
}

void TLumoCollection::EndChanges(bool added) {
  if (FChangeLevel == 0) return;
  FAdded = FAdded || added;
  if (--FChangeLevel > 0) return;
  Compact();
  if (FAdded)
    if (TCustomLumoListview* view = GetOwnerListview()) view->ItemsAdded();
  FAdded = false;
  Modified();
}

void TLumoCollection::Modified() {
  ++FModifiedCount;
  if (IDesignerHook* designer = FindRootDesigner(this)) designer->Modified();
}

std::string TLumoCollection::GetNamePath() {
  return FOwner ? FOwner->GetNamePath() : ClassName();
}

TPersistent* TLumoCollection::GetOwner() {
  return FOwner;
}
