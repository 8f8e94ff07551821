/*
 * Edits an integer as an index into an image list, with the pictures shown beside the numbers.
 * GetImageList is the hub: value listing, row height and picture drawing look the list up through
 * it, and it asks GetImageListAt for each selected object, which climbs the owners and lets
 * ExtractImageList test each one. When no common list is found, the number can still be edited,
 * but no values are offered and no picture is drawn.
 */
#include "editors/CVCommonImageIndexProperty.h"

#include <vector>

#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

IMPLEMENT_CLASS(TCommonImageIndexProperty);

namespace {
constexpr int kMinEntrySize = 17;
constexpr int kNoListEntryHeight = 20;
constexpr int kImageMargin = 2;
constexpr int kMaxRowImageHeight = 16;

// Puts the canvas's brush colour, then its pen colour, back as they were.
class TCanvasColorsGuard {
 public:
  explicit TCanvasColorsGuard(TCanvas* canvas)
      : FCanvas(canvas), FPen(canvas->Pen()->Color()), FBrush(canvas->Brush()->Color()) {}
  ~TCanvasColorsGuard() {
    FCanvas->Brush()->SetColor(FBrush);
    FCanvas->Pen()->SetColor(FPen);
  }
  TCanvasColorsGuard(const TCanvasColorsGuard&) = delete;
  TCanvasColorsGuard& operator=(const TCanvasColorsGuard&) = delete;

 private:
  TCanvas* FCanvas;
  TColor FPen;
  TColor FBrush;
};
}  // namespace

TCommonImageIndexProperty::~TCommonImageIndexProperty() = default;

TPropertyAttributes TCommonImageIndexProperty::GetAttributes() {
  return {paValueList, paMultiSelect, paRevertable};
}

std::string TCommonImageIndexProperty::GetValue() {
  return IntToStr(GetOrdValue());
}

void TCommonImageIndexProperty::GetValues(const TGetStrProc& proc) {
  TCustomImageList* list = GetImageList();
  if (!list) return;
  const int count = list->Count();
  for (int i = 0; i < count; ++i) proc(IntToStr(i));
}

void TCommonImageIndexProperty::SetValue(const std::string& value) {
  try {
    SetOrdValue(StrToInt(value));
    return;
  } catch (...) {
  }
  inherited::SetValue(value);
}

bool TCommonImageIndexProperty::ExtractImageList(TPersistent* obj, TCustomImageList*& imageList) {
  if (!obj) return false;
  // The list is a local vector: it goes on every path, also when a getter raises.
  const std::vector<PPropInfo> props = GetPropList(obj->ClassType());
  for (PPropInfo prop : props) {
    // PropType is tested first because the Kind check reads through it.
    if (!prop->PropType || prop->PropType->Kind != tkClass) continue;
    const TTypeData* data = GetTypeData(prop->PropType);
    if (!data || !data->ClassType || !data->ClassType->InheritsFrom(ClassOf<TCustomImageList>()))
      continue;
    // An unassigned property also ends the search: null goes out with true, so GetImageListAt does
    // not climb on to the owner.
    imageList = ObjectAs<TCustomImageList>(GetObjectProp(obj, prop));
    return true;
  }
  return false;
}

TCustomImageList* TCommonImageIndexProperty::GetImageListAt(int index) {
  // The pointer's type remains a member of TPersistent, so it applies to obj without a cast.
  for (TPersistent* obj = GetComponent(index); obj; obj = (obj->*&TPersistentHack::GetOwner)()) {
    TCustomImageList* list = nullptr;
    if (ExtractImageList(obj, list)) return list;
  }
  return nullptr;
}

TCustomImageList* TCommonImageIndexProperty::GetImageList() {
  const int count = PropCount();
  int i = 0;
  TCustomImageList* candidate = nullptr;
  // The increment runs before the candidate is tested, so i ends one past the object that supplied
  // it. With lists null, A, A the loop stops at i = 2, and the next loop compares only the last
  // object.
  for (; i < count && !candidate; ++i) candidate = GetImageListAt(i);
  if (!candidate) return nullptr;
  for (; i < count; ++i)
    if (GetImageListAt(i) != candidate) return nullptr;
  return candidate;
}

void TCommonImageIndexProperty::ListMeasureWidth(const std::string&, TCanvas* canvas, int& width) {
  // Adds to the width passed in, whereas ListMeasureHeight overwrites its height.
  width += canvas->TextHeight("M");
  if (width < kMinEntrySize) width = kMinEntrySize;
}

void TCommonImageIndexProperty::ListMeasureHeight(const std::string&, TCanvas*, int& height) {
  TCustomImageList* list = GetImageList();
  // A list 16 high gives 20; one 12 high gives 16, which is then raised to 17.
  height = list ? list->Height() + 2 * kImageMargin : kNoListEntryHeight;
  if (height < kMinEntrySize) height = kMinEntrySize;
}

void TCommonImageIndexProperty::ListDrawValue(const std::string& value, TCanvas* canvas,
                                              const TRect& rect, bool selected) {
  TCustomImageList* list = GetImageList();
  const int index = StrToIntDef(value, -1);
  int textLeft = rect.Left;
  // Captures textLeft by reference, so the text follows the shift made below.
  auto drawText = [&] {
    DefaultPropertyListDrawValue(value, canvas, Rect(textLeft, rect.Top, rect.Right, rect.Bottom),
                                 selected);
  };
  if (list && index >= 0) {
    try {
      // Set before any drawing, so the text keeps its place beside the cell even if the picture
      // fails. A list 16 wide at Left 0 puts the text at 20.
      textLeft = rect.Left + list->Width() + 2 * kImageMargin;
      // Lives inside the try block, so the colours are back before drawText runs on either path.
      TCanvasColorsGuard colors(canvas);
      // Matching the pen to the brush keeps the rectangle's outline from showing.
      canvas->Pen()->SetColor(canvas->Brush()->Color());
      canvas->Rectangle(rect.Left, rect.Top, textLeft, rect.Bottom);
      list->DrawOverlay(canvas, rect.Left + kImageMargin, rect.Top + kImageMargin, index, 0, true);
    } catch (...) {
      drawText();
      throw;
    }
  }
  drawText();
}

void TCommonImageIndexProperty::PropDrawName(TCanvas* canvas, const TRect& rect, bool) {
  DefaultPropertyDrawName(this, canvas, rect);
}

void TCommonImageIndexProperty::PropDrawValue(TCanvas* canvas, const TRect& rect, bool) {
  const std::string value = GetVisualValue();
  TCustomImageList* list = value.empty() ? nullptr : GetImageList();
  if (list && list->Height() <= kMaxRowImageHeight)
    ListDrawValue(value, canvas, rect, true);
  else
    DefaultPropertyDrawValue(this, canvas, rect);
}
