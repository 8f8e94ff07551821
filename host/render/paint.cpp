/*
 * Composes window parts from a few canvas calls: edges, glyphs, grid dots and handles come down to
 * filled rectangles, while lines and text go to the canvas directly. Rectangles include their left
 * and top and exclude their right and bottom. Later drawing covers earlier, so the composite
 * methods fill the background first, then add edges, then glyphs or text. Brush, pen and font
 * colours stay as the last call set them, so code that shares the canvas must set its own.
 */
#include "render/paint.h"

#include <algorithm>

namespace host::render {

void Painter::Fill(const TRect& r, TColor color) {
  // Empty or inverted rectangles draw nothing, so callers may pass computed ones without checking
  // them.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  FCanvas.Brush()->SetColor(color);
  FCanvas.FillRect(r);
}

void Painter::Line(int x1, int y1, int x2, int y2, TColor color) {
  FCanvas.Pen()->SetColor(color);
  FCanvas.MoveTo(x1, y1);
  FCanvas.LineTo(x2, y2);
}

void Painter::Outline(const TRect& r, TColor color) {
  Fill(Rect(r.Left, r.Top, r.Right, r.Top + 1), color);
  Fill(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), color);
  Fill(Rect(r.Left, r.Top, r.Left + 1, r.Bottom), color);
  Fill(Rect(r.Right - 1, r.Top, r.Right, r.Bottom), color);
}

namespace {
// One ring of an edge: the top and left sides in one colour, the bottom and right sides
// (with the corners they share with the others) in another.
void Ring(Painter& p, const TRect& r, TColor topLeft, TColor bottomRight) {
  // Below two pixels a side, the opposite sides of the ring would fall on each other.
  if (r.Right - r.Left < 2 || r.Bottom - r.Top < 2) return;
  // The top and left strips stop one pixel short, leaving the top right and bottom left corners to
  // the second colour.
  p.Fill(Rect(r.Left, r.Top, r.Right - 1, r.Top + 1), topLeft);
  p.Fill(Rect(r.Left, r.Top, r.Left + 1, r.Bottom - 1), topLeft);
  p.Fill(Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom), bottomRight);
  p.Fill(Rect(r.Right - 1, r.Top, r.Right, r.Bottom), bottomRight);
}
TRect Inset(const TRect& r, int by) {
  return Rect(r.Left + by, r.Top + by, r.Right - by, r.Bottom - by);
}
}  // namespace

// The two-pixel styles draw a second ring one pixel further in. Swapping the light and dark
// colours is what turns a raised look into a sunken one.
void Painter::DrawEdge(const TRect& r, Edge edge) {
  switch (edge) {
    case Edge::Raised:
      Ring(*this, r, clBtnHighlight, cl3DDkShadow);
      Ring(*this, Inset(r, 1), cl3DLight, clBtnShadow);
      break;
    case Edge::Sunken:
      Ring(*this, r, clBtnShadow, clBtnHighlight);
      Ring(*this, Inset(r, 1), cl3DDkShadow, cl3DLight);
      break;
    case Edge::RaisedThin:
      Ring(*this, r, clBtnHighlight, clBtnShadow);
      break;
    case Edge::SunkenThin:
      Ring(*this, r, clBtnShadow, clBtnHighlight);
      break;
    case Edge::Etched:
      Ring(*this, r, clBtnShadow, clBtnHighlight);
      Ring(*this, Inset(r, 1), clBtnHighlight, clBtnShadow);
      break;
  }
}

void Painter::Button(const TRect& r, Glyph glyph, bool pressed, bool flat) {
  Fill(r, clBtnFace);
  if (!flat) DrawEdge(r, pressed ? Edge::Sunken : Edge::Raised);
  // Moving the whole rectangle by one pixel moves its centre, and so the glyph, down and to the
  // right; the face and edge stay in place.
  TRect face = pressed ? Rect(r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1) : r;
  DrawGlyph(face, glyph, clBtnText);
}

// Glyphs have fixed pixel sizes around the centre of r; they are neither scaled nor clipped to it.
void Painter::DrawGlyph(const TRect& r, Glyph glyph, TColor color) {
  const int cx = (r.Left + r.Right) / 2;
  const int cy = (r.Top + r.Bottom) / 2;
  switch (glyph) {
    case Glyph::None:
      break;
    case Glyph::DownArrow:
      // Four rows, 7, 5, 3 and 1 pixels wide, narrowing downwards; the up arrow stacks the same
      // rows from its base upwards.
      for (int i = 0; i < 4; ++i) Fill(Rect(cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i), color);
      break;
    case Glyph::UpArrow:
      for (int i = 0; i < 4; ++i) Fill(Rect(cx - 3 + i, cy + 2 - i, cx + 4 - i, cy + 3 - i), color);
      break;
    case Glyph::Ellipsis:
      // Three dots of 2 x 2 pixels, starting at cx - 4, cx - 1 and cx + 2, with one pixel between
      // them.
      for (int i = -1; i <= 1; ++i)
        Fill(Rect(cx + 3 * i - 1, cy + 2, cx + 3 * i + 1, cy + 4), color);
      break;
    case Glyph::Minimize:
      Fill(Rect(cx - 4, cy + 2, cx + 2, cy + 4), color);
      break;
    case Glyph::Maximize:
      Outline(Rect(cx - 5, cy - 4, cx + 4, cy + 5), color);
      Fill(Rect(cx - 5, cy - 3, cx + 4, cy - 2), color);
      break;
    case Glyph::Close:
      // Two strokes, each two pixels wide, step towards each other, meet in the middle row at i =
      // 3 and part again.
      for (int i = 0; i < 7; ++i) {
        Fill(Rect(cx - 4 + i, cy - 3 + i, cx - 2 + i, cy - 2 + i), color);
        Fill(Rect(cx + 2 - i, cy - 3 + i, cx + 4 - i, cy - 2 + i), color);
      }
      break;
    case Glyph::Collapse:
      // The box keeps its own colours; `color` applies only to the minus sign.
      Fill(Rect(cx - 4, cy - 4, cx + 5, cy + 5), clWindow);
      Outline(Rect(cx - 4, cy - 4, cx + 5, cy + 5), clBtnShadow);
      Fill(Rect(cx - 2, cy, cx + 3, cy + 1), color);
      break;
  }
}

void Painter::Text(int x, int y, const std::string& text, TColor fore, TColor back) {
  FCanvas.Brush()->SetColor(back);
  FCanvas.Font()->SetColor(fore);
  FCanvas.TextOut(x, y, text);
}

void Painter::TextIn(const TRect& r, const std::string& text, TColor fore, TColor back,
                     int indent) {
  FCanvas.Brush()->SetColor(back);
  FCanvas.Font()->SetColor(fore);
  // Text taller than r gets a start above r.Top and is cut at both ends by the clipping.
  const int y = r.Top + (r.Bottom - r.Top - FCanvas.TextHeight(text)) / 2;
  const int x =
      indent < 0 ? r.Left + (r.Right - r.Left - FCanvas.TextWidth(text)) / 2 : r.Left + indent;
  FCanvas.TextRect(r, x, y, text);
}

void Painter::ScrollBar(const TRect& r, int first, int visible, int total) {
  // The bar's width is also the height of its arrow buttons, which makes them square.
  const int w = r.Right - r.Left;
  Fill(r, static_cast<TColor>(0xEEEEEE));
  const TRect up = Rect(r.Left, r.Top, r.Right, r.Top + w);
  const TRect down = Rect(r.Left, r.Bottom - w, r.Right, r.Bottom);
  Button(up, Glyph::UpArrow);
  Button(down, Glyph::DownArrow);
  const int track = down.Top - up.Bottom;
  // When all rows fit, or the track is shorter than the smallest thumb, only the arrows and the
  // track show. This also keeps the divisors below above zero.
  if (total <= 0 || visible >= total || track < 8) return;
  // A track of 100 with 10 of 50 rows visible gives a thumb of 20. The product is formed in 64
  // bits because large row counts could overflow an int.
  const int thumb = std::max(8, static_cast<int>(static_cast<long long>(track) * visible / total));
  const int range = total - visible;
  // The thumb travels track - thumb pixels over total - visible rows: in that example first = 20
  // gives 80 * 20 / 40 = 40. Clamping keeps the thumb on the track when first is out of range.
  const int at =
      static_cast<int>(static_cast<long long>(track - thumb) * std::clamp(first, 0, range) / range);
  const TRect box = Rect(r.Left, up.Bottom + at, r.Right, up.Bottom + at + thumb);
  Fill(box, clBtnFace);
  DrawEdge(box, Edge::Raised);
}

void Painter::WindowFrame(int width, int height, const std::string& caption, bool sizeable) {
  const TRect all = Rect(0, 0, width, height);
  // This fill covers the whole window, so the contents have to be painted after the frame.
  Fill(all, clBtnFace);
  DrawEdge(all, Edge::Raised);
  const TRect bar = Rect(kFrameBorder, kFrameBorder, width - kFrameBorder, kFrameTop - 2);
  Fill(bar, clActiveCaption);
  const int bw = 18;
  const int bh = 16;
  const int by = bar.Top + (bar.Bottom - bar.Top - bh) / 2;
  // Buttons are placed from right to left, and x stays at the left edge of the last one, so the
  // caption can end two pixels before it.
  int x = bar.Right - 2 - bw;
  Button(Rect(x, by, x + bw, by + bh), Glyph::Close);
  if (sizeable) {
    x -= 2 + bw;
    Button(Rect(x, by, x + bw, by + bh), Glyph::Maximize);
    x -= bw;
    Button(Rect(x, by, x + bw, by + bh), Glyph::Minimize);
  }
  TextIn(Rect(bar.Left, bar.Top, x - 2, bar.Bottom), caption, clCaptionText, clActiveCaption, 4);
}

void Painter::Grid(const TRect& r, int step) {
  // step must be positive, or the loops never advance. Dots start at r's own corner: a width of 20
  // with step 8 puts them at 0, 8 and 16.
  for (int y = r.Top; y < r.Bottom; y += step)
    for (int x = r.Left; x < r.Right; x += step) Fill(Rect(x, y, x + 1, y + 1), clBlack);
}

void Painter::Handles(const TRect& b, bool single) {
  const TColor color = single ? clBlack : clGray;
  // Each 5-pixel square is centred on an edge pixel. For Left 10 and Right 50 they start at 8, 28
  // and 47, the last centred on 49, the final pixel inside.
  const int xs[] = {b.Left - 2, (b.Left + b.Right) / 2 - 2, b.Right - 3};
  const int ys[] = {b.Top - 2, (b.Top + b.Bottom) / 2 - 2, b.Bottom - 3};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != 1 || j != 1) Fill(Rect(xs[i], ys[j], xs[i] + 5, ys[j] + 5), color);
}

}  // namespace host::render
