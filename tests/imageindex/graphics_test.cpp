// The platform pieces the image-index editor draws with: the recording canvas, font
// metrics, image lists with the picture data a form file carries, and the default drawing
// of a drop-down entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "design/vcleditors.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"

namespace {

using testing::ElementsAre;

// Each recorded call keeps the pen, brush and font colours that held when it was made. The three
// SetColor calls add no entry of their own, so the four drawing calls and the MoveTo/LineTo pair
// leave six.
TEST(Canvas, RecordsEveryCallWithTheColoursInForce) {
  TCanvas canvas;
  canvas.Brush()->SetColor(clBtnFace);
  canvas.Rectangle(1, 2, 3, 4);
  canvas.Pen()->SetColor(clRed);
  canvas.Font()->SetColor(clHighlightText);
  canvas.FillRect(Rect(0, 0, 5, 5));
  canvas.TextOut(7, 8, "hi");
  canvas.TextRect(Rect(0, 0, 50, 10), 2, 1, "cut");
  canvas.MoveTo(1, 1);
  canvas.LineTo(9, 9);
  const auto& calls = canvas.Calls();
  ASSERT_EQ(calls.size(), 6u);
  std::vector<std::string_view> ops;
  for (const auto& c : calls) ops.push_back(CanvasOpName(c.Op));
  EXPECT_THAT(ops, ElementsAre("Rectangle", "FillRect", "TextOut", "TextRect", "MoveTo", "LineTo"));
  EXPECT_EQ(calls[0].Rect, Rect(1, 2, 3, 4));
  // Nothing had set the pen before the rectangle, so this is the default colour; the later change
  // to clRed must not reach back into calls already recorded.
  EXPECT_EQ(calls[0].PenColor, clBlack);
  EXPECT_EQ(calls[0].BrushColor, clBtnFace);
  EXPECT_EQ(calls[1].PenColor, clRed);
  EXPECT_EQ(calls[2].Pos, Point(7, 8));
  EXPECT_EQ(calls[2].FontColor, clHighlightText);
  EXPECT_EQ(calls[3].Text, "cut");
  // LineTo records its segment as a rectangle: the start is the position MoveTo left, (1, 1), and
  // the end is its own argument, (9, 9).
  EXPECT_EQ(calls[5].Rect, Rect(1, 1, 9, 9));
  canvas.ClearCalls();
  EXPECT_TRUE(canvas.Calls().empty());
}

TEST(Canvas, SystemColoursAndFontMetrics) {
  // The cast compares bit patterns. A system colour has 0xFF in its top byte and a system index in
  // the low one, while a plain colour such as clRed has its red part in the lowest byte.
  EXPECT_EQ(static_cast<std::uint32_t>(clBtnFace), 0xFF00000Fu);
  EXPECT_EQ(static_cast<std::uint32_t>(clWindow), 0xFF000005u);
  EXPECT_EQ(static_cast<std::uint32_t>(clHighlight), 0xFF00000Du);
  EXPECT_EQ(clRed, 0x0000FF);

  TCanvas canvas;
  EXPECT_EQ(canvas.Font()->Size(), 8);
  EXPECT_EQ(canvas.TextHeight("M"), 13);
  // Empty text still has the height of a line, so callers can measure a row before they know its
  // text.
  EXPECT_EQ(canvas.TextHeight(""), 13);
  EXPECT_EQ(canvas.TextWidth("abcd"), 4 * canvas.TextWidth("a"));
  canvas.Font()->SetSize(16);
  // A size in points becomes a negative height in pixels: 16 * 96 / 72 = 21.3, stored as -21.
  EXPECT_EQ(canvas.Font()->Height(), -21);
  EXPECT_GT(canvas.TextHeight("M"), 13);
  canvas.Font()->SetHeight(30);  // a cell height
  EXPECT_EQ(canvas.TextHeight("M"), 30);

  // The font's published properties, as a form file sets them.
  TFont font;
  SetOrdProp(&font, GetPropInfo(ClassOf<TFont>(), "Color"), clNavy);
  SetStrProp(&font, GetPropInfo(ClassOf<TFont>(), "Name"), "Courier");
  EXPECT_EQ(font.Color(), clNavy);
  EXPECT_EQ(font.Name(), "Courier");
  EXPECT_STREQ(GetPropInfo(ClassOf<TFont>(), "Color")->PropType->Name, "TColor");
}

TEST(ImageList, DrawsOnlyPicturesItHolds) {
  TImageList list;
  list.AddFilled(0xFF112233u);
  list.AddFilled(0xFF445566u);
  TCanvas canvas;
  list.DrawOverlay(&canvas, 3, 4, 1, 2, false);
  list.DrawOverlay(&canvas, 0, 0, 2, 0, true);   // beyond the last picture
  list.DrawOverlay(&canvas, 0, 0, -1, 0, true);  // none
  ASSERT_EQ(canvas.Calls().size(), 1u);
  const TCanvasCall& c = canvas.Calls()[0];
  EXPECT_EQ(c.Op, TCanvasOp::Image);
  EXPECT_EQ(c.Source, &list);
  // The list keeps its default picture size of 16 by 16, so a picture drawn at (3, 4) ends at (19,
  // 20).
  EXPECT_EQ(c.Rect, Rect(3, 4, 19, 20));
  EXPECT_EQ(c.Index, 1);
  EXPECT_EQ(c.Overlay, 2);
  EXPECT_FALSE(c.Enabled);
}

TEST(ImageList, ImageDataRoundTripsAndReplacesEveryPicture) {
  TImageList list;
  list.SetWidth(2);
  list.SetHeight(1);
  const std::uint32_t pixels[] = {0xFF0000FFu, 0x80ABCDEFu};
  list.Add(pixels);
  list.AddFilled(0x00000000u);
  const std::string data = list.ImageData();
  // Each pixel is eight hex digits, and pictures follow one another without a separator: 2
  // pictures * 2 pixels * 8 digits = 32 digits.
  EXPECT_EQ(data, "FF0000FF80ABCDEF0000000000000000");

  // Through the published property, as the form reader sets it.
  TImageList copy;
  PPropInfo width = GetPropInfo(ClassOf<TImageList>(), "Width");
  PPropInfo height = GetPropInfo(ClassOf<TImageList>(), "Height");
  PPropInfo imageData = GetPropInfo(ClassOf<TImageList>(), "ImageData");
  ASSERT_TRUE(width && height && imageData);
  // This picture has the default size and is there so that the change of size below has something
  // to drop.
  copy.AddFilled(1);
  SetOrdProp(&copy, width, 2);
  SetOrdProp(&copy, height, 1);
  EXPECT_EQ(copy.Count(), 0);  // a new size drops pictures that no longer fit
  // Lower-case digits are accepted. Sixteen digits are two pixels, which is one picture at the 2x1
  // size set above, so the size has to be set before the data.
  SetStrProp(&copy, imageData, "abcdef01abcdef01");
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_THAT(copy.Image(0), ElementsAre(0xABCDEF01u, 0xABCDEF01u));
  // Setting the data replaces what the list held: the count becomes 2, not 1 + 2 = 3.
  SetStrProp(&copy, imageData, data);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(GetStrProp(&copy, imageData), data);
  // An empty string is valid data for zero pictures and clears the list.
  SetStrProp(&copy, imageData, "");
  EXPECT_EQ(copy.Count(), 0);
}

TEST(ImageList, BadInputIsRefusedAndChangesNothing) {
  TImageList list;
  list.SetWidth(1);
  list.SetHeight(1);
  list.AddFilled(0xFFFFFFFFu);
  struct Case {
    const char* data;
    const char* message;
  };
  // The cases cover a wrong length, a bad digit after eight good ones, and a sign. The sign is
  // refused although the string has the right eight characters.
  for (const Case& c :
       {Case{"FFFFFFF", "Invalid image data: 7 hex digits is not a whole number of 1x1 images"},
        Case{"FFFFFFFFGGGGGGGG", "Invalid image data: not hex at offset 8"},
        Case{"+FFFFFFF", "Invalid image data: not hex at offset 0"}}) {
    SCOPED_TRACE(c.data);
    try {
      list.SetImageData(c.data);
      ADD_FAILURE() << "accepted";
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(list.ImageData(), "FFFFFFFF");
  }
  // A 1x1 picture takes exactly one pixel, so an array of two is refused.
  const std::uint32_t two[] = {1, 2};
  EXPECT_THROW(list.Add(two), EInvalidOperation);
  EXPECT_THROW(list.SetWidth(0), EInvalidOperation);
  EXPECT_THROW(list.Image(1), EInvalidOperation);
  EXPECT_THROW(list.Delete(-1), EInvalidOperation);
  EXPECT_EQ(list.Count(), 1);
}

// The selected entry borrows the highlight colours for its text and then restores brush and font.
// The pen is red beforehand to show that it is left alone in both passes.
TEST(DefaultListDrawing, ASelectedEntryIsDrawnOnTheHighlightAndTheColoursComeBack) {
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "not selected");
    TCanvas canvas;
    canvas.Brush()->SetColor(clWindow);
    canvas.Font()->SetColor(clWindowText);
    canvas.Pen()->SetColor(clRed);
    DefaultPropertyListDrawValue("7", &canvas, Rect(10, 20, 90, 40), selected);
    ASSERT_EQ(canvas.Calls().size(), 1u);
    const TCanvasCall& text = canvas.Calls()[0];
    EXPECT_EQ(text.Op, TCanvasOp::TextRect);
    EXPECT_EQ(text.Rect, Rect(10, 20, 90, 40));
    // The text starts one pixel in from the left and top edges: 10 + 1 and 20 + 1.
    EXPECT_EQ(text.Pos, Point(11, 21));
    EXPECT_EQ(text.Text, "7");
    EXPECT_EQ(text.BrushColor, selected ? clHighlight : clWindow);
    EXPECT_EQ(text.FontColor, selected ? clHighlightText : clWindowText);
    EXPECT_EQ(text.PenColor, clRed);
    EXPECT_EQ(canvas.Brush()->Color(), clWindow);
    EXPECT_EQ(canvas.Font()->Color(), clWindowText);
  }
  DefaultPropertyListDrawValue("7", nullptr, Rect(0, 0, 1, 1), true);  // no canvas: nothing
}

}  // namespace
