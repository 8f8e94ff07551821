// Pictures of what the IDE shows: a form (an editor window, or a form under design with
// its grid, the non-visual components and the selection's handles), the Object Inspector,
// a property's drop-down list, a component palette page and single bitmaps and glyphs.
// Each walks the state of the platform's headless windows (or asks the property editors
// and components to paint themselves), draws it onto recording canvases and gives one
// picture; nothing is kept between calls. Errors raised by package code (an editor's
// drawing, a component's painting) pass on as they come.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/bitmaps.h"
#include "render/picture.h"
#include "vcl/forms.h"

namespace host {
class Inspector;
class PaletteRegistry;
}  // namespace host

namespace host::render {

// The fixed measures of a window's frame: the client area starts kFrameBorder pixels in
// from the left, right and bottom edges and kFrameTop pixels below the top edge, as the
// platform's client size of a form says (Width - 8 by Height - 34).
inline constexpr int kFrameBorder = 4;
inline constexpr int kFrameTop = 30;

struct FormOptions {
  // The first row that a report-style list shows (the rows above it are scrolled out of
  // view); only the rows in view are drawn.
  int TopRow = 0;
  // For a form under design: the palette, whose bitmaps stand for the form's non-visual
  // components, the IDE's own components' beside the packages' (none: a plain component
  // glyph).
  const PaletteRegistry* Palette = nullptr;
};

// The form in its frame, at its size (a form narrower or lower than its frame is drawn at
// the frame's least size; one wider or higher than 16384 pixels raises
// std::invalid_argument). A form under design (one with a designer) shows the designer's
// grid, its non-visual components at their design positions and handles on its selected controls.
Picture RenderForm(TCustomForm* form, const FormOptions& options = {});

// One control by itself, at its size, as it shows in its form (with its children).
Picture RenderControl(TControl* control, const FormOptions& options = {});

struct InspectorOptions {
  int Width = 280;
  int NameWidth = 110;
  int RowHeight = 20;
  // The property whose row is selected (any letter case); empty for none.
  std::string SelectedRow;
};

// The Object Inspector on the current selection: the selected object's name and class, and
// one row per property, its name and value cells painted by the property's editor. A row
// with sub-properties has a boxed plus in the gutter before its name (a minus while it is
// expanded); the rows under it have their names one level further right.
Picture RenderInspector(Inspector& inspector, const InspectorOptions& options = {});

struct InspectorRowOptions {
  int NameWidth = 110;
  int ValueWidth = 150;
  int RowHeight = 20;
  bool Selected = false;
};

// One row of the inspector by itself: the property's name and value cells as its editor
// paints them (and, when selected, its drop-down or ellipsis button). EPropertyError when
// no row has that property.
Picture RenderInspectorRow(Inspector& inspector, std::string_view property,
                           const InspectorRowOptions& options = {});
// Where the value cell lies in such a row's picture (and in the row of a drop-down's picture
// drawn with the same measures): right of the name cell and its two divider lines, above
// the row's bottom line.
TRect InspectorValueCell(const InspectorRowOptions& options = {});

struct DropDownOptions {
  int NameWidth = 110;
  int ValueWidth = 150;
  int RowHeight = 20;
  // The highlighted entry; -1 for none, below -1 for the entry of the current value.
  int SelectedIndex = -2;
};

// A property's row with its drop-down list open below the value cell, every entry measured
// and drawn by the property's editor; entryRects, when given, receives each entry's
// rectangle in the picture, in the order of the property's values. EPropertyError when no
// row has that property.
Picture RenderDropDown(Inspector& inspector, std::string_view property,
                       const DropDownOptions& options = {},
                       std::vector<TRect>* entryRects = nullptr);

// A page of the component palette: the page's name, and each component's palette bitmap
// (its lower-left pixel's colour transparent, as the IDE draws them) beside its class name.
// std::invalid_argument when there is no such page.
Picture RenderPalettePage(const PaletteRegistry& palette, std::string_view page);

// A component on a palette page: its class name and its palette bitmap (null: none, an empty
// cell is drawn).
struct PaletteItem {
  std::string Class;
  const TResourceEntry* Bitmap = nullptr;
};
// A palette page of the given components, in that order, drawn as above.
Picture RenderPalettePage(std::string_view page, const std::vector<PaletteItem>& items);

// A picture of a window's tool bar's image list (its first tool bar's Images), at the list's
// size: the image at index as the list draws it on a button, greyed when not enabled.
// std::invalid_argument when the window has no tool bar with images or no such image.
Picture RenderToolBarImage(TCustomForm* window, int index, bool enabled = true);

// A bitmap pixel for pixel.
Picture RenderBitmap(const Bitmap& bitmap);

// A palette bitmap as the IDE draws it: every pixel of its lower-left pixel's colour made
// transparent.
Bitmap PaletteBitmap(Bitmap bitmap);

}  // namespace host::render
