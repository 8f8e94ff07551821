// The windows of the IDE, drawn from the state of the platform's headless controls.
#include <algorithm>
#include <deque>
#include <stdexcept>
#include <unordered_set>

#include "design/designintf.h"
#include "designer/designer_host.h"
#include "inspector/inspector.h"
#include "registry/palette.h"
#include "render/paint.h"
#include "render/render.h"
#include "resources/palette_bitmaps.h"
#include "rtl/sysutils.h"
#include "vcl/comctrls.h"
#include "vcl/streaming.h"

namespace host::render {

namespace {

// Height of a list's header, and the least height of its rows.
constexpr int kRowHeight = 17;
// Also the width of the drop-down and ellipsis buttons in the inspector.
constexpr int kScrollWidth = 17;
constexpr int kGridStep = kDesignGrid.Step;
constexpr int kIconSize = kComponentIconSize;
// Narrower forms are drawn at this width.
constexpr int kMinFrameWidth = 120;

// Moves a rectangle from its parent's coordinates to those of the picture.
TRect Offset(const TRect& r, TPoint by) {
  return Rect(r.Left + by.X, r.Top + by.Y, r.Right + by.X, r.Bottom + by.Y);
}

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom));
  // Rectangles that do not meet give an empty result instead of an inverted one: 0 to 10 with 20
  // to 30 gives left 20 and right 20.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

// The parts of one picture: canvases that are played in the order they were made, each
// at its origin and clip.
class Layers {
 public:
  // Starts a new layer on top of the earlier ones and returns a painter for it. The painter draws
  // in the layer's own coordinates, with origin as its (0, 0), while clip is in picture
  // coordinates.
  Painter Next(TPoint origin, TRect clip) {
    FItems.push_back(Item{std::make_unique<TCanvas>(), origin, clip});
    return Painter(*FItems.back().Canvas);
  }
  TCanvas& NextCanvas(TPoint origin, TRect clip) { return Next(origin, clip).Canvas(); }
  // Scene::Add copies the calls and resolves the image lists they name, so the controls drawn have
  // to live until this has run.
  void PlayInto(Scene& scene) const {
    for (const Item& i : FItems) scene.Add(*i.Canvas, i.Origin, i.Clip);
  }

 private:
  struct Item {
    // Held by pointer, so a canvas handed out by NextCanvas keeps its address while more layers
    // are added.
    std::unique_ptr<TCanvas> Canvas;
    TPoint Origin;
    TRect Clip;
  };
  std::deque<Item> FItems;
};

// A palette bitmap as the IDE draws it: the colour of its lower-left pixel is transparent.
Bitmap KeyedOut(Bitmap b) {
  // An empty bitmap has no last row to take the key from.
  if (b.Pixels.empty()) return b;
  // Rows run from the top, so the lower-left pixel is the first of the last row: in a 24 x 24
  // bitmap, index 23 * 24 = 552.
  const std::uint32_t key = b.Pixels[static_cast<std::size_t>(b.Height - 1) * b.Width];
  for (std::uint32_t& p : b.Pixels)
    if (p == key) p = 0;
  return b;
}

// --- the platform's controls -------------------------------------------------------------

void PaintListView(Painter& p, TListView* list, int topRow) {
  // Works from the outside in: border, header, scroll bar, rows. Each step takes its strip off
  // inner, so the next one sees just what is left.
  const int w = list->Width();
  const int h = list->Height();
  p.Fill(Rect(0, 0, w, h), clWindow);
  p.DrawEdge(Rect(0, 0, w, h), Edge::Sunken);
  TRect inner = Rect(2, 2, w - 2, h - 2);
  TListColumns* columns = list->Columns();
  const bool report = list->ViewStyle() == vsReport;
  // The header is drawn in report style alone, and not when the list has no columns.
  if (report && list->ShowColumnHeaders() && columns->Count() > 0) {
    int x = inner.Left;
    for (int c = 0; c < columns->Count(); ++c) {
      const TRect head = Rect(x, inner.Top, x + columns->Items(c)->Width(), inner.Top + kRowHeight);
      p.Fill(head, clBtnFace);
      p.DrawEdge(head, Edge::RaisedThin);
      p.TextIn(Rect(head.Left + 1, head.Top + 1, head.Right - 1, head.Bottom - 1),
               columns->Items(c)->Caption(), clBtnText, clBtnFace, 4);
      x = head.Right;
    }
    // Fills the header strip right of the last column, so it reaches the border.
    if (x < inner.Right) {
      const TRect rest = Rect(x, inner.Top, inner.Right, inner.Top + kRowHeight);
      p.Fill(rest, clBtnFace);
      p.DrawEdge(rest, Edge::RaisedThin);
    }
    inner.Top += kRowHeight;
  }
  const int rowHeight = std::max(kRowHeight, p.TextHeight() + 4);
  const int count = list->Items()->Count();
  // Counts whole rows: 100 pixels at 17 a row give 5.
  const int visible = std::max(0, (inner.Bottom - inner.Top) / rowHeight);
  // Keeps the last page full: with 20 items and 5 visible, a topRow of 99 becomes 15. A list that
  // fits starts at 0.
  const int first = std::clamp(topRow, 0, std::max(0, count - visible));
  // The bar is left out when the list is not wider than the bar itself.
  if (count > visible && inner.Right - inner.Left > kScrollWidth) {
    p.ScrollBar(Rect(inner.Right - kScrollWidth, inner.Top, inner.Right, inner.Bottom), first,
                visible, count);
    inner.Right -= kScrollWidth;
  }
  // Taken after the scroll bar has had its strip. Just the item captions are drawn, so in report
  // style the first column bounds them unless RowSelect stretches the row.
  const int labelRight =
      report && columns->Count() > 0 ? inner.Left + columns->Items(0)->Width() : inner.Right;
  // Keyboard focus plays no part here, so a list that hides its selection is drawn with no row
  // highlighted.
  const bool showSelection = !list->HideSelection();
  // One row past the last whole one shows in part.
  for (int i = first; i < count && i <= first + visible; ++i) {
    TListItem* item = list->Items()->Item(i);
    const int y = inner.Top + (i - first) * rowHeight;
    const bool selected = item->Selected() && showSelection;
    const int right = list->RowSelect() ? inner.Right : std::min(labelRight, inner.Right);
    const TRect row = Rect(inner.Left, y, right, y + rowHeight);
    // The bottom is cut at the inner edge so that a partly visible last row does not paint over
    // the border.
    p.TextIn(Rect(row.Left, row.Top, row.Right, std::min(row.Bottom, inner.Bottom)),
             item->Caption(), selected ? clHighlightText : clWindowText,
             selected ? clHighlight : clWindow, 4);
  }
}

void PaintToolBar(Painter& p, TToolBar* bar) {
  // Button bounds are relative to the bar, and the layer's origin is the bar's corner, so they can
  // be used unchanged.
  p.Fill(Rect(0, 0, bar->Width(), bar->Height()), clBtnFace);
  TCustomImageList* images = bar->Images();
  for (int i = 0; i < bar->ControlCount(); ++i) {
    auto* b = ObjectAs<TToolButton>(bar->Controls(i));
    // Hidden buttons and controls of other classes are passed over.
    if (!b || !b->Visible()) continue;
    const TRect r = b->BoundsRect();
    if (b->IsSeparator()) {
      // A separator is a two-pixel groove at its middle: from 50 to 58, the shadow is at 53 and
      // the highlight at 54.
      const int x = (r.Left + r.Right) / 2 - 1;
      p.Fill(Rect(x, r.Top + 2, x + 1, r.Bottom - 2), clBtnShadow);
      p.Fill(Rect(x + 1, r.Top + 2, x + 2, r.Bottom - 2), clBtnHighlight);
      continue;
    }
    if (!bar->Flat()) p.DrawEdge(r, Edge::RaisedThin);
    const int index = b->ImageIndex();
    // Centred for a button without a picture; moved below the picture when there is one.
    int textTop = r.Top + (r.Bottom - r.Top - p.TextHeight()) / 2;
    // An index outside the list just leaves the picture out; the frame and the caption are still
    // drawn.
    if (images && index >= 0 && index < images->Count()) {
      const int x = r.Left + (r.Right - r.Left - images->Width()) / 2;
      const int y =
          bar->ShowCaptions() ? r.Top + 3 : r.Top + (r.Bottom - r.Top - images->Height()) / 2;
      // This records a call that names the list; its pixels are fetched when the canvas is added
      // to the scene.
      images->Draw(&p.Canvas(), x, y, index, b->Enabled());
      textTop = y + images->Height() + 1;
    }
    // Without an image list the caption is shown even when ShowCaptions is off, as the button
    // would otherwise be blank.
    if (bar->ShowCaptions() || !images)
      p.TextIn(Rect(r.Left + 1, textTop, r.Right - 1, std::min(r.Bottom, textTop + p.TextHeight())),
               b->Caption(), b->Enabled() ? clBtnText : clGrayText, clBtnFace, -1);
  }
}

void PaintStatusBar(Painter& p, TStatusBar* bar, bool sizeGrip) {
  const int w = bar->Width();
  const int h = bar->Height();
  p.Fill(Rect(0, 0, w, h), clBtnFace);
  // One sunken panel, its text kept one pixel inside the edge.
  auto panel = [&](const TRect& r, const std::string& text) {
    p.DrawEdge(r, Edge::SunkenThin);
    p.TextIn(Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), text, clBtnText, clBtnFace, 2);
  };
  const int gripWidth = sizeGrip ? 14 : 0;
  if (bar->SimplePanel()) {
    panel(Rect(0, 2, w - gripWidth, h), bar->SimpleText());
  } else {
    int x = 0;
    TStatusPanels* panels = bar->Panels();
    for (int i = 0; i < panels->Count(); ++i) {
      const bool last = i + 1 == panels->Count();
      const int width = panels->Items(i)->Width();
      // A last panel of negative width takes the remaining space. In a bar 300 wide with a grip,
      // widths 100 and -1 give 0 to 100 and 102 to 286; other panels are cut at the grip.
      const int right = last && width < 0 ? w - gripWidth : std::min(x + width, w - gripWidth);
      // Panels that start past the right end have no room and are skipped.
      if (right > x) panel(Rect(x, 2, right, h), panels->Items(i)->Text());
      x = right + 2;
    }
  }
  if (sizeGrip)
    for (int i = 0; i < 3; ++i) {
      // Three diagonal ridges across the lower right corner, 3, 7 and 11 pixels out, each a light
      // line with two dark ones beside it.
      const int d = 4 * i + 3;
      p.Line(w - 1, h - 1 - d, w - 1 - d, h - 1, clBtnHighlight);
      p.Line(w - 1, h - d, w - d, h - 1, clBtnShadow);
      p.Line(w - 1, h - d + 1, w - d + 1, h - 1, clBtnShadow);
    }
}

// A stand-in of a class the host does not know keeps its place only as its file's texts:
// Left, Top, Width and Height. One without a Width and a Height is a non-visual component.
struct StandInPlace {
  // Relative to the parent, as for a known control.
  TRect Bounds;
  bool Visual = false;
};
// Reads the position out of the stored property texts. Names match in any letter case, and a
// missing property counts as 0.
StandInPlace PlaceOf(const TUnknownComponent& standIn) {
  int left = 0, top = 0, width = 0, height = 0;
  bool sized = false;
  for (const TUnknownProperty& p : standIn.Properties()) {
    if (p.Kind != TUnknownValueKind::Integer) continue;
    const int value = StrToIntDef(p.Text, 0);
    if (SameText(p.Name, "Left")) left = value;
    if (SameText(p.Name, "Top")) top = value;
    if (SameText(p.Name, "Width")) width = value, sized = true;
    if (SameText(p.Name, "Height")) height = value, sized = true;
  }
  return {Rect(left, top, left + width, top + height), sized};
}

// Where a control lies in its parent's client area.
TRect BoundsOf(TControl* control) {
  if (auto* standIn = ObjectAs<TUnknownComponent>(control)) return PlaceOf(*standIn).Bounds;
  return control->BoundsRect();
}

// Whether the form shows it as a control (else as a non-visual component's icon).
bool IsVisual(TComponent* component) {
  if (auto* standIn = ObjectAs<TUnknownComponent>(component)) return PlaceOf(*standIn).Visual;
  return ObjectIs<TControl>(component);
}

// A control that neither paints itself nor is one of the platform's that we know: a panel
// with its name.
void PaintPlaceholder(Painter& p, TControl* control) {
  const TRect bounds = BoundsOf(control);
  const TRect r = Rect(0, 0, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
  p.Fill(r, clBtnFace);
  p.DrawEdge(r, Edge::RaisedThin);
  p.TextIn(Rect(1, 1, r.Right - 1, r.Bottom - 1),
           control->Name().empty() ? control->ClassName() : control->Name(), clBtnText, clBtnFace,
           -1);
}

// A non-visual component on a form under design: its palette bitmap (or a plain glyph) on
// a small raised button, its name below.
void PaintComponentIcon(Painter& p, const TRect& r, TComponent* component,
                        const PaletteRegistry* palette,
                        std::vector<std::pair<Bitmap, TPoint>>& bitmaps) {
  // Draws the button and the name at once but merely queues the bitmap, in picture coordinates:
  // its pixels go straight into the scene through AddPixels, after the canvases have been played.
  p.Fill(r, clBtnFace);
  p.DrawEdge(r, Edge::Raised);
  const TResourceEntry* resource =
      palette ? PaletteBitmapOf(palette, component->ClassType()) : nullptr;
  bool drawn = false;
  if (resource) {
    // Just BadPicture is handled here; other exceptions reach the caller.
    try {
      Bitmap b = KeyedOut(DecodeBitmapResource(*resource));
      // Centres the bitmap on the button: one 24 wide on a button of 28 starts 2 in.
      const TPoint at = Point(r.Left + (r.Right - r.Left - b.Width) / 2,
                              r.Top + (r.Bottom - r.Top - b.Height) / 2);
      bitmaps.emplace_back(std::move(b), at);
      drawn = true;
    } catch (const BadPicture&) {
      // A bitmap that does not read shows as the plain glyph.
    }
  }
  // Reached without a palette, without a bitmap for the class, or with one that does not decode.
  if (!drawn) {
    const TRect box = Rect(r.Left + 7, r.Top + 7, r.Right - 7, r.Bottom - 7);
    p.Fill(box, clWindow);
    p.Outline(box, clBtnShadow);
    for (int i = 0; i < 3; ++i)
      p.Fill(Rect(box.Left + 3, box.Top + 3 + 4 * i, box.Right - 3, box.Top + 4 + 4 * i), clNavy);
  }
  const std::string& name = component->Name();
  // Centred below the button; a long name may stick out on both sides.
  p.Text((r.Left + r.Right - p.TextWidth(name)) / 2, r.Bottom + 2, name, clWindowText, clBtnFace);
}

// Walks a form's controls recursively and adds a layer to Out for each, parents before their
// children so that children lie on top. Control draws the controls themselves and Handles is a
// separate pass for the selection. Out and Options are references and have to outlive the walk.
struct FormWalk {
  Layers& Out;
  const FormOptions& Options;
  // Compared by address; left empty when the form is not being designed.
  std::unordered_set<const TPersistent*> Selected;

  // evenHidden: a control asked for by itself is drawn also when it is not visible.
  void Control(TControl* c, TPoint origin, const TRect& clip, bool evenHidden = false) {
    // Returning here skips the children too, so a hidden parent hides all it contains. evenHidden
    // is not passed down, so hidden children of the requested control stay hidden.
    if (!c->Visible() && !evenHidden) return;
    if (!IsVisual(c)) return;
    const TRect bounds = Offset(BoundsOf(c), origin);
    // clip is what remains visible of the parent, so a child is cut by each ancestor in turn. With
    // nothing left, the whole branch is skipped.
    const TRect inside = Intersect(bounds, clip);
    if (inside.Right <= inside.Left || inside.Bottom <= inside.Top) return;
    // The layer starts at the control's corner, so the control paints from (0, 0) wherever it lies
    // on the form.
    Painter p = Out.Next(Point(bounds.Left, bounds.Top), inside);
    bool children = true;
    // A control's own painting comes first; the drawing by class below is for those that report
    // they did not paint.
    if (c->PaintTo(&p.Canvas())) {
      // The control painted itself.
    } else if (auto* list = ObjectAs<TListView>(c)) {
      PaintListView(p, list, Options.TopRow);
    } else if (auto* bar = ObjectAs<TToolBar>(c)) {
      PaintToolBar(p, bar);
      children = false;  // the buttons are the bar's own drawing
    } else if (auto* status = ObjectAs<TStatusBar>(c)) {
      TCustomForm* form = GetParentForm(c);
      // The grip belongs to a sizeable form, and just to a bar that reaches the lower right corner
      // of its client area.
      const bool grip = form && form->BorderStyle() == bsSizeable &&
                        status->Top() + status->Height() >= form->ClientHeight() &&
                        status->Left() + status->Width() >= form->ClientWidth();
      PaintStatusBar(p, status, grip);
    } else {
      PaintPlaceholder(p, c);
    }
    // Children are placed relative to this control's corner and cut to its visible part.
    if (auto* win = ObjectAs<TWinControl>(c); win && children)
      for (int i = 0; i < win->ControlCount(); ++i)
        Control(win->Controls(i), Point(bounds.Left, bounds.Top), inside);
  }

  // The designer's handles, above everything else, around each selected control.
  void Handles(TWinControl* parent, TPoint origin, const TRect& clip, bool single) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      // The same conditions as in Control, so controls that were not drawn get no handles.
      if (!c->Visible() || !IsVisual(c)) continue;
      const TRect bounds = Offset(BoundsOf(c), origin);
      if (Selected.contains(c)) {
        // The layer uses picture coordinates and the parent's clip rather than the control's own,
        // leaving room for handles that reach past the control's edge.
        Painter p = Out.Next({}, clip);
        p.Handles(bounds, single);
      }
      if (auto* win = ObjectAs<TWinControl>(c))
        Handles(win, Point(bounds.Left, bounds.Top), Intersect(bounds, clip), single);
    }
  }
};

// The objects the form's designer has selected; empty when the form has no designer or its hook
// does not offer IDesigner. The pointers stay owned by the form's side.
std::vector<TPersistent*> SelectionOf(TCustomForm* form) {
  std::vector<TPersistent*> out;
  IntfPtr<IDesigner> designer;
  if (!form->DesignerHook() || !Supports<IDesigner>(form->DesignerHook(), designer)) return out;
  IntfPtr<IDesignerSelections> list = CreateSelectionList();
  designer->GetSelections(list.get());
  for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->Get(i));
  return out;
}

}  // namespace

// --- forms -------------------------------------------------------------------------------

Bitmap PaletteBitmap(Bitmap bitmap) {
  return KeyedOut(std::move(bitmap));
}

// The picture is stacked from the back: frame, client area with grid, controls, component buttons,
// the buttons' bitmaps, handles. Layers keep to the order of creation, so moving a step here
// changes what covers what.
Picture RenderForm(TCustomForm* form, const FormOptions& options) {
  if (!form) throw std::invalid_argument("render: no form to draw");
  const int width = std::max(form->Width(), kMinFrameWidth);
  // The least height is 30 + 4 + 1 = 35, which leaves a client area one pixel high.
  const int height = std::max(form->Height(), kFrameTop + kFrameBorder + 1);
  const bool designing = form->DesignerHook() != nullptr;
  Layers layers;
  std::string caption = form->Caption();
  // A form under design without a caption shows its name, so the title bar is not blank.
  if (caption.empty() && designing) caption = form->Name();
  layers.Next({}, Rect(0, 0, width, height))
      .WindowFrame(width, height, caption,
                   form->BorderStyle() == bsSizeable || form->BorderStyle() == bsSingle);
  // In picture coordinates: a form of 300 x 200 gets 4 to 296 across and 30 to 196 down, 292 x
  // 166.
  const TRect client = Rect(kFrameBorder, kFrameTop, width - kFrameBorder, height - kFrameBorder);
  {
    Painter p = layers.Next({}, client);
    p.Fill(client, form->Color());
    if (designing) p.Grid(client, kGridStep);
  }
  FormWalk walk{layers, options, {}};
  const TPoint origin = Point(client.Left, client.Top);
  for (int i = 0; i < form->ControlCount(); ++i) walk.Control(form->Controls(i), origin, client);

  std::vector<std::pair<Bitmap, TPoint>> bitmaps;
  // Handles are gathered apart from layers because they have to be played after the bitmaps, which
  // go directly into the scene.
  Layers over;
  if (designing) {
    const std::vector<TPersistent*> selection = SelectionOf(form);
    walk.Selected.insert(selection.begin(), selection.end());
    // Non-visual components sit where the form file places them (their design position).
    for (int i = 0; i < form->ComponentCount(); ++i) {
      TComponent* c = form->Components(i);
      // Visual components were drawn above as controls.
      if (IsVisual(c)) continue;
      Painter p = layers.Next({}, client);
      auto* standIn = ObjectAs<TUnknownComponent>(c);
      const TPoint at = standIn ? Point(PlaceOf(*standIn).Bounds.Left, PlaceOf(*standIn).Bounds.Top)
                                : DesignPosition(c);
      const int left = client.Left + at.X, top = client.Top + at.Y;
      const TRect r = Rect(left, top, left + kIconSize, top + kIconSize);
      PaintComponentIcon(p, r, c, options.Palette, bitmaps);
      // Non-visual components are not among the form's Controls, so the Handles pass below would
      // miss them.
      if (walk.Selected.contains(c)) over.Next({}, client).Handles(r, selection.size() == 1);
    }
    // The selection is moved out of walk here, so this has to come after the loop above, which
    // still looks things up in it.
    FormWalk handles{over, options, std::move(walk.Selected)};
    handles.Handles(form, origin, client, selection.size() == 1);
  }
  // The icons' bitmaps lie on their buttons; the handles above everything.
  Scene scene(width, height);
  layers.PlayInto(scene);
  // These rectangles are already in picture coordinates, and AddPixels puts them above the buttons
  // played just before.
  for (const auto& [bitmap, at] : bitmaps)
    scene.AddPixels(bitmap.Pixels, bitmap.Width, bitmap.Height, at);
  over.PlayInto(scene);
  return scene.Finish();
}

Picture RenderControl(TControl* control, const FormOptions& options) {
  if (!control) throw std::invalid_argument("render: no control to draw");
  // A scene needs at least one pixel each way, so a control without width or height gives a small
  // transparent picture.
  const int width = std::max(control->Width(), 1);
  const int height = std::max(control->Height(), 1);
  Layers layers;
  FormWalk walk{layers, options, {}};
  // The negated position cancels the control's own: with Left 40 the walk computes -40 + 40 = 0,
  // so the control fills the picture from its corner. The last argument draws it even when it is
  // hidden.
  walk.Control(control, Point(-control->Left(), -control->Top()), Rect(0, 0, width, height), true);
  Scene scene(width, height);
  layers.PlayInto(scene);
  return scene.Finish();
}

// --- the Object Inspector ----------------------------------------------------------------

namespace {

// Gives "Button1: TButton" for one object, "3 objects selected" for several and an empty text for
// none. An object that is not a component has no Name, so its name path is used.
std::string SelectionTitle(const std::vector<TPersistent*>& selection) {
  if (selection.empty()) return "";
  if (selection.size() > 1) return std::to_string(selection.size()) + " objects selected";
  TPersistent* p = selection.front();
  auto* component = ObjectAs<TComponent>(p);
  const std::string name = component ? component->Name() : p->GetNamePath();
  return name + ": " + p->ClassName();
}

void PaintCombo(Painter& p, const TRect& r, const std::string& text) {
  p.Fill(r, clWindow);
  p.DrawEdge(r, Edge::Sunken);
  // Lies inside the two-pixel edge: with the right side at 200, the button runs from 181 to 198,
  // and the text stops where it begins.
  const TRect button = Rect(r.Right - 2 - kScrollWidth, r.Top + 2, r.Right - 2, r.Bottom - 2);
  p.Button(button, Glyph::DownArrow);
  p.TextIn(Rect(r.Left + 2, r.Top + 2, button.Left, r.Bottom - 2), text, clWindowText, clWindow, 2);
}

// One row of the inspector with its left edge at `left`: the name cell, the divider, the
// value cell (both painted by the property's editor) and the rule below; the selected row
// shows its drop-down or ellipsis button at the right end, pressed while the list is open.
// How a row sits in the tree of rows: the gutter left of every name (where expanders go),
// its depth below the rows it is a sub-property of, and its expander.
enum class Expander { None, Collapsed, Expanded };
// The defaults describe a row shown by itself: no gutter, no indent, no expander.
struct RowPlace {
  int Gutter = 0;
  int Depth = 0;
  Expander Box = Expander::None;
};
constexpr int kInspectorGutter = 12;  // the expanders' column
constexpr int kInspectorIndent = 10;  // one level of sub-properties deeper

// Uses two layers: the editor paints its cells on the first, and the gutter, dividers, rule and
// button go on the second. Whatever the editor paints outside its cells is therefore covered by
// the row's own lines.
void InspectorRowLayers(Layers& layers, Inspector& inspector, const std::string& name,
                        TPropertyAttributes attributes, int left, int top, int nameWidth, int right,
                        int rowHeight, bool selected, bool pressed, const RowPlace& place = {}) {
  const int divider = left + nameWidth;
  const TRect row = Rect(left, top, right, top + rowHeight);
  // With a gutter of 12 and depth 2 the name starts 32 pixels in. The cap at the divider keeps a
  // deep row's name cell from getting a negative width.
  const int nameLeft = std::min(divider, left + place.Gutter + place.Depth * kInspectorIndent);
  TCanvas& canvas = layers.NextCanvas({}, row);
  // The value cell starts past the two divider lines, and both cells end one pixel early to leave
  // room for the rule.
  inspector.DrawRow(name, &canvas, Rect(nameLeft, top, divider, row.Bottom - 1),
                    Rect(divider + 2, top, right, row.Bottom - 1), selected);
  Painter p = layers.Next({}, row);
  // The editor paints from nameLeft on, so the strip before it has to be filled here.
  if (nameLeft > left) p.Fill(Rect(left, top, nameLeft, row.Bottom - 1), clBtnFace);
  if (place.Box != Expander::None) {
    // A boxed plus (collapsed) or minus (expanded) in the gutter before the name.
    const int size = 9;
    // Centres the box in the gutter column just before the name: x is nameLeft - 12 + 1. For a row
    // 20 high, y is 5 below its top.
    const int x = nameLeft - kInspectorGutter + (kInspectorGutter - size) / 2;
    const int y = top + (rowHeight - 1 - size) / 2;
    const TRect box = Rect(x, y, x + size, y + size);
    p.Fill(box, clWindow);
    p.Outline(box, clBtnShadow);
    // The line's end pixel is not drawn, so the bar covers 5 of the box's 9 pixels, with 2 free on
    // each side.
    p.Line(x + 2, y + size / 2, x + size - 2, y + size / 2, clWindowText);
    if (place.Box == Expander::Collapsed)
      p.Line(x + size / 2, y + 2, x + size / 2, y + size - 2, clWindowText);
  }
  p.Fill(Rect(left, row.Bottom - 1, right, row.Bottom), clBtnFace);
  p.Fill(Rect(divider, top, divider + 1, row.Bottom), clBtnShadow);
  p.Fill(Rect(divider + 1, top, divider + 2, row.Bottom), clBtnHighlight);
  if (!selected) return;
  // Laid over the right end of the value cell, which the editor has painted in full.
  const TRect button = Rect(right - kScrollWidth, top, right, row.Bottom - 1);
  // A property that has both a value list and a dialog shows the drop-down arrow.
  if (attributes.Contains(paValueList))
    p.Button(button, Glyph::DownArrow, pressed);
  else if (attributes.Contains(paDialog))
    p.Button(button, Glyph::Ellipsis, pressed);
}

}  // namespace

Picture RenderInspector(Inspector& inspector, const InspectorOptions& options) {
  const std::vector<InspectorRow> rows = inspector.Rows();
  // Leaves at least 60 pixels beyond the name column, whatever width was asked for.
  const int width = std::max(options.Width, options.NameWidth + 60);
  const int rowHeight = std::max(options.RowHeight, 8);
  const int comboHeight = 22;
  const int tabHeight = 20;
  // Frame, combo and tabs stack up to 30 + 2 + 22 + 2 + 20 = 76. Ten rows of 20 then make the
  // picture 76 + 200 + 2 + 20 + 4 = 302 high.
  const int gridTop = kFrameTop + 2 + comboHeight + 2 + tabHeight;
  const int statusHeight = 20;
  // An object without properties still gets one blank row.
  const int gridHeight = std::max(1, static_cast<int>(rows.size())) * rowHeight;
  const int height = gridTop + gridHeight + 2 + statusHeight + kFrameBorder;
  const int left = kFrameBorder;
  const int right = width - kFrameBorder;

  Layers layers;
  {
    Painter p = layers.Next({}, Rect(0, 0, width, height));
    p.WindowFrame(width, height, "Object Inspector", true);
    PaintCombo(p, Rect(left + 2, kFrameTop + 2, right - 2, kFrameTop + 2 + comboHeight),
               SelectionTitle(inspector.Selection()));
    const int tabTop = kFrameTop + 2 + comboHeight + 2;
    const TRect props = Rect(left + 2, tabTop, left + 2 + 70, tabTop + tabHeight);
    // Two pixels lower than the Properties tab, so that it looks like the one behind.
    const TRect events = Rect(props.Right, tabTop + 2, props.Right + 56, tabTop + tabHeight);
    p.DrawEdge(events, Edge::RaisedThin);
    p.TextIn(Rect(events.Left + 1, events.Top + 1, events.Right - 1, events.Bottom), "Events",
             clBtnText, clBtnFace, -1);
    // The bottom edge is put one row lower, on the grid's first row, where the grid's fill covers
    // it; the active tab so runs into the grid with no line between.
    p.DrawEdge(Rect(props.Left, props.Top, props.Right, props.Bottom + 1), Edge::RaisedThin);
    p.TextIn(Rect(props.Left + 1, props.Top + 1, props.Right - 1, props.Bottom), "Properties",
             clBtnText, clBtnFace, -1);
    const TRect grid = Rect(left, gridTop, right, gridTop + gridHeight + 2);
    p.Fill(grid, clWindow);
    p.DrawEdge(grid, Edge::SunkenThin);
    const TRect status = Rect(left, grid.Bottom, right, grid.Bottom + statusHeight);
    p.TextIn(Rect(status.Left + 1, status.Top + 2, status.Right - 1, status.Bottom - 1),
             "All shown", clBtnText, clBtnFace, 4);
    p.DrawEdge(Rect(status.Left, status.Top + 2, status.Right, status.Bottom), Edge::SunkenThin);
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // An empty SelectedRow is tested first, so it selects nothing.
    const bool selected =
        !options.SelectedRow.empty() && SameText(rows[i].Name, options.SelectedRow);
    // All rows get the gutter, with or without an expander, so names of the same depth line up.
    RowPlace place{kInspectorGutter, rows[i].Depth, Expander::None};
    if (rows[i].Attributes.Contains(paSubProperties))
      place.Box = rows[i].Expanded ? Expander::Expanded : Expander::Collapsed;
    // The offsets of one pixel keep the rows inside the grid's edge, which was drawn before them.
    InspectorRowLayers(layers, inspector, rows[i].Name, rows[i].Attributes, left + 1,
                       gridTop + 1 + static_cast<int>(i) * rowHeight, options.NameWidth, right - 1,
                       rowHeight, selected, false, place);
  }
  Scene scene(width, height);
  layers.PlayInto(scene);
  return scene.Finish();
}

Picture RenderInspectorRow(Inspector& inspector, std::string_view property,
                           const InspectorRowOptions& options) {
  const int nameWidth = std::max(options.NameWidth, 0);
  // The value column is at least kScrollWidth + 8 = 25 wide, so a button leaves some of the value
  // in view. The default measures give 110 + 2 + 150 = 262.
  const int width = nameWidth + 2 + std::max(options.ValueWidth, kScrollWidth + 8);
  const int height = std::max(options.RowHeight, 8);
  Layers layers;
  InspectorRowLayers(layers, inspector, std::string(property), inspector.Attributes(property), 0, 0,
                     nameWidth, width, height, options.Selected, false);
  Scene scene(width, height);
  layers.PlayInto(scene);
  return scene.Finish();
}

TRect InspectorValueCell(const InspectorRowOptions& options) {
  // These limits repeat those of RenderInspectorRow and RenderDropDown and have to change together
  // with them. The default measures give a cell from 112 to 262 across and 0 to 19 down.
  const int left = std::max(options.NameWidth, 0) + 2;
  return Rect(left, 0, left + std::max(options.ValueWidth, kScrollWidth + 8),
              std::max(options.RowHeight, 8) - 1);
}

// --- a drop-down list ----------------------------------------------------------------------

Picture RenderDropDown(Inspector& inspector, std::string_view property,
                       const DropDownOptions& options, std::vector<TRect>* entryRects) {
  const std::string current = inspector.Value(property);
  const std::vector<std::string> values = inspector.Values(property);
  int selected = options.SelectedIndex;
  // Looks up the current value; one that is not in the list highlights nothing, and of equal
  // entries the first is taken.
  if (selected < -1) {
    auto it = std::find(values.begin(), values.end(), current);
    selected = it == values.end() ? -1 : static_cast<int>(it - values.begin());
  }
  const int rowHeight = std::max(options.RowHeight, 8);
  const int nameWidth = std::max(options.NameWidth, 0);
  const int valueWidth = std::max(options.ValueWidth, kScrollWidth + 8);
  const int listLeft = nameWidth + 2;

  // The entries are drawn first: their measures give the picture's size.
  auto listCanvas = std::make_unique<TCanvas>();
  // The entries start one pixel inside the list's border and are drawn in picture coordinates, so
  // their rectangles need no conversion later.
  const std::vector<DropDownEntry> entries = inspector.DrawDropDown(
      property, listCanvas.get(), listLeft + 1, rowHeight + 1, valueWidth - 2, selected);
  int listRight = listLeft + valueWidth;
  // Room for the two border lines, which is all that an empty list shows.
  int listBottom = rowHeight + 2;
  for (const DropDownEntry& e : entries) {
    // An entry wider than the value column widens the list, and with it the picture; the extra
    // pixel holds the border.
    listRight = std::max(listRight, e.Rect.Right + 1);
    listBottom = std::max(listBottom, e.Rect.Bottom + 1);
  }
  const int width = std::max(listRight, nameWidth + 2 + valueWidth);
  const int height = listBottom;

  Layers layers;
  // The row is drawn selected and pressed, so its button looks held down while the list is open.
  InspectorRowLayers(layers, inspector, std::string(property), inspector.Attributes(property), 0, 0,
                     nameWidth, nameWidth + 2 + valueWidth, rowHeight, true, true);
  const TRect list = Rect(listLeft, rowHeight, listRight, listBottom);
  {
    Painter p = layers.Next({}, list);
    p.Fill(list, clWindow);
  }
  Scene scene(width, height);
  layers.PlayInto(scene);
  // Added after the list's white background and before its border, and clipped one pixel inside,
  // so that an entry cannot paint over the border.
  scene.Add(*listCanvas, {}, Rect(list.Left + 1, list.Top + 1, list.Right - 1, list.Bottom - 1));
  TCanvas border;
  Painter(border).Outline(list, clWindowFrame);
  scene.Add(border);
  if (entryRects) {
    // Earlier contents are dropped, so the positions match the property's values.
    entryRects->clear();
    for (const DropDownEntry& e : entries) entryRects->push_back(e.Rect);
  }
  return scene.Finish();
}

// --- the palette ---------------------------------------------------------------------------

Picture RenderPalettePage(const PaletteRegistry& palette, std::string_view page) {
  const PalettePage* found = palette.FindPage(page);
  if (!found) throw std::invalid_argument("render: no palette page \"" + std::string(page) + "\"");
  std::vector<PaletteItem> items;
  // Bitmaps are passed on by pointer and stay with the registry, which has to live until the page
  // is drawn.
  for (const PaletteEntry& e : found->Components) items.push_back({e.Class->Name, e.Bitmap});
  return RenderPalettePage(found->Name, items);
}

Picture RenderPalettePage(std::string_view page, const std::vector<PaletteItem>& items) {
  constexpr int kWidth = 200;
  constexpr int kHeaderHeight = 20;
  constexpr int kItemHeight = 28;
  const int count = static_cast<int>(items.size());
  const int listTop = kFrameTop + 2;
  // Without items the height is 60, and each item adds 28. A scene takes at most 16384, so 583
  // items fit; more raise std::invalid_argument.
  const int height = listTop + kHeaderHeight + count * kItemHeight + 4 + kFrameBorder;
  const int left = kFrameBorder;
  const int right = kWidth - kFrameBorder;

  TCanvas canvas;
  Painter p(canvas);
  p.WindowFrame(kWidth, height, "Tool Palette", true);
  const TRect list = Rect(left, listTop, right, height - kFrameBorder);
  p.Fill(list, clWindow);
  p.DrawEdge(list, Edge::SunkenThin);
  const TRect header = Rect(left + 1, listTop + 1, right - 1, listTop + 1 + kHeaderHeight);
  p.Fill(header, clBtnFace);
  p.DrawEdge(header, Edge::RaisedThin);
  p.DrawGlyph(Rect(header.Left + 2, header.Top, header.Left + 16, header.Bottom), Glyph::Collapse,
              clBtnText);
  p.TextIn(Rect(header.Left + 18, header.Top + 1, header.Right - 1, header.Bottom - 1),
           std::string(page), clBtnText, clBtnFace, 2);
  std::vector<std::pair<Bitmap, TPoint>> bitmaps;
  for (int i = 0; i < count; ++i) {
    const PaletteItem& e = items[static_cast<std::size_t>(i)];
    // Each row holds a 24 x 24 cell with 2 pixels above and below: the first row starts at 55, its
    // cell at 57.
    const int top = header.Bottom + 2 + i * kItemHeight;
    const TRect cell = Rect(left + 6, top + 2, left + 6 + 24, top + 26);
    bool drawn = false;
    if (e.Bitmap) {
      try {
        Bitmap b = KeyedOut(DecodeBitmapResource(*e.Bitmap));
        // Placed at the cell's corner without centring, and queued because its pixels go into the
        // scene after the canvas.
        bitmaps.emplace_back(std::move(b), Point(cell.Left, cell.Top));
        drawn = true;
      } catch (const BadPicture&) {
        // A bitmap that does not read shows as an empty cell.
      }
    }
    if (!drawn) p.Outline(cell, clBtnShadow);
    p.TextIn(Rect(cell.Right + 8, top, right - 2, top + kItemHeight), e.Class, clWindowText,
             clWindow, 0);
  }
  Scene scene(kWidth, height);
  scene.Add(canvas);
  // The canvas paints the white list background, so the bitmaps have to follow it to be seen.
  for (const auto& [bitmap, at] : bitmaps)
    scene.AddPixels(bitmap.Pixels, bitmap.Width, bitmap.Height, at);
  return scene.Finish();
}

Picture RenderToolBarImage(TCustomForm* window, int index, bool enabled) {
  TCustomImageList* images = nullptr;
  // Stops at the first tool bar that has an image list, passing over those without one. A null
  // window skips the loop and ends in the error below.
  for (int i = 0; window && !images && i < window->ComponentCount(); ++i)
    if (auto* bar = ObjectAs<TToolBar>(window->Components(i))) images = bar->Images();
  if (!images) throw std::invalid_argument("render: the window has no tool bar pictures");
  if (index < 0 || index >= images->Count())
    throw std::invalid_argument("render: the tool bar has no picture " + std::to_string(index));
  TCanvas canvas;
  // Records one Image call, which RenderCanvas resolves before it returns, so the picture does not
  // depend on the list afterwards.
  images->Draw(&canvas, 0, 0, index, enabled);
  return RenderCanvas(canvas, images->Width(), images->Height());
}

Picture RenderBitmap(const Bitmap& bitmap) {
  // An empty bitmap, or one whose pixel count does not match its size, raises
  // std::invalid_argument.
  return RenderPixels(bitmap.Pixels, bitmap.Width, bitmap.Height);
}

}  // namespace host::render
