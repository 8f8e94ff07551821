// Drawing the parts of windows in a plain Windows look onto the platform's canvas: edges,
// window frames with their caption, buttons, scroll bars and text. Everything goes through
// the canvas's calls, so a painted window is played into a picture like any other canvas.
#pragma once

#include <string>
#include <string_view>

#include "render/render.h"
#include "rtl/types.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"

namespace host::render {

enum class Edge { Raised, Sunken, RaisedThin, SunkenThin, Etched };
enum class Glyph { None, DownArrow, UpArrow, Ellipsis, Minimize, Maximize, Close, Collapse };

class Painter {
 public:
  explicit Painter(TCanvas& canvas) : FCanvas(canvas) {}
  TCanvas& Canvas() const noexcept { return FCanvas; }

  void Fill(const TRect& r, TColor color);
  // A line from (x1, y1) up to, not including, (x2, y2).
  void Line(int x1, int y1, int x2, int y2, TColor color);
  // A one-pixel outline just inside r.
  void Outline(const TRect& r, TColor color);
  void DrawEdge(const TRect& r, Edge edge);
  // A push button's face: filled, raised (or sunken when pressed), with a glyph centred.
  void Button(const TRect& r, Glyph glyph, bool pressed = false, bool flat = false);
  void DrawGlyph(const TRect& r, Glyph glyph, TColor color);

  // Opaque text on back, starting at (x, y).
  void Text(int x, int y, const std::string& text, TColor fore, TColor back);
  // Text clipped to r, vertically centred, starting `indent` pixels in (or centred when
  // indent is negative); r is filled with back.
  void TextIn(const TRect& r, const std::string& text, TColor fore, TColor back, int indent = 2);
  int TextWidth(std::string_view text) const { return FCanvas.TextWidth(text); }
  int TextHeight() const { return FCanvas.TextHeight("M"); }

  // A vertical scroll bar over r: `total` rows of which `visible` show from `first` on.
  void ScrollBar(const TRect& r, int first, int visible, int total);
  // The frame of a top-level window of width x height with its caption bar (and the
  // minimize and maximize buttons when sizeable); the client area is left untouched.
  void WindowFrame(int width, int height, const std::string& caption, bool sizeable);
  // The design-time grid: a dot every `step` pixels over r.
  void Grid(const TRect& r, int step);
  // The designer's handles around a selected control's bounds (grey for one of several).
  void Handles(const TRect& bounds, bool single);

 private:
  TCanvas& FCanvas;
};

}  // namespace host::render
