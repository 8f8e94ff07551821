// What the design session knows of the component library beyond the platform's
// interfaces: how to index a list view's collections; and which collection an editor window
// edits, as the window tells it. Everything else the session does is generic.
#pragma once

#include <optional>
#include <string>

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

// The unit that declares a component class, as a form's unit names it in its uses clause or
// includes its header: the library's own unit, or one of the platform's (platformUnit set).
// Empty for a class of neither.
std::string UnitOfClass(TClass cls, bool& platformUnit);

}  // namespace host::session
