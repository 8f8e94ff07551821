// The runtime package LumoListviewD10: its units, for the tables of the packages that use it.
#pragma once

#include <span>

#include "rtl/packages.h"

namespace LumoListviewD10 {
PACKAGE_API std::span<TUnit* const> Units();
}
