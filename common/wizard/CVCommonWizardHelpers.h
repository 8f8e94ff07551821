// Unit CVCommonWizardHelpers: the wizard framework the IDE integrations build on — IDE
// queries and gallery categories, form-unit source generation, module creators and
// repository wizards.
#pragma once

#include "rtl/packages.h"

namespace CVCommonWizardHelpers {
// The unit's initialization and finalization, shared by every package that lists it.
PACKAGE_API extern TUnit Unit;
}  // namespace CVCommonWizardHelpers
