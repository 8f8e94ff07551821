// Colours, fonts, pens, brushes and the canvas. The canvas is headless: it paints no
// pixels but records every drawing call, in order, with the pen, brush and font colours in
// force at that moment, so the host and tests can read what was drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/classes.h"
#include "rtl/system.h"
#include "rtl/types.h"
#include "rtl/typinfo.h"

// A colour: 0x00BBGGRR for an explicit colour; system colours are clSystemColor plus the
// index of the system colour, resolved by whoever really paints.
using TColor = std::int32_t;

// The type information of TColor, distinct from a plain integer so an editor can key on
// it; publish colour properties with PublishedColor.
extern PLATFORM_API const TTypeInfo ColorTypeInfo;  // "TColor"

// A published TColor property:
//   PublishedColor<&TFoo::Color, &TFoo::SetColor>("Color")
// (The type is set after the fact: a constant initializer in another library may not test
// the address of ColorTypeInfo for null, as Published does with its type argument.)
template <auto Getter, auto Setter = nullptr>
constexpr TPropInfo PublishedColor(const char* name) {
  TPropInfo p = Published<Getter, Setter>(name);
  p.PropType = &ColorTypeInfo;
  return p;
}

inline constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);
inline constexpr TColor SystemColor(int index) noexcept {
  return static_cast<TColor>(0xFF000000u | static_cast<std::uint32_t>(index));
}

inline constexpr TColor clScrollBar = SystemColor(0);
inline constexpr TColor clBackground = SystemColor(1);
inline constexpr TColor clActiveCaption = SystemColor(2);
inline constexpr TColor clInactiveCaption = SystemColor(3);
inline constexpr TColor clMenu = SystemColor(4);
inline constexpr TColor clWindow = SystemColor(5);
inline constexpr TColor clWindowFrame = SystemColor(6);
inline constexpr TColor clMenuText = SystemColor(7);
inline constexpr TColor clWindowText = SystemColor(8);
inline constexpr TColor clCaptionText = SystemColor(9);
inline constexpr TColor clActiveBorder = SystemColor(10);
inline constexpr TColor clInactiveBorder = SystemColor(11);
inline constexpr TColor clAppWorkSpace = SystemColor(12);
inline constexpr TColor clHighlight = SystemColor(13);
inline constexpr TColor clHighlightText = SystemColor(14);
inline constexpr TColor clBtnFace = SystemColor(15);
inline constexpr TColor clBtnShadow = SystemColor(16);
inline constexpr TColor clGrayText = SystemColor(17);
inline constexpr TColor clBtnText = SystemColor(18);
inline constexpr TColor clInactiveCaptionText = SystemColor(19);
inline constexpr TColor clBtnHighlight = SystemColor(20);
inline constexpr TColor cl3DDkShadow = SystemColor(21);
inline constexpr TColor cl3DLight = SystemColor(22);
inline constexpr TColor clInfoText = SystemColor(23);
inline constexpr TColor clInfoBk = SystemColor(24);

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// The colours that have names, in the order the IDE's colour drop-down lists them; a form
// file and the inspector write such a colour by its name (clBtnFace), any other as a number.
struct TColorIdent {
  const char* Name;
  TColor Value;
};
PLATFORM_API std::span<const TColorIdent> ColorIdents() noexcept;
PLATFORM_API bool ColorToIdent(std::int64_t color, std::string& ident);
// The letter case of ident does not matter.
PLATFORM_API bool IdentToColor(std::string_view ident, std::int64_t& color);

// The screen resolution fonts are measured against.
inline constexpr int ScreenPixelsPerInch = 96;

// A font's character set: a number from 0 to 255, written by its name where it has one
// (DEFAULT_CHARSET); publish it with the type information FontCharsetTypeInfo.
using TFontCharset = std::uint8_t;
extern PLATFORM_API const TTypeInfo FontCharsetTypeInfo;  // "TFontCharset"
inline constexpr TFontCharset ANSI_CHARSET = 0;
inline constexpr TFontCharset DEFAULT_CHARSET = 1;
inline constexpr TFontCharset SYMBOL_CHARSET = 2;
inline constexpr TFontCharset OEM_CHARSET = 255;
struct TCharsetIdent {
  const char* Name;
  TFontCharset Value;
};
// The named character sets, in the order the IDE's drop-down lists them.
PLATFORM_API std::span<const TCharsetIdent> CharsetIdents() noexcept;
PLATFORM_API bool CharsetToIdent(std::int64_t charset, std::string& ident);
// The letter case of ident does not matter.
PLATFORM_API bool IdentToCharset(std::string_view ident, std::int64_t& charset);

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
DECLARE_ENUM_TYPEINFO(TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut");
using TFontStyles = TSet<TFontStyle, std::uint8_t>;
extern PLATFORM_API const TTypeInfo FontStylesTypeInfo;  // "TFontStyles", a set of TFontStyle
template <>
struct TypeInfoTraits<TFontStyles> {
  static constexpr PTypeInfo Get() { return &FontStylesTypeInfo; }
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };
DECLARE_ENUM_TYPEINFO(TFontPitch, "fpDefault", "fpVariable", "fpFixed");

enum TFontQuality {
  fqDefault,
  fqDraft,
  fqProof,
  fqNonAntialiased,
  fqAntialiased,
  fqClearType,
  fqClearTypeNatural
};
DECLARE_ENUM_TYPEINFO(TFontQuality, "fqDefault", "fqDraft", "fqProof", "fqNonAntialiased",
                      "fqAntialiased", "fqClearType", "fqClearTypeNatural");

// A font: face name, colour, size, style and the rest a form file stores of it. Height < 0
// is the character height in pixels (the usual form, set from Size); Height > 0 is the cell
// height. Every change (a setter, Assign) calls the change handler, as a control's font
// tells its control.
class PLATFORM_API TFont : public TPersistent {
  DECLARE_CLASS(TFont, TPersistent)

 public:
  TFont() = default;
  ~TFont() override;
  void Assign(TPersistent* source) override;

  TFontCharset Charset() const noexcept { return FCharset; }
  void SetCharset(TFontCharset charset);
  const std::string& Name() const noexcept { return FName; }
  void SetName(const std::string& name);
  int Height() const noexcept { return FHeight; }
  void SetHeight(int height);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor color);
  // Points at ScreenPixelsPerInch; setting it sets Height.
  int Size() const noexcept;
  void SetSize(int size);
  int Orientation() const noexcept { return FOrientation; }
  void SetOrientation(int orientation);
  TFontPitch Pitch() const noexcept { return FPitch; }
  void SetPitch(TFontPitch pitch);
  TFontStyles Style() const noexcept { return FStyle; }
  void SetStyle(TFontStyles style);
  TFontQuality Quality() const noexcept { return FQuality; }
  void SetQuality(TFontQuality quality);

  // Called after every change; empty: none.
  void SetOnChange(std::function<void()> handler) { FOnChange = std::move(handler); }

  // The height of a line of text in this font, in pixels (13 for the default font).
  int CellHeight() const noexcept;
  // The average advance of one character, in pixels.
  int AverageCharWidth() const noexcept;

 private:
  void Changed();

  std::string FName = "Tahoma";
  int FHeight = -11;
  TColor FColor = clWindowText;
  TFontCharset FCharset = DEFAULT_CHARSET;
  int FOrientation = 0;
  TFontPitch FPitch = fpDefault;
  TFontStyles FStyle;
  TFontQuality FQuality = fqDefault;
  std::function<void()> FOnChange;
};

class PLATFORM_API TPen : public TPersistent {
  DECLARE_CLASS(TPen, TPersistent)

 public:
  TPen() = default;
  ~TPen() override;
  void Assign(TPersistent* source) override;
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor color) { FColor = color; }
  int Width() const noexcept { return FWidth; }
  void SetWidth(int width) { FWidth = width; }

 private:
  TColor FColor = clBlack;
  int FWidth = 1;
};

class PLATFORM_API TBrush : public TPersistent {
  DECLARE_CLASS(TBrush, TPersistent)

 public:
  TBrush() = default;
  ~TBrush() override;
  void Assign(TPersistent* source) override;
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor color) { FColor = color; }

 private:
  TColor FColor = clWhite;
};

// One recorded drawing call.
enum class TCanvasOp : std::uint8_t {
  Rectangle,  // Rect: the rectangle; outlined with the pen, filled with the brush
  FillRect,   // Rect: filled with the brush
  TextOut,    // Pos, Text
  TextRect,   // Rect: the clip rectangle; Pos: where the text starts; Text
  MoveTo,     // Pos
  LineTo,     // Pos: the line's end
  Image,      // Rect: where the picture lands; Source, Index, Overlay, Enabled
};

struct TCanvasCall {
  TCanvasOp Op{};
  TRect Rect;
  TPoint Pos;
  std::string Text;
  // The picture's source (an image list) and its image and overlay indexes.
  const TObject* Source = nullptr;
  int Index = -1;
  int Overlay = 0;
  bool Enabled = true;
  // The colours in force when the call was made.
  TColor PenColor = clBlack;
  TColor BrushColor = clWhite;
  TColor FontColor = clWindowText;
  // The font's height when the call was made (TFont::Height), so a text's measured box can
  // be found again.
  int FontHeight = -11;
};

PLATFORM_API std::string_view CanvasOpName(TCanvasOp op) noexcept;

// A canvas: drawing tools and drawing calls. Every call is appended to Calls().
class PLATFORM_API TCanvas : public TPersistent {
  DECLARE_CLASS(TCanvas, TPersistent)

 public:
  TCanvas();
  ~TCanvas() override;

  TPen* Pen() const noexcept { return FPen.get(); }
  TBrush* Brush() const noexcept { return FBrush.get(); }
  TFont* Font() const noexcept { return FFont.get(); }
  TPoint PenPos() const noexcept { return FPenPos; }

  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& rect);
  void FillRect(const TRect& rect);
  void TextOut(int x, int y, const std::string& text);
  // Draws text starting at (x, y), clipped to rect.
  void TextRect(const TRect& rect, int x, int y, const std::string& text);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Records a picture of size width x height drawn at (x, y); image lists draw through it.
  void DrawImage(const TObject* source, int x, int y, int width, int height, int index, int overlay,
                 bool enabled);

  // Measured with the current font; a text's height is the font's line height, also for
  // an empty text.
  int TextHeight(std::string_view text) const;
  int TextWidth(std::string_view text) const;

  const std::vector<TCanvasCall>& Calls() const noexcept { return FCalls; }
  void ClearCalls() noexcept { FCalls.clear(); }

 private:
  TCanvasCall& Record(TCanvasOp op);

  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  std::unique_ptr<TFont> FFont;
  TPoint FPenPos;
  std::vector<TCanvasCall> FCalls;
};
