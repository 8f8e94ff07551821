/*
 * Edits the source text of a form's unit in memory so that it follows the form: field and handler
 * declarations in the class, unit references, and empty handler bodies. Queries and edits of the
 * class's members parse its declaration afresh through FindSection; the offsets it returns index
 * ClassText() and go stale once that text changes ahead of them. Searches run on a copy made by
 * CodeOnly, which has the same length as the text, so a position found in the copy is used
 * directly on the original. Nothing here writes to disk: Changed compares the texts with the
 * baseline that MarkSaved sets.
 */
#include "session/form_unit.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "rtl/sysutils.h"
#include "session/form_file.h"

namespace host::session {

namespace fs = std::filesystem;

namespace {

using Language = FormUnit::Language;

// The text with comments and string literals blanked (line breaks kept), so that searches
// for code see only code and positions stay those of the text.
std::string CodeOnly(const std::string& text, Language language) {
  // Characters are only overwritten here, never added or removed; callers depend on this when they
  // apply offsets found in the result to the original text.
  std::string out = text;
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < out.size(); ++i)
      if (out[i] != '\n' && out[i] != '\r') out[i] = ' ';
  };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    const char next = i + 1 < n ? text[i + 1] : '\0';
    std::size_t end = i;
    if (c == '/' && next == '/') {
      // The line break stays outside the comment. An unclosed comment of any kind runs to the end
      // of the text.
      end = text.find('\n', i);
      if (end == std::string::npos) end = n;
    } else if (language == Language::Delphi && c == '{') {
      end = text.find('}', i);
      end = end == std::string::npos ? n : end + 1;
    } else if (language == Language::Delphi && c == '(' && next == '*') {
      // The search starts past both opening characters, so the star in `(*)` does not also count
      // as the start of the closing mark.
      end = text.find("*)", i + 2);
      end = end == std::string::npos ? n : end + 2;
    } else if (language == Language::Builder && c == '/' && next == '*') {
      end = text.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
    } else if (c == '\'' || (language == Language::Builder && c == '"')) {
      end = i + 1;
      // A literal also ends at the line break, so a stray quote hides no more than its own line.
      // Delphi's doubled quote, as in 'it''s', reads as two adjacent literals and is blanked all
      // the same.
      while (end < n && text[end] != c && text[end] != '\n') {
        // Steps over the escaped character, so the quote in `\"` does not end a C++ literal.
        if (language == Language::Builder && text[end] == '\\') ++end;
        ++end;
      }
      end = std::min(n, end + 1);
      blank(i + 1, end - 1);  // the quotes stay, so a string still separates tokens
      i = end;
      continue;
    }
    if (end > i) {
      blank(i, end);
      i = end;
    } else {
      ++i;
    }
  }
  return out;
}

// Searching from pos - 1 makes a position that is itself a line break belong to the line it ends.
// In "ab\ncd", position 4 gives 3 and position 2 gives 0. Position 0 is handled apart because pos
// - 1 would wrap round.
std::size_t LineStart(const std::string& text, std::size_t pos) {
  const std::size_t nl = pos == 0 ? std::string::npos : text.rfind('\n', pos - 1);
  return nl == std::string::npos ? 0 : nl + 1;
}
// The last line yields text.size(), which is what ends the loops that walk a text line by line.
std::size_t NextLine(const std::string& text, std::size_t pos) {
  const std::size_t nl = text.find('\n', pos);
  return nl == std::string::npos ? text.size() : nl + 1;
}
// Given the text from CodeOnly, a comment ahead of pos counts as blank.
bool BlankBefore(const std::string& code, std::size_t pos) {
  for (std::size_t i = LineStart(code, pos); i < pos; ++i)
    if (code[i] != ' ' && code[i] != '\t') return false;
  return true;
}
std::string Trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}
std::string Lower(std::string s) {
  // The cast matters: std::tolower is undefined for a negative char, which bytes above 127 are
  // where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Squeezed(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(),
                         [](char c) { return std::isspace(static_cast<unsigned char>(c)); }),
          s.end());
  return s;
}

// Parameter types as comparable text: Delphi `var word`, C++ `WORD&`.
std::vector<std::string> PascalParams(const std::string& list) {
  // Yields one entry per parameter, not per group, because one type can serve several names.
  // `Sender: TObject; var Key, Alt: Word` becomes "tobject", "var word", "var word": the second
  // group has one comma, so its modifier and type are pushed twice. Types are lowered because
  // Delphi ignores case.
  std::vector<std::string> out;
  std::size_t at = 0;
  // With <=, an empty list still makes one pass, whose empty group is skipped; at then becomes
  // size + 1 and the loop ends.
  while (at <= list.size()) {
    std::size_t semi = list.find(';', at);
    if (semi == std::string::npos) semi = list.size();
    const std::string group = Trimmed(list.substr(at, semi - at));
    at = semi + 1;
    if (group.empty()) continue;
    const std::size_t colon = group.find(':');
    std::string names = colon == std::string::npos ? group : group.substr(0, colon);
    const std::string type =
        colon == std::string::npos ? std::string() : Lower(Trimmed(group.substr(colon + 1)));
    std::string modifier;
    for (const char* m : {"var ", "const ", "out "})
      if (Lower(names).starts_with(m)) {
        modifier = m;
        names = names.substr(modifier.size());
      }
    const std::size_t count =
        static_cast<std::size_t>(std::count(names.begin(), names.end(), ',')) + 1;
    for (std::size_t i = 0; i < count; ++i) out.push_back(modifier + type);
  }
  return out;
}

// Strips each parameter down to its type without spaces, keeping case. `System::TObject *Sender,
// WORD &Key` loses the names, then the spaces, then the leading qualifier, and gives "TObject*"
// and "WORD&".
std::vector<std::string> CppParams(const std::string& list) {
  std::vector<std::string> out;
  std::size_t at = 0;
  if (Trimmed(list).empty() || Trimmed(list) == "void") return out;
  while (at <= list.size()) {
    std::size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    std::string param = Trimmed(list.substr(at, comma - at));
    at = comma + 1;
    // The name is the last identifier, when something comes before it.
    std::size_t end = param.size();
    while (end > 0 &&
           (std::isalnum(static_cast<unsigned char>(param[end - 1])) || param[end - 1] == '_'))
      --end;
    // A lone word such as `int` brings end down to 0 and is kept as the type. An unnamed `TObject
    // *` leaves end at the full size, so nothing is cut from it either.
    if (end > 0 && end < param.size()) param.erase(end);
    std::string type = Squeezed(param);
    if (type.starts_with("System::")) type.erase(0, 8);
    out.push_back(type);
  }
  return out;
}

// Must produce the same spelling as PascalParams and CppParams, since MethodFits compares the
// lists as plain strings. A null event type gives an empty list.
std::vector<std::string> EventParams(PTypeInfo eventType, Language language) {
  std::vector<std::string> out;
  const TTypeData* data = eventType ? &eventType->Data : nullptr;
  for (std::size_t i = 0; data && i < data->ParamCount; ++i) {
    const TParamInfo& p = data->Params[i];
    if (language == Language::Delphi) {
      out.push_back((p.Var ? "var " : "") + Lower(p.TypeName));
    } else {
      std::string type = Squeezed(p.CppTypeName);
      if (type.starts_with("System::")) type.erase(0, 8);
      out.push_back(type + (p.Var ? "&" : ""));
    }
  }
  return out;
}

std::regex Icase(const std::string& pattern) {
  return std::regex(pattern, std::regex::icase | std::regex::ECMAScript);
}

// The first match of re in code at or after from.
bool Search(const std::string& code, const std::regex& re, std::size_t from, std::smatch& m) {
  // An iterator past the end would be undefined. The match m holds iterators into code, so code
  // must outlive it and stay unchanged while m is in use.
  if (from > code.size()) return false;
  auto begin = code.begin() + static_cast<std::ptrdiff_t>(from);
  if (!std::regex_search(begin, code.end(), m, re)) return false;
  return true;
}
// Counts from the start of code, whereas m.position() would count from wherever the search began.
// It must be given the same string that was searched.
std::size_t At(const std::string& code, const std::smatch& m, int group = 0) {
  return static_cast<std::size_t>(m[group].first - code.begin());
}

void CheckIdent(const std::string& name) {
  if (!IsValidIdent(name)) throw UnitError("'" + name + "' is not an identifier");
}

// Tells two cases apart: a file that is not there gives nullopt, so Find can try the next name,
// while one that exists but cannot be read raises.
std::optional<FormUnit::File> ReadUnitFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  std::optional<std::string> text = ReadFileBytes(path);
  if (!text) throw UnitError("cannot read " + path.string());
  return FormUnit::File{path, std::move(*text)};
}

}  // namespace

std::optional<FormUnit> FormUnit::Find(const fs::path& formFile, const std::string& formClass) {
  fs::path pas = formFile, cpp = formFile, h = formFile;
  pas.replace_extension(".pas");
  cpp.replace_extension(".cpp");
  h.replace_extension(".h");
  if (std::optional<File> source = ReadUnitFile(pas))
    return FormUnit(Language::Delphi, formClass, std::move(*source), std::nullopt);
  if (std::optional<File> source = ReadUnitFile(cpp)) {
    std::optional<File> header = ReadUnitFile(h);
    if (!header) throw UnitError(h.string() + " is missing beside " + cpp.string());
    return FormUnit(Language::Builder, formClass, std::move(*source), std::move(header));
  }
  return std::nullopt;
}

FormUnit::FormUnit(Language language, std::string formClass, File source,
                   std::optional<File> header)
    : FLanguage(language),
      FFormClass(std::move(formClass)),
      FSource(std::move(source)),
      FHeader(std::move(header)) {
  // The class name is joined unescaped into the search patterns, so it has to be a plain
  // identifier before FindSection first runs.
  CheckIdent(FFormClass);
  // The C++Builder branches dereference FHeader without testing it; this check is what allows
  // that.
  if (FLanguage == Language::Builder && !FHeader)
    throw UnitError(FSource.Path.string() + ": a C++Builder unit needs its header");
  MarkSaved();
  FindSection();  // raises when the unit cannot be followed
  if (FLanguage == Language::Delphi) {
    // AddMethod needs a closing `end.` to put a handler body before, so a unit without one is
    // turned down here rather than at the first edit.
    const std::string code = CodeOnly(FSource.Text, FLanguage);
    std::smatch m;
    if (!Search(code, Icase("\\bimplementation\\b"), 0, m))
      throw UnitError(FSource.Path.string() + ": no implementation section");
    if (!Search(code, Icase("\\bend\\s*\\."), At(code, m), m))
      throw UnitError(FSource.Path.string() + ": no 'end.' closing the unit");
  }
}

// The pointers refer to this object's own members: they show later edits, and hold only while this
// FormUnit stays where it is.
std::vector<const FormUnit::File*> FormUnit::Changed() const {
  std::vector<const File*> out;
  if (FSource.Text != FSavedSource) out.push_back(&FSource);
  if (FHeader && FHeader->Text != FSavedHeader) out.push_back(&*FHeader);
  return out;
}

bool FormUnit::DiffersOnDisk(const File& f, const fs::path& path) const {
  const std::optional<std::string> now = ReadFileBytes(path);
  // The baseline is picked by address, so f must be the object returned by Source(), Header() or
  // Changed(); a copy of the source file would be compared with the saved header.
  return now && *now != (&f == &FSource ? FSavedSource : FSavedHeader);
}

void FormUnit::MarkSaved() {
  FSavedSource = FSource.Text;
  FSavedHeader = FHeader ? FHeader->Text : std::string();
}

// Only the stored paths change. No file is moved, and the texts and their saved baseline stay as
// they are.
void FormUnit::MoveTo(const fs::path& folder) {
  FSource.Path = folder / FSource.Path.filename();
  if (FHeader) FHeader->Path = folder / FHeader->Path.filename();
}

// Follows the file that holds the class. AddMethod works out the line ending of the source
// separately, since a .cpp and its header may differ.
std::string FormUnit::Eol() const {
  return ClassText().find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

// Delphi: from the line after `TForm1 = class(...)` to the line of the first visibility
// word or `end`. C++Builder: from the line after `__published:` to the next access label or
// the class's closing brace.
FormUnit::Section FormUnit::FindSection() const {
  const std::string& text = ClassText();
  const std::string& file = (FHeader ? FHeader->Path : FSource.Path).string();
  const std::string code = CodeOnly(text, FLanguage);
  Section s;
  std::smatch m;
  std::size_t bodyFrom = 0;
  std::regex stop;
  if (FLanguage == Language::Delphi) {
    // The ancestor list is optional in the pattern, so a forward declaration `TForm1 = class;`
    // matches too; the test below then finds the semicolon and raises. A comment after the heading
    // is already blank and passes.
    if (!Search(code, Icase("\\b" + FFormClass + "\\s*=\\s*class\\s*(\\([^)]*\\))?"), 0, m))
      throw UnitError(file + ": no declaration of " + FFormClass + " = class(...)");
    bodyFrom = At(code, m) + static_cast<std::size_t>(m.length());
    // Nothing but the line's end may follow the heading: `class(TForm) end;` is not followed.
    const std::size_t next = code.find_first_not_of(" \t", bodyFrom);
    if (next != std::string::npos && code[next] != '\r' && code[next] != '\n')
      throw UnitError(file + ": " + FFormClass +
                      " is declared in a way the designer does not follow");
    s.Begin = NextLine(code, bodyFrom);
    stop = Icase("\\b(private|protected|public|published|strict|end)\\b");
  } else {
    // The base list may span lines but may not cross a `;` or `{`, which keeps the match within
    // one declaration.
    if (!Search(code, Icase("\\bclass\\s+(PACKAGE\\s+)?" + FFormClass + "\\s*:[^{;]*\\{"), 0, m))
      throw UnitError(file + ": no declaration of class " + FFormClass);
    bodyFrom = At(code, m) + static_cast<std::size_t>(m.length());
    std::smatch p;
    if (!Search(code, std::regex("__published\\s*:"), bodyFrom, p))
      throw UnitError(file + ": " + FFormClass + " has no __published: section");
    const std::size_t pubAt = At(code, p);
    std::smatch close;
    // A closing brace ahead of the label means the __published: found may belong to a later class
    // in the header.
    if (Search(code, std::regex("\\}"), bodyFrom, close) && At(code, close) < pubAt)
      throw UnitError(file + ": " + FFormClass + " has no __published: section");
    s.Begin = NextLine(code, pubAt + static_cast<std::size_t>(p.length()));
    if (Trimmed(code.substr(pubAt + static_cast<std::size_t>(p.length()),
                            s.Begin - pubAt - static_cast<std::size_t>(p.length())))
            .size() > 0)
      throw UnitError(file + ": " + FFormClass +
                      " is declared in a way the designer does not follow");
    stop = std::regex("(\\b(private|protected|public|__published)\\s*:)|\\}");
  }
  if (!Search(code, stop, s.Begin, m))
    throw UnitError(file + ": the declaration of " + FFormClass + " does not end");
  const std::size_t stopAt = At(code, m);
  // The section ends at the start of this line, so anything before the stop word would fall
  // outside it. `Button1: TButton; end;` on one line is therefore refused.
  if (!BlankBefore(code, stopAt))
    throw UnitError(file + ": " + FFormClass +
                    " is declared in a way the designer does not follow");
  s.End = LineStart(code, stopAt);
  // The name and the type come in opposite orders in the two languages, so the capture groups are
  // swapped where the member is filled in below.
  const std::regex field =
      FLanguage == Language::Delphi
          ? std::regex("^\\s*([A-Za-z_]\\w*)\\s*:\\s*([A-Za-z_][\\w.]*)\\s*;\\s*$")
          : std::regex("^\\s*([A-Za-z_][\\w:]*)\\s*\\*\\s*([A-Za-z_]\\w*)\\s*;\\s*$");
  const std::regex method =
      FLanguage == Language::Delphi
          ? Icase("^\\s*procedure\\s+([A-Za-z_]\\w*)\\s*(\\(([^)]*)\\))?\\s*;\\s*$")
          : std::regex("^\\s*void\\s+__fastcall\\s+([A-Za-z_]\\w*)\\s*\\(([^)]*)\\)\\s*;\\s*$");
  // Each line is judged alone, and a line that fits neither pattern is passed over without error.
  // `procedure Loaded; override;` and a declaration split over two lines therefore stay in the
  // text but are not listed as members.
  for (std::size_t at = s.Begin; at < s.End;) {
    const std::size_t next = NextLine(code, at);
    const std::string line = code.substr(at, next - at);
    const std::string plain = Trimmed(line);
    std::smatch lm;
    Member member{at, next, {}, {}, {}, false};
    if (std::regex_match(plain, lm, field) && !SameText(lm[1].str(), "procedure")) {
      member.Name = FLanguage == Language::Delphi ? lm[1].str() : lm[2].str();
      member.Type = FLanguage == Language::Delphi ? lm[2].str() : lm[1].str();
    } else if (std::regex_match(plain, lm, method)) {
      member.IsMethod = true;
      member.Name = lm[1].str();
      const std::string params = text.substr(at, next - at);
      const std::size_t open = params.find('('), close = params.rfind(')');
      const std::string list = open == std::string::npos || close == std::string::npos
                                   ? std::string()
                                   : params.substr(open + 1, close - open - 1);
      member.Params = FLanguage == Language::Delphi ? PascalParams(list) : CppParams(list);
    }
    if (!member.Name.empty()) {
      // The first recognized member sets the indent for the lines added later.
      if (s.Indent.empty()) s.Indent = line.substr(0, line.find_first_not_of(" \t"));
      s.Members.push_back(std::move(member));
    }
    at = next;
  }
  // With no member to copy from, Delphi takes the heading's indent plus two spaces: `  TForm1 =
  // class(TForm)` gives four.
  if (s.Indent.empty()) {
    if (FLanguage == Language::Delphi) {
      const std::size_t header = LineStart(code, bodyFrom);
      const std::size_t first = code.find_first_not_of(" \t", header);
      s.Indent = code.substr(header, first - header) + "  ";
    } else {
      s.Indent = "\t";
    }
  }
  return s;
}

// The pointer refers into s, so the caller must keep the section alive while using it. Names match
// without regard to case in both languages.
const FormUnit::Member* FormUnit::FindMember(const Section& s, const std::string& name,
                                             bool method) const {
  for (const Member& m : s.Members)
    if (m.IsMethod == method && SameText(m.Name, name)) return &m;
  return nullptr;
}

bool FormUnit::HasField(const std::string& name) const {
  // The temporary section lives until the end of the full expression, which is long enough for a
  // null test but not for keeping the pointer.
  return FindMember(FindSection(), name, false) != nullptr;
}

void FormUnit::AddField(const std::string& name, const std::string& className,
                        const std::string& unit, bool platformUnit) {
  CheckIdent(name);
  const Section s = FindSection();
  // A field already there keeps its declared type even if className differs; its unit is still
  // added below.
  if (!FindMember(s, name, false)) {
    // After the last field, else at the top of the section.
    std::size_t at = s.Begin;
    for (const Member& m : s.Members)
      if (!m.IsMethod) at = m.End;
    const std::string line = FLanguage == Language::Delphi
                                 ? s.Indent + name + ": " + className + ";"
                                 : s.Indent + className + " *" + name + ";";
    ClassText().insert(at, line + Eol());
  }
  // Comes after the insertion because in a Delphi unit the uses clause lies ahead of the class in
  // the same text; adding to it first would make `at` stale.
  if (!unit.empty()) AddUnit(unit, platformUnit);
}

void FormUnit::RemoveField(const std::string& name) {
  const Section s = FindSection();
  if (const Member* m = FindMember(s, name, false)) ClassText().erase(m->Begin, m->End - m->Begin);
}

namespace {
// Replaces the identifier at the first whole-word match of `from` in [begin, end).
void RenameIn(std::string& text, std::size_t begin, std::size_t end, const std::string& from,
              const std::string& to) {
  // Only the given range is searched, so the same word elsewhere in the unit is left alone. The
  // match position counts from the start of that range, hence begin is added back.
  const std::string code = text.substr(begin, end - begin);
  std::smatch m;
  if (std::regex_search(code, m, Icase("\\b" + from + "\\b")))
    text.replace(begin + static_cast<std::size_t>(m.position(0)), from.size(), to);
}
}  // namespace

void FormUnit::RenameField(const std::string& from, const std::string& to) {
  CheckIdent(to);
  const Section s = FindSection();
  const Member* m = FindMember(s, from, false);
  // An unknown name is ignored, not an error.
  if (!m) return;
  std::string& text = ClassText();
  if (FLanguage == Language::Delphi) {
    RenameIn(text, m->Begin, m->End, from, to);
  } else {
    // `TClass *Name;`: the name is after the star.
    const std::size_t star = text.find('*', m->Begin);
    RenameIn(text, star, m->End, from, to);
  }
}

void FormUnit::AddUnit(const std::string& unit, bool platformUnit) {
  CheckIdent(unit);
  if (FLanguage == Language::Delphi) {
    std::string& text = FSource.Text;
    const std::string code = CodeOnly(text, FLanguage);
    std::smatch m;
    if (!Search(code, Icase("\\binterface\\b"), 0, m)) return;
    const std::size_t from = At(code, m);
    std::smatch u;
    std::smatch t;
    const bool hasType = Search(code, Icase("\\b(type|implementation)\\b"), from, t);
    // A `uses` found after the first `type` or `implementation` is not the interface's clause, so
    // it is treated as if there were none.
    if (!Search(code, Icase("\\buses\\b"), from, u) || (hasType && At(code, u) > At(code, t))) {
      // No uses clause: one of its own after `interface`.
      const std::size_t line = NextLine(code, from);
      text.insert(line, Eol() + "uses" + Eol() + "  " + unit + ";" + Eol());
      return;
    }
    // The 4 is the length of "uses".
    const std::size_t listFrom = At(code, u) + 4;
    const std::size_t semi = code.find(';', listFrom);
    if (semi == std::string::npos) return;
    const std::string list = code.substr(listFrom, semi - listFrom);
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t comma = list.find(',', start);
      if (comma == std::string::npos) comma = list.size();
      std::string entry = Trimmed(list.substr(start, comma - start));
      // An entry may name its file, as in `Unit2 in 'Unit2.pas'`; only the part before " in " is
      // compared.
      if (const std::size_t in = Lower(entry).find(" in "); in != std::string::npos)
        entry = Trimmed(entry.substr(0, in));
      if (SameText(entry, unit)) return;
      start = comma + 1;
    }
    // Steps back over blanks before the semicolon so that the comma lands directly after the last
    // entry.
    std::size_t last = semi;
    while (last > listFrom && std::isspace(static_cast<unsigned char>(code[last - 1]))) --last;
    std::size_t entryStart = last;
    while (entryStart > listFrom &&
           (std::isalnum(static_cast<unsigned char>(code[entryStart - 1])) ||
            code[entryStart - 1] == '_' || code[entryStart - 1] == '.'))
      --entryStart;
    // Follows the layout of the last entry. If `Forms;` stands on its own line, the new unit gets
    // a line with the same indent; after `Classes, Forms;` it is simply appended, giving `Classes,
    // Forms, Menus;`.
    if (BlankBefore(code, entryStart)) {
      const std::size_t ls = LineStart(code, entryStart);
      text.insert(last, "," + Eol() + code.substr(ls, entryStart - ls) + unit);
    } else {
      text.insert(last, ", " + unit);
    }
    return;
  }
  // C++Builder: an #include in the header after its last one before the class.
  for (const File* f : {&FSource, &*FHeader}) {
    const std::string code = CodeOnly(f->Text, FLanguage);
    for (std::size_t at = 0; at < f->Text.size(); at = NextLine(f->Text, at)) {
      // Taken from the real text, because CodeOnly would have blanked a file name in double
      // quotes.
      const std::string line = Trimmed(f->Text.substr(at, NextLine(f->Text, at) - at));
      if (!line.starts_with("#include") || !BlankBefore(code, code.find('#', at))) continue;
      const std::size_t open = line.find_first_of("\"<");
      const std::size_t close = line.find_first_of("\">", open + 1);
      if (open == std::string::npos || close == std::string::npos) continue;
      // Folder and extension are ignored, so `<vcl/Menus.hpp>` and `"Menus.h"` both count as
      // naming Menus.
      if (SameText(fs::path(line.substr(open + 1, close - open - 1)).stem().string(), unit)) return;
    }
  }
  std::string& text = FHeader->Text;
  const std::string code = CodeOnly(text, FLanguage);
  std::smatch m;
  std::size_t classAt = text.size();
  if (Search(code, Icase("\\bclass\\s+(PACKAGE\\s+)?" + FFormClass + "\\b"), 0, m))
    classAt = At(code, m);
  std::size_t insertAt = std::string::npos;
  for (std::size_t at = 0; at < classAt; at = NextLine(text, at))
    if (Trimmed(text.substr(at, NextLine(text, at) - at)).starts_with("#include"))
      insertAt = NextLine(text, at);
  // Without an #include ahead of the class, the new one goes just before the class's own line.
  if (insertAt == std::string::npos) insertAt = LineStart(text, classAt);
  const std::string line =
      platformUnit ? "#include <" + unit + ".hpp>" : "#include \"" + unit + ".hpp\"";
  text.insert(insertAt, line + Eol());
}

std::vector<std::string> FormUnit::Methods() const {
  std::vector<std::string> out;
  for (const Member& m : FindSection().Members)
    if (m.IsMethod) out.push_back(m.Name);
  return out;
}

bool FormUnit::HasMethod(const std::string& name) const {
  return FindMember(FindSection(), name, true) != nullptr;
}

bool FormUnit::MethodFits(const std::string& name, PTypeInfo eventType) const {
  const Section s = FindSection();
  const Member* m = FindMember(s, name, true);
  // Number, order and types must all agree. A missing method never fits, and with a null event
  // type only a method without parameters does.
  return m && m->Params == EventParams(eventType, FLanguage);
}

std::string FormUnit::ParamsText(PTypeInfo eventType) const {
  std::string out;
  const TTypeData* data = eventType ? &eventType->Data : nullptr;
  for (std::size_t i = 0; data && i < data->ParamCount; ++i) {
    const TParamInfo& p = data->Params[i];
    if (FLanguage == Language::Delphi) {
      if (i > 0) out += "; ";
      out += std::string(p.Var ? "var " : "") + p.Name + ": " + p.TypeName;
    } else {
      if (i > 0) out += ", ";
      const std::string type = p.CppTypeName;
      // A type that ends in a star takes the name directly, so "TObject *" and Sender give
      // `TObject *Sender`; a var parameter of type WORD gives `WORD &Key`.
      if (!type.empty() && type.back() == '*')
        out += type + p.Name;
      else
        out += type + (p.Var ? " &" : " ") + p.Name;
    }
  }
  return out;
}

void FormUnit::AddMethod(const std::string& name, PTypeInfo eventType) {
  CheckIdent(name);
  const Section s = FindSection();
  // An existing method is left as it is, whatever its parameters; MethodFits is the way to check
  // those.
  if (FindMember(s, name, true)) return;
  const std::string eol = Eol();
  const std::string params = ParamsText(eventType);
  // The declaration after the last method, else after the last field, else at the top.
  std::size_t at = s.Begin;
  // The second loop overrides the result of the first, so a method, where there is one, decides
  // the place even if fields follow it.
  for (const Member& m : s.Members)
    if (!m.IsMethod) at = m.End;
  for (const Member& m : s.Members)
    if (m.IsMethod) at = m.End;
  const std::string declaration = FLanguage == Language::Delphi
                                      ? s.Indent + "procedure " + name + "(" + params + ");"
                                      : s.Indent + "void __fastcall " + name + "(" + params + ");";
  // The body, worked out before anything changes so that a failure changes nothing.
  std::string& source = FSource.Text;
  const std::string sourceEol = source.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  std::string body;
  std::size_t bodyAt = 0;
  if (FLanguage == Language::Delphi) {
    const std::string code = CodeOnly(source, FLanguage);
    std::smatch m;
    std::size_t endAt = std::string::npos;
    std::size_t from = 0;
    // Runs through every match and keeps the last one, which closes the unit. Starting again one
    // character later is what moves the search on.
    while (Search(code, Icase("\\bend\\s*\\."), from, m)) {
      endAt = At(code, m);
      from = endAt + 1;
    }
    if (endAt == std::string::npos)
      throw UnitError(FSource.Path.string() + ": no 'end.' closing the unit");
    bodyAt = LineStart(code, endAt);
    body = "procedure " + FFormClass + "." + name + "(" + params + ");" + sourceEol + "begin" +
           sourceEol + sourceEol + "end;" + sourceEol + sourceEol;
    // When other code shares the line with `end.`, the line's start would put the body ahead of
    // that code, so the body goes directly before `end` instead.
    if (bodyAt != endAt && !BlankBefore(code, endAt)) {
      bodyAt = endAt;
    }
  } else {
    std::string rule =
        "//---------------------------------------------------------------------------";
    const std::size_t lastLine = LineStart(source, source.size());
    const std::string last = Trimmed(source.substr(lastLine));
    const bool endsWithEol = source.empty() || source.back() == '\n';
    std::size_t ruleAt = source.rfind("//---");
    // Reuses the last separator line of the file, so the new one has the same length and style;
    // the default serves a file that has none.
    if (ruleAt != std::string::npos)
      rule = Trimmed(source.substr(ruleAt, NextLine(source, ruleAt) - ruleAt));
    bodyAt = source.size();
    // A file whose last line is not terminated gets a line break before the body and none after
    // the rule, so it still ends without one.
    body = std::string(endsWithEol || last.empty() ? "" : sourceEol) + "void __fastcall " +
           FFormClass + "::" + name + "(" + params + ")" + sourceEol + "{" + sourceEol + sourceEol +
           "}" + sourceEol + rule + (endsWithEol ? sourceEol : "");
  }
  ClassText().insert(at, declaration + eol);
  // bodyAt was measured before the declaration went in. In a Delphi unit both are in one text,
  // with the class first, so the body's place moves by the inserted length: `    procedure
  // Button1Click(Sender: TObject);` and "\n" are 45 characters, taking 500 to 545. In C++Builder
  // the declaration went into the header, and nothing moves.
  FSource.Text.insert(FHeader ? bodyAt : bodyAt + declaration.size() + eol.size(), body);
}

void FormUnit::RenameMethod(const std::string& from, const std::string& to) {
  CheckIdent(to);
  const Section s = FindSection();
  const Member* m = FindMember(s, from, true);
  if (!m) return;
  // The body's heading first: it lies after the class in a Delphi unit.
  const std::string code = CodeOnly(FSource.Text, FLanguage);
  std::smatch h;
  const std::string heading = FLanguage == Language::Delphi
                                  ? "\\bprocedure\\s+" + FFormClass + "\\s*\\.\\s*" + from + "\\b"
                                  : "\\b" + FFormClass + "\\s*::\\s*" + from + "\\b";
  // In a Delphi unit the search starts after the declaration; a C++ source is searched from its
  // beginning.
  std::size_t from0 = FHeader ? 0 : m->End;
  // With no body found, only the declaration is renamed.
  if (Search(code, Icase(heading), from0, h)) {
    const std::size_t end = At(code, h) + static_cast<std::size_t>(h.length());
    // The match ends with the old name, so counting back its length finds it whatever spacing the
    // heading uses. In `procedure TForm1.Click`, 22 characters less 5 gives 17, the C of Click.
    FSource.Text.replace(end - from.size(), from.size(), to);
  }
  // The member's offsets still hold here: the edit above lay after them in a Delphi unit, or in
  // the other file for C++Builder.
  RenameIn(ClassText(), m->Begin, m->End, from, to);
}

}  // namespace host::session
