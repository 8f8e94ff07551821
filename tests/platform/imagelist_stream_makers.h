// Makers of image-list data in the layouts real form files hold, written from the layouts'
// own definitions (independent of the platform's encoder), for tests and fuzz seeds.
// Pictures are 0xAARRGGBB, row by row.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace imagelist_makers {

using Images = std::vector<std::vector<std::uint32_t>>;

// Low byte first, so 0x1234 goes out as 34 12. Bits above the low 16 are dropped.
inline void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The loop variable is unsigned so that a byte of 0x80 or more still shifts down to an index from
// 8 to 15; as a signed char it could index before the table.
inline std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

struct CommonControlsOptions {
  int Bits = 32;         // 4, 8, 24 or 32
  bool Mask = false;     // a monochrome mask follows (flag bit 0); set where alpha < 0x80
  bool TopDown = false;  // a negative bitmap height
  int Columns = 4;       // pictures a grid row
  // Number of cells the grid is sized for. A value below the picture count is still written in the
  // header, but the grid grows to hold every picture.
  int Capacity = -1;     // -1: the count
  std::uint32_t Grow = 4;
  std::uint32_t Background = 0xFFFFFFFF;
  // Only the low 16 bits of each entry are written, in array order.
  std::uint32_t Overlays[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

// A BM file of a w x h grid of 0xAARRGGBB pixels at `bits` (1: set where the pixel's RGB is
// not black).
inline std::string Bitmap(int w, int h, int bits, const std::vector<std::uint32_t>& grid,
                          bool topDown) {
  std::vector<std::uint32_t> palette;
  // Fixed order for a mask: index 0 is black, index 1 is white, which matches the bits set further
  // down.
  if (bits == 1) palette = {0x000000, 0xFFFFFF};
  if (bits == 4 || bits == 8) {
    // Colours enter in order of first appearance and without their alpha, so two pixels that
    // differ in alpha alone share an entry.
    for (std::uint32_t v : grid)
      if (std::find(palette.begin(), palette.end(), v & 0xFFFFFF) == palette.end())
        palette.push_back(v & 0xFFFFFF);
    if (palette.size() > (1u << bits)) throw std::logic_error("too many colours for the palette");
  }
  // Rounds a row up to whole 4-byte units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
  // units, so 12 bytes for 9 bytes of pixels.
  const int stride = (w * bits + 31) / 32 * 4;
  // Pixels start after the 14-byte file header, the 40-byte info header and the palette: at 54
  // without a palette, at 62 for a mask.
  const std::uint32_t offBits = 14 + 40 + static_cast<std::uint32_t>(palette.size()) * 4;
  std::string out = "BM";
  Put32(out, offBits + static_cast<std::uint32_t>(stride * h));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(w));
  // The height's sign carries the row order: negative means the first stored row is the top one.
  // The cast writes it as two's complement.
  Put32(out, static_cast<std::uint32_t>(topDown ? -h : h));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bits));
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(stride * h));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<std::uint32_t>(palette.size()));
  Put32(out, 0);
  for (std::uint32_t c : palette) Put32(out, c);
  for (int r = 0; r < h; ++r) {
    // Without topDown the last row is stored first: with h = 4, r = 0 takes row 3.
    const int row = topDown ? r : h - 1 - r;
    std::string line(static_cast<std::size_t>(stride), '\0');
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = grid[static_cast<std::size_t>(row) * w + x];
      switch (bits) {
        case 1:
          // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
          if (v & 0xFFFFFF) line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
          break;
        case 4:
        case 8: {
          // The search always finds an entry, because the palette was filled from this same grid.
          const auto index = static_cast<unsigned>(
              std::find(palette.begin(), palette.end(), v & 0xFFFFFF) - palette.begin());
          const int bit = x * bits;
          // At 4 bits the first pixel of a pair takes the high half of the byte (shift 4) and the
          // second the low half (shift 0); at 8 bits the shift is always 0.
          line[bit / 8] = static_cast<char>(line[bit / 8] | (index << (8 - bits - bit % 8)));
          break;
        }
        case 24:
          for (int k = 0; k < 3; ++k) line[x * 3 + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
          break;
        default:
          for (int k = 0; k < 4; ++k) line[x * 4 + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
          break;
      }
    }
    out += line;
  }
  return out;
}

// The common-controls image-list stream ("IL", version 0x0101).
inline std::string CommonControls(int w, int h, const Images& images,
                                  const CommonControlsOptions& o = {}) {
  const int count = static_cast<int>(images.size());
  const int capacity = o.Capacity < 0 ? count : o.Capacity;
  // Rounds up, so 5 pictures in 4 columns take 2 rows. At least one row is kept, so an empty list
  // still gets a bitmap with a height.
  const int rows = std::max(1, (std::max(capacity, count) + o.Columns - 1) / o.Columns);
  const int gw = o.Columns * w, gh = rows * h;
  std::vector<std::uint32_t> grid(static_cast<std::size_t>(gw) * gh, 0);
  // Mask cells start white, the value for transparent, so spare cells stay transparent over their
  // black pixels.
  std::vector<std::uint32_t> mask(grid.size(), 0xFFFFFF);
  for (int i = 0; i < count; ++i)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Picture i sits at column i % Columns and row i / Columns. With 4 columns of 3x2
        // pictures, picture 4 starts at grid row 2, x 0, which is index 24 in a grid 12 wide.
        const std::size_t at =
            static_cast<std::size_t>((i / o.Columns) * h + y) * gw + (i % o.Columns) * w + x;
        const std::uint32_t v = images[i][static_cast<std::size_t>(y) * w + x];
        // Below 32 bits there is nowhere to store alpha; only the mask, when asked for, then tells
        // transparent pixels apart.
        grid[at] = o.Bits == 32 ? v : (v & 0xFFFFFF);
        mask[at] = (v >> 24) < 0x80 ? 0xFFFFFF : 0;
      }
  const std::uint32_t colour = o.Bits == 32 ? 0x20 : o.Bits == 24 ? 0x18 : o.Bits == 8 ? 8 : 4;
  // The fields from here to the overlays take 28 bytes, so the colour bitmap starts at offset 28.
  // The tests patch fields by these offsets.
  std::string out = "IL";
  Put16(out, 0x0101);
  Put16(out, static_cast<std::uint32_t>(count));
  Put16(out, static_cast<std::uint32_t>(capacity));
  Put16(out, o.Grow);
  Put16(out, static_cast<std::uint32_t>(w));
  Put16(out, static_cast<std::uint32_t>(h));
  Put32(out, o.Background);
  Put16(out, 0x1000 | colour | (o.Mask ? 1 : 0));
  for (std::uint32_t v : o.Overlays) Put16(out, v);
  out += Bitmap(gw, gh, o.Bits, grid, o.TopDown);
  // The mask has the same grid size as the colour bitmap and follows it with no gap or length
  // field between them.
  if (o.Mask) out += Bitmap(gw, gh, 1, mask, o.TopDown);
  return out;
}

// Pictures follow one another without row padding. Sizes are not checked against a width and
// height here.
inline std::string PixelBytes(const Images& images) {
  std::string out;
  for (const auto& image : images)
    for (std::uint32_t v : image) Put32(out, v);  // B, G, R, A
  return out;
}

// Writes 14 bytes for a two-letter magic: count at offset 2, width at 6, height at 10. Only the
// number of images is used, not their pixels.
inline std::string Head(const char* magic, int w, int h, const Images& images) {
  std::string out = magic;
  Put32(out, static_cast<std::uint32_t>(images.size()));
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, static_cast<std::uint32_t>(h));
  return out;
}

// "Li": count, width, height, then B, G, R, A pixels.
inline std::string Li(int w, int h, const Images& images) {
  return Head("Li", w, h, images) + PixelBytes(images);
}

// "Lz": count, width, height, the 64-bit compressed size, then the zlib stream of the "Li"
// pixels.
inline std::string Lz(int w, int h, const Images& images) {
  const std::string px = PixelBytes(images);
  // The buffer starts at zlib's upper bound for this input; compress2 then replaces packed with
  // the length it really wrote, and the string is cut to that.
  uLongf packed = compressBound(static_cast<uLong>(px.size()));
  std::string z(packed, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &packed, reinterpret_cast<const Bytef*>(px.data()),
            static_cast<uLong>(px.size()), Z_BEST_COMPRESSION);
  z.resize(packed);
  std::string out = Head("Lz", w, h, images);
  Put32(out, static_cast<std::uint32_t>(packed));
  // High half of the 64-bit size. The zlib stream therefore starts at offset 22.
  Put32(out, 0);
  return out + z;
}

}  // namespace imagelist_makers
