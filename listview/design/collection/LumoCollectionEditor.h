// Unit LumoCollectionEditor: the collection editor — opening at most one editor window per
// collection, the registry of open windows, the collection property editor and the window.
#pragma once

#include "rtl/packages.h"

namespace LumoCollectionEditor {
PACKAGE_API extern TUnit Unit;
}  // namespace LumoCollectionEditor
