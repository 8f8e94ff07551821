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

// The items of one collection a step changed, the items that stayed left as they are: the
// items that went (their places in the list before, ascending, and their blocks), the items
// that came (their places in the list after, and their blocks), and a new order of those
// that stayed: from the stayer at StayFirst on, StayOrder gives for each stayer in the order
// after its place among the stayers in the order before (less StayFirst).
struct ItemsChange {
  std::string Collection;  // its name path
  std::vector<int> Removed;
  TItemBlocks RemovedBlocks;
  std::vector<int> Added;
  TItemBlocks AddedBlocks;
  int StayFirst = 0;
  std::vector<int> StayOrder;
  bool Empty() const { return Removed.empty() && Added.empty() && StayOrder.empty(); }
};

// A gesture in an editor window on one of the library's collections: the collection, its
// items before, and the blocks of the items that went, written as the designer heard of
// each going (while it was still whole).
struct ItemWatch {
  TPersistent* Collection = nullptr;
  std::string Path;
  std::vector<TPersistent*> Before;
  std::vector<TPersistent*> Gone;  // in the order they went, a block each
  TItemBlocks GoneBlocks;
  std::unique_ptr<TItemBlockWriter> Writer;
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
