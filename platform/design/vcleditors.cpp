#include "design/vcleditors.h"

void DefaultPropertyDrawName(TPropertyEditor* prop, TCanvas* canvas, const TRect& rect) {
  if (!prop || !canvas) return;
  canvas->TextRect(rect, rect.Left + 2, rect.Top + 1, prop->GetName());
}

void DefaultPropertyDrawValue(TPropertyEditor* prop, TCanvas* canvas, const TRect& rect) {
  if (!prop || !canvas) return;
  canvas->TextRect(rect, rect.Left + 1, rect.Top + 1, prop->GetVisualValue());
}

void DefaultPropertyListDrawValue(const std::string& value, TCanvas* canvas, const TRect& rect,
                                  bool) {
  if (!canvas) return;
  canvas->TextRect(rect, rect.Left + 1, rect.Top + 1, value);
}
