#include "LumoListviewD10/LumoCollection.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "LumoListviewD10/ItemHeap.h"
#include "LumoListviewD10/LumoListview.h"
#include "rtl/resources.h"
#include "rtl/sysutils.h"
#include "vcl/forms.h"

namespace {
const TPropInfo kItemProps[] = {
    // A WideString property, read and written as 8-bit text like every WideString one.
    Published<&TLumoCollectionItem::GetCaptionText, &TLumoCollectionItem::SetCaptionText>(
        "Caption", TypeInfo<WideString>()),
    PublishedImageIndex<&TLumoCollectionItem::ImageIndex, &TLumoCollectionItem::SetImageIndex>(
        "ImageIndex"),
};

// Walks over a collection read its items one after another, while items deleted and made
// again lie anywhere in memory: asking early (Prefetch) for the item kLookAhead places ahead
// hides the wait for it. Items and groups are a cache line each (their slots are 64 bytes).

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

void TItemCaption::FreeHeap() noexcept {
  delete[] Heap();
}

void TItemCaption::Assign(std::u16string_view text) {
  static_assert(kInline * sizeof(char16_t) >= sizeof(char16_t*));
  if (text.size() > UINT32_MAX) throw std::length_error("Caption too long");
  // The new text is in place before the old storage goes: text may be a view of it.
  char16_t* old = FSize > kInline ? Heap() : nullptr;
  if (text.size() > kInline) {
    auto* heap = new char16_t[text.size()];
    std::copy(text.begin(), text.end(), heap);
    std::memcpy(FText, &heap, sizeof heap);
  } else {
    char16_t copy[kInline];
    std::copy(text.begin(), text.end(), copy);
    std::copy(copy, copy + text.size(), FText);
  }
  FSize = static_cast<std::uint32_t>(text.size());
  delete[] old;
}

void TItemCaption::AssignAnsi(std::string_view text) {
  if (text.size() > kInline) {
    Assign(AnsiToWide(text));
    return;
  }
  // A text that fits in the item is widened in place of a WideString of its own.
  char16_t wide[kInline];
  for (std::size_t i = 0; i < text.size(); ++i)
    wide[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
  Assign(std::u16string_view(wide, text.size()));
}

void* TLumoCollectionItem::operator new(std::size_t size) {
  return lumo_detail::AllocateItem(size);
}

void TLumoCollectionItem::operator delete(void* item, std::size_t size) noexcept {
  lumo_detail::FreeItem(item, size);
}

int TLumoCollectionItem::Index() const {
  return FCollection ? FCollection->IndexOf(this) : -1;
}

WideString TLumoCollectionItem::GetDisplayText() {
  return FCaption.Empty() ? AnsiToWide(ClassName()) : WideString(FCaption.View());
}

std::string TLumoCollectionItem::GetDisplayTextAnsi() {
  return FCaption.Empty() ? ClassName() : WideToAnsi(FCaption.View());
}

void TLumoCollectionItem::Assign(TPersistent* source) {
  if (auto* other = ObjectAs<TLumoCollectionItem>(source)) {
    FCaption.Assign(other->FCaption.View());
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
  FHoles = 0;
  FStaleFrom = std::min(FStaleFrom, FMinHole);
}

void TLumoCollection::Renumber() {
  const std::size_t count = FItems.size();
  for (std::size_t i = FStaleFrom; i < count; ++i) {
    if (i + kLookAhead < count) Prefetch(FItems[i + kLookAhead]);
    FItems[i]->FIndex = static_cast<int>(i);
  }
  FStaleFrom = kNoneStale;
}

TLumoCollectionItem* TLumoCollection::GetItemCompacting(int index) {
  CheckIndex(index);
  const auto at = static_cast<std::size_t>(index);
  if (FHoles > 0 && at >= FMinHole) Compact();
  // Walks go upwards; a hole ahead (null) is no address to fetch.
  if (at + kLookAhead < FItems.size()) Prefetch(FItems[at + kLookAhead]);
  return FItems[at];
}

int TLumoCollection::IndexOf(const TLumoCollectionItem* item) {
  if (!item || item->FCollection != this) return -1;
  // A stored index is never below the item's place, so one below every hole and every
  // stale number is the item's own.
  const auto stored = static_cast<std::size_t>(item->FIndex);
  if ((FHoles > 0 && stored >= FMinHole) || stored >= FStaleFrom) {
    Compact();
    Renumber();
  }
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

IDesignerHook* TLumoCollection::Designer() {
  if (FChangeLevel == 0) return FindRootDesigner(this);
  if (!FBracketDesignerKnown) {
    FBracketDesigner = FindRootDesigner(this);
    FBracketDesignerKnown = true;
  }
  return FBracketDesigner;
}

void TLumoCollection::FreeItem(TLumoCollectionItem* item) {
  // Inside a bracket the designer looked up at its first deletion, without a call.
  IDesignerHook* designer =
      FChangeLevel > 0 && FBracketDesignerKnown ? FBracketDesigner : Designer();
  if (designer) designer->Notification(item, opRemove);
  item->FCollection = nullptr;
  TObject::Free(item);
}

void TLumoCollection::Delete(int index) {
  if (static_cast<unsigned>(index) >= static_cast<unsigned>(GetCount())) CheckIndex(index);
  TImplicitBracket bracket(*this, true, false);
  auto at = static_cast<std::size_t>(index);
  if (FHoles > 0 && at >= FMinHole) Compact();
  TLumoCollectionItem* item = FItems[at];
  // Deleting many goes downwards, so the indexes still to come keep their items.
  if (at >= kFreeLookAhead) lumo_detail::PrefetchForFree(FItems[at - kFreeLookAhead]);
  if (FChangeLevel > 0 && !FItems.empty()) {
    // Below every hole: the slot is the item's own, and the items before it keep theirs.
    FItems[at] = nullptr;
    ++FHoles;
    FMinHole = at;
  } else {
    FItems.erase(FItems.begin() + index);
    FStaleFrom = std::min(FStaleFrom, at);
  }
  FreeItem(item);
}

std::vector<TLumoCollectionItem*> TLumoCollection::DetachItems(std::span<const int> indexes) {
  std::vector<TLumoCollectionItem*> out(indexes.size());
  TakeOut(indexes, std::span<TLumoCollectionItem*>(out));
  return out;
}

void TLumoCollection::DetachItems(std::span<const int> indexes, std::span<TPersistent*> out) {
  TakeOut(indexes, out);
}

template <class Slot>
void TLumoCollection::TakeOut(std::span<const int> indexes, std::span<Slot*> out) {
  if (out.size() != indexes.size()) throw EListError("Every item taken needs a slot");
  const auto count = static_cast<unsigned>(GetCount());
  for (std::size_t k = 0; k < indexes.size(); ++k) {
    if (static_cast<unsigned>(indexes[k]) >= count) CheckIndex(indexes[k]);
    if (k > 0 && indexes[k] <= indexes[k - 1])
      throw EListError("Indexes out of order (" + IntToStr(indexes[k]) + ")");
  }
  if (indexes.empty()) return;
  TImplicitBracket bracket(*this, true, false);
  Compact();
  // Downwards, as a deletion of many goes: every index still to come lies below the holes
  // made so far, so its slot is still the item's own, whatever the designer's parties ask.
  // The designer's parties read each item as they hear of it: the item a few places further
  // down is asked for early.
  std::size_t k = indexes.size();
  try {
    while (k > 0) {
      if (k > kLookAhead) Prefetch(FItems[static_cast<std::size_t>(indexes[k - 1 - kLookAhead])]);
      const auto at = static_cast<std::size_t>(indexes[k - 1]);
      TLumoCollectionItem* item = FItems[at];
      FItems[at] = nullptr;
      ++FHoles;
      FMinHole = at;
      out[k - 1] = item;
      --k;
      IDesignerHook* designer = FBracketDesignerKnown ? FBracketDesigner : Designer();
      if (designer) designer->Notification(item, opRemove);
      item->FCollection = nullptr;
    }
  } catch (...) {
    // The items announced so far are gone for everyone: they are freed as a deletion frees
    // them.
    for (std::size_t i = k; i < out.size(); ++i) {
      auto* item = static_cast<TLumoCollectionItem*>(out[i]);
      item->FCollection = nullptr;
      TObject::Free(item);
      out[i] = nullptr;
    }
    throw;
  }
}

void TLumoCollection::InsertItems(std::span<TLumoCollectionItem* const> items,
                                  std::span<const int> places) {
  PutIn(items, places);
}

void TLumoCollection::InsertItems(std::span<TPersistent* const> items,
                                  std::span<const int> places) {
  PutIn(items, places);
}

template <class Slot>
void TLumoCollection::PutIn(std::span<Slot* const> items, std::span<const int> places) {
  if (items.size() != places.size()) throw EListError("Every item needs a place");
  if (items.empty()) return;
  const std::size_t after = static_cast<std::size_t>(GetCount()) + items.size();
  // Room for them first: once the items are taken in, nothing on the way fails.
  FItems.reserve(std::max(FItems.size(), after));
  // One pass over the items checks each and takes it in (its collection and number set), so
  // an item given twice is in this collection at its second place and refused there. On a
  // refusal the items taken so far are let go again: nothing has changed.
  std::size_t k = 0;
  TClass fitting = nullptr;  // the class of the item before, when it fits
  auto refuse = [&](const std::string& message) {
    for (std::size_t i = 0; i < k; ++i)
      static_cast<TLumoCollectionItem*>(items[i])->FCollection = nullptr;
    throw EListError(message);
  };
  for (; k < items.size(); ++k) {
    if (places[k] < 0 || static_cast<std::size_t>(places[k]) >= after ||
        (k > 0 && places[k] <= places[k - 1]))
      refuse("List index out of bounds (" + IntToStr(places[k]) + ")");
    // The items lie anywhere in memory: the one a few places ahead is asked for early.
    if (k + kLookAhead < items.size()) Prefetch(items[k + kLookAhead]);
    Slot* given = items[k];
    if (!given) refuse("Not an item this collection can take");
    // The items mostly share a class: its line of descent is looked at once.
    if (TClass cls = given->ClassType(); cls != fitting) {
      if (!cls->InheritsFrom(FItemClass.get())) refuse("Not an item this collection can take");
      fitting = cls;
    }
    auto* item = static_cast<TLumoCollectionItem*>(given);
    if (item->FCollection) refuse("Not an item this collection can take");
    item->FCollection = this;
    item->FIndex = places[k];
  }
  TImplicitBracket bracket(*this, false, true);
  Compact();
  const auto first = static_cast<std::size_t>(places.front());
  // The items from the first place on, merged with the new ones from the back, in place:
  // only the slots are touched here, the items were taken in above.
  std::size_t from = FItems.size();
  FItems.resize(after);
  std::size_t to = after;
  for (std::size_t j = items.size(); j-- > 0;) {
    const auto place = static_cast<std::size_t>(places[j]);
    while (to > place + 1) FItems[--to] = FItems[--from];
    FItems[--to] = static_cast<TLumoCollectionItem*>(items[j]);
  }
  // The items that moved up keep their old numbers until asked.
  FStaleFrom = std::min(FStaleFrom, first);
  FAdded = true;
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
  FBracketDesigner = nullptr;
  FBracketDesignerKnown = false;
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
