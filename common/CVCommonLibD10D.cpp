// The package CVCommonLibD10D: its unit table and the package-loader entry points.
#include "rtl/packages.h"
#include "wizard/CVCommonWizardHelpers.h"

namespace {
constinit TUnit SysInit{"SysInit", nullptr, nullptr};
// Holds no code of its own; it is part of the package for the IDE's unit list.
constinit TUnit CVCommonWizardTemplates{"CVCommonWizardTemplates", nullptr, nullptr};
constinit TUnit PackageUnit{"CVCommonLibD10D", nullptr, nullptr};
TUnit* const kUnits[] = {&CVCommonWizardTemplates, &CVCommonWizardHelpers::Unit, &PackageUnit};
}  // namespace

DEFINE_PACKAGE_ENTRY_POINTS(SysInit, kUnits)
