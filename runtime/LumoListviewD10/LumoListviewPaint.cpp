// Unit LumoListview: how the list-view components paint themselves. A list view shows its
// groups as header rows with their items below them, a band its items; each row carries the
// item's picture (when the list view has an image list and the item an image index) and
// its display text. Only the rows that fit are painted.
#include <algorithm>

#include "LumoListviewD10/LumoListview.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"

namespace {

constexpr int kBorder = 2;
constexpr int kIndent = 12;
// The rule after a group's caption: a light blue.
constexpr TColor kGroupRule = 0xE0C8A0;

// Draws the lines of a sunken two-pixel edge around the whole control.
void SunkenEdge(TCanvas* canvas, int width, int height) {
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  line(clBtnShadow, 0, height - 1, 0, 0);
  line(clBtnShadow, 0, 0, width, 0);
  line(clBtnHighlight, width - 1, 0, width - 1, height);
  line(clBtnHighlight, 0, height - 1, width, height - 1);
  line(cl3DDkShadow, 1, height - 2, 1, 1);
  line(cl3DDkShadow, 1, 1, width - 1, 1);
  line(cl3DLight, width - 2, 1, width - 2, height - 1);
  line(cl3DLight, 1, height - 2, width - 1, height - 2);
}

class RowPainter {
 public:
  RowPainter(TCanvas* canvas, TCustomImageList* images, int width, int height)
      : FCanvas(canvas), FImages(images), FRight(width - kBorder), FBottom(height - kBorder) {
    const int text = canvas->TextHeight("M") + 4;
    FRowHeight = std::max(text, images ? images->Height() + 2 : 0);
    FY = kBorder;
  }
  bool Full() const noexcept { return FY >= FBottom; }

  void Header(TLumoCollectionItem* group) {
    const std::string text = WideToAnsi(group->GetDisplayText());
    FCanvas->Brush()->SetColor(clWindow);
    FCanvas->Font()->SetColor(clNavy);
    const int textTop = FY + (FRowHeight - FCanvas->TextHeight(text)) / 2;
    FCanvas->TextOut(kBorder + 4, textTop, text);
    const int lineLeft = kBorder + 4 + FCanvas->TextWidth(text) + 6;
    if (lineLeft < FRight - 4) {
      FCanvas->Pen()->SetColor(kGroupRule);
      FCanvas->MoveTo(lineLeft, FY + FRowHeight / 2);
      FCanvas->LineTo(FRight - 4, FY + FRowHeight / 2);
    }
    FY += FRowHeight;
  }

  void Item(TLumoCollectionItem* item, int indent) {
    int x = kBorder + 4 + indent;
    const int index = FImages ? item->ImageIndex() : -1;
    if (FImages && index >= 0 && index < FImages->Count())
      FImages->Draw(FCanvas, x, FY + (FRowHeight - FImages->Height()) / 2, index);
    if (FImages) x += FImages->Width() + 4;
    const std::string text = WideToAnsi(item->GetDisplayText());
    FCanvas->Brush()->SetColor(clWindow);
    FCanvas->Font()->SetColor(clWindowText);
    FCanvas->TextOut(x, FY + (FRowHeight - FCanvas->TextHeight(text)) / 2, text);
    FY += FRowHeight;
  }

  void Items(TLumoCollection* items, int indent) {
    for (int i = 0; items && i < items->GetCount() && !Full(); ++i) Item(items->GetItem(i), indent);
  }

 private:
  TCanvas* FCanvas;
  TCustomImageList* FImages;
  int FRight;
  int FBottom;
  int FRowHeight = 17;
  int FY = 0;
};

}  // namespace

bool TCustomLumoListview::PaintTo(TCanvas* canvas) {
  if (!canvas) return false;
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(Rect(0, 0, Width(), Height()));
  RowPainter rows(canvas, Images(), Width(), Height());
  if (auto* listview = ObjectAs<TLumoListview>(this)) {
    TLumoCollection* groups = listview->Groups();
    for (int g = 0; g < groups->GetCount() && !rows.Full(); ++g) {
      auto* group = static_cast<TLumoGroup*>(groups->GetItem(g));
      rows.Header(group);
      rows.Items(group->Items(), kIndent);
    }
  } else if (auto* band = ObjectAs<TLumoTaskBand>(this)) {
    rows.Items(band->Items(), 0);
  } else if (auto* panelBand = ObjectAs<TLumoTaskPanelBand>(this)) {
    rows.Items(panelBand->Items(), 0);
  }
  SunkenEdge(canvas, Width(), Height());
  return true;
}

bool TLumoScrollButton::PaintTo(TCanvas* canvas) {
  if (!canvas) return false;
  const int w = Width();
  const int h = Height();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(Rect(0, 0, w, h));
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  line(clBtnHighlight, 0, h - 1, 0, 0);
  line(clBtnHighlight, 0, 0, w - 1, 0);
  line(cl3DDkShadow, w - 1, 0, w - 1, h);
  line(cl3DDkShadow, 0, h - 1, w, h - 1);
  line(clBtnShadow, w - 2, 1, w - 2, h - 1);
  line(clBtnShadow, 1, h - 2, w - 1, h - 2);
  // A small arrow pointing down, centred.
  const int cx = w / 2;
  const int cy = h / 2 - 1;
  for (int i = 0; i < 3; ++i) line(clBtnText, cx - 3 + i, cy + i, cx + 4 - i, cy + i);
  return true;
}
