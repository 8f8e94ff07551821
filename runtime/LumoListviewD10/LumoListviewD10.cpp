// The package LumoListviewD10: its unit table and the package-loader entry points.
#include "LumoListviewD10/LumoListviewD10.h"

#include "CVCommonLibD10/CVCommonLibD10.h"
#include "LumoListviewD10/LumoListview.h"
#include "LumoListviewD10/LumoTaskPanelForm.h"
#include "vcl/streaming.h"

namespace {
// The classes form files may name; they go with the unit, before the code does.
const TClass kStreamedClasses[] = {
    ClassOf<TLumoListview>(),     ClassOf<TLumoTaskBand>(),      ClassOf<TLumoTaskPanelBand>(),
    ClassOf<TLumoScrollButton>(), ClassOf<TLumoTaskPanelForm>(),
};

// The cast checks nothing. The callbacks below rely on being registered for TLumoCollection, so
// that each persistent they are handed is one.
TLumoCollection* AsLumo(TPersistent* c) {
  return static_cast<TLumoCollection*>(c);
}
// How a form file reaches the items of the list views' collections.
const TCollectionAccess kLumoCollectionAccess{
    [](TPersistent* c) { return AsLumo(c)->GetCount(); },
    [](TPersistent* c, int i) -> TPersistent* { return AsLumo(c)->GetItem(i); },
    [](TPersistent* c) -> TPersistent* { return AsLumo(c)->Add(nullptr); },
    [](TPersistent* c) {
      while (AsLumo(c)->GetCount() > 0) AsLumo(c)->Delete(AsLumo(c)->GetCount() - 1);
    },
    [](TPersistent* c) -> TClass { return AsLumo(c)->ItemClass().get(); },
    [](TPersistent* c) { AsLumo(c)->BeginChanges(false); },
    [](TPersistent* c) { AsLumo(c)->EndChanges(true); },
    [](TPersistent* c, int a, int b) { AsLumo(c)->Exchange(a, b); },
    [](TPersistent* c, int i) { AsLumo(c)->Delete(i); },
};

// Runs as the unit's initialization. One access table, registered for TLumoCollection, serves
// groups and items alike, since both kinds of collection are of that class and differ in their
// item class only.
void InitializeListview() {
  for (TClass c : kStreamedClasses) RegisterClass(c);
  RegisterCollectionAccess(ClassOf<TLumoCollection>(), kLumoCollectionAccess);
}
// Undoes InitializeListview in reverse: the collection access goes first, then the classes.
void FinalizeListview() {
  UnRegisterCollectionAccess(ClassOf<TLumoCollection>());
  for (TClass c : kStreamedClasses) UnRegisterClass(c);
}

// constinit makes the compiler reject a unit record that would need code at startup, so the tables
// of pointers below can be used before any constructor of a global has run.
constinit TUnit SysInit{"SysInit", nullptr, nullptr};
constinit TUnit LumoCollection{"LumoCollection", nullptr, nullptr};
constinit TUnit LumoListview{"LumoListview", &InitializeListview, &FinalizeListview};
constinit TUnit LumoTaskPanelForm{"LumoTaskPanelForm", nullptr, nullptr};
constinit TUnit PackageUnit{"LumoListviewD10", nullptr, nullptr};
// Of these three units only LumoListview has work to do on loading and unloading.
TUnit* const kUnits[] = {&LumoCollection, &LumoListview, &LumoTaskPanelForm};
TUnit* const kPackageUnit[] = {&PackageUnit};
}  // namespace

// The same table goes to the entry points below, so other packages and the loader see the same
// unit records.
std::span<TUnit* const> LumoListviewD10::Units() {
  return kUnits;
}

DEFINE_PACKAGE_ENTRY_POINTS(SysInit, CVCommonLibD10::Units(), kUnits, kPackageUnit)
