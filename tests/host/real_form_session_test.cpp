// A design session on a form as real projects have them, run as people run it: `idehost
// design` from a fresh folder on a form with a frame, stand-ins, a list view with columns
// and an image list in the common-controls layout. A stand-in's Width is edited, a column
// added in the IDE's collection editor, a list view bound to the image list and an image
// index picked whose picture the inspector draws; the saved file differs from the original
// in those edits alone.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/imagelist_stream_makers.h"
#include "support/command.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::CommandRun;
using test_support::Idehost;
using test_support::ReadFile;
using test_support::WriteFile;

constexpr std::uint32_t kRed = 0xFFC02020;
constexpr std::uint32_t kBlue = 0xFF2040C0;

// The image list's data as the form file holds it: hex, 64 digits a line.
std::string BitmapLines() {
  const imagelist_makers::Images images = {std::vector<std::uint32_t>(16 * 16, kRed),
                                           std::vector<std::uint32_t>(16 * 16, kBlue)};
  const std::string hex = imagelist_makers::Hex(imagelist_makers::CommonControls(16, 16, images));
  std::string out;
  for (std::size_t at = 0; at < hex.size(); at += 64) {
    out += "      " + hex.substr(at, 64);
    out += at + 64 < hex.size() ? "\r\n" : "}\r\n";
  }
  return out;
}

std::string Original() {
  return "object Form1: TForm\r\n"
         "  Caption = 'A real form'\r\n"
         "  inline Frame11: TFrame1\r\n"
         "    Left = 4\r\n"
         "    inherited Label1: TLabel\r\n"
         "      Caption = 'in the frame'\r\n"
         "    end\r\n"
         "  end\r\n"
         "  object Thing1: TThing\r\n"
         "    Left = 8\r\n"
         "    Width = 100\r\n"
         "    Hint = 'kept'\r\n"
         "  end\r\n"
         "  object ListView1: TListView\r\n"
         "    Columns = <\r\n"
         "      item\r\n"
         "        Caption = 'Name'\r\n"
         "      end>\r\n"
         "    ViewStyle = vsReport\r\n"
         "  end\r\n"
         "  object ImageList1: TImageList\r\n"
         "    Bitmap = {\r\n" +
         BitmapLines() +
         "  end\r\n"
         "  object LumoListview1: TLumoListview\r\n"
         "  end\r\n"
         "end\r\n";
}

const char* const kScript =
    "select Thing1\n"
    "set Width 123\n"
    "select ListView1\n"
    "ellipsis Columns\n"
    "editor add\n"
    "set Caption Size\n"
    "editor close\n"
    "select LumoListview1\n"
    "pick Images ImageList1\n"
    "dblclick LumoListview1\n"
    "editor add\n"
    "editor select 0\n"
    "pick ImageIndex 1\n"
    "save\n";

// How many pixels of the picture have that colour (alpha ignored).
int PixelsOf(const fs::path& png, std::uint32_t argb) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  int n = 0;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    const int w = cairo_image_surface_get_width(s);
    const int h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint32_t v = 0;
        std::memcpy(&v, data + y * stride + x * 4, 4);
        if ((v & 0xFFFFFF) == (argb & 0xFFFFFF)) ++n;
      }
  }
  cairo_surface_destroy(s);
  return n;
}

TEST(RealFormSession, EditsAStandInAColumnAndAnImageIndexAndKeepsTheRest) {
  const fs::path dir = test_support::FreshTestFolder("real-form-session");
  const fs::path form = dir / "Unit1.dfm";
  const std::string original = Original();
  WriteFile(form, original);
  WriteFile(dir / "steps.txt", kScript);
  const CommandRun run = Idehost({"design", form.string(), "--script", (dir / "steps.txt").string(),
                                  "--pictures", (dir / "pics").string()});
  ASSERT_EQ(run.Status, 0) << run.Err << run.Out;

  // The IDE's collection editor is drawn with its tool bar's pictures (the green plus).
  EXPECT_GT(PixelsOf(dir / "pics" / "step-005-editor.png", 0xFF1E8C2D), 8);
  // Both pictures of the image list are offered, and the one picked is drawn in its row.
  EXPECT_NE(run.Out.find("ImageIndex = 1 (was -1)"), std::string::npos) << run.Out;
  EXPECT_GT(PixelsOf(dir / "pics" / "step-013-inspector.png", kBlue), 16);
  EXPECT_EQ(PixelsOf(dir / "pics" / "step-013-inspector.png", kRed), 0);

  std::string expected = original;
  auto edit = [&](const std::string& was, const std::string& becomes) {
    const std::size_t at = expected.find(was);
    ASSERT_NE(at, std::string::npos) << was;
    expected.replace(at, was.size(), becomes);
  };
  edit("    Width = 100\r\n", "    Width = 123\r\n");
  edit("        Caption = 'Name'\r\n      end>\r\n",
       "        Caption = 'Name'\r\n      end\r\n      item\r\n        Caption = 'Size'\r\n"
       "      end>\r\n");
  edit("  object LumoListview1: TLumoListview\r\n  end\r\n",
       "  object LumoListview1: TLumoListview\r\n    Images = ImageList1\r\n    Groups = <\r\n"
       "      item\r\n        ImageIndex = 1\r\n      end>\r\n  end\r\n");
  EXPECT_EQ(ReadFile(form), expected);
  fs::remove_all(dir);
}

}  // namespace
