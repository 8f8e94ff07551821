#include "cli/report.h"

#include "rtl/sysutils.h"

namespace host::cli {

using nlohmann::json;

namespace {

std::string PackageName(const LoadedPackage* p) {
  return p ? p->Name : "(IDE)";
}

std::string StateText(TWizardState state) {
  std::string out;
  if (state.Contains(wsEnabled)) out += "wsEnabled";
  if (state.Contains(wsChecked)) out += std::string(out.empty() ? "" : ", ") + "wsChecked";
  return "[" + out + "]";
}

json WizardJson(const IntfPtr<IOTAWizard>& w) {
  json j{{"id", w->GetIDString()}, {"name", w->GetName()}, {"state", StateText(w->GetState())}};
  IntfPtr<IOTARepositoryWizard> repo;
  if (Supports(w, repo)) {
    j["author"] = repo->GetAuthor();
    j["comment"] = repo->GetComment();
    j["page"] = repo->GetPage();
    const HICON glyph = repo->GetGlyph();
    j["glyph"] = glyph ? glyph->Name : "0";
  }
  IntfPtr<IOTARepositoryWizard60> w60;
  if (Supports(w, w60)) j["designer"] = w60->GetDesigner();
  IntfPtr<IOTARepositoryWizard80> w80;
  if (Supports(w, w80)) {
    IntfPtr<IOTAGalleryCategory> category = w80->GetGalleryCategory();
    j["galleryCategory"] = category ? category->GetIDString() : "";
    j["personality"] = w80->GetPersonality();
  }
  return j;
}

}  // namespace

std::string ClassNameOf(TClass cls) {
  return cls ? cls->Name : "(any)";
}

json Report(Ide& ide) {
  Registries& reg = ide.registries();
  json doc;

  json packages = json::array();
  for (const auto& p : ide.packages().Packages())
    packages.push_back({{"name", p->Name}, {"description", p->Info.Description}});
  doc["packages"] = packages;

  json palette = json::array();
  for (const auto& page : reg.Palette.Pages()) {
    json components = json::array();
    for (const auto& e : page.Components)
      components.push_back({{"class", e.Class->Name},
                            {"package", PackageName(e.Package)},
                            {"bitmap", e.Bitmap ? e.Bitmap->Name : ""},
                            {"bitmapBytes", e.Bitmap ? e.Bitmap->Size : 0}});
    palette.push_back({{"page", page.Name}, {"components", components}});
  }
  doc["palette"] = palette;

  json editors = json::array();
  for (const auto& r : reg.PropertyEditors.Registrations())
    editors.push_back({{"propertyType", r.PropertyType->Name},
                       {"componentClass", ClassNameOf(r.ComponentClass)},
                       {"propertyName", r.PropertyName.empty() ? "(any)" : r.PropertyName},
                       {"editor", r.EditorClass ? r.EditorClass.get()->Name : "(hidden)"},
                       {"package", PackageName(r.Package)}});
  doc["propertyEditors"] = editors;

  json componentEditors = json::array();
  for (const auto& r : reg.ComponentEditors.Registrations())
    componentEditors.push_back({{"componentClass", ClassNameOf(r.ComponentClass)},
                                {"editor", ClassNameOf(r.EditorClass.get())},
                                {"package", PackageName(r.Package)}});
  doc["componentEditors"] = componentEditors;

  json modules = json::array();
  for (const auto& r : reg.CustomModules.Registrations())
    modules.push_back({{"formClass", ClassNameOf(r.ComponentBaseClass)},
                       {"module", ClassNameOf(r.ModuleClass.get())},
                       {"package", PackageName(r.Package)}});
  doc["customModules"] = modules;

  json wizards = json::array();
  for (const auto& r : reg.Wizards.Registrations()) {
    json w = WizardJson(r.Wizard);
    w["package"] = PackageName(r.Package);
    wizards.push_back(w);
  }
  doc["wizards"] = wizards;

  json gallery = json::array();
  for (const auto& node : ide.services().gallery().Tree())
    gallery.push_back({{"depth", node.Depth}, {"id", node.IDString}, {"name", node.DisplayName}});
  doc["gallery"] = gallery;

  json categories = json::array();
  for (const auto& row : reg.PropertyCategories.Rows())
    categories.push_back({{"category", row.Category},
                          {"componentClass", ClassNameOf(row.ComponentClass)},
                          {"filters", row.Filters},
                          {"package", PackageName(row.Package)}});
  doc["propertyCategories"] = categories;
  return doc;
}

void PrintReport(std::ostream& out, const json& r) {
  out << "Packages\n";
  for (const auto& p : r["packages"])
    out << "  " << p["name"].get<std::string>() << ": " << p["description"].get<std::string>()
        << "\n";
  out << "\nPalette\n";
  for (const auto& page : r["palette"]) {
    out << "  page \"" << page["page"].get<std::string>() << "\"\n";
    for (const auto& c : page["components"])
      out << "    " << c["class"].get<std::string>() << "  bitmap "
          << (c["bitmap"].get<std::string>().empty() ? "(none)" : c["bitmap"].get<std::string>())
          << " (" << c["bitmapBytes"].get<std::size_t>() << " bytes)\n";
  }
  out << "\nProperty editors\n";
  for (const auto& e : r["propertyEditors"])
    out << "  " << e["propertyType"].get<std::string>() << " on "
        << e["componentClass"].get<std::string>() << "." << e["propertyName"].get<std::string>()
        << ": " << e["editor"].get<std::string>() << "\n";
  out << "\nComponent editors\n";
  for (const auto& e : r["componentEditors"])
    out << "  " << e["componentClass"].get<std::string>() << ": " << e["editor"].get<std::string>()
        << "\n";
  out << "\nCustom modules\n";
  for (const auto& m : r["customModules"])
    out << "  " << m["formClass"].get<std::string>() << ": " << m["module"].get<std::string>()
        << "\n";
  out << "\nWizards\n";
  for (const auto& w : r["wizards"]) {
    out << "  " << w["id"].get<std::string>() << "\n";
    for (const char* key : {"name", "author", "comment", "page", "state", "glyph", "designer",
                            "galleryCategory", "personality"})
      if (w.contains(key)) out << "    " << key << ": \"" << w[key].get<std::string>() << "\"\n";
  }
  out << "\nGallery\n";
  for (const auto& n : r["gallery"])
    out << "  " << std::string(2 * n["depth"].get<std::size_t>(), ' ') << n["id"].get<std::string>()
        << "  \"" << n["name"].get<std::string>() << "\"\n";
  out << "\nProperty categories\n";
  int row = 0;
  for (const auto& c : r["propertyCategories"]) {
    std::string filters;
    for (const auto& f : c["filters"])
      filters += (filters.empty() ? "\"" : ", \"") + f.get<std::string>() + "\"";
    out << "  " << ++row << ". \"" << c["category"].get<std::string>() << "\" on "
        << c["componentClass"].get<std::string>() << ": " << filters << "\n";
  }
}

}  // namespace host::cli
