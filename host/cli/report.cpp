/*
 * Collects what a running IDE's registries hold into one ordered JSON document, and prints such a
 * document as indented text. Report visits the registries one after another, while small helpers
 * turn pointers and metaclasses into names or JSON nulls. PrintReport works from the finished
 * document alone, so a key renamed or retyped in Report has to change there as well. A personality
 * narrows the wizards and the gallery; the other sections list everything registered.
 */
#include "cli/report.h"

#include "cli/documents.h"
#include "rtl/sysutils.h"

namespace host::cli {

using json = nlohmann::ordered_json;

namespace {

// The package an entry came from; null for the IDE's own.
json PackageOf(const LoadedPackage* p) {
  return p ? json(p->Name) : json(nullptr);
}

// The class name of a metaclass; null for none (a registration for any class).
json ClassOf(TClass cls) {
  return cls ? json(cls->Name) : json(nullptr);
}

// The order of the tests fixes the order of the names, whatever order the set was filled in. An
// empty set gives [], not null.
json StateOf(TWizardState state) {
  json out = json::array();
  if (state.Contains(wsEnabled)) out.push_back("wsEnabled");
  if (state.Contains(wsChecked)) out.push_back("wsChecked");
  return out;
}

// Every key is present; those of an interface the wizard does not offer are null.
json WizardJson(const IntfPtr<IOTAWizard>& w) {
  // The optional keys go in as null first because ordered_json keeps insertion order: the
  // assignments below replace values in place, so wizards have the same keys in the same order.
  json j{{"id", w->GetIDString()}, {"name", w->GetName()}, {"state", StateOf(w->GetState())},
         {"author", nullptr},      {"comment", nullptr},   {"page", nullptr},
         {"glyph", nullptr},       {"designer", nullptr},  {"galleryCategory", nullptr},
         {"personality", nullptr}};
  IntfPtr<IOTARepositoryWizard> repo;
  // Supports both tests for the interface and fills repo, so repo may be used only inside this
  // branch.
  if (Supports(w, repo)) {
    j["author"] = repo->GetAuthor();
    j["comment"] = repo->GetComment();
    j["page"] = repo->GetPage();
    const HICON glyph = repo->GetGlyph();
    j["glyph"] = glyph ? json(glyph->Name) : json(nullptr);
  }
  IntfPtr<IOTARepositoryWizard60> w60;
  if (Supports(w, w60)) j["designer"] = w60->GetDesigner();
  IntfPtr<IOTARepositoryWizard80> w80;
  if (Supports(w, w80)) {
    IntfPtr<IOTAGalleryCategory> category = w80->GetGalleryCategory();
    // A wizard can offer the interface and still return no category, which leaves the same null as
    // not offering it.
    j["galleryCategory"] = category ? json(category->GetIDString()) : json(nullptr);
    j["personality"] = w80->GetPersonality();
  }
  return j;
}

// The New Items dialog's rule: a wizard that does not say its personality is offered in
// every one.
bool OfferedIn(const json& wizard, const PersonalityName* personality) {
  // A null personality pointer means no filter. The wizard object must already hold the
  // "personality" key, since a const lookup of an absent key is undefined in this JSON library;
  // WizardJson puts it there.
  return !personality || wizard["personality"].is_null() ||
         wizard["personality"] == personality->Id;
}

// Reads the tree as a flat list in which descendants follow their root. A node of depth 0 switches
// the section on or off and deeper nodes inherit that: with GalleryRoot "B", the nodes A(0),
// A1(1), B(0), B1(1) give B and B1.
json Gallery(Ide& ide, const PersonalityName* personality) {
  json gallery = json::array();
  // Without a personality this starts true and stays true, because the switch in the loop is
  // skipped.
  bool inside = !personality;
  for (const auto& node : ide.services().gallery().Tree()) {
    if (personality && node.Depth == 0) inside = node.IDString == personality->GalleryRoot;
    if (inside)
      gallery.push_back({{"depth", node.Depth}, {"id", node.IDString}, {"name", node.DisplayName}});
  }
  return gallery;
}

// For values that are a string or null; a number or an array would make get throw.
std::string Text(const json& value, const char* none) {
  return value.is_null() ? std::string(none) : value.get<std::string>();
}

}  // namespace

// The document keeps its keys in the order they are assigned, so moving a block here moves that
// section in the JSON output.
json Report(Ide& ide, const PersonalityName* personality) {
  Registries& reg = ide.registries();
  json doc = Document("report");
  doc["personality"] = personality ? json(personality->Id) : json(nullptr);
  doc["language"] = ide.strings().Language();

  json packages = json::array();
  for (const auto& p : ide.packages().Packages())
    packages.push_back({{"name", p->Name}, {"description", p->Info.Description}});
  doc["packages"] = packages;

  json palette = json::array();
  for (const auto& page : reg.Palette.Pages()) {
    // A component without a bitmap gets a null name but a byte count of 0, so PrintReport can read
    // the count as a number without a null test.
    json components = json::array();
    for (const auto& e : page.Components)
      components.push_back({{"class", e.Class->Name},
                            {"package", PackageOf(e.Package)},
                            {"bitmap", e.Bitmap ? json(e.Bitmap->Name) : json(nullptr)},
                            {"bitmapBytes", e.Bitmap ? e.Bitmap->Size : 0}});
    palette.push_back({{"page", page.Name}, {"components", components}});
  }
  doc["palette"] = palette;

  // A registration without an editor class stays in the list with a null editor, which PrintReport
  // shows as "(hidden)".
  json editors = json::array();
  for (const auto& r : reg.PropertyEditors.Registrations())
    editors.push_back({{"propertyType", r.PropertyType->Name},
                       {"componentClass", ClassOf(r.ComponentClass)},
                       {"propertyName", TextOrNull(r.PropertyName)},
                       {"editor", ClassOf(r.EditorClass.get())},
                       {"package", PackageOf(r.Package)}});
  doc["propertyEditors"] = editors;

  json componentEditors = json::array();
  for (const auto& r : reg.ComponentEditors.Registrations())
    componentEditors.push_back({{"componentClass", ClassOf(r.ComponentClass)},
                                {"editor", ClassOf(r.EditorClass.get())},
                                {"package", PackageOf(r.Package)}});
  doc["componentEditors"] = componentEditors;

  json modules = json::array();
  for (const auto& r : reg.CustomModules.Registrations())
    modules.push_back({{"formClass", ClassOf(r.ComponentBaseClass)},
                       {"module", ClassOf(r.ModuleClass.get())},
                       {"package", PackageOf(r.Package)}});
  doc["customModules"] = modules;

  json wizards = json::array();
  for (const auto& r : reg.Wizards.Registrations()) {
    // The wizard is described in full before it is filtered, because OfferedIn decides from the
    // JSON and not from the interface.
    json w = WizardJson(r.Wizard);
    w["package"] = PackageOf(r.Package);
    if (OfferedIn(w, personality)) wizards.push_back(w);
  }
  doc["wizards"] = wizards;
  doc["gallery"] = Gallery(ide, personality);

  json categories = json::array();
  for (const auto& row : reg.PropertyCategories.Rows())
    categories.push_back({{"category", row.Category},
                          {"componentClass", ClassOf(row.ComponentClass)},
                          {"filters", row.Filters},
                          {"package", PackageOf(row.Package)}});
  doc["propertyCategories"] = categories;
  return doc;
}

// Expects the complete document from Report: a missing section is not handled. Fields that may be
// null go through Text, the others are read directly and would throw on null.
void PrintReport(std::ostream& out, const json& r) {
  out << "Packages\n";
  for (const auto& p : r["packages"])
    out << "  " << p["name"].get<std::string>() << ": " << p["description"].get<std::string>()
        << "\n";
  out << "\nPalette\n";
  for (const auto& page : r["palette"]) {
    out << "  page \"" << page["page"].get<std::string>() << "\"\n";
    for (const auto& c : page["components"])
      out << "    " << c["class"].get<std::string>() << "  bitmap " << Text(c["bitmap"], "(none)")
          << " (" << c["bitmapBytes"].get<std::size_t>() << " bytes)\n";
  }
  out << "\nProperty editors\n";
  for (const auto& e : r["propertyEditors"])
    out << "  " << e["propertyType"].get<std::string>() << " on "
        << Text(e["componentClass"], "(any)") << "." << Text(e["propertyName"], "(any)") << ": "
        << Text(e["editor"], "(hidden)") << "\n";
  out << "\nComponent editors\n";
  for (const auto& e : r["componentEditors"])
    out << "  " << Text(e["componentClass"], "(any)") << ": " << Text(e["editor"], "(none)")
        << "\n";
  out << "\nCustom modules\n";
  for (const auto& m : r["customModules"])
    out << "  " << Text(m["formClass"], "(any)") << ": " << Text(m["module"], "(none)") << "\n";
  out << "\nWizards\n";
  for (const auto& w : r["wizards"]) {
    out << "  " << w["id"].get<std::string>() << "\n";
    // These keys are printed in this order under the id; the wizard's package is in the JSON but
    // not in the text. The kind of value picks the form, so an empty string prints as "" and stays
    // distinct from the (none) of a null.
    for (const char* key : {"name", "author", "comment", "page", "state", "glyph", "designer",
                            "galleryCategory", "personality"}) {
      const json& value = w[key];
      out << "    " << key << ": ";
      if (value.is_array()) {
        std::string items;
        // The separator goes before each item but the first: two states print as [wsEnabled,
        // wsChecked], no state as [].
        for (const auto& v : value) items += (items.empty() ? "" : ", ") + v.get<std::string>();
        out << "[" << items << "]\n";
      } else if (value.is_null()) {
        out << "(none)\n";
      } else {
        out << "\"" << value.get<std::string>() << "\"\n";
      }
    }
  }
  out << "\nGallery\n";
  // Two spaces of indent per level come on top of the section's own two, so a node of depth 2
  // starts after six spaces.
  for (const auto& n : r["gallery"])
    out << "  " << std::string(2 * n["depth"].get<std::size_t>(), ' ') << n["id"].get<std::string>()
        << "  \"" << n["name"].get<std::string>() << "\"\n";
  out << "\nProperty categories\n";
  // Raised before it is printed, so the rows are numbered from 1 in the order of the document.
  int row = 0;
  for (const auto& c : r["propertyCategories"]) {
    // The opening quote carries the separator, so filters a and b become "a", "b".
    std::string filters;
    for (const auto& f : c["filters"])
      filters += (filters.empty() ? "\"" : ", \"") + f.get<std::string>() + "\"";
    out << "  " << ++row << ". \"" << c["category"].get<std::string>() << "\" on "
        << Text(c["componentClass"], "(any)") << ": " << filters << "\n";
  }
}

}  // namespace host::cli
