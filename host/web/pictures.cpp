#include "web/pictures.h"

#include <nlohmann/json.hpp>

#include "render/render.h"
#include "resources/palette_bitmaps.h"
#include "session/design_session.h"

namespace host::web {

namespace {

Picture Png(const render::Picture& p) {
  return {"image/png", p.Png()};
}

// Draws with the one window of that kind (and name, when given) the session shows.
template <class Draw>
std::optional<Picture> WithWindow(session::DesignSession& session, const std::string& kind,
                                  const std::string& name, Draw draw) {
  std::optional<Picture> picture;
  session.DrawWindows([&](const session::WindowView& view) {
    if (!picture && view.Kind == kind && (name.empty() || view.Name == name)) picture = draw(view);
  });
  return picture;
}

// The inspector's measures of every row and drop-down picture: the page lays its cells over
// them from what inspectorLayout says, never from numbers of its own.
constexpr int kNameWidth = 110;
constexpr int kValueWidth = 150;
constexpr int kRowHeight = 20;

// The palette bitmap of a class the page's palette offers: a package's, or one of the IDE's
// standard components'.
const TResourceEntry* PaletteBitmap(const PaletteRegistry& palette, const std::string& cls) {
  for (const host::PalettePage& page : palette.Pages())
    for (const PaletteEntry& e : page.Components)
      if (e.Class->Name == cls) return e.Bitmap;
  for (const session::StandardComponent& c : session::StandardComponents())
    if (c.Class == cls) return StandardPaletteBitmap(cls);
  return nullptr;
}

// A page of the palette: a package's, or one of the IDE's pages of standard components.
std::optional<render::Picture> PalettePicture(const PaletteRegistry& palette,
                                              const std::string& page) {
  if (palette.FindPage(page)) return render::RenderPalettePage(palette, page);
  std::vector<render::PaletteItem> items;
  for (const session::StandardComponent& c : session::StandardComponents())
    if (c.Page == page) items.push_back({c.Class, StandardPaletteBitmap(c.Class)});
  if (items.empty()) return std::nullopt;
  return render::RenderPalettePage(page, items);
}

nlohmann::json Box(const TRect& r) {
  return {{"left", r.Left}, {"top", r.Top}, {"right", r.Right}, {"bottom", r.Bottom}};
}

}  // namespace

std::vector<std::string> SessionPictureKinds() {
  return {"inspector",     "inspectorLayout", "dropdown", "dropdownEntries", "palette",
          "paletteBitmap", "toolbar",         "form",     "formFrame"};
}

PictureSource SessionPictures(const PaletteRegistry& palette) {
  return [&palette](session::DesignSession& session, const std::string& what,
                    const std::map<std::string, std::string>& params) -> std::optional<Picture> {
    auto param = [&](const char* key) {
      const auto it = params.find(key);
      return it == params.end() ? std::string() : it->second;
    };
    try {
      const render::InspectorRowOptions rowOptions{
          .NameWidth = kNameWidth, .ValueWidth = kValueWidth, .RowHeight = kRowHeight};
      const TRect valueCell = render::InspectorValueCell(rowOptions);
      if (what == "inspector")
        return WithWindow(session, "inspector", "", [&](const session::WindowView& v) {
          return Png(render::RenderInspectorRow(*v.Inspector, param("property"), rowOptions));
        });
      // Where a row picture's value cell lies: the page shows that part beside its own box.
      if (what == "inspectorLayout")
        return Picture{"application/json",
                       nlohmann::json{{"rowHeight", kRowHeight}, {"value", Box(valueCell)}}.dump()};
      const render::DropDownOptions dropOptions{
          .NameWidth = kNameWidth, .ValueWidth = kValueWidth, .RowHeight = kRowHeight};
      if (what == "dropdown")
        return WithWindow(session, "inspector", "", [&](const session::WindowView& v) {
          return Png(render::RenderDropDown(*v.Inspector, param("property"), dropOptions));
        });
      // The drop-down picture's measures: its row's value cell, the list below it and each
      // entry's rectangle, in the picture's pixels.
      if (what == "dropdownEntries")
        return WithWindow(session, "inspector", "", [&](const session::WindowView& v) {
          std::vector<TRect> rects;
          const render::Picture p =
              render::RenderDropDown(*v.Inspector, param("property"), dropOptions, &rects);
          nlohmann::json entries = nlohmann::json::array();
          for (const TRect& r : rects) entries.push_back(Box(r));
          const TRect list = Rect(valueCell.Left, kRowHeight, p.Width(), p.Height());
          return Picture{"application/json", nlohmann::json{{"width", p.Width()},
                                                            {"height", p.Height()},
                                                            {"value", Box(valueCell)},
                                                            {"list", Box(list)},
                                                            {"entries", entries}}
                                                 .dump()};
        });
      // The form under design as the designer shows it: frame, caption, grid, controls,
      // non-visual components and the selection's handles.
      if (what == "form")
        return WithWindow(session, "form", "", [&](const session::WindowView& v) {
          render::FormOptions options;
          options.Palette = &palette;
          return Png(render::RenderForm(v.Form, options));
        });
      // Where the form's client area lies in that picture.
      if (what == "formFrame")
        return WithWindow(session, "form", "", [&](const session::WindowView& v) {
          return Picture{"application/json", nlohmann::json{{"width", v.Form->Width()},
                                                            {"height", v.Form->Height()},
                                                            {"clientLeft", render::kFrameBorder},
                                                            {"clientTop", render::kFrameTop}}
                                                 .dump()};
        });
      if (what == "paletteBitmap") {
        const TResourceEntry* bitmap = PaletteBitmap(palette, param("class"));
        if (!bitmap) return std::nullopt;
        return Png(
            render::RenderBitmap(render::PaletteBitmap(render::DecodeBitmapResource(*bitmap))));
      }
      if (what == "palette") {
        const std::optional<render::Picture> page = PalettePicture(palette, param("page"));
        if (!page) return std::nullopt;
        return Png(*page);
      }
      if (what == "toolbar") {
        // A picture of an editor window's tool bar, drawn from the window's own image list.
        const int index = std::stoi(param("index"));
        const std::string window = param("window");
        if (window.empty()) return std::nullopt;
        return WithWindow(session, "editor", window, [&](const session::WindowView& v) {
          return Png(render::RenderToolBarImage(v.Form, index, param("enabled") != "false"));
        });
      }
    } catch (const std::exception&) {
      // No such row, property or page: no picture, and the page draws without one.
    }
    return std::nullopt;
  };
}

}  // namespace host::web
