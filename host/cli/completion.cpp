#include "cli/completion.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "rtl/sysutils.h"
#include "session/design_session.h"
#include "session/gestures.h"

namespace host::cli {

namespace {

using session::DesignSession;
using session::GestureArgs;
using session::GestureKind;
using session::InspectorRowState;

// The prompt's own words besides the gestures.
constexpr const char* kPromptWords[] = {"help", "quit", "exit"};

std::vector<std::string> WordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

void AddOnce(std::vector<std::string>& out, std::string word) {
  if (std::find(out.begin(), out.end(), word) == out.end()) out.push_back(std::move(word));
}

// The first word of every gesture (editor for the editor window's), and their aliases.
void Verbs(std::vector<std::string>& out) {
  for (const session::GestureSpec& g : session::Gestures()) {
    const std::string verb = g.Verb;
    AddOnce(out, verb.substr(0, verb.find(' ')));
    if (g.Alias) AddOnce(out, g.Alias);
  }
}

// The word after "editor" of each editor window gesture (add, select, move-up, ...).
void EditorVerbs(std::vector<std::string>& out) {
  for (const session::GestureSpec& g : session::Gestures()) {
    const std::string verb = g.Verb;
    if (verb.rfind("editor ", 0) == 0) AddOnce(out, verb.substr(7));
  }
}

void Components(DesignSession& session, std::vector<std::string>& out) {
  for (const session::ComponentState& c : session.State().Components) AddOnce(out, c.Name);
}

bool Has(const InspectorRowState& row, const char* attribute) {
  return std::find(row.Attributes.begin(), row.Attributes.end(), attribute) != row.Attributes.end();
}

// Whether a gesture of kind can act on the row as the session checks it: set types into a
// row that is not read-only, pick and values read a drop-down's values, ellipsis presses a
// dialog's button, expand and collapse work a row with sub-properties.
bool Takes(GestureKind kind, const InspectorRowState& row) {
  switch (kind) {
    case GestureKind::Set:
      return !Has(row, "readOnly");
    case GestureKind::Pick:
    case GestureKind::Values:
      return Has(row, "valueList");
    case GestureKind::Ellipsis:
      return Has(row, "dialog");
    case GestureKind::Expand:
    case GestureKind::Collapse:
      return Has(row, "subProperties");
    default:
      return true;
  }
}

const InspectorRowState* RowOf(const std::vector<InspectorRowState>& rows,
                               const std::string& path) {
  for (const InspectorRowState& r : rows)
    if (SameText(r.Name, path)) return &r;
  return nullptr;
}

// The rows whose sub-properties are asked for are expanded for the moment: the outermost
// of them expanded here is collapsed again when done, which collapses those under it too,
// so the inspector shows what it showed before.
class ExpandedForTheMoment {
 public:
  explicit ExpandedForTheMoment(DesignSession& session) : FSession(session) {}
  ~ExpandedForTheMoment() {
    if (FOutermost.empty()) return;
    session::Gesture collapse;
    collapse.Kind = GestureKind::Collapse;
    collapse.Property = FOutermost;
    try {
      FSession.Run(collapse);
    } catch (const std::exception&) {
      // the row is gone with the selection: nothing is left to collapse
    }
  }
  ExpandedForTheMoment(const ExpandedForTheMoment&) = delete;
  ExpandedForTheMoment& operator=(const ExpandedForTheMoment&) = delete;

  // rows with the sub-properties of the row at path shown; false when it cannot be expanded.
  bool Expand(const std::string& path, std::vector<InspectorRowState>& rows) {
    session::Gesture expand;
    expand.Kind = GestureKind::Expand;
    expand.Property = path;
    try {
      FSession.Run(expand);
    } catch (const std::exception&) {
      return false;
    }
    if (FOutermost.empty()) FOutermost = path;
    rows = FSession.State().Inspector;
    return true;
  }

 private:
  DesignSession& FSession;
  std::string FOutermost;
};

// The paths of the inspector's rows that word may become: rows of depth 0 until it holds a
// dot, then the sub-properties of the row its path names before the last dot. A row with
// sub-properties is offered with a dot after it, to go on with.
std::vector<std::string> PropertyPaths(DesignSession& session, GestureKind kind,
                                       const std::string& word) {
  std::vector<InspectorRowState> rows = session.State().Inspector;
  ExpandedForTheMoment expanded(session);
  std::string under;
  int depth = 0;
  for (std::size_t dot = word.find('.'); dot != std::string::npos; dot = word.find('.', dot + 1)) {
    const InspectorRowState* row = RowOf(rows, word.substr(0, dot));
    if (!row || row->Depth != depth || !Has(*row, "subProperties")) return {};
    under = row->Name;
    ++depth;
    if (!row->Expanded && !expanded.Expand(under, rows)) return {};
  }
  std::vector<std::string> out;
  for (const InspectorRowState& r : rows) {
    if (r.Depth != depth) continue;
    if (!under.empty() && !(r.Name.size() > under.size() + 1 &&
                            SameText(r.Name.substr(0, under.size() + 1), under + ".")))
      continue;
    if (Takes(kind, r)) AddOnce(out, r.Name);
    if (Has(r, "subProperties")) AddOnce(out, r.Name + ".");
  }
  return out;
}

std::vector<std::string> DropDownValues(DesignSession& session, const std::string& property) {
  session::Gesture values;
  values.Kind = GestureKind::Values;
  values.Property = property;
  try {
    return session.Run(values).Values;
  } catch (const std::exception&) {
    return {};  // a property without drop-down values completes to nothing
  }
}

// The words a gesture's usage writes as they stand (drop's at and on, paste's --from),
// those not yet on the line.
void Keywords(const session::GestureSpec& gesture, const std::vector<std::string>& words,
              std::vector<std::string>& out) {
  std::istringstream usage(gesture.Arguments);
  for (std::string w; usage >> w;) {
    w.erase(std::remove_if(w.begin(), w.end(), [](char c) { return c == '[' || c == ']'; }),
            w.end());
    const bool literal =
        !w.empty() && (std::islower(static_cast<unsigned char>(w[0])) || w.starts_with("--"));
    if (literal && std::none_of(words.begin(), words.end(),
                                [&](const std::string& on) { return SameText(on, w); }))
      AddOnce(out, w);
  }
}

// The files and folders (with a slash after them) of the folder word names so far, by the
// path as typed; hidden ones only when a dot is typed.
void Files(const std::string& word, std::vector<std::string>& out) {
  namespace fs = std::filesystem;
  const std::size_t slash = word.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : word.substr(0, slash + 1);
  const bool hidden = word.size() > folder.size() && word[folder.size()] == '.';
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(".") && !hidden) continue;
    std::error_code kind;
    AddOnce(out, folder + name + (it->is_directory(kind) ? "/" : ""));
  }
  std::sort(out.begin(), out.end());
}

// After the gesture's fixed arguments: a file after --from or --to, else the usage's words.
void Options(const session::GestureSpec& gesture, const std::vector<std::string>& words,
             const std::string& word, std::vector<std::string>& out) {
  const std::string& last = words.back();
  if (last == "--from" || last == "--to")
    Files(word, out);
  else
    Keywords(gesture, words, out);
}

// editor [COLLECTION] VERB ...: the window's collection (an open window's) or a verb first,
// a verb after a collection.
std::vector<std::string> EditorWords(DesignSession& session, const std::vector<std::string>& words,
                                     const std::string& word) {
  std::vector<std::string> out;
  if (words.size() == 1) {
    EditorVerbs(out);
    for (const session::EditorWindowState& e : session.State().Editors)
      if (!e.Collection.empty()) AddOnce(out, e.Collection);
    return out;
  }
  const session::GestureSpec* gesture = session::FindVerb("editor " + words[1]);
  if (!gesture && words.size() == 2) EditorVerbs(out);
  if (!gesture && words.size() > 2) gesture = session::FindVerb("editor " + words[2]);
  if (gesture && gesture->Args == GestureArgs::EditorClipboard) Options(*gesture, words, word, out);
  return out;
}

}  // namespace

std::vector<std::string> Completions(DesignSession& session,
                                     const std::vector<std::string>& palette,
                                     const std::string& before, const std::string& word) {
  const std::vector<std::string> words = WordsOf(before);
  std::vector<std::string> out;
  if (words.empty()) {
    Verbs(out);
    for (const char* w : kPromptWords) AddOnce(out, w);
    return out;
  }
  const std::string& verb = words.front();
  if (SameText(verb, "help")) {
    if (words.size() == 1) Verbs(out);
    if (words.size() == 2 && SameText(words[1], "editor")) EditorVerbs(out);
    return out;
  }
  if (SameText(verb, "editor")) return EditorWords(session, words, word);
  if (SameText(words.back(), "on")) {
    Components(session, out);
    return out;
  }
  const session::GestureSpec* gesture = session::FindVerb(verb);
  if (!gesture) return out;
  const std::size_t at = words.size() - 1;  // the word's place among the arguments, from 0
  switch (gesture->Args) {
    case GestureArgs::Name:
    case GestureArgs::Bounds:  // NAME X Y WIDTH HEIGHT
      if (at == 0) Components(session, out);
      break;
    case GestureArgs::Names:
      Components(session, out);
      break;
    case GestureArgs::Move:  // NAME X Y, again and again
    case GestureArgs::Size:  // NAME WIDTH HEIGHT, again and again
      if (at % 3 == 0) Components(session, out);
      break;
    case GestureArgs::Drop:  // CLASS [at X Y] [on PARENT]
      if (at == 0) {
        for (const std::string& c : palette) AddOnce(out, c);
      } else if (!SameText(words.back(), "at") && !SameText(words[words.size() - 2], "at")) {
        Keywords(*gesture, words, out);
      }
      break;
    case GestureArgs::Clipboard:
      Options(*gesture, words, word, out);
      break;
    case GestureArgs::OptionalText:  // save [FILE]
      if (at == 0) Files(word, out);
      break;
    case GestureArgs::Property:
    case GestureArgs::PropertyValue:
      if (at == 0) return PropertyPaths(session, gesture->Kind, word);
      if (at == 1 && gesture->Args == GestureArgs::PropertyValue)
        return DropDownValues(session, words[1]);
      break;
    default:
      break;
  }
  return out;
}

}  // namespace host::cli
