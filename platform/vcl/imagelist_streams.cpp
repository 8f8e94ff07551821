/*
 * Turns the binary picture data of an image list into 0xAARRGGBB pixels and back, in four layouts
 * told apart by their first bytes. Decode asks LayoutOf which layout it has and hands the whole
 * input to one decoder, which reads the header, checks sizes and byte counts, and only then
 * allocates pictures. EncodeLike goes the other way and takes the layout from an earlier stream.
 * The helpers at the top read and write little-endian numbers and do no bounds checks, so a length
 * test has to come before each read. Bad input ends in Fail, which throws EReadError.
 */
#include "imagelist_streams.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#include "rtl/sysutils.h"
#include "vcl/streaming.h"

namespace imagelist_streams {

namespace {

using Images = std::vector<std::vector<std::uint32_t>>;

// Values above INT64_MAX are capped, since the cast to a signed number would otherwise print them
// as negative.
std::string Num(std::uint64_t v) {
  return IntToStr(static_cast<std::int64_t>(std::min<std::uint64_t>(v, INT64_MAX)));
}

[[noreturn]] void Fail(const std::string& what) {
  throw EReadError("Invalid image list data: " + what);
}

// Reads in[at] and in[at + 1] unchecked. The casts to unsigned char matter: a plain char of 0xFF
// may be negative and would set the upper bits of the result.
std::uint32_t U16(std::string_view in, std::size_t at) {
  return std::uint32_t(static_cast<unsigned char>(in[at])) |
         std::uint32_t(static_cast<unsigned char>(in[at + 1])) << 8;
}
std::uint32_t U32(std::string_view in, std::size_t at) {
  return U16(in, at) | U16(in, at + 2) << 16;
}
std::uint64_t U64(std::string_view in, std::size_t at) {
  return std::uint64_t{U32(in, at)} | std::uint64_t{U32(in, at + 4)} << 32;
}
void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// The low half goes first, matching U64, which takes its low 32 bits from the lower offset.
void Put64(std::string& out, std::uint64_t v) {
  Put32(out, static_cast<std::uint32_t>(v));
  Put32(out, static_cast<std::uint32_t>(v >> 32));
}

// Checks a picture size and count against the limits, naming the layout.
void CheckSize(const char* layout, std::uint64_t w, std::uint64_t h, std::uint64_t count) {
  // Zero sides are refused here, which also keeps the division below from dividing by zero.
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
    Fail(std::string(layout) + ": picture size " + Num(w) + "x" + Num(h) + " out of range");
  // Dividing the limit avoids a product of three header values that could wrap. For 16x16 pictures
  // the limit is 16777216 / 256 = 65536 pictures. A count of zero passes.
  if (count > kMaxPixels / (w * h))
    Fail(std::string(layout) + ": " + Num(count) + " pictures of " + Num(w) + "x" + Num(h) +
         " are too many");
}

// --- "ILS1" ------------------------------------------------------------------------------

constexpr std::string_view kStripMagic = "ILS1";

// The size must match exactly: missing and surplus bytes are both refused before the pictures are
// allocated.
Pictures DecodeStrip(std::string_view in) {
  if (in.size() < 16) Fail("ILS1 header needs 16 bytes, " + Num(in.size()) + " given");
  const std::uint64_t w = U32(in, 4), h = U32(in, 8), count = U32(in, 12);
  CheckSize("ILS1", w, h, count);
  // CheckSize has held w * h * count to 2^24, so the product with 4 is at most 64 MiB and cannot
  // wrap.
  if (in.size() - 16 != w * h * count * 4)
    Fail("ILS1: " + Num(in.size()) + " bytes do not hold " + Num(count) + " " + Num(w) + "x" +
         Num(h) + " pictures");
  Pictures p{Layout::Strip, static_cast<int>(w), static_cast<int>(h),
             Images(count, std::vector<std::uint32_t>(w * h))};
  std::size_t at = 16;
  // The pictures lie side by side, so the loops go by row, then picture, then column while the
  // offset only moves forward. With two pictures 16 wide, the first 64 bytes are row 0 of the
  // first picture and the next 64 are row 0 of the second. Swapping the two outer loops would mix
  // the pictures' rows.
  for (std::uint64_t y = 0; y < h; ++y)
    for (auto& image : p.Images)
      for (std::uint64_t x = 0; x < w; ++x, at += 4)
        image[y * w + x] = std::uint32_t(static_cast<unsigned char>(in[at])) << 24 |
                           std::uint32_t(static_cast<unsigned char>(in[at + 1])) << 16 |
                           std::uint32_t(static_cast<unsigned char>(in[at + 2])) << 8 |
                           static_cast<unsigned char>(in[at + 3]);
  return p;
}

std::string EncodeStrip(int w, int h, const Images& images) {
  std::string out(kStripMagic);
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, static_cast<std::uint32_t>(h));
  Put32(out, static_cast<std::uint32_t>(images.size()));
  out.reserve(out.size() + static_cast<std::size_t>(w) * h * images.size() * 4);
  // Same loop order as in DecodeStrip. Each picture must hold w * h pixels, as the index is not
  // checked.
  for (int y = 0; y < h; ++y)
    for (const auto& image : images)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t px = image[static_cast<std::size_t>(y) * w + x];
        // Starting at shift 24 writes the alpha byte first, so 0x80112233 becomes 80 11 22 33, the
        // reverse of what Put32 would write.
        for (int shift = 24; shift >= 0; shift -= 8)
          out.push_back(static_cast<char>((px >> shift) & 0xFF));
      }
  return out;
}

// --- "Li" and "Lz" -----------------------------------------------------------------------

void DecodePixels(std::string_view px, Pictures& p) {
  const std::size_t per = static_cast<std::size_t>(p.Width) * p.Height;
  std::size_t at = 0;
  // Needs Width * Height * 4 bytes in px for each picture. DecodeLi and DecodeLz make sure of that
  // before they call, as U32 would otherwise read past the end.
  for (auto& image : p.Images) {
    image.resize(per);
    for (auto& v : image) {
      v = U32(px, at);  // B, G, R, A: 0xAARRGGBB little-endian
      at += 4;
    }
  }
}

void AppendPixels(std::string& out, const Images& images) {
  for (const auto& image : images)
    for (std::uint32_t v : image) Put32(out, v);
}

// The fields are 64 bits wide so that products of them are computed without wrapping at 32 bits.
struct PixelsHead {
  std::uint64_t Count, Width, Height;
};

// Both layouts keep count, width and height at offsets 2, 6 and 10. The caller passes its full
// header length as need: 14 for "Li", and 22 for "Lz", where eight bytes of compressed size
// follow.
PixelsHead ReadPixelsHead(std::string_view in, const char* layout, std::size_t need) {
  if (in.size() < need)
    Fail(std::string(layout) + " header needs " + Num(need) + " bytes, " + Num(in.size()) +
         " given");
  const PixelsHead head{U32(in, 2), U32(in, 6), U32(in, 10)};
  CheckSize(layout, head.Width, head.Height, head.Count);
  return head;
}

Pictures DecodeLi(std::string_view in) {
  const PixelsHead head = ReadPixelsHead(in, "Li", 14);
  const std::uint64_t bytes = head.Count * head.Width * head.Height * 4;
  // The subtraction cannot wrap, because ReadPixelsHead has refused input shorter than 14 bytes.
  if (in.size() - 14 != bytes)
    Fail("Li: " + Num(in.size() - 14) + " bytes of pixels, " + Num(bytes) + " expected for " +
         Num(head.Count) + " " + Num(head.Width) + "x" + Num(head.Height) + " pictures");
  Pictures p{Layout::Pixels, static_cast<int>(head.Width), static_cast<int>(head.Height),
             Images(head.Count)};
  DecodePixels(in.substr(14), p);
  return p;
}

// Checks the claimed sizes against each other, inflates into a buffer of exactly the expected
// size, then sorts out how the stream ended before the bytes are turned into pictures.
Pictures DecodeLz(std::string_view in) {
  const PixelsHead head = ReadPixelsHead(in, "Lz", 22);
  const std::uint64_t packed = U64(in, 14);
  if (packed != in.size() - 22)
    Fail("Lz: compressed size " + Num(packed) + ", " + Num(in.size() - 22) + " bytes follow");
  const std::uint64_t bytes = head.Count * head.Width * head.Height * 4;
  // zlib counts its input in a uInt, so a larger size would be cut by the cast to avail_in below.
  if (packed > UINT_MAX) Fail("Lz: " + Num(packed) + " compressed bytes are too many");
  // Deflate packs at most 1032 bytes into one: a few bytes cannot claim megabytes.
  if (bytes > packed * 1032 + 64)
    Fail("Lz: " + Num(packed) + " compressed bytes cannot hold " + Num(bytes) + " bytes of pixels");
  // Allocated only after the ratio test above: 100 compressed bytes, for instance, may claim at
  // most 100 * 1032 + 64 = 103264 bytes of pixels.
  std::string px(bytes, '\0');
  // Zeroed fields make zlib use its own allocation functions and start without input.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) Fail("Lz: cannot start inflating");
  // next_in may be declared without const, hence the cast; inflate only reads from it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data() + 22));
  z.avail_in = static_cast<uInt>(packed);
  z.next_out = reinterpret_cast<Bytef*>(px.data());
  z.avail_out = static_cast<uInt>(bytes);
  // Z_FINISH fits because the whole input and the whole output buffer are there at once. A
  // complete stream gives Z_STREAM_END.
  int rc = inflate(&z, Z_FINISH);
  // Taken before the probe below points avail_out at its single spare byte, after which the
  // difference would mean nothing.
  const uInt filled = static_cast<uInt>(bytes) - z.avail_out;
  bool more = false;
  if ((rc == Z_OK || rc == Z_BUF_ERROR) && z.avail_out == 0) {
    // All the room is taken: one byte more shows whether the stream holds more.
    unsigned char spare = 0;
    z.next_out = &spare;
    z.avail_out = 1;
    // A stream that merely had its end marker or checksum left finishes here without touching the
    // spare byte. One with further pixels fills it, which sets more.
    rc = inflate(&z, Z_FINISH);
    more = z.avail_out == 0;
  }
  const std::string why = z.msg ? std::string(": ") + z.msg : std::string();
  // Has to run before the checks below: Fail throws, and nothing else would release the inflate
  // state.
  inflateEnd(&z);
  if (more) Fail("Lz: inflates to more than " + Num(bytes) + " bytes");
  if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR)
    Fail("Lz: the compressed pixels are corrupt" + why);
  if (rc != Z_STREAM_END) Fail("Lz: the compressed pixels end early");
  // Catches a stream that is well formed and complete but holds fewer pixels than the header
  // promised.
  if (filled != bytes)
    Fail("Lz: inflates to " + Num(filled) + " bytes, " + Num(bytes) + " expected");
  Pictures p{Layout::Compressed, static_cast<int>(head.Width), static_cast<int>(head.Height),
             Images(head.Count)};
  DecodePixels(px, p);
  return p;
}

std::string EncodeLi(int w, int h, const Images& images) {
  std::string out = "Li";
  Put32(out, static_cast<std::uint32_t>(images.size()));
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, static_cast<std::uint32_t>(h));
  AppendPixels(out, images);
  return out;
}

// The pixels are the same bytes that EncodeLi writes, compressed as one zlib stream behind the
// header.
std::string EncodeLz(int w, int h, const Images& images) {
  std::string px;
  AppendPixels(px, images);
  // packed goes in as the worst-case size of the buffer and comes back from compress2 as the size
  // really used. The resize and the header field below depend on that second value.
  uLongf packed = compressBound(static_cast<uLong>(px.size()));
  std::string z(packed, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &packed,
                reinterpret_cast<const Bytef*>(px.data()), static_cast<uLong>(px.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    throw EWriteError("Cannot compress the image list's pictures");
  z.resize(packed);
  std::string out = "Lz";
  Put32(out, static_cast<std::uint32_t>(images.size()));
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, static_cast<std::uint32_t>(h));
  Put64(out, packed);
  out += z;
  return out;
}

// --- the common-controls stream ----------------------------------------------------------

constexpr std::size_t kHeadSize = 28;
constexpr std::uint32_t kMaskFlag = 0x0001;
// The flag bits that EncodeCommonControls clears before it sets those for the depth it writes; the
// other flags pass through.
constexpr std::uint32_t kColorFlags = 0x00FE;

// Most fields are 16-bit words in the stream and are widened here so that sums and products of
// them have room.
struct CcHead {
  std::uint32_t Count = 0, Capacity = 0, Grow = 4, Width = 0, Height = 0;
  std::uint32_t Background = 0xFFFFFFFF, Flags = 0x0021;
  std::uint32_t Overlays[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
};

// Checks only the length. The magic and version are left to LayoutOf and DecodeCommonControls.
CcHead ReadCcHead(std::string_view in) {
  if (in.size() < kHeadSize)
    Fail("image-list stream header needs 28 bytes, " + Num(in.size()) + " given");
  CcHead h;
  h.Count = U16(in, 4);
  h.Capacity = U16(in, 6);
  h.Grow = U16(in, 8);
  h.Width = U16(in, 10);
  h.Height = U16(in, 12);
  h.Background = U32(in, 14);
  h.Flags = U16(in, 18);
  // The four words sit at offsets 20, 22, 24 and 26, so the last one ends at 28, which is
  // kHeadSize.
  for (int i = 0; i < 4; ++i) h.Overlays[i] = U16(in, 20 + 2 * static_cast<std::size_t>(i));
  return h;
}

// One BM bitmap file inside the stream, its pixels as 0xAARRGGBB (alpha as stored for 32
// bits, else 0xFF), top row first.
struct Bmp {
  std::uint32_t Width = 0, Height = 0, BitCount = 0;
  std::vector<std::uint32_t> Pixels;
  std::size_t End = 0;  // where the bitmap's pixel rows end, from the stream's start
};

// Reads the uncompressed bitmap that begins at start, with 1 to 32 bits a pixel. The text in what
// only names the bitmap in error messages. The returned End lets the caller find a second bitmap
// placed directly behind this one.
Bmp ReadBmp(std::string_view in, std::size_t start, const char* what) {
  const std::string name(what);
  if (in.size() < start + 54)
    Fail(name + " bitmap header needs 54 bytes, " + Num(in.size() - std::min(in.size(), start)) +
         " given");
  // Offsets from here on count from the bitmap's own start; only End is converted back to the
  // stream's.
  std::string_view b = in.substr(start);
  if (b[0] != 'B' || b[1] != 'M') Fail(name + " bitmap does not start with BM");
  const std::uint64_t offBits = U32(b, 10);
  const std::uint32_t infoSize = U32(b, 14);
  if (infoSize < 40 || infoSize > 124 || 14 + std::uint64_t{infoSize} > b.size())
    Fail(name + " bitmap has an info header of " + Num(infoSize) + " bytes");
  const auto width = static_cast<std::int32_t>(U32(b, 18));
  const auto height = static_cast<std::int32_t>(U32(b, 22));
  const std::uint32_t bits = U16(b, 28), compression = U32(b, 30);
  std::uint32_t used = U32(b, 46);
  if (compression != 0) Fail(name + " bitmap is compressed (" + Num(compression) + ")");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    Fail(name + " bitmap has " + Num(bits) + " bits a pixel");
  // A positive height means the rows are stored last row first, a negative one top row first.
  const bool bottomUp = height > 0;
  const std::uint64_t w = width > 0 ? std::uint64_t(width) : 0;
  // The height is widened before it is negated, as negating INT32_MIN in 32 bits overflows. That
  // value is mapped to 0 and so refused by the next test.
  const std::uint64_t h =
      height == INT32_MIN ? 0 : std::uint64_t(bottomUp ? height : -std::int64_t{height});
  // Looser than CheckSize, because the bitmap is a grid of many pictures and may have spare cells.
  // Both sides are at most 262144, so w * h cannot wrap.
  if (w == 0 || h == 0 || w > kMaxSide * 64 || h > kMaxSide * 64 || w * h > kMaxPixels * 4)
    Fail(name + " bitmap size " + IntToStr(width) + "x" + IntToStr(height) + " out of range");
  std::vector<std::uint32_t> palette;
  if (bits <= 8) {
    const std::uint32_t full = 1u << bits;
    // A count of 0 stands for a full palette: 2, 16 or 256 entries for 1, 4 or 8 bits. A larger
    // count is cut to that, as no index could reach the rest.
    if (used == 0 || used > full) used = full;
    const std::uint64_t at = 14 + std::uint64_t{infoSize};
    if (at + used * 4ull > b.size()) Fail(name + " bitmap's palette is cut off");
    for (std::uint32_t i = 0; i < used; ++i)
      palette.push_back(0xFF000000u | (U32(b, at + 4 * i) & 0xFFFFFF));
  }
  // Rows are padded to whole 32-bit words. At 24 bits, 10 pixels take 240 bits, and (240 + 31) /
  // 32 * 4 gives 32 bytes rather than 30.
  const std::uint64_t stride = (w * bits + 31) / 32 * 4;
  // The order counts: offBits is compared with the size first, so that the subtraction after it
  // cannot wrap. Once this passes, the pixel reads in the loop below stay inside b.
  if (offBits < 14 + std::uint64_t{infoSize} || offBits > b.size() ||
      stride * h > b.size() - offBits)
    Fail(name + " bitmap's " + Num(w) + "x" + Num(h) + " pixels need " + Num(stride * h) +
         " bytes, " + Num(b.size() > offBits ? b.size() - offBits : 0) + " given");
  Bmp out;
  out.Width = static_cast<std::uint32_t>(w);
  out.Height = static_cast<std::uint32_t>(h);
  out.BitCount = bits;
  out.End = start + offBits + stride * h;
  out.Pixels.resize(w * h);
  for (std::uint64_t row = 0; row < h; ++row) {
    // With three bottom-up rows, output row 0 is read from stored row 2, so Pixels always has the
    // top row first.
    const std::size_t line = offBits + (bottomUp ? h - 1 - row : row) * stride;
    std::uint32_t* dst = out.Pixels.data() + row * w;
    for (std::uint64_t x = 0; x < w; ++x) {
      std::uint32_t v = 0;
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const std::uint64_t bit = x * bits;
          const auto byte = static_cast<unsigned char>(b[line + bit / 8]);
          // The leftmost pixel is in the highest bits. At 4 bits, x = 0 shifts by 8 - 4 - 0 = 4
          // and takes the high half of the byte, x = 1 shifts by 0 and takes the low half.
          const std::uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
          // A palette may be shorter than the depth allows, so an index beyond it becomes opaque
          // black instead of reading out of bounds.
          v = index < palette.size() ? palette[index] : 0xFF000000u;
          break;
        }
        case 16: {
          const std::uint32_t p = U16(b, line + x * 2);  // 5-5-5
          const std::uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, bl = p & 31;
          // Stretches 0..31 to 0..255, rounding down: 31 becomes 255 and 16 becomes 4080 / 31 =
          // 131.
          v = 0xFF000000u | (r * 255 / 31) << 16 | (g * 255 / 31) << 8 | (bl * 255 / 31);
          break;
        }
        case 24:
          v = 0xFF000000u | U16(b, line + x * 3) |
              std::uint32_t(static_cast<unsigned char>(b[line + x * 3 + 2])) << 16;
          break;
        default:
          v = U32(b, line + x * 4);
          break;
      }
      dst[x] = v;
    }
  }
  return out;
}

// Reads the header, the picture bitmap and, if flagged, the mask, then cuts the grid into
// pictures. Transparency comes from the bitmap's own alpha if it has some, otherwise from the
// mask, otherwise the pictures are opaque.
Pictures DecodeCommonControls(std::string_view in) {
  const CcHead head = ReadCcHead(in);
  if (U16(in, 2) != 0x0101) Fail("image-list stream version " + Num(U16(in, 2)) + " unknown");
  CheckSize("image-list stream", head.Width, head.Height, head.Count);
  Bmp image = ReadBmp(in, kHeadSize, "image-list stream's");
  // Whole cells only: a strip at the right or bottom edge narrower than a picture is ignored.
  const std::uint32_t columns = image.Width / head.Width, rows = image.Height / head.Height;
  // Also protects cell below, which divides by columns. With zero columns only a count of 0 gets
  // past this test, and then cell is not called.
  if (std::uint64_t{columns} * rows < head.Count)
    Fail("image-list stream's " + Num(image.Width) + "x" + Num(image.Height) + " bitmap holds no " +
         Num(head.Count) + " pictures of " + Num(head.Width) + "x" + Num(head.Height));
  Bmp mask;
  const bool masked = (head.Flags & kMaskFlag) != 0;
  if (masked) {
    // The mask is looked for right where the first bitmap's pixel rows end; the file size stored
    // in that bitmap's header is not used.
    mask = ReadBmp(in, image.End, "image-list stream's mask");
    if (mask.Width != image.Width || mask.Height != image.Height)
      Fail("image-list stream's mask is " + Num(mask.Width) + "x" + Num(mask.Height) +
           ", its bitmap " + Num(image.Width) + "x" + Num(image.Height));
  }
  // A 32-bit bitmap whose pictures' alpha is all zero carries no alpha: the mask says what
  // shows. (Only the pictures count: the grid's spare cells may hold anything.)
  auto cell = [&](std::uint32_t i, std::size_t x, std::size_t y) {
    // Pictures fill the grid left to right, then down. With 4 columns of 16x16 in a bitmap 64
    // wide, picture 5 at x = 3, y = 2 lies in cell row 1, column 1: (16 + 2) * 64 + 16 + 3 = 1171.
    return (std::size_t{i / columns} * head.Height + y) * image.Width +
           std::size_t{i % columns} * head.Width + x;
  };
  bool alpha = false;
  if (image.BitCount == 32)
    for (std::uint32_t i = 0; i < head.Count && !alpha; ++i)
      for (std::size_t y = 0; y < head.Height && !alpha; ++y)
        for (std::size_t x = 0; x < head.Width && !alpha; ++x)
          alpha = (image.Pixels[cell(i, x, y)] >> 24) != 0;
  Pictures p{Layout::CommonControls, static_cast<int>(head.Width), static_cast<int>(head.Height),
             Images(head.Count)};
  for (std::uint32_t i = 0; i < head.Count; ++i) {
    auto& pic = p.Images[i];
    pic.resize(std::size_t{head.Width} * head.Height);
    for (std::size_t y = 0; y < head.Height; ++y)
      for (std::size_t x = 0; x < head.Width; ++x) {
        const std::size_t at = cell(i, x, y);
        std::uint32_t v = image.Pixels[at];
        if (!alpha) {
          // Only the colour bits are tested, because ReadBmp gives palette pixels an alpha of 0xFF
          // and a black mask pixel would otherwise count as set.
          const bool clear = masked && (mask.Pixels[at] & 0xFFFFFF) != 0;
          v = (v & 0xFFFFFF) | (clear ? 0u : 0xFF000000u);
        }
        pic[y * head.Width + x] = v;
      }
  }
  return p;
}

// Takes pixels top row first and appends a complete bitmap with 1, 24 or 32 bits a pixel. The
// stride is padded as in ReadBmp, which has to be able to read the result.
void AppendBmp(std::string& out, std::uint32_t w, std::uint32_t h, std::uint32_t bits,
               const std::vector<std::uint32_t>& pixels) {
  const std::uint32_t stride = (w * bits + 31) / 32 * 4;
  // Two entries of four bytes, black and white, written only for the 1-bit mask.
  const std::uint32_t paletteSize = bits == 1 ? 8 : 0;
  const std::uint32_t offBits = 14 + 40 + paletteSize;
  out += "BM";
  Put32(out, offBits + stride * h);
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, w);
  Put32(out, h);  // bottom-up
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 0);
  Put32(out, stride * h);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, bits == 1 ? 2 : 0);
  Put32(out, 0);
  if (bits == 1) {
    Put32(out, 0x000000);
    Put32(out, 0xFFFFFF);
  }
  // The decrement sits in the condition because row is unsigned: the loop visits h - 1 down to 0
  // and stops without testing for a negative value.
  for (std::uint32_t row = h; row-- > 0;) {
    std::string line(stride, '\0');
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint32_t v = pixels[std::size_t{row} * w + x];
      switch (bits) {
        case 1:
          // The leftmost pixel takes the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
          if (v & 0xFFFFFF) line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
          break;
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
}

// Starts from the old stream's header, so grow step, background, overlays and the remaining flags
// carry over, then lays the new pictures out in a grid with as many columns as before. Needs at
// least kHeadSize bytes in like and sizes that fit 16 bits, both checked by EncodeLike.
std::string EncodeCommonControls(std::string_view like, int w, int h, const Images& images) {
  CcHead head = ReadCcHead(like);
  std::uint32_t columns = 4, bits = 32, slots = 0;
  try {
    // If the old bitmap cannot be read, the defaults of 4 columns, 32 bits and no slots stay in
    // force and only the header is reused.
    const Bmp old = ReadBmp(like, kHeadSize, "");
    // head still has the old picture size here, which is the one the old grid was built with. The
    // new size must not be stored before this.
    if (head.Width && old.Width / head.Width) columns = old.Width / head.Width;
    if (head.Height) slots = columns * (old.Height / head.Height);
    bits = old.BitCount;
  } catch (const EReadError&) {
  }
  const bool masked = (head.Flags & kMaskFlag) != 0;
  // Colour depths below 24 bits would need a palette made anew: 32 bits hold any picture.
  if (bits != 24 || !masked) bits = 32;
  const auto count = static_cast<std::uint32_t>(images.size());
  head.Count = count;
  // Room for as many as the old grid held (its header may claim more), at least for all.
  head.Capacity = std::max(std::min(head.Capacity, slots), count);
  head.Width = static_cast<std::uint32_t>(w);
  head.Height = static_cast<std::uint32_t>(h);
  head.Flags = (head.Flags & ~kColorFlags) | (bits == 24 ? 0x18 : 0x20);
  // Rounded up, so a capacity of 10 in 4 columns gets 13 / 4 = 3 rows.
  const std::uint32_t rows = std::max<std::uint32_t>(1, (head.Capacity + columns - 1) / columns);
  const std::uint32_t gw = columns * head.Width, gh = rows * head.Height;
  // The mask starts out fully set, which leaves the spare cells transparent.
  std::vector<std::uint32_t> grid(std::size_t{gw} * gh, 0), clear(grid.size(), 0xFFFFFF);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t left = std::size_t{i % columns} * head.Width;
    const std::size_t top = std::size_t{i / columns} * head.Height;
    for (std::size_t y = 0; y < head.Height; ++y)
      for (std::size_t x = 0; x < head.Width; ++x) {
        const std::uint32_t v = images[i][y * head.Width + x];
        const std::size_t at = (top + y) * gw + left + x;
        grid[at] = v;
        // One mask bit cannot hold partial alpha, so the cut is at half: 0x7F becomes transparent,
        // 0x80 stays visible.
        clear[at] = (v >> 24) < 0x80 ? 0xFFFFFF : 0;
      }
  }
  std::string out = "IL";
  Put16(out, 0x0101);
  Put16(out, head.Count);
  Put16(out, head.Capacity);
  Put16(out, head.Grow);
  Put16(out, head.Width);
  Put16(out, head.Height);
  Put32(out, head.Background);
  Put16(out, head.Flags);
  for (std::uint32_t o : head.Overlays) Put16(out, o);
  AppendBmp(out, gw, gh, bits, grid);
  if (masked) AppendBmp(out, gw, gh, 1, clear);
  return out;
}

}  // namespace

// substr shortens its range for short input, so even empty data is compared without throwing. When
// the result is false, layout is left as it was.
bool LayoutOf(std::string_view bytes, Layout& layout) noexcept {
  if (bytes.substr(0, 4) == kStripMagic) {
    layout = Layout::Strip;
  } else if (bytes.substr(0, 4) == std::string_view("IL\x01\x01", 4)) {
    layout = Layout::CommonControls;
  } else if (bytes.substr(0, 2) == "Li") {
    layout = Layout::Pixels;
  } else if (bytes.substr(0, 2) == "Lz") {
    layout = Layout::Compressed;
  } else {
    return false;
  }
  return true;
}

const char* LayoutName(Layout layout) noexcept {
  switch (layout) {
    case Layout::Strip:
      return "ILS1";
    case Layout::CommonControls:
      return "image-list stream";
    case Layout::Pixels:
      return "Li";
    case Layout::Compressed:
      return "Lz";
  }
  return "?";
}

Pictures Decode(std::string_view bytes) {
  Layout layout{};
  if (!LayoutOf(bytes, layout)) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string start;
    // Iterating as unsigned char keeps c >> 4 within 0..15; a negative char would index outside
    // kDigits. The byte 0xE9 adds "E9" to the message.
    for (unsigned char c : bytes.substr(0, 4)) {
      start.push_back(kDigits[c >> 4]);
      start.push_back(kDigits[c & 15]);
    }
    Fail(bytes.empty() ? std::string("no data") : "unknown layout (starts " + start + ")");
  }
  switch (layout) {
    case Layout::Strip:
      return DecodeStrip(bytes);
    case Layout::CommonControls:
      return DecodeCommonControls(bytes);
    case Layout::Pixels:
      return DecodeLi(bytes);
    case Layout::Compressed:
      return DecodeLz(bytes);
  }
  Fail("unknown layout");
}

// Trusts the caller that each picture has width * height pixels; the encoders index by these sizes
// without checking.
std::string EncodeLike(std::string_view like, int width, int height, const Images& images) {
  if (images.empty()) return {};
  Layout layout = Layout::Strip;
  if (!LayoutOf(like, layout)) layout = Layout::Strip;
  switch (layout) {
    case Layout::CommonControls:
      // Its counts and sizes are 16-bit words.
      if (width <= 0xFFFF && height <= 0xFFFF && images.size() <= 0xFFFF &&
          like.size() >= kHeadSize)
        return EncodeCommonControls(like, width, height, images);
      // A list that does not fit those words is written as the strip below, whose fields have 32
      // bits.
      break;
    case Layout::Pixels:
      return EncodeLi(width, height, images);
    case Layout::Compressed:
      return EncodeLz(width, height, images);
    case Layout::Strip:
      break;
  }
  return EncodeStrip(width, height, images);
}

}  // namespace imagelist_streams
