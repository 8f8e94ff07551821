#include "design/vcleditors.h"

namespace {
// Puts the canvas's brush and font colours back as they were, on every way out.
class TTextColorsGuard {
 public:
  explicit TTextColorsGuard(TCanvas* canvas)
      : FCanvas(canvas), FBrush(canvas->Brush()->Color()), FFont(canvas->Font()->Color()) {}
  ~TTextColorsGuard() {
    FCanvas->Font()->SetColor(FFont);
    FCanvas->Brush()->SetColor(FBrush);
  }
  TTextColorsGuard(const TTextColorsGuard&) = delete;
  TTextColorsGuard& operator=(const TTextColorsGuard&) = delete;

 private:
  TCanvas* FCanvas;
  TColor FBrush;
  TColor FFont;
};
}  // namespace

void DefaultPropertyDrawName(TPropertyEditor* prop, TCanvas* canvas, const TRect& rect) {
  if (!prop || !canvas) return;
  canvas->TextRect(rect, rect.Left + 2, rect.Top + 1, prop->GetName());
}

void DefaultPropertyDrawValue(TPropertyEditor* prop, TCanvas* canvas, const TRect& rect) {
  if (!prop || !canvas) return;
  canvas->TextRect(rect, rect.Left + 1, rect.Top + 1, prop->GetVisualValue());
}

void DefaultPropertyListDrawValue(const std::string& value, TCanvas* canvas, const TRect& rect,
                                  bool selected) {
  if (!canvas) return;
  if (!selected) {
    canvas->TextRect(rect, rect.Left + 1, rect.Top + 1, value);
    return;
  }
  // A selected entry: its text in the highlight's text colour on the highlight.
  TTextColorsGuard colors(canvas);
  canvas->Brush()->SetColor(clHighlight);
  canvas->Font()->SetColor(clHighlightText);
  canvas->TextRect(rect, rect.Left + 1, rect.Top + 1, value);
}
