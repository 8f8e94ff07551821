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

void InitializeListview() {
  for (TClass c : kStreamedClasses) RegisterClass(c);
}
void FinalizeListview() {
  for (TClass c : kStreamedClasses) UnRegisterClass(c);
}

constinit TUnit SysInit{"SysInit", nullptr, nullptr};
constinit TUnit LumoCollection{"LumoCollection", nullptr, nullptr};
constinit TUnit LumoListview{"LumoListview", &InitializeListview, &FinalizeListview};
constinit TUnit LumoTaskPanelForm{"LumoTaskPanelForm", nullptr, nullptr};
constinit TUnit PackageUnit{"LumoListviewD10", nullptr, nullptr};
TUnit* const kUnits[] = {&LumoCollection, &LumoListview, &LumoTaskPanelForm};
TUnit* const kPackageUnit[] = {&PackageUnit};
}  // namespace

std::span<TUnit* const> LumoListviewD10::Units() {
  return kUnits;
}

DEFINE_PACKAGE_ENTRY_POINTS(SysInit, CVCommonLibD10::Units(), kUnits, kPackageUnit)
