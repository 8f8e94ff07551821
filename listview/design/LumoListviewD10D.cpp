// The package LumoListviewD10D: its unit table and the package-loader entry points. The
// component library's units come before CVCommonWizardHelpers, which comes before this
// package's own units.
#include "CVCommonLibD10/CVCommonLibD10.h"
#include "LumoListviewD10/LumoListviewD10.h"
#include "collection/LumoCollectionEditor.h"
#include "reg/LumoListviewReg.h"
#include "rtl/packages.h"
#include "wizard/CVCommonWizardHelpers.h"

namespace {
constinit TUnit SysInit{"SysInit", nullptr, nullptr};
constinit TUnit PackageUnit{"LumoListviewD10D", nullptr, nullptr};
TUnit* const kUnits[] = {&CVCommonWizardHelpers::Unit, &LumoCollectionEditor::Unit,
                         &LumoListviewReg::Unit, &PackageUnit};
}  // namespace

DEFINE_PACKAGE_ENTRY_POINTS(SysInit, CVCommonLibD10::Units(), LumoListviewD10::Units(), kUnits)
