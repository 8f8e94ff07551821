#include "session/component_library.h"

#include "LumoListviewD10/LumoCollection.h"
#include "collection/LumoCollectionEditor.h"
#include "designer/collection_editor.h"
#include "rtl/collections.h"

namespace host::session {

std::optional<int> CollectionCount(TPersistent* obj) {
  if (auto* c = ObjectAs<TLumoCollection>(obj)) return c->GetCount();
  if (auto* c = ObjectAs<TCollection>(obj)) return c->Count();
  return std::nullopt;
}

TPersistent* CollectionItem(TPersistent* obj, int index) {
  if (auto* c = ObjectAs<TCollection>(obj))
    return index >= 0 && index < c->Count() ? c->Items(index) : nullptr;
  auto* c = ObjectAs<TLumoCollection>(obj);
  if (!c || index < 0 || index >= c->GetCount()) return nullptr;
  return c->GetItem(index);
}

TPersistent* ItemCollection(TPersistent* obj, int& index) {
  if (auto* item = ObjectAs<TCollectionItem>(obj)) {
    if (!item->Collection()) return nullptr;
    index = item->Index();
    return item->Collection();
  }
  auto* item = ObjectAs<TLumoCollectionItem>(obj);
  if (!item || !item->Collection()) return nullptr;
  index = item->Index();
  return item->Collection();
}

// The window class lives in the design package, which the host loads and unloads at run
// time and never links: it is recognised by name, and only its exported fields are read.
// The sanitizer's dynamic type check would need the class's type information, which lives
// in the package, so it is off here; the class name was checked instead.
__attribute__((no_sanitize("vptr"))) TPersistent* EditedCollection(TCustomForm* window) {
  if (auto* own = ObjectAs<TCollectionEditor>(window)) return own->Collection();
  if (!window || window->ClassName() != "TFormLumoCollectionEditor") return nullptr;
  return static_cast<TFormLumoCollectionEditor*>(static_cast<TForm*>(window))->FCollection;
}

}  // namespace host::session
