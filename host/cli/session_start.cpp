/*
 * Brings up an IDE with its packages and a form open in a design session, turning failures into
 * CommandError, and lists the palette for the web page. The order is fixed: IDE, packages,
 * session, and the session goes first at the end.
 */
#include "cli/session_start.h"

#include <algorithm>
#include <cstdlib>

#include "cli/output.h"

namespace host::cli {

StartedSession::StartedSession(const SessionOptions& options, const std::string& form) {
  IdeSettings settings;
  settings.OpenProjectGroup = !options.NoProjectGroup;
  FIde = std::make_unique<Ide>(settings);
  FIde->LoadDefaultPackages();
  // A failed Register is recorded on its package, so it is looked for here, before the form is
  // opened.
  for (const auto& p : FIde->packages().Packages())
    if (!p->RegisterError.empty()) throw CommandError(p->File.string() + ": " + p->RegisterError);
  try {
    FSession = std::make_unique<session::DesignSession>(*FIde, form);
  } catch (const session::GestureError& e) {
    throw CommandError(e.what(), form, 0);  // it names the file
  } catch (const Exception& e) {
    // The reader's errors name the file, line and column already: FILE:LINE:COL: what.
    const std::string& message = e.Message();
    if (!message.starts_with(form + ":")) throw CommandError(form + ": " + message, form, 0);
    throw CommandError(message, form, std::atoi(message.c_str() + form.size() + 1));
  }
}

StartedSession::~StartedSession() {
  FSession.reset();  // the designer closes while the IDE is still there
}

std::vector<web::PalettePage> PaletteOf(Ide& ide) {
  std::vector<web::PalettePage> pages;
  for (const session::StandardComponent& c : session::StandardComponents()) {
    // Components are grouped by page name, with pages in order of first appearance.
    auto page = std::find_if(pages.begin(), pages.end(),
                             [&](const web::PalettePage& p) { return p.Name == c.Page; });
    if (page == pages.end()) page = pages.insert(pages.end(), {c.Page, {}});
    page->Classes.emplace_back(c.Class);
  }
  for (const PalettePage& page : ide.registries().Palette.Pages()) {
    web::PalettePage p{page.Name, {}};
    for (const PaletteEntry& e : page.Components) p.Classes.emplace_back(e.Class->Name);
    pages.push_back(std::move(p));
  }
  return pages;
}

}  // namespace host::cli
