#include "cli/new_module.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

#include "ide.h"
#include "rtl/sysutils.h"

namespace host::cli {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char* kCRLF = "\r\n";

std::string PersonalityId(const std::string& name) {
  if (name == "delphi") return kDelphiPersonality;
  if (name == "cbuilder") return kBuilderPersonality;
  throw CommandError("bad personality '" + name + "': use delphi or cbuilder");
}

fs::path ProjectFolder(const fs::path& folder) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(canonical, ec))
    throw CommandError("project folder " + folder.string() + " does not exist or is not a folder");
  if (::access(canonical.c_str(), W_OK) != 0)
    throw CommandError("project folder " + canonical.string() + " is not writable");
  return canonical;
}

// A name the user gives must be an identifier, which also keeps every file inside the
// folder: an identifier has no separators, dots or parent references.
void CheckIdentifier(const char* what, const std::string& name) {
  if (!IsValidIdent(name))
    throw CommandError("bad " + std::string(what) + " name '" + name +
                       "': it must be an identifier (a letter or _, then letters, digits or _)");
}

// The form a form file declares: the identifier after "object", "inherited" or "inline"
// on its first line, up to the colon; empty when the file says none.
std::string DeclaredForm(const fs::path& dfm) {
  std::ifstream in(dfm);
  std::string first;
  std::getline(in, first);
  for (const std::string_view keyword : {"object ", "inherited ", "inline "})
    if (first.starts_with(keyword)) {
      const auto rest = first.substr(keyword.size());
      return rest.substr(0, rest.find(':'));
    }
  return {};
}

// The names in use in the folder, in upper case: the stems of its files (a unit and its
// companions) and the forms its form files declare. Read once per command.
std::set<std::string> NamesTakenIn(const fs::path& folder) {
  std::set<std::string> taken;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    taken.insert(UpperCase(entry.path().stem().string()));
    if (SameText(entry.path().extension().string(), ".dfm"))
      if (std::string form = DeclaredForm(entry.path()); !form.empty())
        taken.insert(UpperCase(form));
  }
  return taken;
}

struct PendingFile {
  fs::path Path;
  std::string Text;
  std::string Role;
};

// Creates every file or none: each is created exclusively (an existing file is an
// error, never replaced), and on any failure the files made so far are removed.
void WriteAll(const std::vector<PendingFile>& files) {
  std::vector<fs::path> made;
  auto rollback = [&] {
    for (const auto& p : made) ::unlink(p.c_str());
  };
  for (const auto& f : files) {
    const int fd = ::open(f.Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int err = errno;
      rollback();
      throw CommandError("cannot write " + f.Path.string() + ": " +
                         (err == EEXIST ? "the file exists" : std::strerror(err)));
    }
    made.push_back(f.Path);
    const char* data = f.Text.data();
    std::size_t left = f.Text.size();
    bool ok = true;
    while (left > 0) {
      const ssize_t n = ::write(fd, data, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    const int err = errno;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
      rollback();
      throw CommandError("cannot write " + f.Path.string() + ": " + std::strerror(err));
    }
  }
}

}  // namespace

std::string DefaultFormFile(const std::string& formIdent) {
  std::string out;
  for (const std::string& line :
       {"object " + formIdent + ": T" + formIdent, std::string("  Left = 0"),
        std::string("  Top = 0"), "  Caption = '" + formIdent + "'",
        std::string("  ClientHeight = 300"), std::string("  ClientWidth = 400"),
        std::string("end")})
    out += line + kCRLF;
  return out;
}

std::string DefaultBuilderHeader(const std::string& moduleIdent, const std::string& formIdent,
                                 const std::string& ancestorIdent) {
  const std::string rule =
      "//---------------------------------------------------------------------------";
  const std::string guard = moduleIdent + "H";
  std::vector<std::string> lines = {rule,
                                    "#ifndef " + guard,
                                    "#define " + guard,
                                    rule,
                                    "#include <Classes.hpp>",
                                    "#include <Controls.hpp>",
                                    "#include <Forms.hpp>"};
  if (ancestorIdent != "Form") lines.push_back("#include \"" + ancestorIdent + ".hpp\"");
  for (const std::string& line :
       {rule, "class T" + formIdent + " : public T" + ancestorIdent, std::string("{"),
        std::string("__published:\t// IDE-managed Components"),
        std::string("private:\t// User declarations"),
        std::string("public:\t\t// User declarations"),
        "\t__fastcall T" + formIdent + "(TComponent* Owner);", std::string("};"), rule,
        "extern PACKAGE T" + formIdent + " *" + formIdent + ";", rule, std::string("#endif")})
    lines.push_back(line);
  std::string out;
  for (const auto& l : lines) out += l + kCRLF;
  return out;
}

json NewModule(const NewOptions& options) {
  IdeSettings settings;
  settings.Personality = PersonalityId(options.Personality);
  settings.ResourceLanguage = options.Language;
  settings.OpenProjectGroup = options.OpenProjectGroup;
  const fs::path folder = ProjectFolder(options.Project);
  if (options.Unit) CheckIdentifier("unit", *options.Unit);
  if (options.Form) CheckIdentifier("form", *options.Form);
  if (options.Unit && options.Form && SameText(*options.Unit, *options.Form))
    throw CommandError("the unit and the form cannot both be named '" + *options.Unit + "'");
  const std::set<std::string> taken = NamesTakenIn(folder);
  auto isTaken = [&](std::string_view name) { return taken.contains(UpperCase(name)); };
  for (const auto* name : {&options.Unit, &options.Form})
    if (*name && isTaken(**name))
      throw CommandError("name '" + **name + "' is taken in " + folder.string());

  Ide ide(settings);
  ide.LoadDefaultPackages();
  ModuleServices& modules = ide.services().modules();
  modules.SetNameTakenCheck(isTaken);
  modules.SetNextNames(options.Unit.value_or(""), options.Form.value_or(""));

  // The New Items dialog offers the wizards of the current personality only.
  IntfPtr<IOTAWizard> wizard = ide.registries().Wizards.Find(options.Wizard);
  if (!wizard) throw CommandError("unknown wizard '" + options.Wizard + "'");
  const std::string id = wizard->GetIDString();
  bool offered = false;
  for (const auto& group : ide.registries().Wizards.NewItems(settings.Personality))
    for (const auto& w : group.Wizards) offered = offered || w->GetIDString() == id;
  if (!offered)
    throw CommandError("wizard '" + options.Wizard + "' is not offered in the " +
                       settings.Personality + " personality");

  const std::size_t before = modules.Creations().size();
  wizard->Execute();
  if (modules.Creations().size() == before || !modules.Creations().back().Module)
    throw CommandError("wizard '" + options.Wizard + "' created no module");
  const ModuleCreation& made = modules.Creations().back();

  const bool delphi = settings.Personality == kDelphiPersonality;
  std::vector<PendingFile> files;
  files.push_back({folder / fs::path(made.FileName).filename(), made.ImplSource.value_or(""),
                   "implementation"});
  if (!delphi)
    files.push_back({folder / (made.ModuleIdent + ".h"),
                     made.IntfSource ? *made.IntfSource
                                     : DefaultBuilderHeader(made.ModuleIdent, made.FormIdent,
                                                            made.AncestorIdent),
                     "header"});
  if (!made.FormIdent.empty())
    files.push_back({folder / (made.ModuleIdent + ".dfm"),
                     made.FormFile ? *made.FormFile : DefaultFormFile(made.FormIdent), "form"});
  for (const auto& f : files)
    if (f.Path.parent_path() != folder)
      throw CommandError("refusing to write " + f.Path.string() + " outside " + folder.string());
  WriteAll(files);

  json out{{"wizard", id},
           {"owner", made.Owner ? made.Owner->GetFileName() : ""},
           {"personality", settings.Personality},
           {"unit", made.ModuleIdent},
           {"form", made.FormIdent},
           {"ancestor", made.AncestorIdent},
           {"files", json::array()}};
  for (const auto& f : files) out["files"].push_back({{"role", f.Role}, {"path", f.Path.string()}});
  return out;
}

}  // namespace host::cli
