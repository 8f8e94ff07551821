#include "reg/LumoListviewReg.h"

namespace LumoListviewReg {
constinit TUnit Unit{"LumoListviewReg", nullptr, nullptr};

void Register() {}
}  // namespace LumoListviewReg
