#include "script/gesture_script.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <istream>
#include <vector>

#include "rtl/sysutils.h"

namespace host::script {

using session::Gesture;
using session::GestureKind;

namespace {

struct Word {
  std::string Text;
  bool Quoted = false;
};

std::vector<Word> Split(std::string_view line) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#') break;
    Word w;
    if (c == '\'' || c == '"') {
      w.Quoted = true;
      ++i;
      for (;;) {
        if (i >= line.size())
          throw SyntaxError(std::string("unterminated string: the closing ") + c + " is missing");
        if (line[i] == c) {
          if (c == '\'' && i + 1 < line.size() && line[i + 1] == '\'') {
            w.Text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (c == '"' && line[i] == '\\' && i + 1 < line.size()) ++i;
        w.Text += line[i++];
      }
      if (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        throw SyntaxError("a blank expected after the quoted word " + w.Text);
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
        w.Text += line[i++];
    }
    words.push_back(std::move(w));
  }
  return words;
}

struct EditorAction {
  const char* Word;
  GestureKind Kind;
};
constexpr EditorAction kEditorActions[] = {
    {"add", GestureKind::EditorAdd},       {"delete", GestureKind::EditorDelete},
    {"up", GestureKind::EditorUp},         {"down", GestureKind::EditorDown},
    {"select", GestureKind::EditorSelect}, {"key", GestureKind::EditorKey},
    {"type", GestureKind::EditorType},     {"close", GestureKind::EditorClose},
};

const EditorAction* FindEditorAction(const Word& w) {
  if (w.Quoted) return nullptr;
  for (const EditorAction& a : kEditorActions)
    if (SameText(a.Word, w.Text)) return &a;
  return nullptr;
}

int RowNumber(const std::string& text, const std::string& word) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    throw SyntaxError("bad row '" + word + "': rows are numbers from 0, ranges 1-3, all or none");
  return StrToInt(text);
}

session::RowSelection ParseRows(const std::vector<Word>& words, std::size_t from) {
  session::RowSelection rows;
  if (from >= words.size())
    throw SyntaxError("editor select takes rows: 1,2,4 or 1-3 or all or none");
  if (words.size() == from + 1 && SameText(words[from].Text, "all")) {
    rows.All = true;
    return rows;
  }
  if (words.size() == from + 1 && SameText(words[from].Text, "none")) return rows;
  for (std::size_t i = from; i < words.size(); ++i) {
    std::string_view rest = words[i].Text;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string part(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      if (part.empty()) continue;
      const std::size_t dash = part.find('-');
      if (dash == std::string::npos) {
        const int row = RowNumber(part, words[i].Text);
        rows.Ranges.push_back({row, row});
      } else {
        const int first = RowNumber(part.substr(0, dash), words[i].Text);
        const int last = RowNumber(part.substr(dash + 1), words[i].Text);
        if (last < first) throw SyntaxError("bad range '" + part + "': the last row comes first");
        rows.Ranges.push_back({first, last});
      }
    }
  }
  if (rows.Ranges.empty())
    throw SyntaxError("editor select takes rows: 1,2,4 or 1-3 or all or none");
  return rows;
}

bool NeedsQuotes(const std::string& s) {
  if (s.empty()) return true;
  for (char c : s)
    if (std::isspace(static_cast<unsigned char>(c)) || c == '\'' || c == '"' || c == '#')
      return true;
  return false;
}

std::string Quoted(const std::string& s) {
  if (!NeedsQuotes(s)) return s;
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::optional<Gesture> ParseGesture(std::string_view line) {
  const std::vector<Word> w = Split(line);
  if (w.empty()) return std::nullopt;
  std::string verb = w[0].Text;
  for (char& c : verb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Gesture g;
  auto count = [&](std::size_t min, std::size_t max, const char* usage) {
    if (w.size() < min || w.size() > max) throw SyntaxError(std::string("usage: ") + usage);
  };
  if (verb == "drop") {
    count(2, 4, "drop CLASS [on PARENT]");
    g.Kind = GestureKind::Drop;
    g.Names = {w[1].Text};
    if (w.size() > 2) {
      if (w.size() != 4 || !(SameText(w[2].Text, "on") || SameText(w[2].Text, "onto")))
        throw SyntaxError("usage: drop CLASS [on PARENT]");
      g.Parent = w[3].Text;
    }
  } else if (verb == "select") {
    count(2, SIZE_MAX, "select NAME [NAME...]");
    g.Kind = GestureKind::Select;
    for (std::size_t i = 1; i < w.size(); ++i) g.Names.push_back(w[i].Text);
  } else if (verb == "dblclick" || verb == "doubleclick") {
    count(2, 2, "dblclick COMPONENT");
    g.Kind = GestureKind::DoubleClick;
    g.Names = {w[1].Text};
  } else if (verb == "delete") {
    count(2, 2, "delete COMPONENT");
    g.Kind = GestureKind::Delete;
    g.Names = {w[1].Text};
  } else if (verb == "close-designer") {
    count(1, 1, "close-designer");
    g.Kind = GestureKind::CloseDesigner;
  } else if (verb == "inspect") {
    count(1, 1, "inspect");
    g.Kind = GestureKind::Inspect;
  } else if (verb == "set") {
    // Without a value: Enter on an empty row (an event row makes its default handler).
    count(2, 3, "set PROPERTY [VALUE] (quote a value with blanks: 'two words')");
    g.Kind = GestureKind::Set;
    g.Property = w[1].Text;
    g.Text = w.size() > 2 ? w[2].Text : std::string();
  } else if (verb == "values") {
    count(2, 2, "values PROPERTY");
    g.Kind = GestureKind::Values;
    g.Property = w[1].Text;
  } else if (verb == "pick") {
    count(3, 3, "pick PROPERTY VALUE (one of its drop-down values)");
    g.Kind = GestureKind::Pick;
    g.Property = w[1].Text;
    g.Text = w[2].Text;
  } else if (verb == "ellipsis") {
    count(2, 2, "ellipsis PROPERTY");
    g.Kind = GestureKind::Ellipsis;
    g.Property = w[1].Text;
  } else if (verb == "editor") {
    std::size_t at = 1;
    if (w.size() > 1 && !FindEditorAction(w[1])) g.Window = w[at++].Text;
    const EditorAction* action = at < w.size() ? FindEditorAction(w[at]) : nullptr;
    if (!action)
      throw SyntaxError(
          "usage: editor [COLLECTION] add|delete|up|down|close|select ROWS|key KEY|type TEXT");
    g.Kind = action->Kind;
    const std::size_t args = w.size() - at - 1;
    switch (g.Kind) {
      case GestureKind::EditorSelect:
        g.Rows = ParseRows(w, at + 1);
        break;
      case GestureKind::EditorKey:
      case GestureKind::EditorType:
        if (args != 1)
          throw SyntaxError(std::string("usage: editor [COLLECTION] ") + action->Word +
                            (g.Kind == GestureKind::EditorKey ? " KEY" : " TEXT"));
        g.Text = w[at + 1].Text;
        break;
      default:
        if (args != 0) throw SyntaxError(std::string("usage: editor [COLLECTION] ") + action->Word);
    }
  } else if (verb == "show") {
    count(1, 1, "show");
    g.Kind = GestureKind::Show;
  } else if (verb == "save") {
    count(1, 2, "save [FILE]");
    g.Kind = GestureKind::Save;
    if (w.size() == 2) g.Text = w[1].Text;
  } else {
    throw SyntaxError("unknown gesture '" + w[0].Text +
                      "' (drop, select, dblclick, delete, close-designer, inspect, set, values, "
                      "pick, ellipsis, editor, show, save)");
  }
  return g;
}

std::string FormatGesture(const Gesture& g) {
  auto editor = [&](const char* action) {
    return std::string("editor ") + (g.Window.empty() ? "" : Quoted(g.Window) + " ") + action;
  };
  switch (g.Kind) {
    case GestureKind::Drop:
      return "drop " + (g.Names.empty() ? std::string() : Quoted(g.Names[0])) +
             (g.Parent.empty() ? "" : " on " + Quoted(g.Parent));
    case GestureKind::Select: {
      std::string out = "select";
      for (const auto& n : g.Names) out += " " + Quoted(n);
      return out;
    }
    case GestureKind::DoubleClick:
      return "dblclick " + (g.Names.empty() ? std::string() : Quoted(g.Names[0]));
    case GestureKind::Delete:
      return "delete " + (g.Names.empty() ? std::string() : Quoted(g.Names[0]));
    case GestureKind::CloseDesigner:
      return "close-designer";
    case GestureKind::Inspect:
      return "inspect";
    case GestureKind::Set:
      return "set " + Quoted(g.Property) + (g.Text.empty() ? "" : " " + Quoted(g.Text));
    case GestureKind::Values:
      return "values " + Quoted(g.Property);
    case GestureKind::Pick:
      return "pick " + Quoted(g.Property) + " " + Quoted(g.Text);
    case GestureKind::Ellipsis:
      return "ellipsis " + Quoted(g.Property);
    case GestureKind::EditorAdd:
      return editor("add");
    case GestureKind::EditorDelete:
      return editor("delete");
    case GestureKind::EditorUp:
      return editor("up");
    case GestureKind::EditorDown:
      return editor("down");
    case GestureKind::EditorSelect: {
      std::string rows;
      if (g.Rows.All) rows = "all";
      for (const auto& r : g.Rows.Ranges)
        rows +=
            (rows.empty() ? "" : ",") +
            (r.First == r.Last ? IntToStr(r.First) : IntToStr(r.First) + "-" + IntToStr(r.Last));
      return editor("select") + " " + (rows.empty() ? "none" : rows);
    }
    case GestureKind::EditorKey:
      return editor("key") + " " + Quoted(g.Text);
    case GestureKind::EditorType:
      return editor("type") + " " + Quoted(g.Text);
    case GestureKind::EditorClose:
      return editor("close");
    case GestureKind::Show:
      return "show";
    case GestureKind::Save:
      return g.Text.empty() ? "save" : "save " + Quoted(g.Text);
  }
  return {};
}

ScriptError::ScriptError(std::string file, int line, std::string message,
                         std::string exceptionClass)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message),
      FFile(std::move(file)),
      FLine(line),
      FMessage(std::move(message)),
      FClass(std::move(exceptionClass)) {}

bool RunLine(session::DesignSession& session, std::string_view text, const std::string& file,
             int line, session::StepResult& step) {
  std::optional<Gesture> gesture;
  try {
    gesture = ParseGesture(text);
  } catch (const SyntaxError& e) {
    throw ScriptError(file, line, e.what());
  }
  if (!gesture) return false;
  try {
    step = session.Run(*gesture);
  } catch (const session::GestureError& e) {
    throw ScriptError(file, line, e.what());
  } catch (const session::PackageError& e) {
    throw ScriptError(file, line, e.what(), e.ClassName());
  }
  return true;
}

void RunScript(session::DesignSession& session, std::istream& in, const std::string& file,
               const StepHandler& onStep) {
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    session::StepResult step;
    if (RunLine(session, text, file, line, step) && onStep) onStep(line, step);
  }
}

}  // namespace host::script
