// Unit LumoCollection: the collections of the list-view components and their items.
// A collection owns its items. Every add and delete runs inside a change bracket
// (BeginChanges/EndChanges, nested brackets count); when the outermost bracket closes, and
// when two items are exchanged, the designer of the form that holds the collection (if the
// form is under design) is told the form was modified. Deleting many items in one bracket
// costs one pass over the collection, not one per item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "CVCommonLibD10/CVCommonTypes.h"
#include "rtl/classes.h"
#include "rtl/system.h"

class TCustomLumoListview;
class TLumoCollection;
struct IDesignerHook;

// The text of an item's caption. Up to kInline code units (most captions) are kept in the
// item itself, so an item and its caption are one piece of memory; a longer text has a
// heap block of its own, whose address the same bytes then hold. 32 bytes, so an item is
// 56 bytes and a group 64: one cache line each.
class PACKAGE_API TItemCaption {
 public:
  TItemCaption() noexcept {}
  ~TItemCaption() {
    if (FSize > kInline) FreeHeap();
  }
  TItemCaption(const TItemCaption&) = delete;
  TItemCaption& operator=(const TItemCaption&) = delete;

  std::u16string_view View() const noexcept { return {FSize > kInline ? Heap() : FText, FSize}; }
  bool Empty() const noexcept { return FSize == 0; }
  // Any text, also a view of this caption's own.
  void Assign(std::u16string_view text);
  // 8-bit text, each byte one code unit.
  void AssignAnsi(std::string_view text);

 private:
  static constexpr std::size_t kInline = 14;
  void FreeHeap() noexcept;
  char16_t* Heap() const noexcept {
    char16_t* heap;
    std::memcpy(&heap, FText, sizeof heap);
    return heap;
  }
  char16_t FText[kInline] = {};
  std::uint32_t FSize = 0;
};

class PACKAGE_API TLumoCollectionItem : public TPersistent {
  DECLARE_CLASS(TLumoCollectionItem, TPersistent)

 public:
  TLumoCollectionItem() = default;
  ~TLumoCollectionItem() override = default;
  // Items, of this class and of every descendant, live in the package's item heap, which
  // keeps the items made one after another side by side.
  static void* operator new(std::size_t size);
  static void operator delete(void* item, std::size_t size) noexcept;

  TLumoCollection* Collection() const noexcept { return FCollection; }
  // The item's position in its collection, or -1 outside one.
  int Index() const;
  std::u16string_view Caption() const noexcept { return FCaption.View(); }
  // The caption as the inspector reads it.
  WideString GetCaption() const { return WideString(FCaption.View()); }
  void SetCaption(std::u16string_view caption) { FCaption.Assign(caption); }
  // The caption as 8-bit text, as the published property reads and writes it: straight
  // from the item's own storage, without a WideString copy in between.
  std::string GetCaptionText() const { return WideToAnsi(FCaption.View()); }
  void SetCaptionText(const std::string& caption) { FCaption.AssignAnsi(caption); }
  // The picture of the item in its list view's Images; -1 for none.
  TCommonImageIndexInteger ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(TCommonImageIndexInteger index) { FImageIndex = index; }
  // The text the item is listed by: its caption, or its class name when it has none.
  virtual WideString GetDisplayText();
  // The same text as 8-bit text (WideToAnsi of GetDisplayText), read straight from the
  // item's caption without a WideString copy; a class that lists its items by other text
  // overrides both, and ListsByCaption.
  virtual std::string GetDisplayTextAnsi();
  // Whether the display text is the caption as it stands (Caption()), so that a list can
  // read it without a copy: here when the caption is not empty.
  virtual bool ListsByCaption() const { return !FCaption.Empty(); }
  void Assign(TPersistent* source) override;
  std::string GetNamePath() override;

 protected:
  TPersistent* GetOwner() override;

 private:
  friend class TLumoCollection;
  TLumoCollection* FCollection = nullptr;
  int FIndex = -1;
  TCommonImageIndexInteger FImageIndex = -1;
  TItemCaption FCaption;
};

using TLumoCollectionItemClass = TClassRef<TLumoCollectionItem>;

class PACKAGE_API TLumoCollection : public TPersistent {
  DECLARE_CLASS(TLumoCollection, TPersistent)

 public:
  TLumoCollection();
  explicit TLumoCollection(
      TPersistent* owner,
      TLumoCollectionItemClass itemClass = TLumoCollectionItemClass::Of<TLumoCollectionItem>());
  // Frees the items, each announced to the designer first.
  ~TLumoCollection() override;

  TPersistent* Owner() const noexcept { return FOwner; }
  TLumoCollectionItemClass ItemClass() const noexcept { return FItemClass; }

  int GetCount() const noexcept { return static_cast<int>(FItems.size()) - FHoles; }
  // The item at a 0-based index; EListError outside [0, GetCount). With no hole open the
  // slot is the item's own, read here; else the collection is compacted first.
  TLumoCollectionItem* GetItem(int index) {
    const auto at = static_cast<std::size_t>(index);
    if (FHoles == 0 && at < FItems.size()) {
      // Walks go upwards: the item a few places ahead is asked for early.
      if (at + kLookAhead < FItems.size()) Prefetch(FItems[at + kLookAhead]);
      return FItems[at];
    }
    return GetItemCompacting(index);
  }
  // Every item in order, at once (the collection compacted first, as GetItem would): for a
  // walk that reads the addresses only. Valid until the collection changes.
  std::span<TLumoCollectionItem* const> Items() {
    Compact();
    return FItems;
  }
  // Adds one item of the item class at the end; data, when it is an item, is copied into
  // the new one. Inside its own change bracket when none is open.
  virtual TLumoCollectionItem* Add(TObject* data);
  // Frees the item at index; the items before it keep their indexes. The designer hears of
  // the item before it goes. EListError outside [0, GetCount).
  virtual void Delete(int index);
  // Swaps two items; EListError for an index out of range.
  virtual void Exchange(int index1, int index2);
  int IndexOf(const TLumoCollectionItem* item);

  // Takes the items at indexes (ascending, each once) out of the collection without freeing
  // them, in one pass: the designer hears of each as of a deletion, while it is still in the
  // collection. They are then in no collection, the caller's to put back (InsertItems, into
  // this collection or another of the same item class) or to free. EListError for indexes
  // out of range or out of order, before anything changes. Inside its own change bracket
  // when none is open.
  std::vector<TLumoCollectionItem*> DetachItems(std::span<const int> indexes);
  // The same into the caller's slots: the item at indexes[k] to out[k] (out as long as
  // indexes, else EListError before anything changes).
  void DetachItems(std::span<const int> indexes, std::span<TPersistent*> out);
  // Puts items that are in no collection into this one, items[k] at places[k] (ascending,
  // each a place in the list after), the items there moving up, in one pass. EListError for
  // places out of range or out of order, or an item in a collection, of another class or
  // given twice, before anything changes. Counts as an add: inside its own change bracket
  // when none is open, the list view lays out its items when the bracket closes.
  void InsertItems(std::span<TLumoCollectionItem* const> items, std::span<const int> places);
  // The same for items given as persistents (each checked to be of the item class).
  void InsertItems(std::span<TPersistent* const> items, std::span<const int> places);

  // The list view that (through the owners) holds this collection, or null.
  TCustomLumoListview* GetOwnerListview() const;

  // The change bracket. deleting: deletions are gathered and the collection is compacted
  // once when the bracket closes. added: items were added, so the list view lays out its
  // items again. Only the outermost EndChanges tells the designer.
  virtual void BeginChanges(bool deleting);
  virtual void EndChanges(bool added);
  int ChangeLevel() const noexcept { return FChangeLevel; }
  // How often a closed bracket or an exchange reported a modification.
  int ModifiedCount() const noexcept { return FModifiedCount; }

  std::string GetNamePath() override;

 protected:
  TPersistent* GetOwner() override;
  // Tells the form's designer that the collection changed.
  void Modified();

 private:
  // How far ahead a walk over the items asks for the item it will read.
  static constexpr std::size_t kLookAhead = 64;
  // How far ahead a deletion of many asks for the item it will free: further, since freeing
  // one costs less than its wait (and a deletion of every other item goes two places a step).
  static constexpr std::size_t kFreeLookAhead = 64;
  // Asks early for an item a walk will read.
  static void Prefetch(const void* item) noexcept {
#if defined(__GNUC__)
    __builtin_prefetch(item);
#else
    (void)item;
#endif
  }
  // GetItem with a hole open, or out of range.
  TLumoCollectionItem* GetItemCompacting(int index);
  // Drops the holes; the items after the first one keep their old numbers until asked.
  void Compact();
  // Numbers the items whose stored index may be old; no holes.
  void Renumber();
  void CheckIndex(int index) const;
  // DetachItems and InsertItems for the caller's kind of slot (items or persistents).
  template <class Slot>
  void TakeOut(std::span<const int> indexes, std::span<Slot*> out);
  template <class Slot>
  void PutIn(std::span<Slot* const> items, std::span<const int> places);
  void FreeItem(TLumoCollectionItem* item);
  IDesignerHook* Designer();

  TPersistent* FOwner = nullptr;
  TLumoCollectionItemClass FItemClass;
  // Deleted items leave a hole (null) while a bracket is open; holes only ever lie at or
  // after FMinHole, so every index below it is still the item's own.
  std::vector<TLumoCollectionItem*> FItems;
  int FHoles = 0;
  std::size_t FMinHole = 0;
  // Items from this place on may store an index that is too high: compacting moves items
  // down without touching each of them, and the first question for an index renumbers.
  static constexpr std::size_t kNoneStale = static_cast<std::size_t>(-1);
  std::size_t FStaleFrom = kNoneStale;
  int FChangeLevel = 0;
  // The designer told of deletions inside the open bracket, looked up at the first one:
  // the holders of an open collection stay the same.
  IDesignerHook* FBracketDesigner = nullptr;
  bool FBracketDesignerKnown = false;
  bool FAdded = false;
  int FModifiedCount = 0;
};
