#include "wizard/CVCommonWizardHelpers.h"

namespace CVCommonWizardHelpers {
constinit TUnit Unit{"CVCommonWizardHelpers", nullptr, nullptr};
}  // namespace CVCommonWizardHelpers
