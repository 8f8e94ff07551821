#include "session/component_library.h"

#include "LumoListviewD10/LumoCollection.h"
#include "design/designwindows.h"

namespace host::session {

std::optional<int> CollectionCount(TPersistent* obj) {
  if (auto* c = ObjectAs<TLumoCollection>(obj)) return c->GetCount();
  return std::nullopt;
}

TPersistent* CollectionItem(TPersistent* obj, int index) {
  auto* c = ObjectAs<TLumoCollection>(obj);
  if (!c || index < 0 || index >= c->GetCount()) return nullptr;
  return c->GetItem(index);
}

TPersistent* ItemCollection(TPersistent* obj, int& index) {
  auto* item = ObjectAs<TLumoCollectionItem>(obj);
  if (!item || !item->Collection()) return nullptr;
  index = item->Index();
  return item->Collection();
}

// What a design window says it edits, through the platform's interface: the package's
// window class itself stays unknown to the host.
TPersistent* EditedCollection(TCustomForm* window) {
  auto* design = ObjectAs<TDesignWindow>(window);
  return design ? design->EditedObject() : nullptr;
}

}  // namespace host::session
