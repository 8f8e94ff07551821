#include "cli/serve_command.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/documents.h"
#include "cli/session_start.h"
#include "ide.h"

#include "render/render.h"
#include "session/design_session.h"
#include "web/design_server.h"

namespace host::cli {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
  gInterrupted = 1;
}

std::vector<web::PalettePage> PaletteOf(Ide& ide) {
  std::vector<web::PalettePage> pages;
  for (const PalettePage& page : ide.registries().Palette.Pages()) {
    web::PalettePage p{page.Name, {}};
    for (const PaletteEntry& e : page.Components) p.Classes.emplace_back(e.Class->Name);
    pages.push_back(std::move(p));
  }
  return pages;
}

// Pictures of what the packages draw for the page: an inspector row (the image-index
// editor paints its picture beside the value), a property's drop-down with every entry
// drawn by its editor (and where each entry lies in it), a palette page or bitmap, an
// editor window's tool bar picture.
web::PictureSource RendererOf(Ide& ide) {
  return [&ide](session::DesignSession& session, const std::string& what,
                const std::map<std::string, std::string>& params) -> std::optional<web::Picture> {
    auto param = [&](const char* key) {
      const auto it = params.find(key);
      return it == params.end() ? std::string() : it->second;
    };
    auto png = [](const render::Picture& p) { return web::Picture{"image/png", p.Png()}; };
    try {
      if (what == "inspector")
        return png(render::RenderInspectorRow(ide.inspector(), param("property")));
      if (what == "dropdown")
        return png(render::RenderDropDown(ide.inspector(), param("property")));
      if (what == "dropdownEntries") {
        std::vector<TRect> rects;
        const render::Picture p =
            render::RenderDropDown(ide.inspector(), param("property"), {}, &rects);
        nlohmann::json entries = nlohmann::json::array();
        for (const TRect& r : rects)
          entries.push_back(
              {{"left", r.Left}, {"top", r.Top}, {"right", r.Right}, {"bottom", r.Bottom}});
        return web::Picture{
            "application/json",
            nlohmann::json{{"width", p.Width()}, {"height", p.Height()}, {"entries", entries}}
                .dump()};
      }
      if (what == "paletteBitmap")
        for (const PalettePage& page : ide.registries().Palette.Pages())
          for (const PaletteEntry& e : page.Components)
            if (e.Bitmap && e.Class->Name == param("class"))
              return png(render::RenderBitmap(render::DecodeBitmapResource(*e.Bitmap)));
      if (what == "palette")
        return png(render::RenderPalettePage(ide.registries().Palette, param("page")));
      if (what == "toolbar") {
        // A picture of an editor window's tool bar, drawn from the window's own image list.
        std::optional<web::Picture> picture;
        const int index = std::stoi(param("index"));
        session.DrawWindows([&](const session::WindowView& view) {
          if (view.Kind == "editor" && view.Name == param("window") && !picture)
            picture =
                png(render::RenderToolBarImage(view.Form, index, param("enabled") != "false"));
        });
        return picture;
      }
    } catch (const std::exception&) {
      // No such row, property or page: no picture, and the page draws without one.
    }
    return std::nullopt;
  };
}

}  // namespace

void RunServe(const ServeCommand& command, Output& out) {
  const std::string form = command.Form;
  StartedSession started(command.Session, form);
  Ide& ide = started.ide();
  session::DesignSession* session = &started.session();

  web::ServerOptions options;
  options.Host = command.Host;
  options.Port = command.Port;
  options.Palette = PaletteOf(ide);
  options.Pictures = RendererOf(ide);
  options.PictureKinds = {"inspector", "dropdown",      "dropdownEntries",
                          "palette",   "paletteBitmap", "toolbar"};
  web::DesignServer server(*session, std::move(options));
  // Caught before the address is out: whoever reads it may stop the server at once.
  gInterrupted = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  try {
    server.Start();
  } catch (const std::exception& e) {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    throw CommandError(e.what());
  }
  if (out.Json()) {
    nlohmann::ordered_json doc = Document("serve");
    doc["url"] = server.Url();
    doc["port"] = server.Port();
    doc["token"] = server.Token();
    doc["file"] = session->File().string();
    out.Document(doc);
  } else {
    out.Text() << "idehost: serving " << session->File().string() << " at " << server.Url()
               << "\n(Ctrl+C stops)\n";
  }
  out.Text().flush();

  server.Run([] { return gInterrupted != 0; });
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);

  if (session->IsModified())
    std::cerr << "idehost: " << session->File().string()
              << ": the form was modified and not saved; the file is unchanged\n";
}

}  // namespace host::cli
