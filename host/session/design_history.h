// The session's undo history, as its two source files share it: a step is what one gesture
// changed, a capture what a gesture may touch, taken before it runs. Private to the session.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/design_session.h"
#include "vcl/streaming.h"

namespace host::session {

// The component a form file nests c in: a control's parent; null for the form.
TComponent* FileParent(TComponent* c);

// A component's form text before and after a step; none on one side: it did not exist.
struct ComponentChange {
  std::string Name;
  std::string Parent;  // the component that holds it in the form file (empty: the form)
  // Shared: a step's text after is the next step's text before when it touches the same
  // component.
  std::shared_ptr<const TComponentFragment> Before;
  std::shared_ptr<const TComponentFragment> After;
};

// A property of the selected objects set from one text to another, as the inspector shows
// and takes it; the objects' name paths before and after (a rename changes them).
struct PropertyChange {
  std::vector<std::string> Before;
  std::vector<std::string> After;
  std::string Property;
  std::string Old;
  std::string New;
};

// Items out of their collection, as a step holds them: freed with it.
class HeldItems {
 public:
  HeldItems() = default;
  HeldItems(std::vector<TPersistent*> items, TPersistent* from)
      : FItems(std::move(items)), FFrom(from) {}
  HeldItems(HeldItems&& other) noexcept
      : FItems(std::exchange(other.FItems, {})), FFrom(other.FFrom) {}
  HeldItems& operator=(HeldItems&& other) noexcept {
    std::swap(FItems, other.FItems);
    std::swap(FFrom, other.FFrom);
    return *this;
  }
  ~HeldItems();
  const std::vector<TPersistent*>& Items() const noexcept { return FItems; }
  void Add(TPersistent* item) { FItems.push_back(item); }
  // The collection they came out of (their document records name it).
  TPersistent* From() const noexcept { return FFrom; }
  // The items, no longer held: their new collection owns them.
  std::vector<TPersistent*> Release() noexcept { return std::exchange(FItems, {}); }
  // Holding none: the room of the list, for the next items taken out (empty otherwise).
  std::vector<TPersistent*> Room() noexcept {
    return FItems.empty() ? std::exchange(FItems, {}) : std::vector<TPersistent*>();
  }
  // Holding none: keeps the room of a list whose items went elsewhere.
  void KeepRoom(std::vector<TPersistent*> room) noexcept {
    if (!FItems.empty()) return;
    room.clear();
    FItems = std::move(room);
  }
  std::size_t Bytes() const;

 private:
  std::vector<TPersistent*> FItems;
  TPersistent* FFrom = nullptr;
};

// The items of one collection a step changed, the items that stayed left as they are: the
// places in the list before of the items that went (ascending), the places in the list
// after of the items that came, and a new order of those that stayed: from the stayer at
// StayFirst on, StayOrder gives for each stayer in the order after its place among the
// stayers in the order before (less StayFirst). The items of the side the form does not
// hold are the step's own (Out): the very objects, taken out of the collection and put back
// again, so that every record of them stays theirs; those that went are, once, copies made
// while the designer heard of their going (the package's delete frees them).
struct ItemsChange {
  std::string Collection;  // its name path
  std::vector<int> Removed;
  std::vector<int> Added;
  int StayFirst = 0;
  std::vector<int> StayOrder;
  // Done: the items that went; undone: those that came. A replay swaps them.
  mutable HeldItems Out;
  bool Empty() const { return Removed.empty() && Added.empty() && StayOrder.empty(); }
};

// A gesture in an editor window on one of the library's collections: the collection, its
// items before, and a copy of each item that went, made as the designer heard of its going
// (while it was still whole), the document's records of it given to the copy.
struct ItemWatch {
  TPersistent* Collection = nullptr;
  std::string Path;
  std::vector<TPersistent*> Before;
  std::vector<TPersistent*> Gone;  // in the order they went
  HeldItems Copies;                // a copy of each, in that order
};

// A selection as the history keeps it, in selection order: an object by its name path
// (Items empty), or items of one collection side by side in the selection, as the
// collection's name path and their indexes.
struct SelectionRecord {
  struct Entry {
    std::string Path;
    std::vector<int> Items;
  };
  std::vector<Entry> Entries;
  // The name paths of the objects, one each.
  std::vector<std::string> Paths() const;
  std::size_t Bytes() const;
};

// The form's client size before and after a step that sized it.
struct FormSizeChange {
  GesturePoint Before;
  GesturePoint After;
};

// One step of the history: what a gesture changed, and the selection on either side.
struct DesignSession::Step {
  std::vector<ComponentChange> Components;  // in the order they are redone
  std::optional<ItemsChange> Items;
  std::optional<PropertyChange> Property;
  std::optional<FormSizeChange> FormSize;
  SelectionRecord SelectionBefore;
  SelectionRecord SelectionAfter;
};

// What a gesture may touch, taken before it runs.
struct DesignSession::Capture {
  bool Active = false;
  bool Drop = false;
  SelectionRecord Selection;
  std::vector<std::string> Names;           // Drop: the components there were
  std::vector<ComponentChange> Components;  // Before filled
  std::optional<PropertyChange> Property;   // Before and Old filled
  std::optional<GesturePoint> FormSize;     // the form's client size before
  std::unique_ptr<ItemWatch> Items;
  // Stops the designer's removal watch on every way out of the gesture.
  struct WatchOff {
    FormDesigner* Designer = nullptr;
    WatchOff() = default;
    WatchOff(WatchOff&& other) noexcept : Designer(std::exchange(other.Designer, nullptr)) {}
    WatchOff& operator=(WatchOff&& other) noexcept {
      std::swap(Designer, other.Designer);
      return *this;
    }
    ~WatchOff();
  } Watching;
};

}  // namespace host::session
