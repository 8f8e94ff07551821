// The palette bitmaps of the IDE's own components (those a session drops beside the
// packages': TImageList, TListView, ...): 24 by 24 bitmap resources drawn here in code, laid
// out as a package's palette bitmap is (a device-independent bitmap, found by the class
// name in upper case, its lower-left pixel's colour the transparent one).
#pragma once

#include <string_view>

#include "registry/palette.h"
#include "rtl/resources.h"

namespace host {

// The bitmap of one of the IDE's standard components (any letter case); null for any
// other class. The entry lives as long as the program.
const TResourceEntry* StandardPaletteBitmap(std::string_view className);

// The bitmap the palette shows for a class: the registering package's, else the IDE's own;
// null when there is none. palette may be null (then only the IDE's own are found).
const TResourceEntry* PaletteBitmapOf(const PaletteRegistry* palette, TClass cls);

}  // namespace host
