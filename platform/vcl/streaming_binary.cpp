#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sysutils.h"
#include "streaming_internal.h"
#include "vcl/imglist.h"
#include "vcl/streaming.h"

// Binary data a class keeps beside its published properties, and the image lists' pictures,
// the one the platform registers itself.

using namespace form_streaming;

namespace {

struct TBinaryEntry {
  TClass Class;
  TBinaryProperty Prop;
};

// The image lists' pictures as one bitmap strip:
//   bytes 0..3   "ILS1"
//   bytes 4..7   width of one picture, 8..11 its height, 12..15 the number of pictures
//                (each a 32-bit little-endian unsigned integer)
//   then         height rows of the strip, top row first; a row holds the row of every
//                picture in turn, left to right, each pixel 4 bytes A, R, G, B
// so the hex of a row reads as the pictures' AARRGGBB pixels side by side.
constexpr char kStripMagic[4] = {'I', 'L', 'S', '1'};

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint32_t GetU32(std::string_view in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

// A pixel as the strip stores it: A, R, G, B.
std::uint32_t GetPixel(std::string_view in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

std::string WriteImageStrip(TObject* instance) {
  auto* list = static_cast<TCustomImageList*>(instance);
  const int count = list->Count();
  if (count == 0) return {};
  const int w = list->Width();
  const int h = list->Height();
  std::string out(kStripMagic, 4);
  PutU32(out, static_cast<std::uint32_t>(w));
  PutU32(out, static_cast<std::uint32_t>(h));
  PutU32(out, static_cast<std::uint32_t>(count));
  out.reserve(out.size() + static_cast<std::size_t>(w) * h * count * 4);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < count; ++i) {
      const auto& image = list->Image(i);
      for (int x = 0; x < w; ++x) {
        const std::uint32_t px = image[static_cast<std::size_t>(y) * w + x];
        for (int shift = 24; shift >= 0; shift -= 8)
          out.push_back(static_cast<char>((px >> shift) & 0xFF));
      }
    }
  return out;
}

void ReadImageStrip(TObject* instance, std::string_view bytes) {
  auto* list = static_cast<TCustomImageList*>(instance);
  if (bytes.size() < 16 || bytes.substr(0, 4) != std::string_view(kStripMagic, 4))
    throw EReadError("Invalid image strip: no ILS1 header");
  const std::uint64_t w = GetU32(bytes, 4), h = GetU32(bytes, 8), count = GetU32(bytes, 12);
  if (w == 0 || h == 0 || w > 4096 || h > 4096 || count > (1u << 20) ||
      bytes.size() - 16 != w * h * count * 4)
    throw EReadError("Invalid image strip: " + IntToStr(static_cast<std::int64_t>(bytes.size())) +
                     " bytes do not hold " + IntToStr(static_cast<std::int64_t>(count)) + " " +
                     IntToStr(static_cast<std::int64_t>(w)) + "x" +
                     IntToStr(static_cast<std::int64_t>(h)) + " pictures");
  std::vector<std::vector<std::uint32_t>> images(count, std::vector<std::uint32_t>(w * h));
  std::size_t at = 16;
  for (std::uint64_t y = 0; y < h; ++y)
    for (auto& image : images)
      for (std::uint64_t x = 0; x < w; ++x, at += 4) image[y * w + x] = GetPixel(bytes, at);
  list->SetWidth(static_cast<int>(w));
  list->SetHeight(static_cast<int>(h));
  list->Clear();
  for (const auto& image : images) list->Add(image);
}

std::vector<TBinaryEntry>& BinaryProperties() {
  static std::vector<TBinaryEntry> list{
      {ClassOf<TCustomImageList>(), {"Bitmap", &WriteImageStrip, &ReadImageStrip, "ImageData"}},
  };
  return list;
}

}  // namespace

namespace form_streaming {

std::vector<const TBinaryProperty*> BinaryPropertiesOf(TClass cls) {
  std::vector<const TBinaryProperty*> out;
  std::lock_guard lock(gClassLock);
  for (const TBinaryEntry& e : BinaryProperties())
    if (cls->InheritsFrom(e.Class)) out.push_back(&e.Prop);
  return out;
}

void DropModuleBinaries(HINSTANCE module) noexcept {
  auto& binaries = BinaryProperties();
  binaries.erase(std::remove_if(binaries.begin(), binaries.end(),
                                [&](const TBinaryEntry& e) { return e.Class->Module == module; }),
                 binaries.end());
}

}  // namespace form_streaming

void RegisterBinaryProperty(TClass cls, const TBinaryProperty& prop) {
  if (!cls || !prop.Name) return;
  std::lock_guard lock(gClassLock);
  StreamingChanged();
  BinaryProperties().push_back({cls, prop});
}
