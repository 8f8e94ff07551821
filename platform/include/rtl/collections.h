// Collections of the run-time library: an owned, ordered list of items of one class, as
// list-view columns and status-bar panels are. A form file fills one with <item ... end>.
#pragma once

#include <string>
#include <vector>

#include "rtl/classes.h"

class TCollection;

class PLATFORM_API TCollectionItem : public TPersistent {
  DECLARE_CLASS(TCollectionItem, TPersistent)

 public:
  TCollectionItem() = default;
  ~TCollectionItem() override;
  TCollection* Collection() const noexcept { return FCollection; }
  // The item's position in its collection, or -1 outside one.
  int Index() const;
  // Moves the item to that position, the items between shifting by one; an index outside
  // [0, Count) is an EListError and moves nothing. Outside a collection it does nothing.
  void SetIndex(int index);
  virtual std::string GetDisplayName();
  std::string GetNamePath() override;

 protected:
  TPersistent* GetOwner() override;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
};

using TCollectionItemClass = TClassRef<TCollectionItem>;

// Owns its items and frees them with itself. Items are made through the item class's
// virtual constructor.
class PLATFORM_API TCollection : public TPersistent {
  DECLARE_CLASS(TCollection, TPersistent)

 public:
  TCollection() = default;
  TCollection(TPersistent* owner, TCollectionItemClass itemClass);
  ~TCollection() override;

  TCollectionItemClass ItemClass() const noexcept { return FItemClass; }
  int Count() const noexcept { return static_cast<int>(FItems.size()); }
  // EListError for an index out of range.
  TCollectionItem* Items(int index) const;
  TCollectionItem* Add();
  void Delete(int index);
  void Clear();
  int IndexOf(const TCollectionItem* item) const noexcept;
  TPersistent* Owner() const noexcept { return FOwner; }
  std::string GetNamePath() override;

 protected:
  TPersistent* GetOwner() override;
  // Called after the items changed (added, deleted, cleared).
  virtual void Changed() {}

 private:
  friend class TCollectionItem;
  TPersistent* FOwner = nullptr;
  TCollectionItemClass FItemClass;
  std::vector<TCollectionItem*> FItems;
};
