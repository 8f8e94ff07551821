// Image lists of real form files in a design session: every layout's pictures are read, the
// image-index editor's drop-down and the inspector's row draw them, an untouched save keeps
// the bytes and a changed list is written in the file's own layout; data that cannot be
// decoded is kept and said so on the inspector's row.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>

#include "ide.h"
#include "imagelist_stream_makers.h"
#include "imagelist_streams.h"
#include "render/render.h"
#include "script/gesture_script.h"
#include "session/design_session.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
namespace makers = imagelist_makers;
using host::session::DesignSession;
using makers::Images;
using test_support::ReadFile;
using test_support::WriteFile;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr int kSide = 8;

// Three opaque pictures of two colours each, so each is found in a drawing by its pixels.
Images Pictures() {
  const std::uint32_t colours[3][2] = {
      {0xFFE01010, 0xFF801010}, {0xFF10C020, 0xFF106020}, {0xFF2030E0, 0xFF102070}};
  Images out;
  for (const auto& c : colours) {
    std::vector<std::uint32_t> px(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) px[i] = c[(i / kSide + i % kSide) % 2];
    out.push_back(px);
  }
  return out;
}

// The data as a form file's binary property, 32 bytes a line.
std::string BinaryLines(const std::string& bytes, const std::string& indent) {
  const std::string hex = makers::Hex(bytes);
  std::string out;
  for (std::size_t at = 0; at < hex.size(); at += 64) out += "\r\n" + indent + hex.substr(at, 64);
  return out;
}

std::string FormText(const std::string& bitmap) {
  return "object Form1: TForm1\r\n"
         "  Caption = 'Pictures'\r\n"
         "  ClientHeight = 200\r\n"
         "  ClientWidth = 300\r\n"
         "  object ImageList1: TImageList\r\n"
         "    Height = 8\r\n"
         "    Width = 8\r\n"
         "    Bitmap = {" +
         BinaryLines(bitmap, "      ") +
         "}\r\n"
         "  end\r\n"
         "  object LumoListview1: TLumoListview\r\n"
         "    Images = ImageList1\r\n"
         "    Groups = <\r\n"
         "      item\r\n"
         "        Caption = 'Fruit'\r\n"
         "        ImageIndex = 1\r\n"
         "      end>\r\n"
         "  end\r\n"
         "end\r\n";
}

// The bytes of the first `Bitmap = { ... }` in a form file's text.
std::string BitmapBytes(const std::string& text) {
  const std::size_t open = text.find("Bitmap = {");
  const std::size_t close = text.find('}', open);
  if (open == std::string::npos || close == std::string::npos) return {};
  std::string hex;
  for (char c : text.substr(open + 10, close - open - 10))
    if (std::isxdigit(static_cast<unsigned char>(c))) hex.push_back(c);
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A rendered picture's opaque pixels as 0xRRGGBB (0xFF000000 where not opaque).
struct Pixels {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Rgb;
};

Pixels Decode(const host::render::Picture& picture) {
  const std::string png = picture.Png();
  struct Reader {
    const std::string* Bytes;
    std::size_t At = 0;
    static cairo_status_t Read(void* closure, unsigned char* data, unsigned int length) {
      auto* r = static_cast<Reader*>(closure);
      if (r->Bytes->size() - r->At < length) return CAIRO_STATUS_READ_ERROR;
      std::memcpy(data, r->Bytes->data() + r->At, length);
      r->At += length;
      return CAIRO_STATUS_SUCCESS;
    }
  } reader{&png};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(&Reader::Read, &reader);
  Pixels out;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    out.Width = cairo_image_surface_get_width(s);
    out.Height = cairo_image_surface_get_height(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < out.Height; ++y)
      for (int x = 0; x < out.Width; ++x) {
        std::uint32_t p = 0;
        std::memcpy(&p, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
        out.Rgb.push_back((p >> 24) == 0xFF ? (p & 0xFFFFFF) : 0xFF000000u);
      }
  }
  cairo_surface_destroy(s);
  return out;
}

// How many times the picture shows, pixel for pixel.
int Occurrences(const Pixels& px, const std::vector<std::uint32_t>& image) {
  int found = 0;
  for (int y = 0; y + kSide <= px.Height; ++y)
    for (int x = 0; x + kSide <= px.Width; ++x) {
      bool same = true;
      for (int j = 0; same && j < kSide; ++j)
        for (int i = 0; same && i < kSide; ++i)
          same = px.Rgb[static_cast<std::size_t>(y + j) * px.Width + x + i] ==
                 (image[static_cast<std::size_t>(j) * kSide + i] & 0xFFFFFF);
      if (same) ++found;
    }
  return found;
}

struct LayoutCase {
  const char* Name;
  std::function<std::string(const Images&)> Make;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.Name;
}

makers::CommonControlsOptions Bits(int bits, bool mask) {
  makers::CommonControlsOptions o;
  o.Bits = bits;
  o.Mask = mask;
  return o;
}

const LayoutCase kLayouts[] = {
    {"CommonControls24Masked",
     [](const Images& i) { return makers::CommonControls(kSide, kSide, i, Bits(24, true)); }},
    {"CommonControls32",
     [](const Images& i) { return makers::CommonControls(kSide, kSide, i, Bits(32, false)); }},
    {"CommonControls8Masked",
     [](const Images& i) { return makers::CommonControls(kSide, kSide, i, Bits(8, true)); }},
    {"Li", [](const Images& i) { return makers::Li(kSide, kSide, i); }},
    {"Lz", [](const Images& i) { return makers::Lz(kSide, kSide, i); }},
};

class ImageListSession : public testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override {
    Dir = test_support::FreshTestFolder("image-list-session");
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    Form = Dir / "Unit1.dfm";
  }
  void TearDown() override {
    session.reset();
    fs::remove_all(Dir);
  }
  void Open(const std::string& text) {
    WriteFile(Form, text);
    session = std::make_unique<DesignSession>(ide, Form);
  }
  host::session::StepResult Step(const std::string& line) {
    std::optional<host::session::Gesture> g = host::script::ParseGesture(line);
    EXPECT_TRUE(g) << line;
    return session->Run(*g);
  }

  fs::path Dir;
  fs::path Form;
  host::Ide ide;
  std::unique_ptr<DesignSession> session;
};

TEST_P(ImageListSession, ThePicturesAreDrawnAndAnUntouchedSaveKeepsTheirBytes) {
  const Images pictures = Pictures();
  const std::string original = FormText(GetParam().Make(pictures));
  Open(original);
  Step("save");
  EXPECT_EQ(ReadFile(Form), original);

  Step("select LumoListview1.Groups[0]");
  EXPECT_THAT(Step("values ImageIndex").Values, ElementsAre("0", "1", "2"));
  const Pixels dropDown = Decode(host::render::RenderDropDown(ide.inspector(), "ImageIndex"));
  for (std::size_t i = 0; i < pictures.size(); ++i)
    EXPECT_GE(Occurrences(dropDown, pictures[i]), 1) << "entry " << i;
  const Pixels row = Decode(host::render::RenderInspectorRow(ide.inspector(), "ImageIndex"));
  EXPECT_EQ(Occurrences(row, pictures[1]), 1);
  EXPECT_EQ(Occurrences(row, pictures[0]), 0);
}

TEST_P(ImageListSession, AChangedListIsWrittenInTheFilesOwnLayout) {
  const Images pictures = Pictures();
  const std::string bitmap = GetParam().Make(pictures);
  const std::string original = FormText(bitmap);
  Open(original);
  // Two pictures instead of three: the second and the first, in that order.
  std::string hex;
  for (int i : {1, 0})
    for (std::uint32_t px : pictures[static_cast<std::size_t>(i)]) {
      char digits[9];
      std::snprintf(digits, sizeof digits, "%08X", px);
      hex += digits;
    }
  Step("select ImageList1");
  Step("set ImageData " + hex);
  Step("save");
  const std::string saved = ReadFile(Form);
  const std::string written = BitmapBytes(saved);
  imagelist_streams::Layout was{}, now{};
  ASSERT_TRUE(imagelist_streams::LayoutOf(bitmap, was));
  ASSERT_TRUE(imagelist_streams::LayoutOf(written, now));
  EXPECT_EQ(now, was);
  EXPECT_THAT(imagelist_streams::Decode(written).Images, ElementsAre(pictures[1], pictures[0]));
  // Nothing else of the file changed.
  EXPECT_EQ(saved, FormText(written));

  // A second session reads the pictures it wrote.
  session.reset();
  session = std::make_unique<DesignSession>(ide, Form);
  Step("select LumoListview1.Groups[0]");
  EXPECT_THAT(Step("values ImageIndex").Values, ElementsAre("0", "1"));
  const Pixels row = Decode(host::render::RenderInspectorRow(ide.inspector(), "ImageIndex"));
  EXPECT_EQ(Occurrences(row, pictures[0]), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, ImageListSession, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.Name); });

// Data of a layout the platform cannot decode stays as it is; the inspector's row says so in
// one line, and a change of the pictures is refused rather than dropping them.
TEST_F(ImageListSession, DataItCannotDecodeIsKeptAndSaidSoOnTheRow) {
  const std::string original = FormText(std::string("\x01\x02\xFF\xFFmore bytes", 14));
  Open(original);
  Step("select ImageList1");
  const host::session::StepResult rows = Step("inspect");
  std::string imageData;
  for (const auto& r : rows.Rows)
    if (r.Name == "ImageData") imageData = r.Value;
  EXPECT_EQ(imageData, "(kept as read) Invalid image list data: unknown layout (starts 0102FFFF)");
  try {
    Step("set ImageData FF000000");
    ADD_FAILURE() << "the pictures were changed";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(), HasSubstr("Cannot change the pictures of ImageList1: its data is kept "
                                    "as read (Invalid image list data: unknown layout"));
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
  }
  Step("select LumoListview1.Groups[0]");
  EXPECT_THAT(Step("values ImageIndex").Values, testing::IsEmpty());
  Step("set Caption Vegetables");
  Step("save");
  std::string expected = original;
  expected.replace(expected.find("'Fruit'"), 7, "'Vegetables'");
  EXPECT_EQ(ReadFile(Form), expected);
}

// A real form as a user opens it first: a frame, a component the host does not know, a list
// view with columns and an image list in the common-controls stream. The stand-in's Width is
// edited, a column added in the IDE's collection editor, a list view bound to the image list
// and an index picked whose picture the inspector draws; the saved file differs from the
// original in those edits only.
TEST_F(ImageListSession, ARealFormKeepsAllButItsEdits) {
  const Images pictures = Pictures();
  makers::CommonControlsOptions o = Bits(24, true);
  const std::string bitmap =
      "    Bitmap = {" + BinaryLines(makers::CommonControls(kSide, kSide, pictures, o), "      ") +
      "}\r\n";
  auto text = [&](const char* thingWidth, const char* moreColumns) {
    return std::string(
               "object Form1: TForm1\r\n"
               "  Caption = 'Real'\r\n"
               "  ClientHeight = 300\r\n"
               "  ClientWidth = 400\r\n"
               "  object Thing1: TThing\r\n"
               "    Left = 8\r\n"
               "    Width = ") +
           thingWidth +
           "\r\n"
           "    Hint = 'x'\r\n"
           "  end\r\n"
           "  object ListView1: TListView\r\n"
           "    Left = 8\r\n"
           "    Top = 40\r\n"
           "    Width = 250\r\n"
           "    Height = 150\r\n"
           "    Columns = <\r\n"
           "      item\r\n"
           "        Caption = 'Name'\r\n"
           "        Width = 100\r\n" +
           moreColumns +
           "      end>\r\n"
           "    ViewStyle = vsReport\r\n"
           "  end\r\n"
           "  object ImageList1: TImageList\r\n"
           "    Height = 8\r\n"
           "    Width = 8\r\n" +
           bitmap +
           "  end\r\n"
           "  inline Frame21: TFrame2\r\n"
           "    Left = 5\r\n"
           "    inherited Label1: TLabel\r\n"
           "      Caption = 'in frame'\r\n"
           "    end\r\n"
           "  end\r\n";
  };
  Open(text("345", "") + "end\r\n");
  for (const char* line :
       {"select Thing1", "set Width 123", "select ListView1", "ellipsis Columns", "editor add",
        "editor close", "drop TLumoListview", "pick Images ImageList1", "dblclick LumoListview1",
        "editor add", "editor select 0", "pick ImageIndex 2"})
    Step(line);
  const Pixels row = Decode(host::render::RenderInspectorRow(ide.inspector(), "ImageIndex"));
  EXPECT_EQ(Occurrences(row, pictures[2]), 1);
  Step("save");
  const std::string saved = ReadFile(Form);
  const std::string before = text("123", "      end\r\n      item\r\n");
  ASSERT_THAT(saved, testing::StartsWith(before));
  // Then the new list view, and the form's end.
  const std::string added = saved.substr(before.size());
  EXPECT_THAT(added, testing::StartsWith("  object LumoListview1: TLumoListview\r\n"));
  EXPECT_THAT(added, HasSubstr("    Images = ImageList1\r\n"));
  EXPECT_THAT(added, HasSubstr("        ImageIndex = 2\r\n      end>\r\n  end\r\nend\r\n"));
  EXPECT_THAT(added, testing::EndsWith("  end\r\nend\r\n"));
}

}  // namespace
