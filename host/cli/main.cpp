// idehost: plays the IDE for people and tests. With no command it loads the packages of
// this build (or those named), reports what loaded, and unloads them again.
#include <CLI/CLI.hpp>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/design_command.h"
#include "cli/new_module.h"
#include "cli/pictures.h"
#include "cli/report.h"
#include "cli/serve_command.h"
#include "ide.h"

namespace {

using nlohmann::json;

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

json PackageJson(const host::LoadedPackage& p) {
  json j{{"name", p.Name},
         {"file", p.File.string()},
         {"description", p.Info.Description},
         {"flags", p.Info.Flags},
         {"version", p.Info.Version},
         {"requires", p.Info.Requires},
         {"contains", p.Info.Contains},
         {"units", p.Units},
         {"registered", p.Registered}};
  if (!p.RegisterError.empty()) j["registerError"] = p.RegisterError;
  return j;
}

void PrintPackage(std::ostream& out, const host::LoadedPackage& p) {
  out << p.Name << "  " << p.File.string() << "\n"
      << "  description: " << p.Info.Description << "\n"
      << "  version:     " << p.Info.Version << "\n"
      << "  requires:    " << Join(p.Info.Requires) << "\n"
      << "  units:       " << Join(p.Units) << "\n";
  if (!p.RegisterError.empty()) out << "  register error: " << p.RegisterError << "\n";
}

struct Options {
  bool Json = false;
  bool Trace = false;
  bool NoProjectGroup = false;
  std::vector<std::string> Packages;
};

// Loads the packages, reports them and unloads; 0 when all loaded and registered.
int RunLoad(const Options& opt) {
  json trace = json::array();
  auto onUnit = [&](std::string_view unit, bool init) {
    if (opt.Json)
      trace.push_back({{"unit", unit}, {"event", init ? "initialize" : "finalize"}});
    else
      std::cout << (init ? "initialize " : "finalize   ") << unit << "\n";
  };

  int status = 0;
  json doc{{"packages", json::array()}};
  {
    host::IdeSettings settings;
    settings.OpenProjectGroup = !opt.NoProjectGroup;
    host::Ide ide(settings);
    if (opt.Trace) ide.packages().SetUnitTrace(onUnit);
    std::vector<std::filesystem::path> files;
    if (opt.Packages.empty()) {
      for (const char* name : host::Ide::kDefaultPackages)
        files.push_back(host::Ide::PackageFile(host::ProgramFolder(), name));
    } else {
      files.assign(opt.Packages.begin(), opt.Packages.end());
    }
    try {
      for (const auto& f : files) {
        const host::LoadedPackage& p = ide.packages().Load(f);
        if (!p.RegisterError.empty()) {
          std::cerr << "idehost: " << p.File.string() << ": " << p.RegisterError << "\n";
          status = 1;
        }
      }
    } catch (const host::PackageLoadError& e) {
      std::cerr << "idehost: " << e.what() << "\n";
      status = 1;
    }
    for (const auto& p : ide.packages().Packages()) {
      if (opt.Json)
        doc["packages"].push_back(PackageJson(*p));
      else
        PrintPackage(std::cout, *p);
    }
  }  // unloads every package, the last loaded first
  if (opt.Json) {
    if (opt.Trace) doc["trace"] = trace;
    std::cout << doc.dump(2) << "\n";
  }
  return status;
}

// Loads the default packages, prints what the IDE holds from them, unloads them.
int RunReport(const Options& opt, const std::string& language,
              const std::filesystem::path& pictures) {
  nlohmann::json report;
  nlohmann::json written;
  {
    host::IdeSettings settings;
    settings.ResourceLanguage = language;
    settings.OpenProjectGroup = !opt.NoProjectGroup;
    host::Ide ide(settings);
    ide.LoadDefaultPackages();
    for (const auto& p : ide.packages().Packages())
      if (!p->RegisterError.empty())
        throw std::runtime_error(p->File.string() + ": " + p->RegisterError);
    report = host::cli::Report(ide);
    if (!pictures.empty()) written = host::cli::WriteReportPictures(ide, pictures);
  }
  if (!pictures.empty() && opt.Json) report["pictures"] = written;
  if (opt.Json)
    std::cout << report.dump(2) << "\n";
  else
    host::cli::PrintReport(std::cout, report);
  if (!pictures.empty() && !opt.Json) host::cli::PrintPictures(std::cout, written);
  return 0;
}

int RunNew(const host::cli::NewOptions& options, bool asJson) {
  const nlohmann::json made = host::cli::NewModule(options);
  if (asJson) {
    std::cout << made.dump(2) << "\n";
  } else {
    std::cout << "new " << made["unit"].get<std::string>() << " (form "
              << made["form"].get<std::string>() << ", ancestor T"
              << made["ancestor"].get<std::string>() << ") by " << made["wizard"].get<std::string>()
              << "\n";
    for (const auto& f : made["files"])
      std::cout << "  wrote " << f["path"].get<std::string>() << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"idehost: plays the IDE for the design packages of this build, headlessly"};
  app.set_version_flag("--version", "idehost 1.0.0");
  app.require_subcommand(0, 1);
  Options opt;
  std::string language = "en";
  app.add_flag("--json", opt.Json, "print one JSON document instead of text");
  app.add_flag("--trace", opt.Trace, "print every unit initialization and finalization as it runs");
  app.add_flag("--no-project-group", opt.NoProjectGroup,
               "start the session with no project group open (a fresh IDE has one)");
  app.add_option("--language", language, "the language of the IDE's resources")
      ->check(CLI::IsMember(host::IdeStrings::Languages()));
  app.add_option("packages", opt.Packages,
                 "package files to load in order (default: the two design packages of this build)");

  // Options of the whole program may also follow a command: `idehost report --json`.
  auto* report = app.add_subcommand("report",
                                    "load the packages and print everything the IDE "
                                    "holds from them, then unload");
  host::cli::NewOptions newOpt;
  newOpt.Personality = "delphi";
  newOpt.Project = std::filesystem::current_path();
  auto* create = app.add_subcommand(
      "new", "run a New Items wizard and write the new module's files into the project folder");
  std::filesystem::path pictures;
  report->add_option("--pictures", pictures,
                     "also write the palette pages, palette bitmaps and wizard glyphs as PNG "
                     "files into this folder");
  report->fallthrough();
  create->fallthrough();
  create->add_option("wizard", newOpt.Wizard, "the wizard's identifier or name")->required();
  create->add_option("--personality", newOpt.Personality, "delphi or cbuilder");
  create->add_option("--project", newOpt.Project, "the project folder (default: the current one)");
  create->add_option("--unit", newOpt.Unit, "the new unit's name (default: the next free UnitN)");
  create->add_option("--form", newOpt.Form, "the new form's name (default: the next free FormN)");
  host::cli::DesignOptions designOpt;
  auto* design = host::cli::AddDesignCommand(app, designOpt);
  host::cli::ServeOptions serveOpt;
  auto* serve = host::cli::AddServeCommand(app, serveOpt);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  try {
    if (*report) return RunReport(opt, language, pictures);
    if (*design) {
      designOpt.Json = opt.Json;
      designOpt.Settings.ResourceLanguage = language;
      designOpt.Settings.OpenProjectGroup = !opt.NoProjectGroup;
      return host::cli::RunDesign(designOpt, std::cout, std::cerr);
    }
    if (*serve) {
      serveOpt.Json = opt.Json;
      serveOpt.Settings.ResourceLanguage = language;
      serveOpt.Settings.OpenProjectGroup = !opt.NoProjectGroup;
      return host::cli::RunServe(serveOpt, std::cout, std::cerr);
    }
    if (*create) {
      newOpt.Language = language;
      newOpt.OpenProjectGroup = !opt.NoProjectGroup;
      return RunNew(newOpt, opt.Json);
    }
    return RunLoad(opt);
  } catch (const std::exception& e) {
    std::cerr << "idehost: " << e.what() << "\n";
    return 1;
  }
}
