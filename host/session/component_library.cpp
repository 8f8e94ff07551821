#include "session/component_library.h"

#include "LumoListviewD10/LumoCollection.h"
#include "LumoListviewD10/LumoListview.h"
#include "collection/LumoCollectionEditor.h"
#include "rtl/sysutils.h"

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

// The window class lives in the design package, which the host loads and unloads at run
// time and never links: it is recognised by name, and only its exported fields are read.
// The sanitizer's dynamic type check would need the class's type information, which lives
// in the package, so it is off here; the class name was checked instead.
__attribute__((no_sanitize("vptr"))) TPersistent* EditedCollection(TCustomForm* window) {
  if (!window || window->ClassName() != "TFormLumoCollectionEditor") return nullptr;
  return static_cast<TFormLumoCollectionEditor*>(static_cast<TForm*>(window))->FCollection;
}

std::string UnitOfClass(TClass cls, bool& platformUnit) {
  platformUnit = false;
  for (TClass c = cls; c; c = c->Parent)
    if (c == ClassOf<TCustomLumoListview>() || c == ClassOf<TLumoScrollButton>())
      return "LumoListview";
  // The platform's units, by the classes each declares.
  static const std::pair<const char*, const char*> kPlatform[] = {
      {"TCustomImageList", "ImgList"},   {"TListView", "ComCtrls"},   {"TToolBar", "ComCtrls"},
      {"TStatusBar", "ComCtrls"},        {"TToolButton", "ComCtrls"}, {"TBasicAction", "ActnList"},
      {"TCustomActionList", "ActnList"}, {"TMenuItem", "Menus"},      {"TMenu", "Menus"},
  };
  platformUnit = true;
  for (TClass c = cls; c; c = c->Parent)
    for (const auto& [name, unit] : kPlatform)
      if (SameText(c->Name, name)) return unit;
  platformUnit = false;
  return {};
}

}  // namespace host::session
