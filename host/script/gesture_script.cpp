/*
 * Turns script lines into gestures for a design session and gestures back into script lines. Split
 * cuts a line into words, ParseGesture finds the verb's entry in the session's gesture table, and
 * the Args value of that entry decides how the remaining words fill the Gesture. FormatGesture
 * switches over the same Args values in the other direction, so a change to an argument's form
 * belongs in both switches. RunScript passes lines to RunLine, which runs them and turns parser
 * and session errors into a ScriptError with file and line. No state is kept here between lines.
 */
#include "script/gesture_script.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <istream>
#include <vector>

#include "rtl/sysutils.h"
#include "session/gestures.h"

namespace host::script {

using session::Gesture;
using session::GestureKind;

namespace {

// Quoted records how the word was written, because quoting takes away a word's special meaning:
// 'on' in quotes is a plain argument, while a bare on can introduce a parent.
struct Word {
  std::string Text;
  bool Quoted = false;
};

// Scans once from left to right, and each pass of the outer loop skips one blank or takes one
// whole word. Quotes and # are special only where a word begins: a#b is one word, and so is it's.
// A blank or comment line gives an empty list.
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
      // Set even when nothing stands between the quotes, so '' still yields a word, an empty one,
      // and counts as an argument.
      w.Quoted = true;
      ++i;
      for (;;) {
        if (i >= line.size())
          throw SyntaxError(std::string("unterminated string: the closing ") + c + " is missing");
        // For 'it''s' the scan takes it, meets two quotes in a row, adds one of them and moves on
        // by two, then takes s and ends at the single closing quote. The result is it's.
        if (line[i] == c) {
          // The quote doubled is the quote itself: '' inside '...', "" inside "...".
          if (i + 1 < line.size() && line[i + 1] == c) {
            w.Text += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // Inside double quotes a backslash is dropped and the character after it taken as it
        // stands, so \" gives a quote and \n gives the letter n. Inside single quotes a backslash
        // is an ordinary character.
        if (c == '"' && line[i] == '\\' && i + 1 < line.size()) ++i;
        w.Text += line[i++];
      }
      // Without this check 'a'b would silently become two words. A comment directly behind the
      // closing quote is refused too; it needs a blank before it.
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

// The editor gesture a word names ("add" of "editor add"), or none.
const session::GestureSpec* FindEditorAction(const Word& w) {
  // A quoted word is never an action, which lets a script name a collection that is spelled like
  // one: in editor 'add' up the window is add and the action is up.
  if (w.Quoted) return nullptr;
  const session::GestureSpec* gesture = session::FindVerb("editor " + w.Text);
  return gesture && w.Text.find(' ') == std::string::npos ? gesture : nullptr;
}

// The words after "editor" that name an action: add|delete|...
std::string EditorActions() {
  std::string out;
  for (const session::GestureSpec& g : session::Gestures()) {
    const std::string_view verb = g.Verb;
    // The 7 is the length of "editor " with its blank, so "editor add" contributes add.
    if (verb.starts_with("editor ")) out += (out.empty() ? "" : "|") + std::string(verb.substr(7));
  }
  return out;
}

// The first words of every verb, each once: drop, select, ..., editor, ...
std::string Verbs() {
  std::vector<std::string> seen;
  for (const session::GestureSpec& g : session::Gestures()) {
    const std::string_view verb = g.Verb;
    // For a verb of one word find returns npos, and substr then takes the whole of it. All the
    // editor verbs shrink to the same first word, which is why the list is checked before adding.
    std::string first(verb.substr(0, verb.find(' ')));
    if (std::find(seen.begin(), seen.end(), first) == seen.end()) seen.push_back(first);
  }
  std::string out;
  for (const auto& v : seen) out += (out.empty() ? "" : ", ") + v;
  return out;
}

// A whole number of pixels, signed.
int Pixels(const Word& w, const char* what, const std::string& usage) {
  const std::string& t = w.Text;
  const std::size_t digits = t.size() - (t.starts_with('-') ? 1 : 0);
  if (digits == 0 || digits > 6 ||
      !std::all_of(t.end() - static_cast<std::ptrdiff_t>(digits), t.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    throw SyntaxError(std::string("bad ") + what + " '" + t +
                      "': a whole number of pixels (usage: " + usage + ")");
  return StrToInt(t);
}

// text is the number to read and word the whole script word it came from, which the message
// quotes. Nine digits at most keep the value below the limit of a 32-bit int.
int RowNumber(const std::string& text, const std::string& word) {
  if (text.empty() || text.size() > 9 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      }))
    throw SyntaxError("bad row '" + word + "': rows are numbers from 0, ranges 1-3, all or none");
  return StrToInt(text);
}

// Reads the words from index from onward as one list, split at blanks and commas alike: "1-3,5"
// gives the ranges 1 to 3 and 5 to 5, and so does "1-3, 5". Ranges stay in the order written, with
// duplicates and overlaps kept.
session::RowSelection ParseRows(const std::vector<Word>& words, std::size_t from) {
  session::RowSelection rows;
  if (from >= words.size())
    throw SyntaxError("editor select takes rows: 1,2,4 or 1-3 or all or none");
  // The words all and none count only when they stand alone; in a longer list they reach RowNumber
  // and are refused. The result for none has All unset and no ranges, which FormatGesture writes
  // as none again.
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
      // Empty parts are skipped, so a trailing comma or a comma between blanks does no harm.
      if (part.empty()) continue;
      const std::size_t dash = part.find('-');
      if (dash == std::string::npos) {
        const int row = RowNumber(part, words[i].Text);
        rows.Ranges.push_back({row, row});
      } else {
        // The split is at the first dash. "-3" leaves an empty first number and "1-2-3" leaves
        // "2-3" as the second, and RowNumber refuses both.
        const int first = RowNumber(part.substr(0, dash), words[i].Text);
        const int last = RowNumber(part.substr(dash + 1), words[i].Text);
        if (last < first) throw SyntaxError("bad range '" + part + "': the last row comes first");
        rows.Ranges.push_back({first, last});
      }
    }
  }
  // Reached without ranges when the words held nothing but commas or were empty.
  if (rows.Ranges.empty())
    throw SyntaxError("editor select takes rows: 1,2,4 or 1-3 or all or none");
  return rows;
}

// True for text that Split might not return as the same single word. An empty string needs quotes
// or it would vanish from the line. Quotes and # matter to Split only at the start of a word, but
// are quoted wherever they occur, which is harmless.
bool NeedsQuotes(const std::string& s) {
  if (s.empty()) return true;
  for (char c : s)
    if (std::isspace(static_cast<unsigned char>(c)) || c == '\'' || c == '"' || c == '#')
      return true;
  return false;
}

// Uses single quotes throughout, so the quote is the one character to double: it's becomes
// 'it''s'. Backslashes need no treatment, as Split reads them literally there.
std::string Quoted(const std::string& s) {
  if (!NeedsQuotes(s)) return s;
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// The first part settles the verb and moves at to the first argument; the switch then checks the
// number of arguments before it reads them. Each case may index w only as far as its count or loop
// condition has established.
std::optional<Gesture> ParseGesture(std::string_view line) {
  const std::vector<Word> w = Split(line);
  if (w.empty()) return std::nullopt;
  Gesture g;
  const session::GestureSpec* gesture = nullptr;
  std::size_t at = 1;  // the first argument
  if (!w[0].Quoted && SameText(w[0].Text, "editor")) {
    // A second word that is no action is taken as the collection. In editor Items add, Items goes
    // to Window, at moves to 2 and add is found there; in editor add, at stays at 1. A line that
    // ends before an action gets the usage message.
    if (w.size() > 1 && !FindEditorAction(w[1])) g.Window = w[at++].Text;
    gesture = at < w.size() ? FindEditorAction(w[at]) : nullptr;
    if (!gesture) throw SyntaxError("usage: editor [COLLECTION] " + EditorActions());
    ++at;
  } else {
    gesture = w[0].Quoted || w[0].Text.find(' ') != std::string::npos
                  ? nullptr
                  : session::FindVerb(w[0].Text);
    if (!gesture) throw SyntaxError("unknown gesture '" + w[0].Text + "' (" + Verbs() + ")");
  }
  g.Kind = gesture->Kind;
  const std::string usage = session::Usage(*gesture);
  const std::size_t args = w.size() - at;
  auto count = [&](std::size_t min, std::size_t max) {
    if (args < min || args > max) throw SyntaxError("usage: " + usage);
  };
  switch (gesture->Args) {
    case session::GestureArgs::None:
    case session::GestureArgs::Editor:
      count(0, 0);
      break;
    case session::GestureArgs::Name:
      count(1, 1);
      g.Names = {w[at].Text};
      break;
    case session::GestureArgs::Names:
      count(1, SIZE_MAX);
      for (std::size_t i = at; i < w.size(); ++i) g.Names.push_back(w[i].Text);
      break;
    case session::GestureArgs::Drop: {
      // drop CLASS [at X Y] [on PARENT], the two parts in either order.
      count(1, 6);
      g.Names = {w[at].Text};
      for (std::size_t i = at + 1; i < w.size();) {
        // The tests for !g.At and for enough words behind the keyword send a second at, or one
        // without both numbers, to the usage error below.
        if (!w[i].Quoted && SameText(w[i].Text, "at") && !g.At && i + 2 < w.size()) {
          g.At = session::GesturePoint{Pixels(w[i + 1], "X", usage), Pixels(w[i + 2], "Y", usage)};
          i += 3;
        } else if (!w[i].Quoted && (SameText(w[i].Text, "on") || SameText(w[i].Text, "onto")) &&
                   g.Parent.empty() && i + 1 < w.size()) {
          g.Parent = w[i + 1].Text;
          i += 2;
        } else {
          throw SyntaxError("usage: " + usage);
        }
      }
      break;
    }
    case session::GestureArgs::Move:
    case session::GestureArgs::Size: {
      // move NAME X Y [NAME X Y...], size NAME W H [NAME W H...]: each component to its own
      // place or size, the first one's in At or Extent, the others' in Places or Extents.
      count(3, SIZE_MAX);
      // Each component takes a name and two numbers, so seven arguments cannot be right. The check
      // also keeps w[i + 1] and w[i + 2] inside the list.
      if (args % 3 != 0) throw SyntaxError("usage: " + usage);
      const bool move = gesture->Args == session::GestureArgs::Move;
      const char* first = move ? "X" : "width";
      const char* second = move ? "Y" : "height";
      for (std::size_t i = at; i < w.size(); i += 3) {
        g.Names.push_back(w[i].Text);
        const session::GesturePoint p{Pixels(w[i + 1], first, usage),
                                      Pixels(w[i + 2], second, usage)};
        // In move A 1 2 B 3 4 the point 1 2 goes to At and 3 4 to Places[0], so the component
        // Names[i] has its point in Places[i - 1] for i above 0. FormatGesture relies on the same
        // shift.
        if (i > at)
          (move ? g.Places : g.Extents).push_back(p);
        else if (move)
          g.At = p;
        else
          g.Extent = p;
      }
      break;
    }
    case session::GestureArgs::Bounds:
      count(5, 5);
      g.Names = {w[at].Text};
      g.At = session::GesturePoint{Pixels(w[at + 1], "X", usage), Pixels(w[at + 2], "Y", usage)};
      g.Extent = {Pixels(w[at + 3], "width", usage), Pixels(w[at + 4], "height", usage)};
      break;
    case session::GestureArgs::Property:
      count(1, 1);
      g.Property = w[at].Text;
      break;
    case session::GestureArgs::PropertyValue:
      // `set PROPERTY` alone is Enter on an empty row (an event row makes its handler).
      count(g.Kind == GestureKind::Set ? 1 : 2, 2);
      g.Property = w[at].Text;
      g.Text = args > 1 ? w[at + 1].Text : std::string();
      break;
    case session::GestureArgs::OptionalText:
      count(0, 1);
      if (args == 1) g.Text = w[at].Text;
      break;
    case session::GestureArgs::EditorRows:
      g.Rows = ParseRows(w, at);
      break;
    case session::GestureArgs::EditorCount:
      count(0, 1);
      // Without the argument Count keeps the value a new Gesture has. Zero passes the digit test,
      // so it is refused by its value.
      if (args == 1) {
        const std::string& t = w[at].Text;
        if (t.empty() || t.size() > 6 ||
            !std::all_of(t.begin(), t.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
            StrToInt(t) < 1)
          throw SyntaxError("bad N '" + t + "': a number of places, 1 or more (usage: " + usage +
                            ")");
        g.Count = StrToInt(t);
      }
      break;
    case session::GestureArgs::EditorText:
      count(1, 1);
      g.Text = w[at].Text;
      break;
    case session::GestureArgs::Clipboard:
    case session::GestureArgs::EditorClipboard: {
      // copy [--to FILE]; paste [on PARENT] [--from FILE], the parts in either order; an
      // editor window's copy and paste take the file alone.
      const bool paste = g.Kind == GestureKind::Paste || g.Kind == GestureKind::EditorPaste;
      const char* fileWord = paste ? "--from" : "--to";
      // Remembers that a file word was seen, apart from g.Text, so that a second --from is refused
      // and an empty file name can be told from no file at all.
      bool file = false;
      for (std::size_t i = at; i < w.size();) {
        if (!w[i].Quoted && SameText(w[i].Text, fileWord) && !file && i + 1 < w.size()) {
          g.Text = w[i + 1].Text;
          file = true;
          i += 2;
        } else if (g.Kind == GestureKind::Paste && !w[i].Quoted && SameText(w[i].Text, "on") &&
                   g.Parent.empty() && i + 1 < w.size()) {
          g.Parent = w[i + 1].Text;
          i += 2;
        } else {
          throw SyntaxError("usage: " + usage);
        }
      }
      // An empty Text is how a gesture without a file looks, so --to '' is an error instead of a
      // copy that quietly ignores the option.
      if (file && g.Text.empty()) throw SyntaxError("usage: " + usage);
      break;
    }
  }
  return g;
}

// Starts from the verb in the table and appends the arguments, quoting names and texts where Split
// needs it. Missing positions are written as default points, so every name in a move or size still
// has its two numbers.
std::string FormatGesture(const Gesture& g) {
  const session::GestureSpec& gesture = session::SpecOf(g.Kind);
  std::string out = gesture.Verb;
  // Words are appended one by one: GCC 12 at -O3 misreads sums of a literal and a temporary
  // string as overlapping copies (-Wrestrict).
  auto word = [&](std::string_view w) {
    out += ' ';
    out += w;
  };
  auto quoted = [&](const std::string& w) { word(Quoted(w)); };
  auto name = [&] {
    if (!g.Names.empty()) quoted(g.Names[0]);
  };
  auto point = [&](const session::GesturePoint& p) {
    word(IntToStr(p.X));
    word(IntToStr(p.Y));
  };
  // out holds just the verb here, so its first blank is the one inside "editor add", and inserting
  // there gives "editor Items add". This has to come before any argument is appended. One-word
  // verbs have no place for a window.
  if (!g.Window.empty() && out.find(' ') != std::string::npos) {
    std::string window = " ";
    window += Quoted(g.Window);
    out.insert(out.find(' '), window);
  }
  switch (gesture.Args) {
    case session::GestureArgs::None:
    case session::GestureArgs::Editor:
      break;
    case session::GestureArgs::Name:
      name();
      break;
    case session::GestureArgs::Names:
      for (const auto& n : g.Names) quoted(n);
      break;
    case session::GestureArgs::Drop:
      name();
      if (g.At) {
        word("at");
        point(*g.At);
      }
      if (!g.Parent.empty()) {
        word("on");
        quoted(g.Parent);
      }
      break;
    case session::GestureArgs::Move:
      for (std::size_t i = 0; i < g.Names.size(); ++i) {
        quoted(g.Names[i]);
        if (i == 0)
          point(g.At.value_or(session::GesturePoint{}));
        else
          point(i - 1 < g.Places.size() ? g.Places[i - 1] : session::GesturePoint{});
      }
      break;
    case session::GestureArgs::Size:
      for (std::size_t i = 0; i < g.Names.size(); ++i) {
        quoted(g.Names[i]);
        if (i == 0)
          point(g.Extent);
        else
          point(i - 1 < g.Extents.size() ? g.Extents[i - 1] : session::GesturePoint{});
      }
      break;
    case session::GestureArgs::Bounds:
      name();
      point(g.At.value_or(session::GesturePoint{}));
      point(g.Extent);
      break;
    case session::GestureArgs::Property:
      quoted(g.Property);
      break;
    case session::GestureArgs::PropertyValue:
      quoted(g.Property);
      // set with an empty text is written without a value, which ParseGesture reads back as the
      // empty text. The other kinds require two arguments, so they get a visible ''.
      if (!g.Text.empty() || g.Kind != GestureKind::Set) quoted(g.Text);
      break;
    case session::GestureArgs::OptionalText:
      if (!g.Text.empty()) quoted(g.Text);
      break;
    case session::GestureArgs::EditorRows: {
      std::string rows;
      if (g.Rows.All) rows = "all";
      for (const auto& r : g.Rows.Ranges) {
        if (!rows.empty()) rows += ',';
        rows += IntToStr(r.First);
        // A range of one row is written as a single number: 1 to 3 and 5 to 5 become "1-3,5".
        if (r.First != r.Last) {
          rows += '-';
          rows += IntToStr(r.Last);
        }
      }
      word(rows.empty() ? std::string("none") : rows);
      break;
    }
    case session::GestureArgs::EditorCount:
      if (g.Count != 1) word(IntToStr(g.Count));
      break;
    case session::GestureArgs::EditorText:
      quoted(g.Text);
      break;
    case session::GestureArgs::Clipboard:
    case session::GestureArgs::EditorClipboard:
      if (!g.Parent.empty()) {
        word("on");
        quoted(g.Parent);
      }
      if (!g.Text.empty()) {
        word(g.Kind == GestureKind::Paste || g.Kind == GestureKind::EditorPaste ? "--from"
                                                                                : "--to");
        quoted(g.Text);
      }
      break;
  }
  return out;
}

// The base class is constructed before the members, so the full message is put together while file
// and message still hold their text; the moves come after.
ScriptError::ScriptError(std::string file, int line, std::string message,
                         std::string exceptionClass)
    : std::runtime_error(file + ":" + std::to_string(line) + ": " + message),
      FFile(std::move(file)),
      FLine(line),
      FMessage(std::move(message)),
      FClass(std::move(exceptionClass)) {}

// Parsing and running have separate try blocks, so a line that does not parse never reaches the
// session. Only errors of package code pass on a class name. Other exceptions leave unchanged, and
// step is assigned only when Run returns.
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

// Blank and comment lines count towards the line number but bring no call of onStep. Gestures that
// ran before a failing line are not undone here. onStep may be empty.
void RunScript(session::DesignSession& session, std::istream& in, const std::string& file,
               const StepHandler& onStep) {
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    // getline removes only the line feed, so a script with Windows line ends would otherwise keep
    // a carriage return, which would end up in an unterminated or oddly read last word.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    session::StepResult step;
    if (RunLine(session, text, file, line, step) && onStep) onStep(line, step);
  }
}

}  // namespace host::script
