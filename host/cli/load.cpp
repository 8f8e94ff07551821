/*
 * Loads the packages named on the command line, or the default ones, into an Ide that lives only
 * for an inner block, and describes each as text or JSON. Text goes out as things happen, while
 * JSON is gathered and written once after the Ide is gone. Failures are collected along the way
 * and thrown together as one CommandError at the end.
 */
#include "cli/load.h"

#include <iostream>

#include "cli/documents.h"
#include "ide.h"

namespace host::cli {

using json = nlohmann::ordered_json;

namespace {

// The separator is written only once out holds text, so "a" and "b" give "a, b", and empty items
// at the front leave no separator.
std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : std::string(separator)) + s;
  return out;
}

json PackageJson(const LoadedPackage& p) {
  return json{{"name", p.Name},
              {"file", p.File.string()},
              {"description", p.Info.Description},
              {"flags", TextOrNull(p.Info.Flags)},
              {"version", TextOrNull(p.Info.Version)},
              {"requires", p.Info.Requires},
              {"contains", p.Info.Contains},
              {"units", p.Units},
              {"registered", p.Registered},
              {"registerError", TextOrNull(p.RegisterError)}};
}

void PrintPackage(std::ostream& out, const LoadedPackage& p) {
  out << p.Name << "  " << p.File.string() << "\n"
      << "  description: " << p.Info.Description << "\n"
      << "  version:     " << p.Info.Version << "\n"
      << "  requires:    " << Join(p.Info.Requires, ", ") << "\n"
      << "  units:       " << Join(p.Units, ", ") << "\n";
  if (!p.RegisterError.empty()) out << "  register error: " << p.RegisterError << "\n";
}

}  // namespace

void RunLoad(const LoadCommand& command, Output& out) {
  // Declared outside the Ide's block because onUnit holds it by reference and is still called for
  // the finalize events while the Ide is destroyed.
  json trace = json::array();
  auto onUnit = [&](std::string_view unit, bool init) {
    if (out.Json())
      trace.push_back({{"unit", unit}, {"event", init ? "initialize" : "finalize"}});
    else
      out.Text() << (init ? "initialize " : "finalize   ") << unit << "\n";
  };

  std::vector<std::string> failures;
  json doc = Document("load");
  doc["packages"] = json::array();
  {
    IdeSettings settings;
    settings.OpenProjectGroup = !command.Session.NoProjectGroup;
    Ide ide(settings);
    // Set before the first Load, so that the initialize events are traced too.
    if (command.Trace) ide.packages().SetUnitTrace(onUnit);
    std::vector<std::filesystem::path> files;
    if (command.Packages.empty()) {
      for (const char* name : Ide::kDefaultPackages)
        files.push_back(Ide::PackageFile(ProgramFolder(), name));
    } else {
      files.assign(command.Packages.begin(), command.Packages.end());
    }
    try {
      for (const auto& f : files) {
        const LoadedPackage& p = ide.packages().Load(f);
        if (!p.RegisterError.empty()) failures.push_back(p.File.string() + ": " + p.RegisterError);
      }
    } catch (const PackageLoadError& e) {
      // A package that fails to load ends the loop and later files are not tried, whereas a
      // register error above lets loading go on.
      failures.push_back(e.what());
    }
    for (const auto& p : ide.packages().Packages()) {
      if (out.Json())
        doc["packages"].push_back(PackageJson(*p));
      else
        PrintPackage(out.Text(), *p);
    }
  }  // unloads every package, the last loaded first
  // With JSON the throw discards doc, so the packages that did load are listed only in text mode.
  if (!failures.empty()) throw CommandError(Join(failures, "; "));
  doc["trace"] = command.Trace ? trace : json(nullptr);
  if (out.Json()) out.Document(doc);
}

}  // namespace host::cli
