// `idehost design --pictures DIR`: a picture of each window after every step, named by the
// step's line, and a folder that cannot take them said in one line.
#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/command.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::CommandRun;
using test_support::Idehost;
using testing::ElementsAreArray;

const char* const kPlainForm = "object Form1: TForm1\r\n  Caption = 'Form1'\r\nend\r\n";

// The collection editor window's size, as its form file gives it.
constexpr int kEditorWidth = 212;
constexpr int kEditorHeight = 343;

// Opens one editor window at line 2 and a second at line 5.
const char* const kScript =
    "drop TLumoListview\n"
    "dblclick LumoListview1\n"
    "editor add\n"
    "\n"
    "select LumoListview1.Groups[0]\n"
    "ellipsis Items\n";

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

struct Size {
  int Width = 0;
  int Height = 0;
};

// The size of a PNG file as cairo decodes it; {0, 0} when it does not decode.
Size DecodedSize(const fs::path& png) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  Size size;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS)
    size = {cairo_image_surface_get_width(s), cairo_image_surface_get_height(s)};
  cairo_surface_destroy(s);
  return size;
}

// The opaque white pixels (a list view's window colour) of a PNG file inside rect, as cairo
// decodes it; -1 when it does not decode.
int WhitePixels(const fs::path& png, int left, int top, int right, int bottom) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
  int n = -1;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
      cairo_image_surface_get_format(s) != CAIRO_FORMAT_INVALID) {
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, h); ++y)
      for (int x = std::max(left, 0); x < std::min(right, w); ++x) {
        std::uint32_t px = 0;
        std::memcpy(&px, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
        if (px == 0xFFFFFFFFu) ++n;
      }
  }
  cairo_surface_destroy(s);
  return n;
}

std::string ReadmeScript() {
  std::ifstream in(fs::path(IDE_SOURCE_DIR) / "README.md", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string readme = ss.str();
  const std::size_t marker = readme.find("<!-- design script -->");
  if (marker == std::string::npos) return {};
  const std::size_t open = readme.find("```\n", marker);
  const std::size_t close = readme.find("\n```\n", open + 4);
  if (open == std::string::npos || close == std::string::npos) return {};
  return readme.substr(open + 4, close - open - 3);
}

class Pictures : public testing::Test {
 protected:
  void SetUp() override {
    Dir =
        fs::temp_directory_path() / ("design-pictures-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Form = Dir / "Unit1.dfm";
    WriteFile(Form, kPlainForm);
    WriteFile(Dir / "steps.txt", kScript);
  }
  void TearDown() override { fs::remove_all(Dir); }

  CommandRun Design(const fs::path& pictures, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"design",     Form.string(),
                                     "--script",   (Dir / "steps.txt").string(),
                                     "--pictures", pictures.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Idehost(args);
  }

  fs::path Dir;
  fs::path Form;
};

TEST_F(Pictures, EveryStepDrawsEveryWindow) {
  const fs::path pics = Dir / "pics";  // made when missing
  const CommandRun r = Design(pics);
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::vector<std::string> expected = {
      "step-001-form.png",     "step-001-inspector.png",                            //
      "step-002-editor.png",   "step-002-form.png",      "step-002-inspector.png",  //
      "step-003-editor.png",   "step-003-form.png",      "step-003-inspector.png",  //
      "step-005-editor.png",   "step-005-form.png",      "step-005-inspector.png",  //
      "step-006-editor-2.png", "step-006-editor.png",    "step-006-form.png",
      "step-006-inspector.png"};
  EXPECT_THAT(Files(pics), ElementsAreArray(expected));
  for (const std::string& f : expected) {
    const Size size = DecodedSize(pics / f);
    EXPECT_GT(size.Width, 0) << f;
    if (f.find("editor") != std::string::npos) {
      EXPECT_EQ(size.Width, kEditorWidth) << f;
      EXPECT_EQ(size.Height, kEditorHeight) << f;
    }
  }
  EXPECT_NE(r.Out.find("  picture " + (pics / "step-006-editor-2.png").string() + "\n"),
            std::string::npos)
      << r.Out;
}

// Stand-ins of classes the host does not know are drawn where their file's texts place them:
// a control as a raised box (white along its top edge), moved as it is moved; one without a
// Width and a Height as a non-visual component's icon.
TEST_F(Pictures, StandInsAreDrawnWhereTheirFilePlacesThem) {
  WriteFile(Form,
            "object Form1: TForm\r\n  ClientHeight = 240\r\n  ClientWidth = 320\r\n"
            "  object Gauge1: TVendorGauge\r\n    Left = 40\r\n    Top = 44\r\n"
            "    Width = 120\r\n    Height = 80\r\n  end\r\n"
            "  object Ticker1: TVendorTicker\r\n    Left = 200\r\n    Top = 16\r\n  end\r\n"
            "end\r\n");
  WriteFile(Dir / "steps.txt", "show\nmove Gauge1 64 56\n");
  const fs::path pics = Dir / "pics";
  const auto run = Design(pics);
  ASSERT_EQ(run.Status, 0) << run.Err;
  constexpr int kLeft = 4, kTop = 30;  // the client area in the picture
  const fs::path before = pics / "step-001-form.png", after = pics / "step-002-form.png";
  // The box's top edge, inside its corners.
  EXPECT_GT(WhitePixels(before, kLeft + 42, kTop + 44, kLeft + 158, kTop + 45), 100);
  EXPECT_EQ(WhitePixels(after, kLeft + 42, kTop + 44, kLeft + 158, kTop + 45), 0);
  EXPECT_GT(WhitePixels(after, kLeft + 66, kTop + 56, kLeft + 182, kTop + 57), 100);
  // The non-visual one's icon at its Left and Top.
  EXPECT_GT(WhitePixels(before, kLeft + 202, kTop + 16, kLeft + 226, kTop + 17), 10);
}

TEST_F(Pictures, JsonNamesTheFilesOfEachStep) {
  const CommandRun r = Design(Dir / "pics", {"--json"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  std::istringstream lines(r.Out);
  std::vector<json> docs;
  for (std::string l; std::getline(lines, l);) docs.push_back(json::parse(l));
  ASSERT_EQ(docs.size(), 5u);
  const json& last = docs.back()["pictures"];
  ASSERT_EQ(last.size(), 4u);
  EXPECT_EQ(last[0], (json{{"kind", "form"},
                           {"name", "Form1"},
                           {"file", (Dir / "pics" / "step-006-form.png").string()}}));
  EXPECT_EQ(last[1]["kind"], "inspector");
  EXPECT_EQ(last[2]["name"], "LumoListview1.Groups");
  EXPECT_EQ(last[3]["name"], "LumoListview1.Groups[0].Items");
  EXPECT_EQ(last[3]["file"], (Dir / "pics" / "step-006-editor-2.png").string());
}

// The README's own flow: `idehost new`, then its design script with --pictures. The form
// is drawn at the client size the new form file gives (400 x 300, in the window's frame of
// 4 a side and a caption bar of 26) with the dropped list view in it, after every step.
TEST_F(Pictures, TheReadmeFlowDrawsTheNewFormAtItsClientSizeWithTheListViewInIt) {
  fs::remove(Form);
  std::string script = ReadmeScript();
  ASSERT_THAT(script, testing::HasSubstr("drop TLumoListview\n"));
  // What the script copies into a file goes into the test's folder, not where it runs.
  const std::string copy = "copy --to shelf.txt";
  if (const std::size_t at = script.find(copy); at != std::string::npos)
    script.replace(at, copy.size(),
                   std::string("copy --to '").append((Dir / "shelf.txt").string()).append("'"));
  WriteFile(Dir / "steps.txt", script);
  const CommandRun made = Idehost({"new", "LumoListview TaskPanel", "--project", Dir.string()});
  ASSERT_EQ(made.Status, 0) << made.Err;
  const fs::path pics = Dir / "pics";
  const CommandRun r = Design(pics);
  ASSERT_EQ(r.Status, 0) << r.Err;
  std::vector<std::string> forms;
  for (const std::string& f : Files(pics))
    if (f.ends_with("-form.png")) forms.push_back(f);
  ASSERT_FALSE(forms.empty());
  bool listViewDropped = false;
  for (const std::string& f : forms) {
    const Size size = DecodedSize(pics / f);
    EXPECT_EQ(size.Width, 408) << f;
    EXPECT_EQ(size.Height, 334) << f;
    // The list view's white window takes most of its 200 x 150 from its drop on.
    const int white = WhitePixels(pics / f, 4, 30, 404, 330);
    if (white > 150 * 100) {
      listViewDropped = true;
    } else {
      EXPECT_FALSE(listViewDropped) << f << " lost the list view";
    }
  }
  EXPECT_TRUE(listViewDropped);
  // Before the list view: no more white than the image list's icon.
  EXPECT_LT(WhitePixels(pics / forms.front(), 4, 30, 404, 330), 2000);
}

struct BadFolder {
  const char* Name;
  const char* Pictures;  // under the test's folder
  const char* Blocker;   // a file made there first ("/" at the end: a folder)
  const char* Error;     // after "idehost: " and the test's folder
};

void PrintTo(const BadFolder& c, std::ostream* os) {
  *os << c.Name;
}

class Unwritable : public Pictures, public testing::WithParamInterface<BadFolder> {};

TEST_P(Unwritable, SaysSoInOneLine) {
  const BadFolder& c = GetParam();
  const std::string blocker = c.Blocker;
  if (blocker.ends_with("/"))
    fs::create_directories(Dir / blocker);
  else
    WriteFile(Dir / blocker, "");
  const CommandRun r = Design(Dir / c.Pictures);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "idehost: " + (Dir / c.Error).string() + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Unwritable,
    testing::Values(BadFolder{"UnderAFile", "file/pics", "file",
                              "file/pics: cannot make the folder: Not a directory"},
                    BadFolder{
                        "PictureNameTakenByAFolder", "pics", "pics/step-002-editor.png/",
                        "pics/step-002-editor.png: cannot write the picture: Is a directory"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
