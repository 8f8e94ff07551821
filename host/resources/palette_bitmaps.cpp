#include "resources/palette_bitmaps.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rtl/sysutils.h"

namespace host {

namespace {

constexpr int kSize = 24;

// 0xRRGGBB. The key colour fills what the palette shows through.
constexpr std::uint32_t kKey = 0xFF00FF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kFace = 0xC0C0C0;
constexpr std::uint32_t kShadow = 0x808080;
constexpr std::uint32_t kNavy = 0x000080;
constexpr std::uint32_t kBlue = 0x2860D0;
constexpr std::uint32_t kSky = 0x90C8F0;
constexpr std::uint32_t kTeal = 0x008080;
constexpr std::uint32_t kGreen = 0x20A040;
constexpr std::uint32_t kYellow = 0xF0C000;
constexpr std::uint32_t kRed = 0xC83030;

// A 24 by 24 picture drawn with rectangles; right and bottom edges are exclusive.
class Art {
 public:
  Art() { FPixels.fill(kKey); }
  void Fill(int left, int top, int right, int bottom, std::uint32_t colour) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (x >= 0 && y >= 0 && x < kSize && y < kSize)
          FPixels[static_cast<std::size_t>(y * kSize + x)] = colour;
  }
  void Frame(int left, int top, int right, int bottom, std::uint32_t colour) {
    Fill(left, top, right, top + 1, colour);
    Fill(left, bottom - 1, right, bottom, colour);
    Fill(left, top, left + 1, bottom, colour);
    Fill(right - 1, top, right, bottom, colour);
  }
  // A box outlined in black and filled.
  void Box(int left, int top, int right, int bottom, std::uint32_t inside) {
    Fill(left, top, right, bottom, inside);
    Frame(left, top, right, bottom, kBlack);
  }
  void Line(int left, int right, int y, std::uint32_t colour) {
    Fill(left, y, right, y + 1, colour);
  }
  // A raised button face: light on the top and left, dark on the right and bottom.
  void Raised(int left, int top, int right, int bottom) {
    Fill(left, top, right, bottom, kFace);
    Fill(left, top, right, top + 1, kWhite);
    Fill(left, top, left + 1, bottom, kWhite);
    Fill(left, bottom - 1, right, bottom, kShadow);
    Fill(right - 1, top, right, bottom, kShadow);
  }
  // A window: black outline, its caption bar, a client area of the given colour.
  void Window(int left, int top, int right, int bottom, std::uint32_t client) {
    Box(left, top, right, bottom, client);
    Fill(left + 1, top + 1, right - 1, top + 4, kNavy);
  }

  // A bottom-up 24-bit device-independent bitmap: the info header, then the rows.
  std::vector<unsigned char> Dib() const {
    constexpr int kRow = kSize * 3;  // a multiple of 4: no padding
    std::vector<unsigned char> out;
    auto le = [&](std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    le(40, 4);
    le(kSize, 4);
    le(kSize, 4);
    le(1, 2);
    le(24, 2);
    le(0, 4);  // uncompressed
    le(kRow * kSize, 4);
    le(0, 4);
    le(0, 4);
    le(0, 4);
    le(0, 4);
    for (int y = kSize - 1; y >= 0; --y)
      for (int x = 0; x < kSize; ++x) {
        const std::uint32_t c = FPixels[static_cast<std::size_t>(y * kSize + x)];
        out.push_back(static_cast<unsigned char>(c));
        out.push_back(static_cast<unsigned char>(c >> 8));
        out.push_back(static_cast<unsigned char>(c >> 16));
      }
    return out;
  }

 private:
  std::array<std::uint32_t, kSize * kSize> FPixels;
};

// A menu dropped open below its bar, one item highlighted.
Art PopupMenu() {
  Art a;
  a.Fill(6, 5, 21, 22, kShadow);  // the menu's shadow
  a.Box(3, 2, 19, 20, kWhite);
  for (int y : {5, 8}) a.Line(6, 16, y, kShadow);
  a.Fill(4, 10, 18, 13, kNavy);
  a.Line(6, 15, 11, kWhite);
  a.Line(5, 17, 14, kShadow);  // a separator
  a.Line(6, 13, 16, kShadow);
  a.Fill(14, 15, 16, 18, kBlack);  // a submenu's arrow
  a.Fill(16, 16, 17, 17, kBlack);
  return a;
}

// A list of actions, each a coloured mark and its caption.
Art ActionList() {
  Art a;
  a.Box(4, 1, 20, 22, kWhite);
  a.Fill(9, 0, 15, 3, kShadow);  // the clip
  const std::uint32_t marks[] = {kRed, kGreen, kBlue, kYellow};
  for (int i = 0; i < 4; ++i) {
    const int y = 5 + 4 * i;
    a.Fill(6, y, 9, y + 3, marks[i]);
    a.Line(11, 18, y + 1, kShadow);
  }
  return a;
}

// Pictures stacked one on another, the front one a landscape.
Art ImageList() {
  Art a;
  a.Box(9, 1, 22, 13, kFace);
  a.Box(6, 4, 19, 16, kShadow);
  a.Box(2, 8, 16, 21, kSky);
  a.Fill(10, 10, 13, 13, kYellow);  // the sun
  for (int i = 0; i < 6; ++i) a.Line(std::max(3, 8 - i), std::min(15, 9 + i), 14 + i, kGreen);
  a.Line(3, 15, 20, kGreen);
  return a;
}

// A window of rows, each a small picture and its caption, under a header.
Art ListView() {
  Art a;
  a.Box(2, 3, 22, 21, kWhite);
  a.Fill(3, 4, 21, 7, kFace);
  a.Fill(11, 4, 12, 7, kShadow);
  const std::uint32_t pictures[] = {kBlue, kTeal, kGreen};
  for (int i = 0; i < 3; ++i) {
    const int y = 9 + 4 * i;
    a.Fill(4, y, 7, y + 3, pictures[i]);
    a.Line(9, 19, y + 1, kShadow);
  }
  a.Fill(3, 12, 21, 13, kWhite);
  return a;
}

// A bar of buttons, a separator between the groups.
Art ToolBar() {
  Art a;
  a.Fill(1, 7, 23, 18, kFace);
  a.Line(1, 23, 7, kWhite);
  a.Line(1, 23, 17, kShadow);
  a.Raised(2, 9, 8, 16);
  a.Fill(4, 11, 6, 14, kRed);
  a.Raised(8, 9, 14, 16);
  a.Fill(10, 11, 12, 14, kGreen);
  a.Fill(15, 9, 16, 16, kShadow);  // the separator
  a.Fill(16, 9, 17, 16, kWhite);
  a.Raised(17, 9, 23, 16);
  a.Fill(19, 11, 21, 14, kBlue);
  return a;
}

// A window with its status bar of panels along the bottom, the size grip at its corner.
Art StatusBar() {
  Art a;
  a.Window(1, 2, 23, 22, kFace);
  a.Fill(2, 16, 22, 21, kFace);
  a.Line(2, 22, 16, kShadow);
  a.Frame(3, 17, 11, 20, kShadow);
  a.Frame(12, 17, 18, 20, kShadow);
  for (int i = 0; i < 3; ++i) a.Fill(21 - i, 18 + i, 22, 19 + i, kShadow);
  return a;
}

struct Drawn {
  const char* Class;
  std::string Name;  // the resource's name: the class name in upper case
  std::vector<unsigned char> Data;
  TResourceEntry Entry{};
};

std::vector<Drawn>& Bitmaps() {
  static std::vector<Drawn> drawn = [] {
    const std::pair<const char*, Art (*)()> pictures[] = {
        {"TPopupMenu", PopupMenu}, {"TActionList", ActionList}, {"TImageList", ImageList},
        {"TListView", ListView},   {"TToolBar", ToolBar},       {"TStatusBar", StatusBar}};
    std::vector<Drawn> out;
    out.reserve(std::size(pictures));
    for (const auto& [cls, draw] : pictures) {
      Drawn d{cls, UpperCase(cls), draw().Dib(), {}};
      d.Data.push_back(0);  // a resource's data is followed by a zero byte
      out.push_back(std::move(d));
    }
    for (Drawn& d : out) d.Entry = {"BITMAP", d.Name.c_str(), d.Data.data(), d.Data.size() - 1};
    return out;
  }();
  return drawn;
}

}  // namespace

const TResourceEntry* StandardPaletteBitmap(std::string_view className) {
  for (const Drawn& d : Bitmaps())
    if (SameText(d.Class, className)) return &d.Entry;
  return nullptr;
}

const TResourceEntry* PaletteBitmapOf(const PaletteRegistry* palette, TClass cls) {
  if (!cls) return nullptr;
  if (const PaletteEntry* entry = palette ? palette->Find(cls) : nullptr) return entry->Bitmap;
  return StandardPaletteBitmap(cls->Name);
}

}  // namespace host
