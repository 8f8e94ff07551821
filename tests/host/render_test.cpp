// The renderer: recorded canvases played into PNG and SVG (shapes, lines, colours, text in
// its measured box, image-list pictures), the packages' bitmaps and icons read, and the
// IDE's windows drawn from their state — the collection editor window, the Object
// Inspector, the image-index drop-down, the palette page and a form under design — checked
// at the pixels that matter after decoding the PNG again. `idehost report --pictures` writes
// the palette's pictures.
//
// With RENDER_PICTURES_DIR set, the window tests also leave their pictures there, for people
// to look at.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "CVCommonLibD10/CVCommonTypes.h"
#include "collection/editor_fixture.h"
#include "render/render.h"
#include "resources/palette_bitmaps.h"
#include "rtl/sysutils.h"
#include "session/design_session.h"
#include "support/command.h"

namespace host::session {
void PrintTo(const StandardComponent& c, std::ostream* os) {
  *os << c.Class;
}
}  // namespace host::session

namespace {

namespace fs = std::filesystem;
using host::render::Picture;

// --- reading a PNG back -----------------------------------------------------------------

struct Pixels {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Argb;  // not premultiplied
  std::uint32_t At(int x, int y) const {
    return Argb.at(static_cast<std::size_t>(y) * Width + static_cast<std::size_t>(x));
  }
  // 0xRRGGBB of an opaque pixel; 0xFF000000 marks one that is not opaque.
  std::uint32_t Rgb(int x, int y) const {
    const std::uint32_t p = At(x, y);
    return (p >> 24) == 0xFF ? (p & 0xFFFFFF) : 0xFF000000u;
  }
};

struct PngReader {
  const std::string* Bytes;
  std::size_t At = 0;
  static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (r->Bytes->size() - r->At < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->Bytes->data() + r->At, length);
    r->At += length;
    return CAIRO_STATUS_SUCCESS;
  }
};

// Decodes PNG bytes with cairo; a PNG that does not decode fails the test.
Pixels Decode(const std::string& png) {
  PngReader reader{&png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&PngReader::Read, &reader);
  Pixels out;
  EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    out.Width = cairo_image_surface_get_width(s);
    out.Height = cairo_image_surface_get_height(s);
    const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < out.Height; ++y)
      for (int x = 0; x < out.Width; ++x) {
        std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
        if (!alpha) p |= 0xFF000000u;
        const std::uint32_t a = p >> 24;
        auto un = [a](std::uint32_t c) { return a ? (c * 255 + a / 2) / a : 0; };
        out.Argb.push_back((a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) |
                           un(p & 0xFF));
      }
  }
  cairo_surface_destroy(s);
  return out;
}

Pixels Decode(const Picture& picture) {
  return Decode(picture.Png());
}

std::uint32_t Rgb(TColor c) {
  return *host::render::ResolveColor(c);
}

// Leaves the picture in RENDER_PICTURES_DIR when that is set.
void Keep(const Picture& picture, const std::string& name) {
  const char* dir = std::getenv("RENDER_PICTURES_DIR");
  if (!dir || !*dir) return;
  fs::create_directories(dir);
  host::render::WritePicture(picture, fs::path(dir) / name);
}

// The bounds of the pixels that differ from `background` (none: no such pixel).
std::optional<TRect> InkBox(const Pixels& px, std::uint32_t background) {
  std::optional<TRect> box;
  for (int y = 0; y < px.Height; ++y)
    for (int x = 0; x < px.Width; ++x) {
      if (px.At(x, y) == background) continue;
      if (!box) box = Rect(x, y, x + 1, y + 1);
      box->Left = std::min(box->Left, x);
      box->Top = std::min(box->Top, y);
      box->Right = std::max(box->Right, x + 1);
      box->Bottom = std::max(box->Bottom, y + 1);
    }
  return box;
}

// Where a picture of an image list appears in the pixels (its opaque pixels all equal).
std::vector<TPoint> FindPicture(const Pixels& px, const std::vector<std::uint32_t>& image, int w,
                                int h) {
  std::vector<TPoint> found;
  for (int y = 0; y + h <= px.Height; ++y)
    for (int x = 0; x + w <= px.Width; ++x) {
      bool same = true;
      for (int j = 0; same && j < h; ++j)
        for (int i = 0; same && i < w; ++i) {
          const std::uint32_t want = image[static_cast<std::size_t>(j * w + i)];
          if ((want >> 24) == 0xFF) same = px.At(x + i, y + j) == want;
        }
      if (same) found.push_back(Point(x, y));
    }
  return found;
}

// --- canvas calls to pixels -------------------------------------------------------------

struct PixelCase {
  const char* name;
  void (*draw)(TCanvas&);
  // (x, y, 0xRRGGBB, or 0xFF000000 for "left transparent")
  std::vector<std::tuple<int, int, std::uint32_t>> probes;
};
void PrintTo(const PixelCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr std::uint32_t kClear = 0xFF000000u;

const PixelCase kPixelCases[] = {
    {"FillRectFillsExactlyItsRectangle",
     [](TCanvas& c) {
       c.Brush()->SetColor(clRed);
       c.FillRect(Rect(2, 3, 6, 8));
     },
     {{2, 3, 0xFF0000}, {5, 7, 0xFF0000}, {6, 7, kClear}, {5, 8, kClear}, {1, 3, kClear}}},
    {"RectangleOutlinesWithThePenInsideItsBoundsAndFillsWithTheBrush",
     [](TCanvas& c) {
       c.Pen()->SetColor(clBlue);
       c.Brush()->SetColor(clYellow);
       c.Rectangle(1, 1, 9, 9);
     },
     {{1, 1, 0x0000FF}, {8, 8, 0x0000FF}, {8, 4, 0x0000FF}, {4, 4, 0xFFFF00}, {9, 9, kClear}}},
    {"ALineLeavesOutItsLastPixel",
     [](TCanvas& c) {
       c.Pen()->SetColor(clLime);
       c.MoveTo(2, 5);
       c.LineTo(7, 5);
       c.MoveTo(9, 1);
       c.LineTo(9, 4);
     },
     {{2, 5, 0x00FF00}, {6, 5, 0x00FF00}, {7, 5, kClear}, {9, 1, 0x00FF00}, {9, 4, kClear}}},
    {"SystemColoursResolveToTheClassicScheme",
     [](TCanvas& c) {
       for (int i = 0; i < 4; ++i) {
         c.Brush()->SetColor(std::array{clHighlight, clBtnFace, clWindow, clBtnShadow}[i]);
         c.FillRect(Rect(i * 2, 0, i * 2 + 2, 2));
       }
     },
     {{0, 0, 0x0A246A}, {2, 0, 0xD4D0C8}, {4, 0, 0xFFFFFF}, {6, 0, 0x808080}}},
    {"ExtremeCoordinatesDrawWhatFallsInsideThePicture",
     [](TCanvas& c) {
       c.Brush()->SetColor(clRed);
       c.FillRect(Rect(INT_MIN, INT_MIN, INT_MAX, 4));
       c.Brush()->SetColor(clBlue);
       c.TextRect(Rect(INT_MIN, 10, INT_MAX, INT_MAX), INT_MAX - 3, 10, "far away");
     },
     {{0, 0, 0xFF0000}, {15, 3, 0xFF0000}, {0, 4, kClear}, {3, 20, 0x0000FF}}},
    {"ANoneBrushPaintsNothing",
     [](TCanvas& c) {
       c.Brush()->SetColor(clNone);
       c.FillRect(Rect(0, 0, 10, 10));
     },
     {{5, 5, kClear}}},
    {"OpaqueTextFillsItsCellAndTextRectItsRectangleWithTheBrush",
     [](TCanvas& c) {
       c.Brush()->SetColor(clAqua);
       c.TextOut(0, 0, "  ");  // two blanks: 10 by 13 pixels
       c.Brush()->SetColor(clFuchsia);
       c.TextRect(Rect(0, 20, 12, 30), 2, 21, "");
     },
     {{0, 0, 0x00FFFF},
      {9, 12, 0x00FFFF},
      {10, 0, kClear},
      {0, 13, kClear},
      {11, 29, 0xFF00FF},
      {12, 29, kClear}}},
};

class CanvasPixels : public testing::TestWithParam<PixelCase> {};

TEST_P(CanvasPixels, LandWhereTheCallSays) {
  TCanvas canvas;
  GetParam().draw(canvas);
  const Pixels px = Decode(host::render::RenderCanvas(canvas, 16, 32));
  ASSERT_EQ(px.Width, 16);
  ASSERT_EQ(px.Height, 32);
  for (const auto& [x, y, want] : GetParam().probes)
    EXPECT_EQ(px.Rgb(x, y) == kClear && (px.At(x, y) >> 24) == 0 ? kClear : px.Rgb(x, y), want)
        << "at (" << x << ", " << y << ")";
}

INSTANTIATE_TEST_SUITE_P(Calls, CanvasPixels, testing::ValuesIn(kPixelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- text in its measured box -----------------------------------------------------------

struct TextCase {
  const char* name;
  std::string text;
  int fontHeight;
  bool rect;  // TextRect with a clip wide enough, else TextOut
};
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

const TextCase kTextCases[] = {
    {"StatusText", "Selected: 3", -11, false},
    {"WideLetters", "WWWWMMMMWWWW", -11, false},
    {"NarrowLetters", "iiiilllljjj", -11, true},
    {"EditorCaption", "Lumo Colleciton Editor", -11, true},
    {"Latin1Bytes",
     "Gr\xfc\xdf"
     "e \xe9t\xe9",
     -11, false},
    {"Utf8Text",
     "Gr\xc3\xbc\xc3\x9f"
     "e",
     -11, false},
    {"ControlCharacters",
     "a\tb\x01"
     "c",
     -11, false},
    {"LargeFont", "Heading Qyj", -24, false},
    {"CellHeightFont", "Cell height 20", 20, true},
};

class TextBox : public testing::TestWithParam<TextCase> {};

TEST_P(TextBox, InkStaysInsideTheMeasuredBoxAndFillsMostOfIt) {
  TCanvas canvas;
  canvas.Font()->SetHeight(GetParam().fontHeight);
  canvas.Font()->SetColor(clBlack);
  canvas.Brush()->SetColor(clNone);  // no opaque cell: only the glyphs' ink shows
  if (GetParam().rect)
    canvas.TextRect(Rect(0, 0, 400, 60), 10, 10, GetParam().text);
  else
    canvas.TextOut(10, 10, GetParam().text);
  const TRect box = host::render::MeasuredTextBox(canvas.Calls().back());
  EXPECT_EQ(box.Right - box.Left, canvas.TextWidth(GetParam().text));
  EXPECT_EQ(box.Bottom - box.Top, canvas.TextHeight(GetParam().text));

  const Pixels px = Decode(host::render::RenderCanvas(canvas, 400, 60));
  const std::optional<TRect> ink = InkBox(px, 0);
  ASSERT_TRUE(ink.has_value()) << "no text drawn";
  EXPECT_GE(ink->Left, box.Left);
  EXPECT_GE(ink->Top, box.Top);
  EXPECT_LE(ink->Right, box.Right);
  EXPECT_LE(ink->Bottom, box.Bottom);
  // Not shrunk to a speck: the text spans most of its box's height, and of its width
  // unless it is naturally narrower.
  EXPECT_GE(ink->Bottom - ink->Top, (box.Bottom - box.Top) / 2);
  if (std::string_view(GetParam().name) != "NarrowLetters") {
    EXPECT_GE(ink->Right - ink->Left, (box.Right - box.Left) * 3 / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, TextBox, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextBox, TextRectClipsToItsRectangle) {
  TCanvas canvas;
  canvas.Brush()->SetColor(clNone);
  canvas.TextRect(Rect(0, 0, 20, 20), 2, 2, "A long text that the rectangle cuts");
  const std::optional<TRect> ink = InkBox(Decode(host::render::RenderCanvas(canvas, 200, 20)), 0);
  ASSERT_TRUE(ink.has_value());
  EXPECT_LE(ink->Right, 20);
}

// --- pictures of image lists --------------------------------------------------------------

class ImagePictures : public testing::Test {
 protected:
  ImagePictures() {
    list.SetWidth(4);
    list.SetHeight(3);
    std::vector<std::uint32_t> a(12, 0xFF123456u);
    a[0] = 0x00000000u;  // a transparent corner
    a[11] = 0xFFFF0000u;
    list.Add(a);
    list.AddFilled(0xFF00FF00u);
  }
  TImageList list;
};

TEST_F(ImagePictures, ArePaintedPixelForPixelWithTheirTransparency) {
  TCanvas canvas;
  canvas.Brush()->SetColor(clWhite);
  canvas.FillRect(Rect(0, 0, 10, 10));
  list.Draw(&canvas, 2, 3, 0);
  const Pixels px = Decode(host::render::RenderCanvas(canvas, 10, 10));
  EXPECT_EQ(px.Rgb(2, 3), 0xFFFFFFu);  // transparent: the background shows
  EXPECT_EQ(px.Rgb(3, 3), 0x123456u);
  EXPECT_EQ(px.Rgb(5, 5), 0xFF0000u);
  EXPECT_EQ(px.Rgb(6, 5), 0xFFFFFFu);
}

TEST_F(ImagePictures, DisabledIsGreyOverlayOnTopAndOutOfRangeNothing) {
  TCanvas canvas;
  canvas.Brush()->SetColor(clWhite);
  canvas.FillRect(Rect(0, 0, 20, 10));
  list.Draw(&canvas, 0, 0, 1, false);
  list.DrawOverlay(&canvas, 6, 0, 0, 1);
  list.Draw(&canvas, 12, 0, 7);
  const Pixels px = Decode(host::render::RenderCanvas(canvas, 20, 10));
  const std::uint32_t grey = px.Rgb(1, 1);
  EXPECT_EQ(grey >> 16, grey & 0xFF) << std::hex << grey;
  EXPECT_NE(grey, 0x00FF00u);
  EXPECT_EQ(px.Rgb(7, 1), 0x00FF00u);  // the overlay covers picture 0
  EXPECT_EQ(px.Rgb(13, 1), 0xFFFFFFu);
}

// --- pictures as files -------------------------------------------------------------------

TEST(Pictures, DecodeAtTheirSizeAndScaleAndWriteAsSvg) {
  TCanvas canvas;
  canvas.Brush()->SetColor(clHighlight);
  canvas.FillRect(Rect(0, 0, 3, 2));
  canvas.TextOut(0, 4, "SVG");
  const Picture picture = host::render::RenderCanvas(canvas, 30, 20);
  EXPECT_EQ(picture.Width(), 30);
  const Pixels twice = Decode(picture.Png(2));
  EXPECT_EQ(twice.Width, 60);
  EXPECT_EQ(twice.Height, 40);
  EXPECT_EQ(twice.Rgb(5, 3), Rgb(clHighlight));
  EXPECT_EQ(twice.At(6, 3) >> 24, 0u);
  EXPECT_THROW(picture.Png(0), std::invalid_argument);
  const std::string svg = picture.Svg();
  EXPECT_THAT(svg, testing::HasSubstr("<svg"));
  EXPECT_THAT(svg, testing::HasSubstr("width=\"30px\""));
  EXPECT_THAT(svg, testing::HasSubstr("</svg>"));
}

// Pictures are played anew for each file: text written as SVG and then more pictures made
// leave nothing of cairo's behind (a leak checker's build sees it at the test's exit).
TEST(Pictures, TextAsSvgThenMorePicturesLeavesNothingBehind) {
  for (int i = 0; i < 3; ++i) {
    TCanvas canvas;
    canvas.TextOut(1, 1, "Text " + std::to_string(i));
    const Picture picture = host::render::RenderCanvas(canvas, 40, 16);
    EXPECT_THAT(picture.Svg(), testing::HasSubstr("<path"));
    EXPECT_EQ(Decode(host::render::RenderCanvas(TCanvas(), 4, 4)).Width, 4);
  }
}

TEST(Pictures, AScenesSizeMustBeAPictures) {
  EXPECT_THROW(host::render::Scene(0, 10), std::invalid_argument);
  EXPECT_THROW(host::render::Scene(10, 20000), std::invalid_argument);
  host::render::Scene scene(2, 2);
  EXPECT_THROW(scene.AddPixels({1, 2, 3}, 2, 2, {}), std::invalid_argument);
  scene.Finish();
  EXPECT_THROW(scene.Finish(), std::logic_error);
}

class PictureFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("render-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir;
  Picture picture = host::render::RenderCanvas(TCanvas(), 4, 4);
};

TEST_F(PictureFiles, AreWrittenWholeAsPngOrSvgByTheirName) {
  std::ofstream(dir / "a.png") << "old";
  host::render::WritePicture(picture, dir / "a.png");
  host::render::WritePicture(picture, dir / "a.svg");
  EXPECT_EQ(Read(dir / "a.png"), picture.Png());
  EXPECT_EQ(Read(dir / "a.svg").substr(0, 5), "<?xml");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

TEST_F(PictureFiles, AFailedWriteNamesTheFileAndLeavesNothingBehind) {
  fs::create_directories(dir / "taken.png" / "inside");  // a folder where the file would go
  try {
    host::render::WritePicture(picture, dir / "taken.png");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr((dir / "taken.png").string()));
  }
  EXPECT_THROW(host::render::WritePicture(picture, dir / "missing" / "a.png"), std::runtime_error);
  EXPECT_TRUE(fs::is_directory(dir / "taken.png" / "inside"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// --- bitmaps and icons ------------------------------------------------------------------

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The pixels of an 8-bit .bmp file, read straight from the file (a different path from the
// resource's, which has no file header).
std::vector<std::uint32_t> BmpFilePixels(const fs::path& file, int& w, int& h) {
  const std::string b = ReadFile(file);
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
    return v;
  };
  const std::uint32_t bits = u32(10);
  w = static_cast<int>(u32(18));
  h = static_cast<int>(u32(22));
  EXPECT_EQ(static_cast<unsigned char>(b.at(28)), 8);
  const std::size_t stride = (static_cast<std::size_t>(w) + 3) / 4 * 4;
  std::vector<std::uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto index = static_cast<unsigned char>(b.at(bits + (h - 1 - y) * stride + x));
      const std::size_t c = 54 + index * 4;
      out.push_back(0xFF000000u | (static_cast<unsigned char>(b[c + 2]) << 16) |
                    (static_cast<unsigned char>(b[c + 1]) << 8) | static_cast<unsigned char>(b[c]));
    }
  return out;
}

class PackageFixture : public testsupport::EditorFixture {};

TEST_F(PackageFixture, EachPaletteBitmapReadsAsItsBmpFile) {
  const host::PalettePage* page = ide.registries().Palette.FindPage("CorVantis");
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->Components.size(), 4u);
  for (const host::PaletteEntry& e : page->Components) {
    SCOPED_TRACE(e.Class->Name);
    ASSERT_NE(e.Bitmap, nullptr);
    int w = 0, h = 0;
    const auto want = BmpFilePixels(
        fs::path(IDE_SOURCE_DIR) / "listview/design/reg" / (std::string(e.Class->Name) + ".bmp"), w,
        h);
    const host::render::Bitmap b = host::render::DecodeBitmapResource(*e.Bitmap);
    EXPECT_EQ(b.Width, 24);
    EXPECT_EQ(b.Height, 24);
    EXPECT_EQ(b.Pixels, want);
    EXPECT_EQ(Decode(host::render::RenderBitmap(b)).Argb, want);
  }
}

TEST_F(PackageFixture, ThePackageIconReadsAsItsIconFile) {
  const host::LoadedPackage* p = ide.packages().Find("CVCommonLibD10D");
  ASSERT_NE(p, nullptr);
  const HICON icon = LoadIconA(p->Module, "MAINICON");
  ASSERT_NE(icon, nullptr);
  const host::render::Bitmap b = host::render::DecodeIconResource(*icon);
  EXPECT_EQ(b.Width, 32);
  EXPECT_EQ(b.Height, 32);
  // The file: one 32 x 32 picture of 32 bits, bottom-up BGRA after a 40-byte header.
  const std::string file = ReadFile(fs::path(IDE_SOURCE_DIR) / "common/CVCommonLibD10D.ico");
  const std::size_t at = 22 + 40 + (31 * 32 + 5) * 4;  // pixel (5, 0)
  const std::uint32_t want = (static_cast<unsigned char>(file[at + 3]) << 24) |
                             (static_cast<unsigned char>(file[at + 2]) << 16) |
                             (static_cast<unsigned char>(file[at + 1]) << 8) |
                             static_cast<unsigned char>(file[at]);
  EXPECT_EQ(b.Pixels[5], want);
}

struct BadDataCase {
  const char* name;
  std::vector<unsigned char> (*make)();
  const char* message;
};
void PrintTo(const BadDataCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<unsigned char> Dib(int w, int h, int bits, int colors, std::size_t pixelBytes) {
  std::vector<unsigned char> d(40 + static_cast<std::size_t>(colors) * 4 + pixelBytes, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(w));
  put32(8, static_cast<std::uint32_t>(h));
  d[12] = 1;
  d[14] = static_cast<unsigned char>(bits);
  put32(32, static_cast<std::uint32_t>(colors));
  return d;
}

const BadDataCase kBadData[] = {
    {"ShorterThanItsHeader", [] { return std::vector<unsigned char>(20, 0); }, "shorter than"},
    {"HeaderSizeTooSmall",
     [] {
       auto d = Dib(2, 2, 24, 0, 16);
       d[0] = 12;
       return d;
     },
     "header size 12"},
    {"SixteenBitsAPixel", [] { return Dib(2, 2, 16, 0, 16); }, "16 bits a pixel"},
    {"Compressed",
     [] {
       auto d = Dib(2, 2, 8, 2, 8);
       d[16] = 1;
       return d;
     },
     "compressed"},
    {"PixelsCutShort", [] { return Dib(24, 24, 8, 256, 100); }, "are needed"},
    {"ColourBeyondItsTable",
     [] {
       auto d = Dib(1, 1, 8, 2, 4);
       d[48] = 7;
       return d;
     },
     "colour 7 beyond"},
    {"HugeSize", [] { return Dib(100000, 1, 8, 1, 0); }, "not a size"},
    {"ZeroWidth", [] { return Dib(0, 4, 24, 0, 0); }, "not a size"},
};

class BadBitmap : public testing::TestWithParam<BadDataCase> {};

TEST_P(BadBitmap, IsRefusedWithWhatIsWrong) {
  const std::vector<unsigned char> data = GetParam().make();
  try {
    host::render::DecodeDib(data);
    FAIL() << "read";
  } catch (const host::render::BadPicture& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr(GetParam().message));
  }
}

INSTANTIATE_TEST_SUITE_P(Data, BadBitmap, testing::ValuesIn(kBadData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadIcon, IsRefusedWithWhatIsWrong) {
  const std::vector<unsigned char> notIcon{1, 2, 3, 4, 5, 6};
  EXPECT_THROW(host::render::DecodeIcon(notIcon), host::render::BadPicture);
  // One entry whose picture lies beyond the data.
  std::vector<unsigned char> beyond{0, 0,  1, 0,    1, 0, 16, 16, 0, 0, 1,
                                    0, 32, 0, 0xFF, 0, 0, 0,  22, 0, 0, 0};
  EXPECT_THROW(host::render::DecodeIcon(beyond), host::render::BadPicture);
}

// --- the IDE's windows --------------------------------------------------------------------

class Windows : public testsupport::EditorFixture {
 protected:
  const std::uint32_t highlight = Rgb(clHighlight);
  const std::uint32_t window = Rgb(clWindow);
};

// The picture coordinates of a form's client point.
constexpr int kClientX = host::render::kFrameBorder;
constexpr int kClientY = host::render::kFrameTop;

TEST_F(Windows, TheEditorWindowShowsItsToolBarRowsSelectionAndStatus) {
  Fill(listview->Groups(), 6, "Group");
  TFormLumoCollectionEditor* w = Open(listview->Groups());
  ASSERT_NE(w, nullptr);
  ClickRows(w, {1, 2, 4});
  ASSERT_EQ(w->StatusBar1->Panels()->Items(0)->Text(), "Selected: 3");
  const Picture picture = host::render::RenderForm(w);
  Keep(picture, "editor.png");
  ASSERT_EQ(picture.Width(), 212);
  ASSERT_EQ(picture.Height(), 343);
  const Pixels px = Decode(picture);

  // Rows of 17 pixels inside the list's 2-pixel edge, below the 24-pixel tool bar; a point
  // right of every caption and inside the column.
  const int x = kClientX + w->ListView1->Left() + 150;
  for (int row = 0; row < 6; ++row) {
    const int y = kClientY + w->ListView1->Top() + 2 + row * 17 + 8;
    const bool selected = row == 1 || row == 2 || row == 4;
    EXPECT_EQ(px.Rgb(x, y), selected ? highlight : window) << "row " << row;
  }
  // The caption bar, and the status text drawn in its panel.
  EXPECT_EQ(px.Rgb(kClientX + 2, 10), Rgb(clActiveCaption));
  Pixels panel;
  panel.Width = 90;
  panel.Height = 13;
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 90; ++x)
      panel.Argb.push_back(px.At(kClientX + 3 + x, kClientY + w->StatusBar1->Top() + 4 + y));
  EXPECT_TRUE(InkBox(panel, 0xFF000000u | Rgb(clBtnFace)).has_value());

  // Each tool button shows its action's picture, centred in the 23 x 22 button; with rows
  // selected every action is enabled.
  TImageList* images = w->ImageList1;
  for (TToolButton* b : {w->ToolButton1, w->ToolButton2, w->ToolButton3, w->ToolButton4}) {
    const auto found = FindPicture(px, images->Image(b->ImageIndex()), 16, 16);
    ASSERT_EQ(found.size(), 1u) << b->Name();
    EXPECT_EQ(found[0].X, kClientX + b->Left() + (b->Width() - 16) / 2) << b->Name();
    EXPECT_EQ(found[0].Y, kClientY + b->Top() + (b->Height() - 16) / 2) << b->Name();
  }
}

TEST_F(Windows, DisabledToolButtonsAreGreyed) {
  Fill(listview->Groups(), 2, "Group");
  TFormLumoCollectionEditor* w = Open(listview->Groups());
  ASSERT_NE(w, nullptr);
  ClickRows(w, {0});
  w->ListView1->ClearSelection();  // the change notification disables delete and move
  ASSERT_FALSE(w->ActionDeleteItem->Enabled());
  const Pixels px = Decode(host::render::RenderForm(w));
  EXPECT_EQ(FindPicture(px, w->ImageList1->Image(0), 16, 16).size(), 1u);  // add stays
  for (int index : {1, 2, 3})
    EXPECT_TRUE(FindPicture(px, w->ImageList1->Image(index), 16, 16).empty()) << index;
}

TEST_F(Windows, AControlDrawsByItselfAtItsSize) {
  TFormLumoCollectionEditor* w = Open(listview->Groups());
  ASSERT_NE(w, nullptr);
  const Picture bar = host::render::RenderControl(w->ToolBar1);
  EXPECT_EQ(bar.Width(), w->ToolBar1->Width());
  EXPECT_EQ(bar.Height(), w->ToolBar1->Height());
  const auto found = FindPicture(Decode(bar), w->ImageList1->Image(0), 16, 16);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].X, w->ToolButton1->Left() + 3);
  EXPECT_THROW(host::render::RenderControl(nullptr), std::invalid_argument);
}

// A tool button's picture by itself, from the window's own image list: the image as it is
// when enabled, greyed (not the image) when not; no such image or no tool bar refused.
TEST_F(Windows, AToolBarImageIsTheWindowsOwnPicture) {
  TFormLumoCollectionEditor* w = Open(listview->Groups());
  ASSERT_NE(w, nullptr);
  for (int index : {0, 1, 2, 3}) {
    const Picture on = host::render::RenderToolBarImage(w, index);
    ASSERT_EQ(on.Width(), 16);
    ASSERT_EQ(on.Height(), 16);
    EXPECT_EQ(FindPicture(Decode(on), w->ImageList1->Image(index), 16, 16).size(), 1u) << index;
    const Picture off = host::render::RenderToolBarImage(w, index, false);
    EXPECT_TRUE(FindPicture(Decode(off), w->ImageList1->Image(index), 16, 16).empty()) << index;
  }
  EXPECT_THROW(host::render::RenderToolBarImage(w, 4), std::invalid_argument);
  EXPECT_THROW(host::render::RenderToolBarImage(w, -1), std::invalid_argument);
  EXPECT_THROW(host::render::RenderToolBarImage(nullptr, 0), std::invalid_argument);
}

TEST_F(Windows, AListDrawsOnlyTheRowsInViewWithAScrollBar) {
  Fill(listview->Groups(), 100, "Group");
  TFormLumoCollectionEditor* w = Open(listview->Groups());
  ASSERT_NE(w, nullptr);
  w->ListView1->Items()->Item(60)->SetSelected(true);
  host::render::FormOptions options;
  options.TopRow = 60;
  const Pixels px = Decode(host::render::RenderForm(w, options));
  const int listLeft = kClientX + w->ListView1->Left();
  const int y = kClientY + w->ListView1->Top() + 2 + 8;
  EXPECT_EQ(px.Rgb(listLeft + 150, y), highlight);  // row 60 is the first in view
  // The scroll bar takes the list's right edge.
  const int barX = listLeft + w->ListView1->Width() - 2 - 8;
  EXPECT_EQ(px.Rgb(barX, kClientY + w->ListView1->Top() + 40), 0xEEEEEEu);
}

TEST_F(Windows, TheDesignedFormShowsGridListViewItemsAndHandles) {
  designer->Root()->SetName("Form1");
  auto* form = static_cast<TCustomForm*>(designer->Root());
  form->SetBounds(0, 0, 360, 260);
  listview->SetBounds(16, 16, 200, 150);
  // The list view shows the editor window's four pictures.
  TFormLumoCollectionEditor* w = Open(listview->Groups());
  ASSERT_NE(w, nullptr);
  auto* images = designer->Add<TImageList>("ImageList1");
  images->SetImageData(w->ImageList1->ImageData());
  w->Close();
  ide.desktop().ProcessMessages();
  listview->SetImages(images);
  Fill(listview->Groups(), 2, "Group");
  auto* group = static_cast<TLumoGroup*>(listview->Groups()->GetItem(0));
  Fill(group->Items(), 3, "Item");
  for (int i = 0; i < 3; ++i) group->Items()->GetItem(i)->SetImageIndex(i);
  Select({listview});
  host::render::FormOptions options;
  options.Palette = &ide.registries().Palette;
  const Picture picture = host::render::RenderForm(form, options);
  Keep(picture, "designed-form.png");
  ASSERT_EQ(picture.Width(), 360);
  const Pixels px = Decode(picture);

  // The grid: a black dot every 8 pixels where no control lies.
  EXPECT_EQ(px.Rgb(kClientX + 240, kClientY + 8), 0x000000u);
  EXPECT_EQ(px.Rgb(kClientX + 241, kClientY + 8), Rgb(clBtnFace));
  // The list view paints itself: white inside its edge, a text in each row in view (the
  // two groups' captions and the first group's three items).
  const TRect lv = Rect(kClientX + 16, kClientY + 16, kClientX + 216, kClientY + 166);
  EXPECT_EQ(px.Rgb(lv.Right - 10, lv.Bottom - 10), window);
  // Rows are the pictures' height plus 2.
  for (int row = 0; row < 5; ++row) {
    Pixels band;
    band.Width = 150;
    band.Height = 18;
    for (int y = 0; y < 18; ++y)
      for (int x = 0; x < 150; ++x)
        band.Argb.push_back(px.At(lv.Left + 2 + x, lv.Top + 2 + row * 18 + y));
    EXPECT_TRUE(InkBox(band, 0xFF000000u | window).has_value()) << "row " << row;
  }
  // Each item beside its picture, in the rows below the first group's caption.
  for (int i = 0; i < 3; ++i) {
    const auto found = FindPicture(px, images->Image(i), 16, 16);
    ASSERT_EQ(found.size(), 1u) << "item " << i;
    EXPECT_EQ(found[0].Y, lv.Top + 2 + (i + 1) * 18 + 1) << "item " << i;
  }
  // Black handles on the corners of the one selected control.
  EXPECT_EQ(px.Rgb(lv.Left, lv.Top), 0x000000u);
  EXPECT_EQ(px.Rgb(lv.Right - 1, lv.Bottom - 1), 0x000000u);
  EXPECT_EQ(px.Rgb(lv.Left + 50, lv.Top - 1), Rgb(clBtnFace));
}

TEST_F(Windows, AListViewPaintsEachItemsPictureFromItsImageList) {
  TImageList images;
  images.AddFilled(0xFF102030u);
  images.AddFilled(0xFF405060u);
  TLumoTaskBand band;
  band.SetBounds(0, 0, 120, 80);
  band.SetImages(&images);
  for (int index : {1, -1, 0}) {
    TLumoCollectionItem* item = band.Items()->Add(nullptr);
    item->SetImageIndex(index);
    item->SetCaption(u"Item");
  }
  const Pixels px = Decode(host::render::RenderControl(&band));
  const auto second = FindPicture(px, images.Image(1), 16, 16);
  const auto first = FindPicture(px, images.Image(0), 16, 16);
  ASSERT_EQ(second.size(), 1u);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].X, second[0].X);
  EXPECT_EQ(first[0].Y - second[0].Y, 2 * 18);  // rows of the picture's height plus 2
}

class InspectorPictures : public testsupport::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // The editor window's own four pictures.
    TFormLumoCollectionEditor* w = Open(listview->Groups());
    ASSERT_NE(w, nullptr);
    images = new TImageList(designer->Root());
    images->SetName("ImageList1");
    images->SetImageData(w->ImageList1->ImageData());
    w->Close();
    ide.desktop().ProcessMessages();
    // A group of a list view: the image-index editor finds the list view's pictures
    // through the group's owners.
    listview->SetImages(images);
    group = listview->Groups()->Add(nullptr);
    group->SetCaption(u"Favourites");
    group->SetImageIndex(1);
    Select({group});
  }
  TImageList* images = nullptr;
  TLumoCollectionItem* group = nullptr;
  const std::uint32_t highlight = Rgb(clHighlight);
  const std::uint32_t window = Rgb(clWindow);
};

TEST_F(InspectorPictures, TheImageIndexRowShowsItsPictureBesideTheValue) {
  host::render::InspectorOptions options;
  options.SelectedRow = "ImageIndex";
  const Picture picture = host::render::RenderInspector(ide.inspector(), options);
  Keep(picture, "inspector.png");
  const Pixels px = Decode(picture);
  const auto found = FindPicture(px, images->Image(1), 16, 16);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_GT(found[0].X, options.NameWidth);  // in the value column
  EXPECT_TRUE(FindPicture(px, images->Image(0), 16, 16).empty());
  // Rows follow each other in property order (Caption, ImageIndex, Items).
  const int rowTop = found[0].Y - 2;
  EXPECT_EQ((rowTop - (kClientY + 2 + 22 + 2 + 20 + 1)) / options.RowHeight, 1);
  // Its name cell is selected.
  EXPECT_EQ(px.Rgb(kClientX + options.NameWidth - 5, rowTop + 10), highlight);

  group->SetImageIndex(3);
  const Pixels next = Decode(host::render::RenderInspector(ide.inspector(), options));
  EXPECT_EQ(FindPicture(next, images->Image(3), 16, 16).size(), 1u);
}

TEST_F(InspectorPictures, TheDropDownShowsEveryEntryWithItsPictureAndTheCurrentOneHighlighted) {
  group->SetImageIndex(2);
  host::render::DropDownOptions options;
  const Picture picture = host::render::RenderDropDown(ide.inspector(), "ImageIndex", options);
  Keep(picture, "dropdown.png");
  const Pixels px = Decode(picture);
  // Four entries of the image height plus 4, below the row.
  EXPECT_EQ(picture.Height(), options.RowHeight + 1 + 4 * 20 + 1);
  for (int i = 0; i < 4; ++i) {
    const auto found = FindPicture(px, images->Image(i), 16, 16);
    ASSERT_FALSE(found.empty()) << "entry " << i;
    const TPoint at = found.back();  // the row above shows picture 2 as well
    EXPECT_EQ(at.Y, options.RowHeight + 1 + i * 20 + 2) << "entry " << i;
    const std::uint32_t back = px.Rgb(picture.Width() - 4, at.Y + 8);
    EXPECT_EQ(back, i == 2 ? highlight : window) << "entry " << i;
  }
}

TEST_F(InspectorPictures, ARowByItselfAndTheDropDownsEntryRectangles) {
  host::render::InspectorRowOptions row;
  const Picture picture = host::render::RenderInspectorRow(ide.inspector(), "ImageIndex", row);
  EXPECT_EQ(picture.Width(), row.NameWidth + 2 + row.ValueWidth);
  EXPECT_EQ(picture.Height(), row.RowHeight);
  const auto found = FindPicture(Decode(picture), images->Image(1), 16, 16);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], Point(row.NameWidth + 2 + 2, 2));

  std::vector<TRect> entries;
  host::render::RenderDropDown(ide.inspector(), "ImageIndex", {}, &entries);
  ASSERT_EQ(entries.size(), 4u);
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_EQ(entries[i].Top, entries[i - 1].Bottom);
}

// Where the value cell lies, as InspectorValueCell says for each set of measures: the
// image-index editor paints its picture 2 pixels into it, right of the divider's shadow and
// highlight lines, and the row's bottom line lies just below it.
struct RowMeasures {
  const char* name;
  host::render::InspectorRowOptions options;
};
void PrintTo(const RowMeasures& m, std::ostream* os) {
  *os << m.name;
}
const RowMeasures kRowMeasures[] = {
    {"defaults", {}},
    {"narrowNames", {.NameWidth = 60, .ValueWidth = 200, .RowHeight = 24}},
    {"noNames", {.NameWidth = 0, .ValueWidth = 120, .RowHeight = 20}},
};
class ValueCell : public InspectorPictures, public testing::WithParamInterface<RowMeasures> {};

TEST_P(ValueCell, IsWhereTheRowPictureDrawsTheValue) {
  const host::render::InspectorRowOptions& row = GetParam().options;
  const TRect cell = host::render::InspectorValueCell(row);
  const Pixels px = Decode(host::render::RenderInspectorRow(ide.inspector(), "ImageIndex", row));
  EXPECT_EQ(cell.Right, px.Width);
  EXPECT_EQ(cell.Bottom, row.RowHeight - 1);
  const auto found = FindPicture(px, images->Image(1), 16, 16);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], Point(cell.Left + 2, 2));
  EXPECT_EQ(px.Rgb(cell.Left - 2, 5), Rgb(clBtnShadow));
  EXPECT_EQ(px.Rgb(cell.Left - 1, 5), Rgb(clBtnHighlight));
  EXPECT_EQ(px.Rgb(cell.Left + 40, cell.Bottom), Rgb(clBtnFace));

  // A drop-down of the same measures: its row's value cell at the same place, the list
  // below it from the same left edge.
  host::render::DropDownOptions drop;
  drop.NameWidth = row.NameWidth;
  drop.ValueWidth = row.ValueWidth;
  drop.RowHeight = row.RowHeight;
  std::vector<TRect> entries;
  const Picture dropDown =
      host::render::RenderDropDown(ide.inspector(), "ImageIndex", drop, &entries);
  ASSERT_FALSE(entries.empty());
  for (const TRect& e : entries) {
    EXPECT_GT(e.Left, cell.Left);
    EXPECT_GE(e.Top, row.RowHeight);
    EXPECT_LE(e.Right, dropDown.Width());
  }
}
INSTANTIATE_TEST_SUITE_P(Measures, ValueCell, testing::ValuesIn(kRowMeasures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InspectorPictures, ADropDownOfAnUnknownPropertyIsAnError) {
  EXPECT_THROW(host::render::RenderDropDown(ide.inspector(), "Nothing"), EPropertyError);
}

// The Font row of a list view: a boxed plus in the gutter before its name; expanded, a minus
// and its sub-properties under it, their names one level further right.
TEST_F(InspectorPictures, AnObjectPropertyHasAnExpanderAndItsSubPropertiesAreIndented) {
  Select({listview});
  host::render::InspectorOptions options;
  const int gridTop = kClientY + 2 + 22 + 2 + 20 + 1;
  auto rowOf = [&](const std::string& name) {
    const std::vector<host::InspectorRow> rows = ide.inspector().Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].Name == name) return static_cast<int>(i);
    ADD_FAILURE() << "no row " << name;
    return 0;
  };
  // The box's middle row and column, and where a row's name begins to be drawn.
  auto boxAt = [&](int row, int depth) {
    return TPoint{kClientX + 1 + depth * 10 + 1 + 4, gridTop + row * options.RowHeight + 5 + 4};
  };
  auto nameInk = [&](const Pixels& px, int row) {  // right of the gutter
    const int from = kClientX + 1 + 12;
    Pixels band;
    band.Width = options.NameWidth - 12;
    band.Height = options.RowHeight - 1;
    const int top = gridTop + row * options.RowHeight;
    for (int y = 0; y < band.Height; ++y)
      for (int x = 0; x < band.Width; ++x) band.Argb.push_back(px.At(from + x, top + y));
    return InkBox(band, 0xFF000000u | Rgb(clBtnFace));
  };

  const Picture collapsed = host::render::RenderInspector(ide.inspector(), options);
  const Pixels before = Decode(collapsed);
  const int font = rowOf("Font");
  const TPoint box = boxAt(font, 0);
  EXPECT_EQ(before.Rgb(box.X, box.Y), 0x000000u);      // the bar of the plus
  EXPECT_EQ(before.Rgb(box.X, box.Y - 2), 0x000000u);  // and its upright
  EXPECT_EQ(before.Rgb(box.X - 4, box.Y - 4), Rgb(clBtnShadow));
  // A row without sub-properties has none.
  const TPoint leftBox = boxAt(rowOf("Left"), 0);
  EXPECT_EQ(before.Rgb(leftBox.X, leftBox.Y), Rgb(clBtnFace));

  ide.inspector().Expand("Font");
  const Picture expanded = host::render::RenderInspector(ide.inspector(), options);
  Keep(expanded, "inspector-font.png");
  const Pixels after = Decode(expanded);
  EXPECT_EQ(expanded.Height() - collapsed.Height(), 9 * options.RowHeight);
  EXPECT_EQ(after.Rgb(box.X, box.Y), 0x000000u);          // a minus now
  EXPECT_EQ(after.Rgb(box.X, box.Y - 2), Rgb(clWindow));  // without the upright
  // Font.Style has an expander of its own, one level in; Font.Size's name sits one level
  // right of Font's.
  const int style = rowOf("Font.Style");
  const TPoint styleBox = boxAt(style, 1);
  EXPECT_EQ(after.Rgb(styleBox.X, styleBox.Y - 2), 0x000000u);
  const auto fontInk = nameInk(after, font);
  const auto sizeInk = nameInk(after, rowOf("Font.Size"));
  ASSERT_TRUE(fontInk && sizeInk);
  EXPECT_GE(sizeInk->Left - fontInk->Left, 10);
}

TEST_F(Windows, ThePalettePageShowsTheFourBitmapsAsTheirBmpFiles) {
  const Picture picture = host::render::RenderPalettePage(ide.registries().Palette, "CorVantis");
  Keep(picture, "palette.png");
  const Pixels px = Decode(picture);
  const host::PalettePage* page = ide.registries().Palette.FindPage("CorVantis");
  ASSERT_NE(page, nullptr);
  std::vector<int> tops;
  for (const host::PaletteEntry& e : page->Components) {
    SCOPED_TRACE(e.Class->Name);
    int w = 0, h = 0;
    std::vector<std::uint32_t> bmp = BmpFilePixels(
        fs::path(IDE_SOURCE_DIR) / "listview/design/reg" / (std::string(e.Class->Name) + ".bmp"), w,
        h);
    // The lower-left pixel's colour is transparent; every other pixel is the file's.
    const std::uint32_t key = bmp[static_cast<std::size_t>((h - 1) * w)];
    for (auto& p : bmp)
      if (p == key) p = 0;
    const auto found = FindPicture(px, bmp, w, h);
    ASSERT_EQ(found.size(), 1u);
    tops.push_back(found[0].Y);
    EXPECT_EQ(px.Rgb(found[0].X + 0, found[0].Y + h - 1), window);  // the key shows the list
  }
  EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
  EXPECT_THROW(host::render::RenderPalettePage(ide.registries().Palette, "Standard"),
               std::invalid_argument);
}

// --- the IDE's own palette bitmaps -----------------------------------------------------------

// Each standard component the session drops has a palette bitmap of its own, 24 by 24, laid
// out as a package's (its lower-left pixel the transparent colour).
class StandardBitmap : public testing::TestWithParam<host::session::StandardComponent> {};

Pixels Keyed(const char* cls) {
  const TResourceEntry* entry = host::StandardPaletteBitmap(cls);
  if (!entry) {
    ADD_FAILURE() << cls << " has no palette bitmap";
    return {};
  }
  EXPECT_EQ(std::string(entry->Name), UpperCase(cls));
  return Decode(host::render::RenderBitmap(
      host::render::PaletteBitmap(host::render::DecodeBitmapResource(*entry))));
}

TEST_P(StandardBitmap, IsA24By24PictureKeyedByItsLowerLeftPixel) {
  const Pixels px = Keyed(GetParam().Class);
  ASSERT_EQ(px.Width, 24);
  ASSERT_EQ(px.Height, 24);
  EXPECT_EQ(px.Rgb(0, 23), 0xFF000000u);
  const auto opaque = std::count_if(px.Argb.begin(), px.Argb.end(),
                                    [](std::uint32_t p) { return (p >> 24) == 0xFF; });
  EXPECT_GT(opaque, 24 * 24 / 4);
  EXPECT_LT(opaque, 24 * 24);
  // No two components share a picture.
  for (const host::session::StandardComponent& other : host::session::StandardComponents()) {
    if (std::string_view(other.Class) != GetParam().Class) {
      EXPECT_NE(Keyed(other.Class).Argb, px.Argb) << other.Class;
    }
  }
  // Any letter case finds it; a class of no standard component finds none.
  EXPECT_EQ(host::StandardPaletteBitmap(UpperCase(GetParam().Class)),
            host::StandardPaletteBitmap(GetParam().Class));
}
INSTANTIATE_TEST_SUITE_P(Components, StandardBitmap,
                         testing::ValuesIn(host::session::StandardComponents()),
                         [](const auto& info) { return std::string(info.param.Class); });

TEST(StandardBitmap, OnlyTheStandardComponentsHaveOne) {
  EXPECT_EQ(host::StandardPaletteBitmap("TLumoListview"), nullptr);
  EXPECT_EQ(host::StandardPaletteBitmap("TForm"), nullptr);
  EXPECT_EQ(host::StandardPaletteBitmap(""), nullptr);
}

// A standard non-visual component on a form under design shows its bitmap at its design
// position, as the packages' do.
TEST_F(Windows, AnImageListOnTheFormShowsItsPaletteBitmap) {
  designer->Root()->SetName("Form1");
  auto* form = static_cast<TCustomForm*>(designer->Root());
  form->SetBounds(0, 0, 360, 260);
  auto* images = designer->Add<TImageList>("ImageList1");
  images->SetDesignInfo(static_cast<std::int32_t>(200 | (120 << 16)));
  host::render::FormOptions options;
  options.Palette = &ide.registries().Palette;
  const Pixels px = Decode(host::render::RenderForm(form, options));
  const Pixels bitmap = Keyed("TImageList");
  const auto found = FindPicture(px, bitmap.Argb, 24, 24);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_GE(found[0].X, kClientX + 200);
  EXPECT_GE(found[0].Y, kClientY + 120);
  EXPECT_LT(found[0].X, kClientX + 200 + 28);
  // Without the palette, the plain glyph.
  EXPECT_TRUE(FindPicture(Decode(host::render::RenderForm(form)), bitmap.Argb, 24, 24).empty());
}

// --- idehost report --pictures --------------------------------------------------------------

TEST(ReportPictures, WritesThePalettePagesAndBitmaps) {
  const fs::path dir = fs::temp_directory_path() / ("render-report-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const auto run = test_support::Idehost({"report", "--pictures", (dir / "new").string()});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_THAT(run.Out, testing::HasSubstr("Pictures\n"));
  for (const char* name :
       {"palette-CorVantis.png", "bitmap-TLUMOLISTVIEW.png", "bitmap-TLUMOTASKBAND.png",
        "bitmap-TLUMOSCROLLBUTTON.png", "bitmap-TLUMOTASKPANELBAND.png", "palette-Standard.png",
        "palette-Win32.png", "bitmap-TIMAGELIST.png", "bitmap-TSTATUSBAR.png"}) {
    SCOPED_TRACE(name);
    const Pixels px = Decode(ReadFile(dir / "new" / name));
    EXPECT_GT(px.Width, 0);
  }
  int w = 0, h = 0;
  EXPECT_EQ(
      Decode(ReadFile(dir / "new" / "bitmap-TLUMOLISTVIEW.png")).Argb,
      BmpFilePixels(fs::path(IDE_SOURCE_DIR) / "listview/design/reg/TLumoListview.bmp", w, h));

  // A file where the folder should be: one line naming it, exit 1.
  std::ofstream(dir / "file") << "x";
  const auto bad = test_support::Idehost({"report", "--pictures", (dir / "file").string()});
  EXPECT_EQ(bad.Status, 1);
  EXPECT_THAT(bad.Err, testing::HasSubstr((dir / "file").string()));
  EXPECT_EQ(std::count(bad.Err.begin(), bad.Err.end(), '\n'), 1);
  fs::remove_all(dir);
}

}  // namespace
