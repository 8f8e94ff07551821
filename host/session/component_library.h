// What the design session knows of the component library beyond the platform's
// interfaces: how to index a list view's collections; and which collection an editor window
// edits, as the window tells it. Everything else the session does is generic.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "vcl/forms.h"

class TCollection;
class TLumoCollection;

namespace host::session {

// The number of items when obj is one of the library's collections.
std::optional<int> CollectionCount(TPersistent* obj);
// The item at index of a collection (null when obj is no collection or index is out of
// range).
TPersistent* CollectionItem(TPersistent* obj, int index);
// The collection an item belongs to and its position there; null when obj is no item.
TPersistent* ItemCollection(TPersistent* obj, int& index);
// ItemCollection asked of many objects one after another, as of a selection of many items,
// which mostly follow each other in their collection's order from near its top: an object is
// first looked for among the few items after the one found before (the first of a collection
// among its first few), by address, without asking the object its class or its place (which
// a collection may have to count first); else it is asked as ItemCollection asks it.
class ItemPlaces {
 public:
  TPersistent* Find(TPersistent* obj, int& index);

 private:
  // How many places after the last item found an object is looked for.
  static constexpr int kAhead = 8;
  TPersistent* At(int index) const;
  // Whether obj is among the kAhead items from place from on (index: its place).
  bool LookAhead(TPersistent* obj, int from, int& index);
  TPersistent* FCollection = nullptr;  // of the item found last, when it is one
  TLumoCollection* FLumo = nullptr;    // the same, as the one of these kinds it is
  TCollection* FPlain = nullptr;
  int FCount = 0;
  int FNext = 0;  // the place after the item found last
};

// Changing a collection's items in place, as the undo history replays a step on it. Only
// the library's own collections tell the designer of each item that goes (Notification),
// which the history needs to keep an item's text before it is freed: ItemLevel says so.
bool ItemLevel(TPersistent* collection);
// The collection an item belongs to, without asking the item's position (which, while a
// collection deletes many, would compact it at every item).
TPersistent* CollectionOf(TPersistent* item);
// The items in order.
std::vector<TPersistent*> CollectionItems(TPersistent* collection);
// The items at indexes, in their order, added to out; an index out of range is passed over.
void AppendCollectionItems(TPersistent* collection, const std::vector<int>& indexes,
                           std::vector<TPersistent*>& out);
// Whether list from at on holds what AppendCollectionItems would add; at moves past them.
bool SameCollectionItems(TPersistent* collection, const std::vector<int>& indexes,
                         const std::vector<TPersistent*>& list, std::size_t& at);
// The change bracket: the designer hears one modification when the outermost closes.
void BeginItemChanges(TPersistent* collection, bool deleting);
void EndItemChanges(TPersistent* collection, bool added);
// Takes the items at those positions (ascending) out of the collection without freeing
// them, the designer hearing of each as of a deletion; they are then the caller's, to put
// back (InsertItems) or to free (FreeItems). into: a list whose room is used again (its
// contents are replaced).
std::vector<TPersistent*> DetachItems(TPersistent* collection, const std::vector<int>& ascending,
                                      std::vector<TPersistent*> into = {});
// Puts items taken out of a collection of the same kind in at places (ascending, places in
// the list after); the collection owns them again.
void InsertItems(TPersistent* collection, const std::vector<TPersistent*>& items,
                 const std::vector<int>& places);
// A copy of an item of one of the library's collections (ItemLevel), in no collection, with
// the items of its own collections copied too; copied hears of each item copied and its
// copy, the item first, with the collection the copy stands in (for the item: the item's).
TPersistent* CopyItem(TPersistent* item,
                      const std::function<void(TPersistent* item, TPersistent* copy,
                                               TPersistent* collection)>& copied);
// Frees items in no collection.
void FreeItems(const std::vector<TPersistent*>& items);
// The memory an item in no collection holds, with the items of its own collections.
std::size_t ItemBytes(TPersistent* item);
// Moves each item to a new place: the item now at i to target[i] (target holds each place
// once); only the items that are not in their place move.
void ArrangeItems(TPersistent* collection, std::vector<int> target);

// The collection an open design window edits (TDesignWindow::EditedObject), or null when
// the window edits none or has let its collection go.
TPersistent* EditedCollection(TCustomForm* window);

// The unit that declares a component class, as a form's unit names it in its uses clause or
// includes its header: the library's own unit, or one of the platform's (platformUnit set).
// Empty for a class of neither.
std::string UnitOfClass(TClass cls, bool& platformUnit);

}  // namespace host::session
