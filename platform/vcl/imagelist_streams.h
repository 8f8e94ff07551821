// The layouts an image list's pictures take in a form file's binary `Bitmap` data, decoded
// into pictures of 0xAARRGGBB pixels (row by row, top row first) and encoded back.
//
//   "ILS1"      this platform's own strip: "ILS1", then width, height and the number of
//               pictures (32-bit little-endian), then height rows of the strip, each the
//               row of every picture in turn, a pixel as the bytes A, R, G, B.
//   "IL" 0x0101 the common-controls image-list stream: a 28-byte header of 16-bit
//               little-endian words (magic, version, count, capacity, grow step, width,
//               height, a 32-bit background colour, flags, four overlay indices), a BM
//               bitmap file holding the pictures in a grid, and when bit 0 of the flags is
//               set a monochrome BM mask of the same grid (a set bit is transparent).
//   "Li"        count, width and height (32-bit little-endian), then the pictures one after
//               another, a pixel as the bytes B, G, R, A.
//   "Lz"        the same three numbers, the compressed size (64-bit little-endian), then a
//               zlib stream of that many bytes inflating to the "Li" pixels.
//
// Internal to the platform: the image list and its tests use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/system.h"

namespace imagelist_streams {

enum class Layout : std::uint8_t { Strip, CommonControls, Pixels, Compressed };

// Pictures larger than this on a side, or more pixels than kMaxPixels in all, are refused:
// no form file holds such, and a few bytes of header must not make the reader allocate
// gigabytes.
inline constexpr std::uint32_t kMaxSide = 4096;
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 24;

struct Pictures {
  Layout Kind = Layout::Strip;
  int Width = 0;
  int Height = 0;
  std::vector<std::vector<std::uint32_t>> Images;
};

// The layout the data announces at its start; false when it is none of the four.
PLATFORM_API bool LayoutOf(std::string_view bytes, Layout& layout) noexcept;
PLATFORM_API const char* LayoutName(Layout layout) noexcept;

// Decodes data of any of the layouts. Data that is short, inconsistent or of no known layout
// raises EReadError with a one-line message saying what is wrong; nothing is allocated
// beyond what the data can fill.
PLATFORM_API Pictures Decode(std::string_view bytes);

// Encodes the pictures (each width x height pixels) in the layout of `like`, keeping what
// its header says beside the pictures (a common-controls stream's grow step, background
// colour, flags, overlays, grid columns and colour depth); `like` empty or of no known
// layout gives the "ILS1" strip. No pictures give empty data.
PLATFORM_API std::string EncodeLike(std::string_view like, int width, int height,
                                    const std::vector<std::vector<std::uint32_t>>& images);

}  // namespace imagelist_streams
