// The item gestures of editor windows: copy and paste of the selected rows' items as
// collection item text, duplicate, and moving them one place up or down together. Each
// changes the collection through the platform's collection access and tells the designer,
// so every window on the collection refills from the notification as on any change; then
// the window selects the rows of the items the gesture leaves selected, as a person would
// click them.
#include <string>
#include <vector>

#include "designer/designer_host.h"
#include "ide.h"
#include "rtl/sysutils.h"
#include "session/component_library.h"
#include "session/design_session.h"
#include "vcl/comctrls.h"
#include "vcl/streaming_items.h"

namespace host::session {

// The items of the window's selected rows, in row order.
std::vector<int> DesignSession::SelectedItems(TCustomForm* window, TPersistent* collection) {
  TListView* list = ListOf(window);
  const int count = CollectionCount(collection).value_or(0);
  std::vector<int> out;
  for (int i = 0; i < list->Items()->Count() && i < count; ++i)
    if (list->Items()->Item(i)->Selected()) out.push_back(i);
  return out;
}

void DesignSession::EditorItems(const Gesture& g) {
  Designer();
  TCustomForm* window = Window(g.Window);
  TPersistent* collection = EditedCollection(window);
  if (!collection) throw GestureError("the editor window has no collection to edit");
  const std::vector<int> selected = SelectedItems(window, collection);
  auto needSelection = [&](const char* what) {
    if (selected.empty())
      throw GestureError(std::string("nothing to ") + what + ": select rows of the editor window");
  };
  // The window refills from the designer's notification, then selects the rows.
  auto reselect = [&](const std::vector<int>& rows) {
    Designer().Modified();
    FIde.desktop().ProcessMessages();
    RowSelection picked;
    for (int row : rows) picked.Ranges.push_back({row, row});
    SelectRows(window, picked);
  };
  // Item text read into the collection at a place; what it cannot take is refused in one
  // line and leaves the collection, and the modified mark, as they were.
  auto insert = [&](const std::string& text, int at, const std::string& source) {
    TReadOptions options;
    options.DesignMethods = true;  // events name the unit's handlers, as the file does
    options.FileName = source;
    const bool modified = Designer().IsModified();
    std::vector<int> made;
    try {
      made = ReadCollectionItems(text, Root(), collection, at, options, FDocument);
    } catch (const EReadError& e) {
      FIde.desktop().ProcessMessages();
      Designer().SetModified(modified);
      throw GestureError(e.Message());
    } catch (...) {
      FIde.desktop().ProcessMessages();
      Designer().SetModified(modified);
      throw;
    }
    reselect(made);
  };
  switch (g.Kind) {
    case GestureKind::EditorCopy: {
      needSelection("copy");
      KeepCopied(WriteCollectionItems(Root(), collection, selected, FDocument), g.Text);
      return;
    }
    case GestureKind::EditorPaste: {
      const std::string text = TextToPaste(g.Text, "items");
      const int at =
          selected.empty() ? CollectionCount(collection).value_or(0) : selected.back() + 1;
      insert(text, at, g.Text.empty() ? std::string("the clipboard") : g.Text);
      return;
    }
    case GestureKind::EditorDuplicate:
      needSelection("duplicate");
      insert(WriteCollectionItems(Root(), collection, selected, FDocument), selected.back() + 1,
             "the items duplicated");
      return;
    case GestureKind::EditorMoveUp:
    case GestureKind::EditorMoveDown: {
      needSelection("move");
      if (g.Count < 1) throw GestureError("move takes a number of places from 1");
      // N places are N one-place moves; a block stops at the edge, so the moves stop once
      // nothing moves.
      const int step = g.Kind == GestureKind::EditorMoveUp ? -1 : 1;
      std::vector<int> moved = selected;
      for (int i = 0; i < g.Count; ++i) {
        std::vector<int> next = MoveCollectionItems(collection, moved, step);
        if (next == moved) break;
        moved = std::move(next);
      }
      if (moved != selected) reselect(moved);  // else nothing could move: no change
      return;
    }
    default:
      throw GestureError("not an item gesture of an editor window");
  }
}

}  // namespace host::session
