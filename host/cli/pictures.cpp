/*
 * Renders what the IDE shows into PNG files and lists them as JSON. WriteStepPictures() draws the
 * session's windows after one step, while WriteReportPictures() goes through the palette pages,
 * component bitmaps and wizard glyphs. Both return an array of objects with kind, name and file,
 * which PrintPictures() turns into text.
 */
#include "cli/pictures.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "render/render.h"
#include "resources/palette_bitmaps.h"
#include "session/design_session.h"

namespace host::cli {

namespace {

// A name as part of a file name: letters, digits, '.', '-' and '_' stay, the rest become
// '_'.
std::string FilePart(std::string_view name) {
  std::string out;
  for (char c : name) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    out.push_back(keep ? c : '_');
  }
  // An empty name would leave nothing to write, and a leading dot would hide the file or form
  // "..", which becomes "_.." here.
  if (out.empty() || out.front() == '.') out.insert(out.begin(), '_');
  return out;
}

}  // namespace

void MakePictureFolder(const std::filesystem::path& dir) {
  std::error_code ec;
  // An existing folder is no error, so the call can be repeated.
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir))
    throw std::runtime_error(dir.string() + ": cannot make the folder" +
                             (ec ? ": " + ec.message() : std::string()));
}

nlohmann::ordered_json WriteStepPictures(session::DesignSession& session,
                                         const PaletteRegistry& palette,
                                         const std::filesystem::path& dir, int step) {
  char prefix[32];
  // Padding to three digits keeps files in step order when sorted by name: step 7 gives
  // "step-007-". Larger numbers just grow longer, and the buffer holds any int.
  std::snprintf(prefix, sizeof prefix, "step-%03d-", step);
  nlohmann::ordered_json written = nlohmann::ordered_json::array();
  int editors = 0;
  session.DrawWindows([&](const session::WindowView& view) {
    std::string file = prefix + view.Kind;
    // The first editor has no number: step 7 writes step-007-editor.png, then
    // step-007-editor-2.png. The count starts again with each call.
    if (view.Kind == "editor" && ++editors > 1) file.append("-").append(std::to_string(editors));
    const std::filesystem::path path = dir / (file + ".png");
    // A view with an inspector is drawn as one; any other is drawn as a form, with the palette
    // passed along.
    const render::Picture picture =
        view.Inspector ? render::RenderInspector(*view.Inspector)
                       : render::RenderForm(view.Form, render::FormOptions{.Palette = &palette});
    render::WritePicture(picture, path);
    written.push_back({{"kind", view.Kind}, {"name", view.Name}, {"file", path.string()}});
  });
  return written;
}

nlohmann::ordered_json WriteReportPictures(Ide& ide, const std::filesystem::path& dir) {
  MakePictureFolder(dir);
  nlohmann::ordered_json written = nlohmann::ordered_json::array();
  auto write = [&](const render::Picture& picture, const std::string& kind, const std::string& name,
                   const std::string& file) {
    const std::filesystem::path path = dir / file;
    render::WritePicture(picture, path);
    written.push_back({{"kind", kind}, {"name", name}, {"file", path.string()}});
  };
  // Adds which resource was bad, since the decoder's message alone would not tell it among many.
  auto decodeError = [](const std::string& what, const render::BadPicture& e) {
    return std::runtime_error(what + ": " + e.what());
  };

  const PaletteRegistry& palette = ide.registries().Palette;
  for (const PalettePage& page : palette.Pages()) {
    write(render::RenderPalettePage(palette, page.Name), "palette", page.Name,
          "palette-" + FilePart(page.Name) + ".png");
    for (const PaletteEntry& e : page.Components) {
      if (!e.Bitmap) continue;
      try {
        write(render::RenderBitmap(render::DecodeBitmapResource(*e.Bitmap)), "bitmap",
              e.Bitmap->Name, "bitmap-" + FilePart(e.Bitmap->Name) + ".png");
      } catch (const render::BadPicture& bad) {
        throw decodeError(std::string("bitmap ") + e.Bitmap->Name, bad);
      }
    }
  }
  // The IDE's own pages of standard components, with the bitmaps it draws for them.
  std::vector<std::string> pages;
  // Collects each page once, in the order its first component appears, so the pictures follow the
  // table's order.
  for (const session::StandardComponent& c : session::StandardComponents())
    if (std::find(pages.begin(), pages.end(), c.Page) == pages.end()) pages.emplace_back(c.Page);
  for (const std::string& page : pages) {
    std::vector<render::PaletteItem> items;
    // Every component of the page becomes an item, with or without a bitmap; the loop after the
    // page picture skips those that have none.
    for (const session::StandardComponent& c : session::StandardComponents())
      if (c.Page == page) items.push_back({c.Class, StandardPaletteBitmap(c.Class)});
    write(render::RenderPalettePage(page, items), "palette", page,
          "palette-" + FilePart(page) + ".png");
    for (const render::PaletteItem& item : items)
      if (item.Bitmap)
        write(render::RenderBitmap(render::DecodeBitmapResource(*item.Bitmap)), "bitmap",
              item.Bitmap->Name, "bitmap-" + FilePart(item.Bitmap->Name) + ".png");
  }
  for (const WizardRegistration& r : ide.registries().Wizards.Registrations()) {
    IntfPtr<IOTARepositoryWizard> repo;
    // Only repository wizards have a glyph to ask for. Others, and those returning no glyph, are
    // passed over without an error.
    if (!Supports(r.Wizard, repo)) continue;
    const HICON glyph = repo->GetGlyph();
    if (!glyph) continue;
    const std::string id = r.Wizard->GetIDString();
    try {
      write(render::RenderBitmap(render::DecodeIconResource(*glyph)), "glyph", id,
            "glyph-" + FilePart(id) + ".png");
    } catch (const render::BadPicture& bad) {
      throw decodeError("glyph of " + id, bad);
    }
  }
  return written;
}

// Reads the three keys that both writers put in each entry, and says "(none)" for an empty list.
void PrintPictures(std::ostream& out, const nlohmann::ordered_json& pictures) {
  out << "\nPictures\n";
  if (pictures.empty()) out << "  (none)\n";
  for (const auto& p : pictures)
    out << "  " << p["kind"].get<std::string>() << " " << p["name"].get<std::string>() << ": "
        << p["file"].get<std::string>() << "\n";
}

}  // namespace host::cli
