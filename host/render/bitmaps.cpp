/*
 * Turns raw resource bytes into ARGB pixels whose colours are not premultiplied. A bitmap goes
 * straight to Decode; an icon first has one picture chosen from its directory, which goes to
 * DecodePng if it opens with the PNG signature and to Decode with the mask flag otherwise. The
 * small integer readers check no bounds, so their callers compare the data's size first. Input
 * that fails a check leaves through Bad as an exception, and no partial picture is returned.
 */
#include "render/bitmaps.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace host::render {

namespace {

constexpr int kMaxSide = 4096;

// Little-endian and built byte by byte, so `at` needs no alignment: bytes 34 12 give 0x1234.
std::uint32_t U16(std::span<const unsigned char> d, std::size_t at) {
  return d[at] | (d[at + 1] << 8);
}
std::uint32_t U32(std::span<const unsigned char> d, std::size_t at) {
  // The top byte is widened to unsigned before its shift, since as an int it could run into the
  // sign bit.
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) |
         (static_cast<std::uint32_t>(d[at + 3]) << 24);
}
std::int32_t I32(std::span<const unsigned char> d, std::size_t at) {
  return static_cast<std::int32_t>(U32(d, at));
}

[[noreturn]] void Bad(const std::string& what) {
  throw BadPicture(what);
}

// mask: the bitmap is an icon's picture, its height counting the picture and the 1-bit
// transparency mask below it.
Bitmap Decode(std::span<const unsigned char> data, bool mask) {
  const char* kind = mask ? "icon picture" : "bitmap";
  if (data.size() < 40) Bad(std::string(kind) + ": shorter than its header");
  const std::uint32_t headerSize = U32(data, 0);
  // Longer headers are accepted: the fields read below lie in the first 40 bytes, and the size
  // tells where the colour table starts.
  if (headerSize < 40 || headerSize > data.size())
    Bad(std::string(kind) + ": header size " + std::to_string(headerSize) + " is not a bitmap's");
  const std::int32_t width = I32(data, 4);
  std::int32_t height = I32(data, 8);
  const std::uint32_t planes = U16(data, 12);
  const std::uint32_t bits = U16(data, 14);
  const std::uint32_t compression = U32(data, 16);
  const std::uint32_t colorsUsed = U32(data, 32);
  const bool topDown = height < 0;
  if (topDown) {
    // The negation below would overflow for this one value.
    if (height == INT32_MIN) Bad(std::string(kind) + ": height out of range");
    height = -height;
  }
  // A stored height of 64 means 32 picture rows above 32 mask rows. Halving comes before the range
  // check, so the limit applies to the picture alone.
  if (mask) height /= 2;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    Bad(std::string(kind) + ": " + std::to_string(width) + " x " + std::to_string(height) +
        " pixels is not a size this reads");
  if (planes != 1) Bad(std::string(kind) + ": " + std::to_string(planes) + " planes");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    Bad(std::string(kind) + ": " + std::to_string(bits) + " bits a pixel");
  if (compression != 0)
    Bad(std::string(kind) + ": compressed (method " + std::to_string(compression) + ")");
  // Up to 8 bits, a count of zero means a full table, 16 entries at 4 bits. At 24 and 32 bits a
  // table may still be present; its colours are not used, but its size moves the start of the
  // pixels.
  std::size_t colors = bits <= 8 ? (colorsUsed ? colorsUsed : 1u << bits) : colorsUsed;
  if (bits <= 8 && colors > (1u << bits))
    Bad(std::string(kind) + ": " + std::to_string(colors) + " colours for " + std::to_string(bits) +
        " bits a pixel");
  const std::size_t tableAt = headerSize;
  const std::size_t pixelsAt = tableAt + colors * 4;
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  // Rows are padded to whole 4-byte units: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
  // units, 32 bytes.
  const std::size_t stride = (w * bits + 31) / 32 * 4;
  const std::size_t maskStride = (w + 31) / 32 * 4;
  const std::size_t need = pixelsAt + stride * h + (mask ? maskStride * h : 0);
  // This check covers the pixel and mask reads below, which have no bounds checks of their own.
  if (data.size() < need)
    Bad(std::string(kind) + ": " + std::to_string(data.size()) + " bytes where " +
        std::to_string(need) + " are needed");

  Bitmap out{width, height, std::vector<std::uint32_t>(w * h)};
  bool anyAlpha = false;
  for (std::size_t y = 0; y < h; ++y) {
    // Bottom-up data stores the top row last: with 32 rows, y = 0 reads stored row 31.
    const std::size_t row = pixelsAt + (topDown ? y : h - 1 - y) * stride;
    for (std::size_t x = 0; x < w; ++x) {
      std::uint32_t argb = 0;
      if (bits <= 8) {
        const std::size_t bit = x * bits;
        const unsigned byte = data[row + bit / 8];
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so it is
        // in byte 1 with shift 8 - 4 - 4 = 0, the low half.
        const unsigned index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // A table may be shorter than the pixel depth allows, and an index past it would read
        // pixel data as a colour.
        if (index >= colors)
          Bad(std::string(kind) + ": colour " + std::to_string(index) + " beyond its table of " +
              std::to_string(colors));
        const std::size_t c = tableAt + index * 4;
        argb = 0xFF000000u | (data[c + 2] << 16) | (data[c + 1] << 8) | data[c];
      } else {
        const std::size_t p = row + x * (bits / 8);
        const std::uint32_t alpha = bits == 32 ? data[p + 3] : 0xFF;
        anyAlpha = anyAlpha || (bits == 32 && alpha != 0);
        argb = (alpha << 24) | (data[p + 2] << 16) | (data[p + 1] << 8) | data[p];
      }
      out.Pixels[y * w + x] = argb;
    }
  }
  // A 32-bit bitmap whose alpha bytes are all zero is opaque, as Windows draws it.
  if (bits == 32 && !anyAlpha)
    for (auto& p : out.Pixels) p |= 0xFF000000u;
  // An alpha channel in use takes the place of the mask. Otherwise a set mask bit clears the pixel
  // to transparent. This has to follow the opaque step above, which would turn cleared pixels into
  // solid black.
  if (mask && !(bits == 32 && anyAlpha)) {
    const std::size_t maskAt = pixelsAt + stride * h;
    for (std::size_t y = 0; y < h; ++y) {
      const std::size_t row = maskAt + (topDown ? y : h - 1 - y) * maskStride;
      for (std::size_t x = 0; x < w; ++x)
        if ((data[row + x / 8] >> (7 - x % 8)) & 1) out.Pixels[y * w + x] = 0;
    }
  }
  return out;
}

struct PngSource {
  std::span<const unsigned char> Data;
  std::size_t At = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* src = static_cast<PngSource*>(closure);
  // A request past the end fails as a whole. At never exceeds the data's size, so the subtraction
  // cannot wrap.
  if (src->Data.size() - src->At < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, src->Data.data() + src->At, length);
  src->At += length;
  return CAIRO_STATUS_SUCCESS;
}

Bitmap DecodePng(std::span<const unsigned char> data) {
  PngSource src{data};
  cairo_surface_t* image = cairo_image_surface_create_from_png_stream(&ReadPng, &src);
  // Cairo reports failure through the surface's status and not a null pointer, and an error
  // surface may be destroyed like any other.
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    Bad("icon picture: not a PNG this reads");
  }
  Bitmap out{cairo_image_surface_get_width(image), cairo_image_surface_get_height(image), {}};
  cairo_surface_t* argb = image;
  // A PNG without transparency arrives in another format. Painting it onto an ARGB32 surface gives
  // the loop below one pixel layout, with alpha 255.
  if (cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) {
    argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out.Width, out.Height);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  // Cairo requires a flush before the pixel memory is read directly.
  cairo_surface_flush(argb);
  const unsigned char* pixels = cairo_image_surface_get_data(argb);
  const int stride = cairo_image_surface_get_stride(argb);
  out.Pixels.reserve(static_cast<std::size_t>(out.Width) * out.Height);
  for (int y = 0; y < out.Height; ++y) {
    // The stride counts bytes, so the row is found on the byte pointer before the cast.
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < out.Width; ++x) {
      // Back from cairo's premultiplied colours.
      const std::uint32_t p = row[x];
      const std::uint32_t a = p >> 24;
      // Rounds to nearest: alpha 128 with stored 64 gives (16320 + 64) / 128 = 128. Alpha 0 would
      // divide by zero and has no colour to recover.
      auto un = [a](std::uint32_t c) {
        return a ? std::min<std::uint32_t>(255, (c * 255 + a / 2) / a) : 0;
      };
      out.Pixels.push_back((a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) |
                           un(p & 0xFF));
    }
  }
  if (argb != image) cairo_surface_destroy(argb);
  cairo_surface_destroy(image);
  return out;
}

}  // namespace

Bitmap DecodeDib(std::span<const unsigned char> data) {
  return Decode(data, false);
}

Bitmap DecodeBitmapResource(const TResourceEntry& entry) {
  return DecodeDib({entry.Data, entry.Size});
}

Bitmap DecodeIcon(std::span<const unsigned char> data) {
  if (data.size() < 6 || U16(data, 0) != 0 || U16(data, 2) != 1) Bad("icon: not an icon file");
  const std::size_t count = U16(data, 4);
  if (count == 0) Bad("icon: holds no picture");
  if (data.size() < 6 + count * 16) Bad("icon: directory cut short");
  // The value count means that no entry has been chosen yet.
  std::size_t best = count;
  std::uint64_t bestScore = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + i * 16;
    // The directory gives each side one byte, in which 0 stands for 256.
    const std::uint64_t w = data[e] ? data[e] : 256;
    const std::uint64_t h = data[e + 1] ? data[e + 1] : 256;
    // The area outweighs the bit count: 32 x 32 at 32 bits scores 1024 * 256 + 32 = 262176,
    // against 262152 at 8 bits. On a tie the earlier entry stays.
    const std::uint64_t score = (w * h) << 8 | U16(data, e + 6);
    if (best == count || score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  const std::size_t e = 6 + best * 16;
  const std::size_t size = U32(data, e + 8);
  const std::size_t offset = U32(data, e + 12);
  // Comparing with the room left after offset avoids forming a sum that could overflow.
  if (offset > data.size() || size > data.size() - offset) Bad("icon: picture beyond the file");
  std::span<const unsigned char> picture = data.subspan(offset, size);
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (picture.size() >= sizeof kPng &&
      std::equal(std::begin(kPng), std::end(kPng), picture.begin()))
    return DecodePng(picture);
  return Decode(picture, true);
}

Bitmap DecodeIconResource(const TResourceEntry& entry) {
  return DecodeIcon({entry.Data, entry.Size});
}

}  // namespace host::render
