// Unit LumoListviewReg: registration of the list-view components with the IDE, their
// component editor, the task-panel form wizards and the package's gallery categories.
#pragma once

#include "rtl/packages.h"

namespace LumoListviewReg {
PACKAGE_API extern TUnit Unit;
// Announces everything the package offers; the IDE calls it once after loading.
PACKAGE_API void Register();
}  // namespace LumoListviewReg
