/*
 * Records drawing as plain data and plays it later with cairo. Scene gathers layers of canvas
 * calls and pixel blocks in a PictureData, and Finish hands that data over, constant from then on,
 * to a Picture. Png and Svg each make their own surface and send it through PlayAll, so both
 * formats share one drawing path: background, then layer by layer, item by item. Image calls
 * become pixel copies while Scene::Add runs, because the image lists may be gone by the time the
 * picture is played. Text is measured and fitted at play time, in the one font that Face() loads
 * on first use.
 */
#include "render/picture.h"

#include "vcl/imglist.h"

#include <cairo-ft.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <variant>

#include <unistd.h>

#ifndef IDE_RENDER_FONT
#error "IDE_RENDER_FONT names the font file (DejaVuSans.ttf)"
#endif

namespace host::render {

namespace {

// Limits the width and the height separately, in picture pixels before any PNG scale is applied.
constexpr int kMaxSide = 16384;

// The classic Windows scheme, by system colour index.
constexpr std::array<std::uint32_t, 25> kSystemColors = {
    0xD4D0C8,  // clScrollBar
    0x3A6EA5,  // clBackground
    0x0A246A,  // clActiveCaption
    0x808080,  // clInactiveCaption
    0xD4D0C8,  // clMenu
    0xFFFFFF,  // clWindow
    0x000000,  // clWindowFrame
    0x000000,  // clMenuText
    0x000000,  // clWindowText
    0xFFFFFF,  // clCaptionText
    0xD4D0C8,  // clActiveBorder
    0xD4D0C8,  // clInactiveBorder
    0x808080,  // clAppWorkSpace
    0x0A246A,  // clHighlight
    0xFFFFFF,  // clHighlightText
    0xD4D0C8,  // clBtnFace
    0x808080,  // clBtnShadow
    0x808080,  // clGrayText
    0x000000,  // clBtnText
    0xD4D0C8,  // clInactiveCaptionText
    0xFFFFFF,  // clBtnHighlight
    0x404040,  // cl3DDkShadow
    0xD4D0C8,  // cl3DLight
    0x000000,  // clInfoText
    0xFFFFE1,  // clInfoBk
};

// Turns a cairo status into an exception. A cairo object keeps its first error and ignores further
// drawing, so one check after a long run of calls is enough.
void Check(cairo_status_t status, const char* what) {
  if (status != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(std::string("render: ") + what + ": " +
                             cairo_status_to_string(status));
}

// Drops one reference. Cairo reports failure through an error surface rather than a null pointer,
// so a new surface needs its status checked before use.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const noexcept { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The one font face, made from the font file on first use and kept for the process's
// lifetime: cairo's font caches refer to it until the end.
class Font {
 public:
  // Failures are kept as text instead of thrown, so loading is tried once and each later Face()
  // call raises the same message.
  Font() {
    if (FT_Init_FreeType(&FLibrary) != 0) {
      FError = "render: FreeType did not start";
      return;
    }
    if (FT_New_Face(FLibrary, IDE_RENDER_FONT, 0, &FFace) != 0) {
      FError = std::string("render: cannot load the font ") + IDE_RENDER_FONT;
      return;
    }
    // The cairo face refers to FFace without owning it, so FFace and FLibrary have to outlive it.
    FCairoFace = cairo_ft_font_face_create_for_ft_face(FFace, 0);
    if (cairo_font_face_status(FCairoFace) != CAIRO_STATUS_SUCCESS) {
      FError = std::string("render: cannot use the font ") + IDE_RENDER_FONT;
      // A failed creation still returns an object; setting the pointer to null is what makes
      // Face() raise FError.
      cairo_font_face_destroy(FCairoFace);
      FCairoFace = nullptr;
    }
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The face stays owned by the Font; callers do not destroy it.
  cairo_font_face_t* Face() const {
    if (!FCairoFace) throw std::runtime_error(FError);
    return FCairoFace;
  }

 private:
  FT_Library FLibrary = nullptr;
  FT_Face FFace = nullptr;
  cairo_font_face_t* FCairoFace = nullptr;
  // Filled on each path that leaves FCairoFace null, and empty otherwise.
  std::string FError;
};

cairo_font_face_t* Face() {
  static const Font* font = new Font;  // never freed, see above
  return font->Face();
}

// Splits 0xRRGGBB into cairo's 0 to 1 range: 0x3A6EA5 becomes 58/255, 110/255 and 165/255.
void SetColor(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                       (rgb & 0xFF) / 255.0);
}

// False means the colour is clNone and cairo's source is unchanged. The caller must then skip its
// drawing, or it would paint with whatever colour was set before.
bool SetColor(cairo_t* cr, TColor color, TColor fallback) {
  const auto rgb = ResolveColor(color, fallback);
  if (!rgb) return false;
  SetColor(cr, *rgb);
  return true;
}

// The width and height of a rectangle, in doubles: a package may hand any coordinates.
double RectWidth(const TRect& r) {
  // The cast comes before the subtraction, so edges at both ends of the int range do not overflow.
  // A right edge left of the left one counts as width 0.
  return std::max(static_cast<double>(r.Right) - r.Left, 0.0);
}
double RectHeight(const TRect& r) {
  return std::max(static_cast<double>(r.Bottom) - r.Top, 0.0);
}

// cairo's coordinates are fixed-point numbers of 24 bits; everything drawn is kept within
// kFar of the origin, far outside any picture, so what a package draws far away stays
// there.
constexpr int kFar = 1 << 20;

// For instance 5000000 becomes 1048576, while coordinates within kFar pass unchanged.
int Near(int v) {
  return std::clamp(v, -kFar, kFar);
}
// Clamping edge by edge keeps their order. A rectangle wholly beyond kFar collapses: edges 2000000
// and 3000000 both become 1048576, leaving width 0.
TRect Near(const TRect& r) {
  return Rect(Near(r.Left), Near(r.Top), Near(r.Right), Near(r.Bottom));
}
// For text and pictures, whose start cannot be clamped without shifting their content into another
// place; callers leave such content out.
bool Far(TPoint p) {
  return p.X != Near(p.X) || p.Y != Near(p.Y);
}

// Adds to a recorded coordinate without overflowing.
int Plus(int v, int by) {
  // The sum is made in 64 bits and stops at the int limits: INT32_MAX plus 10 stays INT32_MAX.
  return static_cast<int>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(v) + by, INT32_MIN, INT32_MAX));
}

// Adds to the current path; the caller then fills or clips. Clipping to an empty rectangle hides
// everything drawn under that clip.
void AddRectangle(cairo_t* cr, const TRect& rect) {
  const TRect r = Near(rect);
  cairo_rectangle(cr, r.Left, r.Top, RectWidth(r), RectHeight(r));
}

// Right and Bottom are exclusive, so a rectangle from 2 to 5 covers pixels 2, 3 and 4.
void FillRect(cairo_t* cr, const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  AddRectangle(cr, r);
  cairo_fill(cr);
}

// Whether the text is well-formed UTF-8 that cairo takes: no overlong forms, no
// surrogates, nothing beyond U+10FFFF.
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the sequence length, 0 meaning invalid. 0x80 to 0xBF are continuation
    // bytes, 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upward would pass U+10FFFF.
    const std::size_t n = c < 0x80   ? 1
                          : c < 0xC2 ? 0
                          : c < 0xE0 ? 2
                          : c < 0xF0 ? 3
                          : c < 0xF5 ? 4
                                     : 0;
    // Also rejects a sequence cut off by the end of the text, before its missing bytes are read.
    if (n == 0 || i + n > s.size()) return false;
    // The shifted mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    std::uint32_t code = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      code = (code << 6) | (d & 0x3F);
    }
    // Smallest code that needs n bytes, indexed by n. E0 80 80 decodes to 0, below 0x800, so it is
    // refused as overlong; ED A0 80 gives 0xD800, a surrogate, and is refused too.
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// The IDE's 8-bit text as UTF-8: text that already is UTF-8 stays; otherwise each byte is
// the character of that code (the platform's own conversion to wide text). Control
// characters show as blanks.
std::string ToUtf8(std::string_view text) {
  std::string out;
  // Decided once for the whole text: a single malformed byte makes every byte from 0x80 up count
  // as a character of its own. A lone 0xE9 then becomes C3 A9.
  const bool utf8 = ValidUtf8(text);
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // This covers the zero byte too, which would otherwise end the string early where DrawText
    // passes it on with c_str().
    if (c < 0x20 || c == 0x7F) {
      out.push_back(' ');
    } else if (utf8 || c < 0x80) {
      out.push_back(ch);
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Builds a temporary cairo image from unpremultiplied pixels and paints it at (x, y). argb must
// hold width * height values, which Resolve and AddPixels check before making a Blit. The added
// 127 rounds the premultiplied channels: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
void PaintPixels(cairo_t* cr, const std::vector<std::uint32_t>& argb, int width, int height, int x,
                 int y, bool enabled) {
  SurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  Check(cairo_surface_status(image.get()), "image");
  // Cairo asks for a flush before its pixels are touched directly, and for mark_dirty afterwards
  // so that it notices the change.
  cairo_surface_flush(image.get());
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  for (int row = 0; row < height; ++row) {
    // Rows are found by stride, in bytes, which cairo chooses and which need not equal width * 4.
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
    for (int col = 0; col < width; ++col) {
      std::uint32_t p = argb[static_cast<std::size_t>(row) * width + col];
      std::uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (!enabled) {
        // Disabled pictures are grey and lighter, as a tool bar shows them.
        const std::uint32_t grey = 128 + (r * 30 + g * 59 + b * 11) / 200;
        // The weights add up to 100, so dividing by 200 halves the brightness above a base of 128:
        // black gives 128, white 128 + 25500 / 200 = 255.
        r = g = b = std::min<std::uint32_t>(grey, 255);
        // An opaque pixel drops to 255 * 3 / 4 = 191, so the background shows through.
        a = a * 3 / 4;
      }
      // cairo keeps premultiplied colours.
      out[col] = (a << 24) | ((r * a + 127) / 255 << 16) | ((g * a + 127) / 255 << 8) |
                 ((b * a + 127) / 255);
    }
  }
  cairo_surface_mark_dirty(image.get());
  cairo_save(cr);
  cairo_set_source_surface(cr, image.get(), x, y);
  // Keeps pixels as sharp blocks when a PNG is scaled up; cairo's default filter would blur them.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  // Also puts back the earlier source, so the context lets go of the temporary image.
  cairo_restore(cr);
}

// A picture of an image list, copied when its call is added to a scene.
struct Blit {
  // Width * Height values, 0xAARRGGBB and not premultiplied, top row first.
  std::vector<std::uint32_t> Argb;
  int Width = 0;
  int Height = 0;
  // Top-left corner in the canvas's coordinates; the layer's origin is added when it is played.
  TPoint At;
  bool Enabled = true;
};

// The picture an Image call names, as the list holds it now; none when the list has no such
// picture or its size is no longer the one recorded.
std::optional<Blit> Resolve(const TCanvasCall& call, int index) {
  auto* list = ObjectAs<TCustomImageList>(const_cast<TObject*>(call.Source));
  // Covers a source that is not an image list as well as an index outside it, so the caller simply
  // adds nothing.
  if (!list || index < 0 || index >= list->Count()) return std::nullopt;
  const int w = list->Width();
  const int h = list->Height();
  const std::vector<std::uint32_t>& pixels = list->Image(index);
  // The recorded rectangle has to match the list's present size exactly, and the pixel count has
  // to fit it, because PaintPixels reads by width and height alone.
  if (RectWidth(call.Rect) != w || RectHeight(call.Rect) != h ||
      pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) ||
      Far(Point(call.Rect.Left, call.Rect.Top)))
    return std::nullopt;
  // Copies the pixels, so later changes to the list do not reach the scene.
  return Blit{pixels, w, h, Point(call.Rect.Left, call.Rect.Top), call.Enabled};
}

// A GDI line: from its start up to, not including, its end pixel.
void DrawLine(cairo_t* cr, const TRect& line) {
  const TRect r = Near(line);
  const int x1 = r.Left, y1 = r.Top, x2 = r.Right, y2 = r.Bottom;
  // Straight lines are filled as rectangles one pixel thick, which keeps them crisp. Going left
  // from 5 to 2 fills pixels 3 to 5: the start is drawn, the end is not. Equal start and end draw
  // nothing.
  if (y1 == y2) {
    if (x2 > x1) FillRect(cr, Rect(x1, y1, x2, y1 + 1));
    if (x2 < x1) FillRect(cr, Rect(x2 + 1, y1, x1 + 1, y1 + 1));
  } else if (x1 == x2) {
    if (y2 > y1) FillRect(cr, Rect(x1, y1, x1 + 1, y2));
    if (y2 < y1) FillRect(cr, Rect(x1, y2 + 1, x1 + 1, y1 + 1));
  } else {
    cairo_save(cr);
    cairo_set_line_width(cr, 1);
    // The half pixel runs the stroke through pixel centres; on whole coordinates it would straddle
    // two pixels.
    cairo_move_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr, x2 + 0.5, y2 + 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

// Paints the background, then fits the font to the measured box: first the size to its height,
// then a horizontal squeeze to its width, then vertical centring. The outer save and restore
// confine the clip and the scaling to this call.
void DrawText(cairo_t* cr, const TCanvasCall& call) {
  const TRect box = MeasuredTextBox(call);
  cairo_save(cr);
  if (call.Op == TCanvasOp::TextRect) {
    const TRect& clip = call.Rect;
    // The clip is set before the fill and the text, so text longer than the rectangle is cut there
    // although the measured box may reach further.
    AddRectangle(cr, clip);
    cairo_clip(cr);
    if (SetColor(cr, call.BrushColor, clWindow)) FillRect(cr, clip);
  } else if (SetColor(cr, call.BrushColor, clWindow)) {
    FillRect(cr, box);
  }
  const std::string text = ToUtf8(call.Text);
  const double boxWidth = RectWidth(box);
  const double boxHeight = RectHeight(box);
  // The background above is painted even when the text itself is left out here, for example with a
  // font colour of clNone.
  if (!text.empty() && boxWidth > 0 && boxHeight > 0 && !Far(Point(box.Left, box.Top)) &&
      SetColor(cr, call.FontColor, clWindowText)) {
    cairo_set_font_face(cr, Face());
    // A negative height is the characters' height (the em); a positive one the cell's.
    const double height = call.FontHeight;
    // A height of -11 gives size 11; a height of 12 gives 12 / 1.2 = 10.
    double size = height < 0 ? -height : height / 1.2;
    cairo_set_font_size(cr, size);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    // Extents grow in proportion to the size, since PlayAll turns metric hinting off, so one
    // correction suffices: a font 20 high in a box of 15 is scaled by 0.75.
    if (fe.ascent + fe.descent > boxHeight) {
      size *= boxHeight / (fe.ascent + fe.descent);
      cairo_set_font_size(cr, size);
      cairo_font_extents(cr, &fe);
    }
    cairo_text_extents_t te;
    cairo_text_extents(cr, text.c_str(), &te);
    // The larger of the pen advance and the right edge of the ink, so an overhanging last glyph
    // counts.
    const double natural = std::max(te.x_advance, te.x_bearing + te.width);
    // Narrowed with a pixel to spare, so the edge's antialiasing stays inside too.
    const double room = std::max(boxWidth - 1, 1.0);
    // Text is narrowed but not widened: a box 101 wide leaves room 100, and text 125 wide gets
    // 0.8.
    const double narrow = natural > room ? room / natural : 1.0;
    // With a box 16 high, ascent 11 and descent 3, the baseline lies 1 + 11 = 12 below the top.
    const double baseline = box.Top + (boxHeight - (fe.ascent + fe.descent)) / 2 + fe.ascent;
    // Moving to the box's left edge before scaling makes the squeeze start there; in the other
    // order the position would be scaled too.
    cairo_translate(cr, box.Left, baseline);
    cairo_scale(cr, narrow, 1.0);
    cairo_move_to(cr, 0, 0);
    cairo_show_text(cr, text.c_str());
  }
  cairo_restore(cr);
}

void Play(cairo_t* cr, const TCanvasCall& call) {
  switch (call.Op) {
    case TCanvasOp::Rectangle: {
      const TRect r = Near(call.Rect);  // its outline stays far away with a far edge
      // The fill comes first so that the outline stays on top. A brush or pen of clNone leaves out
      // just its own part.
      if (SetColor(cr, call.BrushColor, clWindow)) FillRect(cr, r);
      if (SetColor(cr, call.PenColor, clWindowText) && r.Right > r.Left && r.Bottom > r.Top) {
        FillRect(cr, Rect(r.Left, r.Top, r.Right, r.Top + 1));
        // Bottom and Right are exclusive, so the last row and column inside the bounds are one
        // less.
        FillRect(cr, Rect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
        FillRect(cr, Rect(r.Left, r.Top, r.Left + 1, r.Bottom));
        FillRect(cr, Rect(r.Right - 1, r.Top, r.Right, r.Bottom));
      }
      break;
    }
    case TCanvasOp::FillRect:
      if (SetColor(cr, call.BrushColor, clWindow)) FillRect(cr, call.Rect);
      break;
    case TCanvasOp::TextOut:
    case TCanvasOp::TextRect:
      DrawText(cr, call);
      break;
    // Nothing to do: a LineTo call carries both ends in its Rect, as DrawLine reads them.
    case TCanvasOp::MoveTo:
      break;
    case TCanvasOp::LineTo:
      if (SetColor(cr, call.PenColor, clWindowText)) DrawLine(cr, call.Rect);
      break;
    case TCanvasOp::Image:
      break;  // resolved into blits when the call was added
  }
}

// Cairo's write callback for both formats. The closure is the std::string that gathers the bytes,
// chunk after chunk.
cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// --- colours and measures ----------------------------------------------------------------

std::optional<std::uint32_t> ResolveColor(TColor color, TColor fallback) {
  if (color == clNone) return std::nullopt;
  // The nested call gets a fallback other than clDefault, so it goes no deeper. A fallback of
  // clNone still yields no colour.
  if (color == clDefault) return fallback == clDefault ? 0xFFFFFFu : ResolveColor(fallback);
  const auto value = static_cast<std::uint32_t>(color);
  // A top byte of 0xFF marks a system colour whose low byte is the table index; an index past the
  // table gives black. Other values have their outer bytes swapped below: 0x00C08040 becomes
  // 0x4080C0.
  if ((value & 0xFF000000u) == 0xFF000000u) {
    const std::uint32_t index = value & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : 0u;
  }
  // 0x00BBGGRR to 0xRRGGBB.
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

TRect MeasuredTextBox(const TCanvasCall& call) {
  if (call.Op != TCanvasOp::TextOut && call.Op != TCanvasOp::TextRect) return {};
  // The platform's own measure, in the font the call was made with.
  TCanvas metrics;
  // The height has to be set before measuring, as the new canvas knows nothing of the font the
  // call was made with.
  metrics.Font()->SetHeight(call.FontHeight);
  return Rect(call.Pos.X, call.Pos.Y, Plus(call.Pos.X, metrics.TextWidth(call.Text)),
              Plus(call.Pos.Y, metrics.TextHeight(call.Text)));
}

std::filesystem::path FontFile() {
  return IDE_RENDER_FONT;
}

// --- scenes ------------------------------------------------------------------------------

namespace {
using Item = std::variant<TCanvasCall, Blit>;
// One canvas, or one block of pixels, with its placement. Layers are played in the order added,
// later ones on top.
struct Layer {
  TPoint Origin;
  // In picture coordinates, unaffected by Origin; without a value the layer is not clipped.
  std::optional<TRect> Clip;
  std::vector<Item> Items;
};
}  // namespace

// What a picture is made of, played anew onto each target (cairo keeps no recording of
// ours: painting a recording with text into an SVG surface leaks in cairo 1.16).
struct PictureData {
  int Width = 0;
  int Height = 0;
  TColor Background = clNone;
  std::vector<Layer> Layers;
};

namespace {

void PlayAll(cairo_t* cr, const PictureData& data) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Unhinted metrics scale evenly, which DrawText relies on when it corrects the font size.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  // The context has taken its own copy, so the options can go.
  cairo_font_options_destroy(options);
  // A background of clNone paints nothing and leaves the surface transparent.
  if (SetColor(cr, data.Background, clBtnFace)) cairo_paint(cr);
  for (const Layer& layer : data.Layers) {
    cairo_save(cr);
    if (layer.Clip) {
      // The clip is applied before the translation, which is what keeps it in picture coordinates.
      // The save and restore around each layer stop clips and origins from adding up.
      AddRectangle(cr, *layer.Clip);
      cairo_clip(cr);
    }
    cairo_translate(cr, layer.Origin.X, layer.Origin.Y);
    for (const Item& item : layer.Items) {
      if (const auto* call = std::get_if<TCanvasCall>(&item))
        Play(cr, *call);
      else if (const auto* blit = std::get_if<Blit>(&item))
        PaintPixels(cr, blit->Argb, blit->Width, blit->Height, blit->At.X, blit->At.Y,
                    blit->Enabled);
    }
    cairo_restore(cr);
  }
}

}  // namespace

struct Scene::State {
  // Null once Finish has run; Add, AddPixels and Finish test it to refuse further use.
  std::shared_ptr<PictureData> Data = std::make_shared<PictureData>();
};

Scene::Scene(int width, int height, TColor background)
    : FState(std::make_unique<State>()), FWidth(width), FHeight(height) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    throw std::invalid_argument("render: a picture of " + std::to_string(width) + " x " +
                                std::to_string(height) + " pixels cannot be made");
  FState->Data->Width = width;
  FState->Data->Height = height;
  FState->Data->Background = background;
}

// Defined here because unique_ptr needs the complete State to delete it, and the header just
// declares that type.
Scene::~Scene() = default;

void Scene::Add(const TCanvas& canvas, TPoint origin, std::optional<TRect> clip) {
  if (!FState->Data) throw std::logic_error("render: the scene is finished");
  Layer layer{origin, clip, {}};
  layer.Items.reserve(canvas.Calls().size());
  for (const TCanvasCall& call : canvas.Calls()) {
    if (call.Op != TCanvasOp::Image) {
      TCanvasCall copy = call;
      copy.Source = nullptr;  // nothing of the canvas's objects is kept
      layer.Items.emplace_back(std::move(copy));
      continue;
    }
    // The image comes before its overlay so that the overlay lies on top. Each is looked up
    // separately, so one can be missing without the other.
    if (auto blit = Resolve(call, call.Index)) layer.Items.emplace_back(std::move(*blit));
    if (call.Overlay > 0)
      if (auto blit = Resolve(call, call.Overlay)) layer.Items.emplace_back(std::move(*blit));
  }
  // The layer joins the scene as the last step, so an exception while copying leaves the scene as
  // it was.
  FState->Data->Layers.push_back(std::move(layer));
}

void Scene::AddPixels(const std::vector<std::uint32_t>& argb, int width, int height,
                      TPoint origin) {
  if (!FState->Data) throw std::logic_error("render: the scene is finished");
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
      argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    throw std::invalid_argument("render: the pixels do not make a picture of " +
                                std::to_string(width) + " x " + std::to_string(height));
  // Checked after the arguments, so a wrong pixel count raises even when the origin is far away.
  if (Far(origin)) return;
  Layer layer{{}, std::nullopt, {}};
  layer.Items.emplace_back(Blit{argb, width, height, origin, true});
  FState->Data->Layers.push_back(std::move(layer));
}

Picture Scene::Finish() {
  if (!FState->Data) throw std::logic_error("render: the scene is finished");
  // From here the data is held as const, which lets copies of a Picture share it.
  std::shared_ptr<const PictureData> data = std::move(FState->Data);
  FState->Data.reset();
  return Picture(std::move(data));
}

Picture RenderCanvas(const TCanvas& canvas, int width, int height) {
  Scene scene(width, height);
  scene.Add(canvas);
  return scene.Finish();
}

Picture RenderPixels(const std::vector<std::uint32_t>& argb, int width, int height) {
  Scene scene(width, height);
  scene.AddPixels(argb, width, height, {});
  return scene.Finish();
}

// --- pictures ----------------------------------------------------------------------------

Picture::Picture(std::shared_ptr<const PictureData> data)
    : FData(std::move(data)), FWidth(FData->Width), FHeight(FData->Height) {}

std::string Picture::Png(int scale) const {
  if (scale < 1 || scale > 8)
    throw std::invalid_argument("render: a PNG scale of " + std::to_string(scale) +
                                " is outside 1 to 8");
  SurfacePtr image(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, FWidth * scale, FHeight * scale));
  Check(cairo_surface_status(image.get()), "image");
  cairo_t* cr = cairo_create(image.get());
  // Scaling before playing makes cairo draw text and lines at the higher resolution instead of
  // enlarging finished pixels.
  cairo_scale(cr, scale, scale);
  PlayAll(cr, *FData);
  // The status is read and the context destroyed before Check, since Check may throw and cr has no
  // owner to release it.
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  Check(status, "PNG");
  std::string out;
  Check(cairo_surface_write_to_png_stream(image.get(), &AppendTo, &out), "PNG");
  return out;
}

std::string Picture::Svg() const {
  std::string out;
  {
    // Cairo writes into out through the callback, so the surface lives in an inner block that ends
    // before out is returned.
    SurfacePtr svg(cairo_svg_surface_create_for_stream(&AppendTo, &out, FWidth, FHeight));
    Check(cairo_surface_status(svg.get()), "SVG");
    // One picture pixel to one CSS pixel, as a browser shows the PNG.
    cairo_svg_surface_set_document_unit(svg.get(), CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(svg.get());
    PlayAll(cr, *FData);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    Check(status, "SVG");
    // Finishing writes the end of the document; the status checked after it also covers that last
    // output.
    cairo_surface_finish(svg.get());
    Check(cairo_surface_status(svg.get()), "SVG");
  }
  return out;
}

void WritePicture(const Picture& picture, const std::filesystem::path& file) {
  // The comparison is case-sensitive: a name ending in ".SVG" is written as PNG.
  const bool svg = file.extension() == ".svg";
  // Rendering is done before any file is opened, so an error in it leaves nothing on disk.
  const std::string bytes = svg ? picture.Svg() : picture.Png();
  std::filesystem::path temp = file;
  // The process id keeps two processes writing the same picture from sharing a temporary file.
  temp += ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings a failed buffered write, such as on a full disk, to light before the rename
    // below.
    if (out) out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw std::runtime_error(file.string() + ": cannot write the picture");
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw std::runtime_error(file.string() + ": cannot write the picture: " + ec.message());
  }
}

}  // namespace host::render
