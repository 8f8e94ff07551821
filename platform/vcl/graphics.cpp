/*
 * Holds the drawing tools and a canvas that records drawing calls instead of producing pixels.
 * Each call goes through Record, which copies the colours and font height in force, so later
 * changes to the tools leave earlier entries as they were; the drawing method then fills in its
 * own fields. Text is measured by arithmetic on the font height alone, and the pen position links
 * TextOut, MoveTo and LineTo. The font's setters and Assign end in Changed, which reports to one
 * callback. Lookup tables turn colours and charsets into names and back.
 */
#include "vcl/graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "rtl/sysutils.h"

// With constinit the compiler refuses an initializer that would have to run at startup, so these
// descriptors are ready before any dynamic initialization in other files uses them.
constinit const TTypeInfo ColorTypeInfo{tkInteger, "TColor",
                                        TTypeData{-2147483648LL, 2147483647LL}};
constinit const TTypeInfo FontCharsetTypeInfo{tkInteger, "TFontCharset", TTypeData{0, 255}};
constinit const TTypeInfo FontStylesTypeInfo{tkSet, "TFontStyles",
                                             TTypeData{0, 0, nullptr, TypeInfo<TFontStyle>()}};

namespace {
// In the IDE's order: a form file lists a font's properties so.
constinit const TPropInfo kFontProps[] = {
    Published<&TFont::Charset, &TFont::SetCharset>("Charset", &FontCharsetTypeInfo),
    PublishedColor<&TFont::Color, &TFont::SetColor>("Color"),
    Published<&TFont::Height, &TFont::SetHeight>("Height"),
    Published<&TFont::Name, &TFont::SetName>("Name"),
    Published<&TFont::Orientation, &TFont::SetOrientation>("Orientation"),
    Published<&TFont::Pitch, &TFont::SetPitch>("Pitch"),
    Published<&TFont::Size, &TFont::SetSize>("Size"),
    Published<&TFont::Style, &TFont::SetStyle>("Style"),
    Published<&TFont::Quality, &TFont::SetQuality>("Quality"),
};
constinit const TPropInfo kPenProps[] = {
    PublishedColor<&TPen::Color, &TPen::SetColor>("Color"),
    Published<&TPen::Width, &TPen::SetWidth>("Width"),
};
constinit const TPropInfo kBrushProps[] = {
    PublishedColor<&TBrush::Color, &TBrush::SetColor>("Color"),
};
}  // namespace

IMPLEMENT_CLASS_PROPS(TFont, kFontProps);
IMPLEMENT_CLASS_PROPS(TPen, kPenProps);
IMPLEMENT_CLASS_PROPS(TBrush, kBrushProps);
IMPLEMENT_CLASS(TCanvas);

// --- tools -------------------------------------------------------------------------------

TFont::~TFont() = default;

// Copies the fields directly, so the callback runs once for the whole font and not once per
// property. FOnChange is not copied: the target keeps its own listener. A source that is not a
// font is left to the inherited method.
void TFont::Assign(TPersistent* source) {
  if (auto* font = ObjectAs<TFont>(source)) {
    FName = font->FName;
    FHeight = font->FHeight;
    FColor = font->FColor;
    FCharset = font->FCharset;
    FOrientation = font->FOrientation;
    FPitch = font->FPitch;
    FStyle = font->FStyle;
    FQuality = font->FQuality;
    Changed();
    return;
  }
  inherited::Assign(source);
}

void TFont::Changed() {
  // With no callback set, a change goes unreported.
  if (FOnChange) FOnChange();
}

// Neither this setter nor those below compare old and new values, so setting the same value again
// still runs the callback. On a control's font that clears FParentFont.
void TFont::SetCharset(TFontCharset charset) {
  FCharset = charset;
  Changed();
}
void TFont::SetName(const std::string& name) {
  FName = name;
  Changed();
}
void TFont::SetHeight(int height) {
  FHeight = height;
  Changed();
}
void TFont::SetColor(TColor color) {
  FColor = color;
  Changed();
}
void TFont::SetOrientation(int orientation) {
  FOrientation = orientation;
  Changed();
}
void TFont::SetPitch(TFontPitch pitch) {
  FPitch = pitch;
  Changed();
}
void TFont::SetStyle(TFontStyles style) {
  FStyle = style;
  Changed();
}
void TFont::SetQuality(TFontQuality quality) {
  FQuality = quality;
  Changed();
}

namespace {
// Font arithmetic in 64 bits, brought back into int's range, so any height a form file
// gives stays defined.
int ClampToInt(std::int64_t v) noexcept {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}
}  // namespace

// Turns the height in pixels into points, ignoring its sign; adding half the divisor rounds to the
// nearest. At 96 pixels per inch, a height of -11 gives (792 + 48) / 96 = 8. The height is widened
// before abs because the lowest int has no positive counterpart in int.
int TFont::Size() const noexcept {
  const std::int64_t pixels = std::abs(std::int64_t{FHeight});
  return ClampToInt((pixels * 72 + ScreenPixelsPerInch / 2) / ScreenPixelsPerInch);
}

// Only the height is stored; the size is worked out from it again on reading. A positive size
// becomes a negative height, the form that excludes internal leading: at 96 pixels per inch, 8
// points give (768 + 36) / 72 = 11, stored as -11.
void TFont::SetSize(int size) {
  SetHeight(ClampToInt(-((std::int64_t{size} * ScreenPixelsPerInch + 36) / 72)));
}

// Adds the fifth by multiplying by 12 and dividing by 10, with 5 added for rounding: -11 gives
// (132 + 5) / 10 = 13. Zero and positive heights already are cell heights and come back unchanged.
int TFont::CellHeight() const noexcept {
  // A negative height excludes the internal leading, which is about a fifth of it.
  if (FHeight < 0) return ClampToInt((-std::int64_t{FHeight} * 12 + 5) / 10);
  return FHeight;
}

// Takes 5/13 of the cell height, rounded to the nearest, so a cell of 13 gives 71 / 13 = 5. The
// result is at least 1, so text keeps some width even with a font height of 0.
int TFont::AverageCharWidth() const noexcept {
  const int w = (CellHeight() * 5 + 6) / 13;
  return w < 1 ? 1 : w;
}

TPen::~TPen() = default;

// Unlike TFont, neither the pen nor the brush reports a change after copying.
void TPen::Assign(TPersistent* source) {
  if (auto* pen = ObjectAs<TPen>(source)) {
    FColor = pen->FColor;
    FWidth = pen->FWidth;
    return;
  }
  inherited::Assign(source);
}

TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent* source) {
  if (auto* brush = ObjectAs<TBrush>(source)) {
    FColor = brush->FColor;
    return;
  }
  inherited::Assign(source);
}

// --- canvas ------------------------------------------------------------------------------

std::string_view CanvasOpName(TCanvasOp op) noexcept {
  // There is no default case, so a compiler that checks switches can point out a new enumerator
  // without a name. The last return covers values outside the enumeration.
  switch (op) {
    case TCanvasOp::Rectangle:
      return "Rectangle";
    case TCanvasOp::FillRect:
      return "FillRect";
    case TCanvasOp::TextOut:
      return "TextOut";
    case TCanvasOp::TextRect:
      return "TextRect";
    case TCanvasOp::MoveTo:
      return "MoveTo";
    case TCanvasOp::LineTo:
      return "LineTo";
    case TCanvasOp::Image:
      return "Image";
  }
  return "?";
}

TCanvas::TCanvas()
    : FPen(std::make_unique<TPen>()),
      FBrush(std::make_unique<TBrush>()),
      FFont(std::make_unique<TFont>()) {}

TCanvas::~TCanvas() = default;

// The caller fills in the returned entry and must be done with it before the next Record, which
// may move the entries as the list grows. Fields that an operation does not set keep their
// defaults.
TCanvasCall& TCanvas::Record(TCanvasOp op) {
  TCanvasCall& call = FCalls.emplace_back();
  call.Op = op;
  call.PenColor = FPen->Color();
  call.BrushColor = FBrush->Color();
  call.FontColor = FFont->Color();
  call.FontHeight = FFont->Height();
  return call;
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  Rectangle(Rect(x1, y1, x2, y2));
}

void TCanvas::Rectangle(const TRect& rect) {
  Record(TCanvasOp::Rectangle).Rect = rect;
}

void TCanvas::FillRect(const TRect& rect) {
  Record(TCanvasOp::FillRect).Rect = rect;
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  TCanvasCall& call = Record(TCanvasOp::TextOut);
  call.Pos = Point(x, y);
  call.Text = text;
  // The pen ends up just after the text, on the same y. With a font height of -11, three
  // characters drawn at x = 10 are 3 * 5 wide and leave it at 25.
  FPenPos = Point(x + TextWidth(text), y);
}

// Unlike TextOut, this leaves the pen position where it was.
void TCanvas::TextRect(const TRect& rect, int x, int y, const std::string& text) {
  TCanvasCall& call = Record(TCanvasOp::TextRect);
  call.Rect = rect;
  call.Pos = Point(x, y);
  call.Text = text;
}

void TCanvas::MoveTo(int x, int y) {
  Record(TCanvasOp::MoveTo).Pos = Point(x, y);
  FPenPos = Point(x, y);
}

void TCanvas::LineTo(int x, int y) {
  TCanvasCall& call = Record(TCanvasOp::LineTo);
  // Here Rect carries the line's start and end points. It must be built before FPenPos moves on to
  // the end point, where the next LineTo begins.
  call.Rect = Rect(FPenPos.X, FPenPos.Y, x, y);
  call.Pos = Point(x, y);
  FPenPos = Point(x, y);
}

void TCanvas::DrawImage(const TObject* source, int x, int y, int width, int height, int index,
                        int overlay, bool enabled) {
  TCanvasCall& call = Record(TCanvasOp::Image);
  call.Rect = Rect(x, y, x + width, y + height);
  call.Pos = Point(x, y);
  // Only the pointer is recorded; the canvas neither copies nor owns the source.
  call.Source = source;
  call.Index = index;
  call.Overlay = overlay;
  call.Enabled = enabled;
}

// The text plays no part, so an empty string or one with line breaks is as high as a single line.
int TCanvas::TextHeight(std::string_view) const {
  return FFont->CellHeight();
}

// Each byte counts as one average character, so "iii" and "WWW" measure the same, and a character
// encoded in several bytes counts several times.
int TCanvas::TextWidth(std::string_view text) const {
  return static_cast<int>(text.size()) * FFont->AverageCharWidth();
}

namespace {

// The named colours in the order the IDE's drop-down lists them.
constexpr TColorIdent kColorIdents[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clNone", clNone},
    {"clDefault", clDefault},
};

}  // namespace

namespace {

// The name of value in a table of named values (Name, Value), or its value by a name in
// any letter case; false when the table has none.
template <class Ident>
bool ValueToIdent(std::span<const Ident> idents, std::int64_t value, std::string& ident) {
  // The first match wins, which would matter if two names shared a value. On failure ident keeps
  // what it held.
  for (const Ident& c : idents)
    if (c.Value == value) {
      ident = c.Name;
      return true;
    }
  return false;
}

template <class Ident>
bool IdentToValue(std::span<const Ident> idents, std::string_view ident, std::int64_t& value) {
  for (const Ident& c : idents)
    if (SameText(c.Name, ident)) {
      value = c.Value;
      return true;
    }
  return false;
}

}  // namespace

// The span points at a table with static storage, so it stays valid for the whole run.
std::span<const TColorIdent> ColorIdents() noexcept {
  return kColorIdents;
}

bool ColorToIdent(std::int64_t color, std::string& ident) {
  // The template argument is spelled out because an array's conversion to a span takes no part in
  // deduction.
  return ValueToIdent<TColorIdent>(kColorIdents, color, ident);
}

bool IdentToColor(std::string_view ident, std::int64_t& color) {
  return IdentToValue<TColorIdent>(kColorIdents, ident, color);
}

namespace {

constexpr TCharsetIdent kCharsetIdents[] = {
    {"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

}  // namespace

std::span<const TCharsetIdent> CharsetIdents() noexcept {
  return kCharsetIdents;
}

// For example, 204 gives RUSSIAN_CHARSET, while 3 is not in the table and gives false.
bool CharsetToIdent(std::int64_t charset, std::string& ident) {
  return ValueToIdent<TCharsetIdent>(kCharsetIdents, charset, ident);
}

// As letter case is ignored, "russian_charset" also gives 204. An unknown name leaves charset
// unchanged.
bool IdentToCharset(std::string_view ident, std::int64_t& charset) {
  return IdentToValue<TCharsetIdent>(kCharsetIdents, ident, charset);
}
