// What the design session knows of the component library beyond the platform's
// interfaces: how to index a list view's collections; and which collection an editor window
// edits, as the window tells it. Everything else the session does is generic.
#pragma once

#include <optional>

#include "rtl/classes.h"
#include "vcl/forms.h"

namespace host::session {

// The number of items when obj is one of the library's collections.
std::optional<int> CollectionCount(TPersistent* obj);
// The item at index of a collection (null when obj is no collection or index is out of
// range).
TPersistent* CollectionItem(TPersistent* obj, int index);
// The collection an item belongs to and its position there; null when obj is no item.
TPersistent* ItemCollection(TPersistent* obj, int& index);

// The collection an open design window edits (TDesignWindow::EditedObject), or null when
// the window edits none or has let its collection go.
TPersistent* EditedCollection(TCustomForm* window);

}  // namespace host::session
