#include "session/component_library.h"

#include "LumoListviewD10/LumoCollection.h"
#include "LumoListviewD10/LumoListview.h"
#include "design/designwindows.h"
#include "rtl/collections.h"
#include "rtl/sysutils.h"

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

// What a design window says it edits, through the platform's interface: the package's
// window class itself stays unknown to the host.
TPersistent* EditedCollection(TCustomForm* window) {
  auto* design = ObjectAs<TDesignWindow>(window);
  return design ? design->EditedObject() : nullptr;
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
