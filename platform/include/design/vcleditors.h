// Custom drawing in the Object Inspector: the interfaces a property editor offers to paint
// its own row and its drop-down entries, and the platform's default painting they fall
// back on.
#pragma once

#include <string>

#include "design/propedit.h"
#include "rtl/system.h"
#include "rtl/types.h"
#include "vcl/graphics.h"

// Measuring and painting the entries of a property's drop-down list.
struct ICustomPropertyListDrawing : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{BE2B8CF7-DDCA-4D4B-BE26-2396B969F8E0}")
  // Adjusts the width the inspector proposes for the entry `value`.
  virtual void ListMeasureWidth(const std::string& value, TCanvas* canvas, int& width) = 0;
  // Sets the height of the entry `value`.
  virtual void ListMeasureHeight(const std::string& value, TCanvas* canvas, int& height) = 0;
  virtual void ListDrawValue(const std::string& value, TCanvas* canvas, const TRect& rect,
                             bool selected) = 0;
};

// Painting the property's own row: the name cell and the value cell.
struct ICustomPropertyDrawing : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{E1A50419-1288-4B26-9EFA-6608A35F0824}")
  virtual void PropDrawName(TCanvas* canvas, const TRect& rect, bool selected) = 0;
  virtual void PropDrawValue(TCanvas* canvas, const TRect& rect, bool selected) = 0;
};

// The property's name, clipped to rect, from (left + 2, top + 1).
PLATFORM_API void DefaultPropertyDrawName(TPropertyEditor* prop, TCanvas* canvas,
                                          const TRect& rect);
// The property's visual value (empty when the selected objects disagree), clipped to rect,
// from (left + 1, top + 1).
PLATFORM_API void DefaultPropertyDrawValue(TPropertyEditor* prop, TCanvas* canvas,
                                           const TRect& rect);
// One drop-down entry's text, clipped to rect, from (left + 1, top + 1). A selected entry is
// drawn on clHighlight in clHighlightText; the canvas's colours are put back afterwards.
PLATFORM_API void DefaultPropertyListDrawValue(const std::string& value, TCanvas* canvas,
                                               const TRect& rect, bool selected);
