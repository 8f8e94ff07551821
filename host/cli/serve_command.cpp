#include "cli/serve_command.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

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
// drawn by its editor (and where each entry lies in it), a palette page or bitmap.
web::PictureSource RendererOf(Ide& ide) {
  return [&ide](session::DesignSession&, const std::string& what,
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
    } catch (const std::exception&) {
      // No such row, property or page: no picture, and the page draws without one.
    }
    return std::nullopt;
  };
}

}  // namespace

CLI::App* AddServeCommand(CLI::App& app, ServeOptions& options) {
  auto* cmd = app.add_subcommand(
      "serve", "open a form file in a designer and serve it as a web page on this machine");
  cmd->fallthrough();
  cmd->add_option("form", options.Form, "the form file (.dfm)")->required();
  cmd->add_option("--port", options.Port, "the port to listen on (default: a free one)")
      ->check(CLI::Range(0, 65535));
  cmd->add_option("--host", options.Host,
                  "the address to listen on (default 127.0.0.1: this machine only)");
  return cmd;
}

int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  Ide ide(options.Settings);
  ide.LoadDefaultPackages();
  for (const auto& p : ide.packages().Packages())
    if (!p->RegisterError.empty()) {
      err << "idehost: " << p->File.string() << ": " << p->RegisterError << "\n";
      return 1;
    }

  std::unique_ptr<session::DesignSession> session;
  try {
    session = std::make_unique<session::DesignSession>(ide, options.Form);
  } catch (const session::GestureError& e) {
    err << "idehost: " << e.what() << "\n";  // it names the file
    return 1;
  } catch (const Exception& e) {
    err << "idehost: " << options.Form.string() << ": " << e.Message() << "\n";
    return 1;
  }

  web::ServerOptions serverOptions;
  serverOptions.Host = options.Host;
  serverOptions.Port = options.Port;
  serverOptions.Palette = PaletteOf(ide);
  serverOptions.Pictures = RendererOf(ide);
  serverOptions.PictureKinds = {"inspector", "dropdown", "dropdownEntries", "palette",
                                "paletteBitmap"};
  web::DesignServer server(*session, std::move(serverOptions));
  try {
    server.Start();
  } catch (const std::exception& e) {
    err << "idehost: " << e.what() << "\n";
    return 1;
  }
  if (options.Json)
    out << nlohmann::json{{"url", server.Url()},
                          {"port", server.Port()},
                          {"token", server.Token()},
                          {"file", session->File().string()}}
               .dump()
        << std::endl;
  else
    out << "idehost: serving " << session->File().string() << " at " << server.Url()
        << "\n(Ctrl+C stops)" << std::endl;

  gInterrupted = 0;
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  server.Run([] { return gInterrupted != 0; });
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);

  if (session->IsModified())
    err << "idehost: " << session->File().string()
        << ": the form was modified and not saved; the file is unchanged\n";
  return 0;
}

}  // namespace host::cli
