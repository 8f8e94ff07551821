// Reading the pictures that packages carry as resources: device-independent bitmaps (the
// palette bitmaps) and icon groups (the wizards' glyphs, the packages' icons).
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "rtl/resources.h"

namespace host::render {

struct Bitmap {
  int Width = 0;
  int Height = 0;
  // 0xAARRGGBB, row by row from the top.
  std::vector<std::uint32_t> Pixels;
};

// Data that is not a picture of the kind asked for, in one line saying what is wrong.
class BadPicture : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A bitmap as a resource holds it: the info header (40 bytes or more), the colour table and
// the pixel rows, uncompressed, 1, 4, 8, 24 or 32 bits a pixel, bottom-up or top-down.
// Every pixel is opaque except in 32-bit bitmaps that carry an alpha channel.
Bitmap DecodeDib(std::span<const unsigned char> data);
// A bitmap resource (type BITMAP).
Bitmap DecodeBitmapResource(const TResourceEntry& entry);

// An icon file's layout (directory, then pictures as bitmaps with their transparency mask
// or as PNG): its largest picture, the one with most colours among equal sizes.
Bitmap DecodeIcon(std::span<const unsigned char> data);
// An icon handle, as LoadIconA gives it (an icon group resource).
Bitmap DecodeIconResource(const TResourceEntry& entry);

}  // namespace host::render
