// The package LumoListviewD10: its unit table and the package-loader entry points.
#include "LumoListviewD10/LumoListviewD10.h"

#include "CVCommonLibD10/CVCommonLibD10.h"

namespace {
constinit TUnit SysInit{"SysInit", nullptr, nullptr};
constinit TUnit LumoCollection{"LumoCollection", nullptr, nullptr};
constinit TUnit LumoListview{"LumoListview", nullptr, nullptr};
constinit TUnit LumoTaskPanelForm{"LumoTaskPanelForm", nullptr, nullptr};
constinit TUnit PackageUnit{"LumoListviewD10", nullptr, nullptr};
TUnit* const kUnits[] = {&LumoCollection, &LumoListview, &LumoTaskPanelForm};
TUnit* const kPackageUnit[] = {&PackageUnit};
}  // namespace

std::span<TUnit* const> LumoListviewD10::Units() {
  return kUnits;
}

DEFINE_PACKAGE_ENTRY_POINTS(SysInit, CVCommonLibD10::Units(), kUnits, kPackageUnit)
