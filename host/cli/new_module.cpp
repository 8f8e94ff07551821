/*
 * Runs one wizard inside a headless Ide and turns the module it creates into source files in a
 * project folder. NewModule() drives it: the requested names are checked first, then the folder is
 * opened and the names it uses are collected, and the wizard runs with those names blocked. The
 * resulting sources are gathered in memory as PendingFile entries, checked against the units they
 * use, and written as one set. ProjectDir holds the folder's descriptor throughout and removes a
 * folder it made unless Keep() is reached, so a refusal on the way leaves no new folder behind.
 */
#include "cli/new_module.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "cli/documents.h"
#include "cli/personalities.h"
#include "ide.h"
#include "rtl/sysutils.h"

namespace host::cli {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// The default form and header end each line with this, whatever the host system uses.
const char* kCRLF = "\r\n";

// How much of a form file is read for the form it declares: its first line.
constexpr std::size_t kFormHeadBytes = 4096;

// The words a unit or form name cannot be. Pascal's compare ignoring case, C++'s exactly.
constexpr std::string_view kDelphiReserved[] = {"and",
                                                "array",
                                                "as",
                                                "asm",
                                                "begin",
                                                "case",
                                                "class",
                                                "const",
                                                "constructor",
                                                "destructor",
                                                "dispinterface",
                                                "div",
                                                "do",
                                                "downto",
                                                "else",
                                                "end",
                                                "except",
                                                "exports",
                                                "file",
                                                "finalization",
                                                "finally",
                                                "for",
                                                "function",
                                                "goto",
                                                "if",
                                                "implementation",
                                                "in",
                                                "inherited",
                                                "initialization",
                                                "inline",
                                                "interface",
                                                "is",
                                                "label",
                                                "library",
                                                "mod",
                                                "nil",
                                                "not",
                                                "object",
                                                "of",
                                                "or",
                                                "out",
                                                "packed",
                                                "procedure",
                                                "program",
                                                "property",
                                                "raise",
                                                "record",
                                                "repeat",
                                                "resourcestring",
                                                "set",
                                                "shl",
                                                "shr",
                                                "string",
                                                "then",
                                                "threadvar",
                                                "to",
                                                "try",
                                                "type",
                                                "unit",
                                                "until",
                                                "uses",
                                                "var",
                                                "while",
                                                "with",
                                                "xor"};
// Matched exactly, so "int" is refused by this list while "Int" passes it.
constexpr std::string_view kCppReserved[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
    "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
    "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if",
    "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr",
    "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "requires", "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast",
    "struct", "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef",
    "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t",
    "while", "xor", "xor_eq",
    // The C++Builder compiler's own.
    "__classid", "__closure", "__declspec", "__fastcall", "__int64", "__property", "__published",
    "__rtti"};

// The reference stays valid for the whole run, because it points into the static table behind
// Personalities(). The lookup's std::invalid_argument becomes a CommandError here, so a wrong name
// ends with the usage exit code instead of the general failure code.
const PersonalityName& PersonalityOf(const std::string& name) {
  try {
    return PersonalityNamed(name);
  } catch (const std::invalid_argument&) {
    throw CommandError("bad personality '" + name + "': use delphi or cbuilder", kExitUsage);
  }
}

// The project folder, opened once: every name is read and written relative to it, so a
// folder renamed meanwhile cannot send a file elsewhere. A folder that does not exist is
// made when its parent does, and removed again unless Keep() is called.
class ProjectDir {
 public:
  explicit ProjectDir(const std::string& folder) {
    std::error_code ec;
    // symlink_status() looks at the link itself, so a dangling link counts as existing and nothing
    // is made for it. mkdir() makes one level only, which is why the parent has to exist. Its
    // failure is not reported here, since canonical() below then fails on the absent folder.
    if (!folder.empty() && !fs::exists(fs::symlink_status(folder, ec)) &&
        ::mkdir(folder.c_str(), 0777) == 0)
      FCreated = true;
    // The canonical path is absolute and free of links, so messages and the final rmdir() do not
    // depend on how the folder was spelled or on the current directory.
    FPath = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(FPath, ec))
      throw CommandError("project folder " + folder + " does not exist or is not a folder");
    FFd = ::open(FPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FFd < 0) {
      // Saved before Discard(), whose close() and rmdir() may overwrite errno. Discard() is called
      // by hand because a constructor that throws never gets its destructor run.
      const int err = errno;
      Discard();
      throw CommandError("cannot open the project folder " + FPath.string() + ": " +
                         std::strerror(err));
    }
    // Tested up front so that an unwritable folder is reported before the wizard is run, not at
    // the first file. The check goes through the descriptor, like the later file operations.
    if (::faccessat(FFd, ".", W_OK, 0) != 0) {
      Discard();
      throw CommandError("project folder " + FPath.string() + " is not writable");
    }
  }
  ~ProjectDir() { Discard(); }
  // A copy would close the same descriptor and remove the same folder a second time.
  ProjectDir(const ProjectDir&) = delete;
  ProjectDir& operator=(const ProjectDir&) = delete;

  // What was written stays, the folder made for it too.
  void Keep() noexcept { FCreated = false; }

  const fs::path& Path() const noexcept { return FPath; }
  int Fd() const noexcept { return FFd; }

  // The names of the folder's entries, of any kind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // Opens the folder afresh because fdopendir() takes over the descriptor and closedir() closes
    // it; FFd has to stay open for the reads and writes that follow. A new open also starts at the
    // first entry, where a duplicate of FFd would share its read position.
    const int fd = ::openat(FFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
      if (fd >= 0) ::close(fd);
      throw CommandError("cannot list the project folder " + FPath.string() + ": " +
                         std::strerror(errno));
    }
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
  }

  // The first bytes of the entry when it is a regular file of the folder itself; none for
  // a symbolic link, a FIFO, a device or a folder, which are never opened for reading.
  std::optional<std::string> Head(const std::string& name, std::size_t limit) const {
    // The type is examined before opening, since merely opening a device can have effects.
    struct stat st {};
    if (::fstatat(FFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      return std::nullopt;
    // Should the entry be replaced between the two calls, O_NOFOLLOW makes the open fail on a
    // symbolic link and O_NONBLOCK keeps it from waiting on a FIFO that has no writer.
    const int fd = ::openat(FFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> head;
    // Checked again on what was opened: the entry may have changed since.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      head.emplace(limit, '\0');
      std::size_t got = 0;
      // read() may deliver less than asked, so it is repeated until the limit or the end of the
      // file. A read error also ends the loop, and the bytes got so far are returned.
      while (got < limit) {
        const ssize_t n = ::read(fd, head->data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      head->resize(got);
    }
    ::close(fd);
    return head;
  }

 private:
  // Resets what it releases, so a second call does nothing. rmdir() refuses a folder that has
  // entries, which means files put there by anyone else meanwhile survive.
  void Discard() noexcept {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (FCreated) ::rmdir(FPath.c_str());  // only when still empty
    FCreated = false;
  }

  fs::path FPath;
  int FFd = -1;
  bool FCreated = false;
};

// Why the name cannot be a unit's or a form's, whatever the module: empty when it can.
std::string WhyNotAName(const std::string& name) {
  // Both word lists apply whatever the personality: "Begin" is refused as a Delphi word, "int" as
  // a C++ word and "while" as both, while "Int" passes. The identifier test comes first because
  // its message tells more about a name such as "my-unit".
  if (!IsValidIdent(name))
    return "it must be an identifier (a letter or _, then letters, digits or _)";
  const bool delphi = std::any_of(std::begin(kDelphiReserved), std::end(kDelphiReserved),
                                  [&](std::string_view w) { return SameText(w, name); });
  const bool cpp =
      std::find(std::begin(kCppReserved), std::end(kCppReserved), name) != std::end(kCppReserved);
  if (delphi && cpp) return "it is a reserved word of Delphi and C++";
  if (delphi) return "it is a reserved word of Delphi";
  if (cpp) return "it is a reserved word of C++";
  return {};
}

// A name that was not given is not an error. It is left to the IDE to choose, and
// CheckAgainstSources() later examines whatever was chosen.
void CheckName(const char* what, const std::optional<std::string>& name) {
  if (!name) return;
  if (const std::string why = WhyNotAName(*name); !why.empty())
    throw CommandError("bad " + std::string(what) + " name " + Quoted(*name) + ": " + why);
}

// The form a form file declares: the identifier after "object", "inherited" or "inline"
// on its first line, up to the colon; empty when the text says none.
std::string DeclaredForm(std::string_view head) {
  // For "object Form1: TForm1" the keyword and its space take 7 characters, the rest is "Form1:
  // TForm1", and the text before the colon gives "Form1". Each keyword includes the space, so a
  // longer word that merely begins the same does not match.
  const std::string_view first = head.substr(0, head.find_first_of("\r\n"));
  for (const std::string_view keyword : {"object ", "inherited ", "inline "})
    if (first.starts_with(keyword)) {
      const auto rest = first.substr(keyword.size());
      return std::string(rest.substr(0, rest.find(':')));
    }
  return {};
}

// The names in use in the folder, in upper case: the stems of its entries (a unit and its
// companions) and the forms its form files declare. Read once per command.
std::set<std::string> NamesTakenIn(const ProjectDir& dir) {
  // Upper case makes the lookup ignore letter case even where the file system does not: with
  // unit1.pas present, the set holds UNIT1 and a request for "Unit1" is refused.
  std::set<std::string> taken;
  for (const std::string& name : dir.Entries()) {
    const fs::path entry(name);
    taken.insert(UpperCase(entry.stem().string()));
    // A form's name can differ from its file's stem, so Main.dfm declaring MainForm reserves both
    // MAIN and MAINFORM. A form file that cannot be read still reserves its stem.
    if (SameText(entry.extension().string(), ".dfm"))
      if (const auto head = dir.Head(name, kFormHeadBytes))
        if (std::string form = DeclaredForm(*head); !form.empty()) taken.insert(UpperCase(form));
  }
  return taken;
}

// Gives an empty string for text made only of blanks. Carriage returns count as blanks, so lines
// cut at a line feed lose the rest of a CR LF pair here.
std::string Trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// The units a Delphi unit's source names in its uses clauses, as written; a dotted
// name also by its last part.
std::vector<std::string> DelphiUses(const std::string& source) {
  std::vector<std::string> units;
  // Searching an upper-case copy finds the keyword in any letter case, while the names are cut
  // from the source to keep their spelling. Positions in one are used in the other, so both must
  // have the same length.
  const std::string upper = UpperCase(source);
  // std::isalnum() is undefined for negative values, which a plain char above 127 can be; hence
  // the cast.
  auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t at = upper.find("USES"); at != std::string::npos;
       at = upper.find("USES", at + 4)) {
    // Skips "uses" inside a longer word, such as "Houses" or "uses_count". The loop's own step
    // still moves the search on by 4.
    if ((at > 0 && isWordChar(upper[at - 1])) ||
        (at + 4 < upper.size() && isWordChar(upper[at + 4])))
      continue;
    const std::size_t end = source.find(';', at);
    std::string_view list(source);
    // For "uses SysUtils, Vcl.Forms;" at is 0 and end is 24, so the list is the 20 characters
    // after the keyword, " SysUtils, Vcl.Forms". It yields SysUtils, Vcl.Forms and, from the
    // dotted name, Forms. Without a semicolon the list runs to the end of the text.
    list = list.substr(at + 4, end == std::string::npos ? std::string_view::npos : end - at - 4);
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      const std::string unit = Trim(list.substr(0, comma));
      if (!unit.empty()) {
        units.push_back(unit);
        if (const auto dot = unit.rfind('.'); dot != std::string::npos)
          units.push_back(unit.substr(dot + 1));
      }
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  return units;
}

// The files a C++ source includes, as its #include lines name them.
std::vector<std::string> CppIncludes(const std::string& source) {
  std::vector<std::string> files;
  std::size_t at = 0;
  while (at < source.size()) {
    std::size_t eol = source.find('\n', at);
    if (eol == std::string::npos) eol = source.size();
    // The trimmed line lets an indented directive match. The last line may lack a line feed, in
    // which case eol is the text's size and at moves past it, ending the loop.
    const std::string line = Trim(std::string_view(source).substr(at, eol - at));
    at = eol + 1;
    if (!line.starts_with("#include")) continue;
    // The search starts at 8, the length of "#include". For a line naming "Unit1.h" in quotes
    // after one space, open is 9 and close is 17, so the 7 characters from 10 on are taken.
    const std::size_t open = line.find_first_of("\"<", 8);
    if (open == std::string::npos) continue;
    const std::size_t close = line.find_first_of("\">", open + 1);
    if (close == std::string::npos) continue;
    files.push_back(line.substr(open + 1, close - open - 1));
  }
  return files;
}

// The units the new module's sources use: a Delphi unit's uses clauses, or the files
// a C++ unit includes (without folder and extension) but its own header, once.
std::vector<std::string> UnitsUsed(const ModuleCreation& made,
                                   const std::vector<std::string>& sources, bool delphi) {
  std::vector<std::string> units;
  // Delphi names are units already. C++ names are files and need their folder and extension
  // removed, so that Forms.hpp counts as the unit Forms.
  if (delphi) {
    for (const std::string& text : sources)
      for (std::string& unit : DelphiUses(text)) units.push_back(std::move(unit));
    return units;
  }
  std::vector<std::string> files;
  for (const std::string& text : sources)
    for (std::string& file : CppIncludes(text)) files.push_back(std::move(file));
  // A C++ unit normally includes its own header, whose stem equals the unit's name. Left in the
  // list, it would make CheckAgainstSources() refuse the unit for using itself.
  const auto own = std::find(files.begin(), files.end(), made.ModuleIdent + ".h");
  if (own != files.end()) files.erase(own);
  for (const std::string& file : files) units.push_back(fs::path(file).stem().string());
  return units;
}

// Refuses a unit or form name that the generated files cannot compile with: one equal to
// the ancestor or to a unit the new module uses.
void CheckAgainstSources(const ModuleCreation& made, const std::vector<std::string>& sources,
                         bool delphi) {
  const std::vector<std::string> uses = UnitsUsed(made, sources, delphi);
  // Works on the names the module ended up with, so those the IDE picked are checked as well as
  // those from the command line. An empty form name means there is no form to check.
  for (const auto& [what, name] :
       {std::pair{"unit", &made.ModuleIdent}, std::pair{"form", &made.FormIdent}}) {
    if (name->empty()) continue;
    if (SameText(*name, made.AncestorIdent))
      throw CommandError("bad " + std::string(what) + " name '" + *name +
                         "': it is the name of the ancestor");
    // With a header that includes Forms.hpp, a unit called "forms" is refused, since letter case
    // is ignored.
    for (const std::string& unit : uses)
      if (SameText(*name, unit))
        throw CommandError("bad " + std::string(what) + " name '" + *name +
                           "': the new unit uses the unit " + unit);
  }
}

// A file held in memory until all checks have passed. Name is relative to the folder's descriptor,
// and Role is both reported and used to tell the form file from the sources.
struct PendingFile {
  std::string Name;  // in the project folder
  std::string Text;
  std::string Role;
};

// Creates every file or none: each is created exclusively (an existing file is an
// error, never replaced, and a symbolic link is never followed), and on any failure the
// files made so far are removed.
void WriteAll(const ProjectDir& dir, const std::vector<PendingFile>& files) {
  std::vector<std::string> made;
  // Only names that this call created get into the list, so undoing never deletes a file that was
  // there before.
  auto rollback = [&] {
    for (const auto& name : made) ::unlinkat(dir.Fd(), name.c_str(), 0);
  };
  for (const auto& f : files) {
    const std::string path = (dir.Path() / f.Name).string();
    const int fd = ::openat(dir.Fd(), f.Name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int err = errno;
      rollback();
      throw CommandError("cannot write " + path + ": " +
                         (err == EEXIST ? "the file exists" : std::strerror(err)));
    }
    // Recorded before the first byte is written, so that a file left half written is removed too.
    made.push_back(f.Name);
    const char* data = f.Text.data();
    std::size_t left = f.Text.size();
    int err = 0;
    // write() may accept only part of the data, so it continues after what was taken. An
    // interrupted call is simply repeated.
    while (left > 0) {
      const ssize_t n = ::write(fd, data, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        err = errno;
        break;
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on close, so its result counts as well. An
    // earlier write error is kept, being the first cause.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
      rollback();
      throw CommandError("cannot write " + path + ": " + std::strerror(err));
    }
  }
}

}  // namespace

// Builds the form as text. Its first line, "object Form1: TForm1" for Form1, has the shape
// DeclaredForm() reads, so a later run finds the form's name in the folder.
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
  // Unit1 gets the guard Unit1H.
  const std::string guard = moduleIdent + "H";
  std::vector<std::string> lines = {rule,
                                    "#ifndef " + guard,
                                    "#define " + guard,
                                    rule,
                                    "#include <Classes.hpp>",
                                    "#include <Controls.hpp>",
                                    "#include <Forms.hpp>"};
  // TForm itself is declared by Forms.hpp, included above; another ancestor needs a header of its
  // own, so "BaseForm" adds an include of BaseForm.hpp.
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

json NewModule(const NewCommand& command) {
  const PersonalityName& personality = PersonalityOf(command.Personality);
  IdeSettings settings;
  settings.Personality = personality.Id;
  settings.OpenProjectGroup = !command.Session.NoProjectGroup;
  // The checks that need neither folder nor IDE run first, so a bad name is refused before
  // ProjectDir can make a folder.
  CheckName("unit", command.Unit);
  CheckName("form", command.Form);
  if (command.Unit && command.Form && SameText(*command.Unit, *command.Form))
    throw CommandError("the unit and the form cannot both be named " + Quoted(*command.Unit));
  // From here on any exception destroys dir, which removes the folder again if it was made for
  // this command. It is declared before the Ide and so outlives it, as do the set of taken names
  // and the lambda that refers to it.
  ProjectDir dir(command.Project);
  const std::set<std::string> taken = NamesTakenIn(dir);
  auto isTaken = [&](std::string_view name) { return taken.contains(UpperCase(name)); };
  for (const auto* name : {&command.Unit, &command.Form})
    if (*name && isTaken(**name))
      throw CommandError("name " + Quoted(**name) + " is taken in " + dir.Path().string());

  Ide ide(settings);
  ide.LoadDefaultPackages();
  ModuleServices& modules = ide.services().modules();
  // Both calls have to come before Execute(), which is when the wizard creates its module and the
  // names are settled.
  modules.SetNameTakenCheck(isTaken);
  modules.SetNextNames(command.Unit.value_or(""), command.Form.value_or(""));

  // The New Items dialog offers the wizards of the current personality only.
  // A wizard by identifier or name, the letter case as given first, then in any case.
  const WizardRegistry& wizards = ide.registries().Wizards;
  // An exact match is preferred. Otherwise the loop takes the first registration whose identifier
  // or name matches in any letter case; once wizard is set, the remaining ones are passed over.
  IntfPtr<IOTAWizard> wizard = wizards.Find(command.Wizard);
  for (const auto& w : wizards.Registrations())
    if (!wizard && (SameText(w.Wizard->GetIDString(), command.Wizard) ||
                    SameText(w.Wizard->GetName(), command.Wizard)))
      wizard = w.Wizard;
  // Being registered is not enough: the wizard must also appear among the New Items of the given
  // personality. The same test is used further down to find a personality that does offer it.
  auto offeredIn = [&](std::string_view personalityId, const std::string& id) {
    for (const auto& group : wizards.NewItems(personalityId))
      for (const auto& w : group.Wizards)
        if (w->GetIDString() == id) return true;
    return false;
  };
  if (!wizard) {
    std::string names;
    for (const auto& group : wizards.NewItems(settings.Personality))
      for (const auto& w : group.Wizards)
        names += (names.empty() ? "" : ", ") + Quoted(w->GetName());
    throw CommandError("unknown wizard " + Quoted(command.Wizard) + " (the " +
                       std::string(personality.Name) + " personality offers " +
                       (names.empty() ? std::string("none") : names) + ")");
  }
  const std::string id = wizard->GetIDString();
  if (!offeredIn(settings.Personality, id)) {
    std::string other;
    for (const PersonalityName& p : Personalities())
      if (p.Id != settings.Personality && offeredIn(p.Id, id)) other = std::string(p.Name);
    throw CommandError("wizard " + Quoted(command.Wizard) + " is not offered in the " +
                       settings.Personality + " personality" +
                       (other.empty() ? std::string() : "; --personality " + other + " offers it"));
  }

  // Execute() returns nothing to judge by, so success is seen from the list of creations growing
  // and its last entry having a module. If a wizard creates several modules, only the last is
  // written.
  const std::size_t before = modules.Creations().size();
  wizard->Execute();
  if (modules.Creations().size() == before || !modules.Creations().back().Module)
    throw CommandError("wizard " + Quoted(command.Wizard) + " created no module");
  const ModuleCreation& made = modules.Creations().back();

  const bool delphi = settings.Personality == kDelphiPersonality;
  std::vector<PendingFile> files;
  // Only the file name is kept from the path the IDE gave the module, so the file lands in the
  // project folder.
  files.push_back({fs::path(made.FileName).filename().string(), made.ImplSource.value_or(""),
                   "implementation"});
  // A C++ unit also gets a header. The creator's own text wins, and the default is built only
  // where it supplies none.
  if (!delphi)
    files.push_back({made.ModuleIdent + ".h",
                     made.IntfSource ? *made.IntfSource
                                     : DefaultBuilderHeader(made.ModuleIdent, made.FormIdent,
                                                            made.AncestorIdent),
                     "header"});
  if (!made.FormIdent.empty())
    files.push_back({made.ModuleIdent + ".dfm",
                     made.FormFile ? *made.FormFile : DefaultFormFile(made.FormIdent), "form"});
  // The names derive from what the wizard supplied. One with a slash, such as "../Unit1.h", would
  // leave the folder even when opened relative to its descriptor.
  for (const auto& f : files)
    if (f.Name.empty() || f.Name == "." || f.Name == ".." || f.Name.find('/') != std::string::npos)
      throw CommandError("refusing to write " + f.Name + " outside " + dir.Path().string());
  std::vector<std::string> sources;
  // The form file has no uses clauses or include lines, so it is left out of the search for used
  // units.
  for (const auto& f : files)
    if (f.Role != "form") sources.push_back(f.Text);
  // Has to precede WriteAll(), so that a refused name leaves no files to undo.
  CheckAgainstSources(made, sources, delphi);
  WriteAll(dir, files);
  // Reached only when every file is written; before this point the destructor would try to remove
  // a folder made here.
  dir.Keep();

  json out = Document("new");
  out["wizard"] = id;
  out["owner"] = made.Owner ? json(made.Owner->GetFileName()) : json(nullptr);
  out["personality"] = settings.Personality;
  out["unit"] = made.ModuleIdent;
  out["form"] = TextOrNull(made.FormIdent);
  out["ancestor"] = TextOrNull(made.AncestorIdent);
  out["files"] = json::array();
  for (const auto& f : files)
    out["files"].push_back({{"role", f.Role}, {"path", (dir.Path() / f.Name).string()}});
  return out;
}

// Expects a document from NewModule(): reading an absent key of a const json object is undefined,
// so the keys must exist even when null. A form and its ancestor share one pair of parentheses, as
// in "new Unit1 (form Form1, ancestor TForm) by" and the wizard's identifier; with both null there
// are none.
void PrintNewModule(std::ostream& out, const json& made) {
  out << "new " << made["unit"].get<std::string>();
  if (!made["form"].is_null()) out << " (form " << made["form"].get<std::string>();
  if (!made["ancestor"].is_null())
    out << (made["form"].is_null() ? " (" : ", ") << "ancestor T"
        << made["ancestor"].get<std::string>();
  if (!made["form"].is_null() || !made["ancestor"].is_null()) out << ")";
  out << " by " << made["wizard"].get<std::string>() << "\n";
  for (const auto& f : made["files"]) out << "  wrote " << f["path"].get<std::string>() << "\n";
}

}  // namespace host::cli
