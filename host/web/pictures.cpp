#include "web/pictures.h"

#include <nlohmann/json.hpp>

#include "render/render.h"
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

}  // namespace

std::vector<std::string> SessionPictureKinds() {
  return {"inspector", "dropdown", "dropdownEntries", "palette", "paletteBitmap",
          "toolbar",   "form",     "formFrame"};
}

PictureSource SessionPictures(const PaletteRegistry& palette) {
  return [&palette](session::DesignSession& session, const std::string& what,
                    const std::map<std::string, std::string>& params) -> std::optional<Picture> {
    auto param = [&](const char* key) {
      const auto it = params.find(key);
      return it == params.end() ? std::string() : it->second;
    };
    try {
      if (what == "inspector")
        return WithWindow(session, "inspector", "", [&](const session::WindowView& v) {
          return Png(render::RenderInspectorRow(*v.Inspector, param("property")));
        });
      if (what == "dropdown")
        return WithWindow(session, "inspector", "", [&](const session::WindowView& v) {
          return Png(render::RenderDropDown(*v.Inspector, param("property")));
        });
      if (what == "dropdownEntries")
        return WithWindow(session, "inspector", "", [&](const session::WindowView& v) {
          std::vector<TRect> rects;
          const render::Picture p =
              render::RenderDropDown(*v.Inspector, param("property"), {}, &rects);
          nlohmann::json entries = nlohmann::json::array();
          for (const TRect& r : rects)
            entries.push_back(
                {{"left", r.Left}, {"top", r.Top}, {"right", r.Right}, {"bottom", r.Bottom}});
          return Picture{
              "application/json",
              nlohmann::json{{"width", p.Width()}, {"height", p.Height()}, {"entries", entries}}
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
      if (what == "paletteBitmap")
        for (const host::PalettePage& page : palette.Pages())
          for (const PaletteEntry& e : page.Components)
            if (e.Bitmap && e.Class->Name == param("class"))
              return Png(render::RenderBitmap(
                  render::PaletteBitmap(render::DecodeBitmapResource(*e.Bitmap))));
      if (what == "palette") return Png(render::RenderPalettePage(palette, param("page")));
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
