// The package CVCommonLibD10: its unit table and the package-loader entry points.
#include "CVCommonLibD10/CVCommonLibD10.h"

namespace {
constinit TUnit SysInit{"SysInit", nullptr, nullptr};
constinit TUnit CVCommonTypes{"CVCommonTypes", nullptr, nullptr};
constinit TUnit PackageUnit{"CVCommonLibD10", nullptr, nullptr};
TUnit* const kUnits[] = {&CVCommonTypes};
TUnit* const kPackageUnit[] = {&PackageUnit};
}  // namespace

std::span<TUnit* const> CVCommonLibD10::Units() {
  return kUnits;
}

DEFINE_PACKAGE_ENTRY_POINTS(SysInit, kUnits, kPackageUnit)
