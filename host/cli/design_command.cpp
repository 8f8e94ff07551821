#include "cli/design_command.h"

#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "cli/completion.h"
#include "cli/documents.h"
#include "cli/line_editor.h"
#include "cli/pictures.h"
#include "cli/session_start.h"
#include "ide.h"
#include "rtl/sysutils.h"
#include "script/gesture_script.h"
#include "session/design_session.h"
#include "session/gestures.h"
#include "session/session_json.h"

namespace host::cli {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using session::Change;
using session::ChangeKind;
using session::DesignState;
using session::StepResult;

namespace {

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

std::string List(const std::vector<std::string>& items) {
  if (items.empty()) return "(none)";
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

std::string RowList(const std::vector<int>& rows) {
  if (rows.empty()) return "(none)";
  std::string out;
  for (int r : rows) out += (out.empty() ? "" : ", ") + std::to_string(r);
  return out;
}

std::string WindowName(const std::string& collection) {
  return "editor " + (collection.empty() ? std::string("(collection gone)") : collection);
}

void PrintRows(std::ostream& out, const std::vector<std::string>& rows,
               const std::vector<int>& selected, const char* indent) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool on =
        std::find(selected.begin(), selected.end(), static_cast<int>(i)) != selected.end();
    out << indent << (on ? "* " : "  ") << i << "  " << rows[i] << "\n";
  }
}

void PrintChange(std::ostream& out, const Change& c) {
  switch (c.Kind) {
    case ChangeKind::ComponentAdded:
      out << "  added " << c.Subject << ": " << c.Value
          << (c.Parent.empty() ? "" : " on " + c.Parent) << "\n";
      break;
    case ChangeKind::ComponentRemoved:
      out << "  deleted " << c.Subject << "\n";
      break;
    case ChangeKind::Bounds:
      out << "  " << c.Subject << " at " << c.Bounds.Left << ", " << c.Bounds.Top << ", "
          << c.Bounds.Width << " x " << c.Bounds.Height << " (was " << c.OldBounds.Left << ", "
          << c.OldBounds.Top << ", " << c.OldBounds.Width << " x " << c.OldBounds.Height << ")\n";
      break;
    case ChangeKind::Selection:
      out << "  selection: " << List(c.Items) << "\n";
      break;
    case ChangeKind::Inspector:
      out << "  inspector:" << (c.Inspector.empty() ? " (no rows)" : "") << "\n";
      for (const auto& r : c.Inspector) out << "    " << r.Name << " = " << r.Value << "\n";
      break;
    case ChangeKind::Property:
      out << "  " << c.Subject << " = " << c.Value << " (was " << c.Old << ")\n";
      break;
    case ChangeKind::EditorOpened:
      out << "  " << WindowName(c.Subject) << " opened: " << Quote(c.Caption) << ", "
          << c.Items.size() << (c.Items.size() == 1 ? " row" : " rows") << ", status "
          << Quote(c.Value) << "\n";
      PrintRows(out, c.Items, c.Rows, "    ");
      break;
    case ChangeKind::EditorClosed:
      out << "  " << WindowName(c.Subject) << " closed\n";
      break;
    case ChangeKind::EditorRows: {
      // Only the rows that came, went or changed their text; show prints them all.
      std::size_t was = c.Items.size();
      for (const session::RowEdit& e : c.RowEdits) {
        if (e.Edit == session::RowEdit::What::Added) --was;
        if (e.Edit == session::RowEdit::What::Removed) ++was;
      }
      out << "  " << WindowName(c.Subject) << " rows: " << c.Items.size();
      if (was != c.Items.size()) out << " (was " << was << ")";
      out << "\n";
      for (const session::RowEdit& e : c.RowEdits) {
        const char mark = e.Edit == session::RowEdit::What::Added     ? '+'
                          : e.Edit == session::RowEdit::What::Removed ? '-'
                                                                      : '~';
        out << "    " << mark << " " << e.Row << "  " << e.Caption;
        if (e.Edit == session::RowEdit::What::Relabelled) out << " (was " << e.Old << ")";
        out << "\n";
      }
      break;
    }
    case ChangeKind::EditorSelection:
      out << "  " << WindowName(c.Subject) << " selected rows: " << RowList(c.Rows) << "\n";
      break;
    case ChangeKind::EditorButtons: {
      out << "  " << WindowName(c.Subject) << " buttons:";
      for (const session::ToolButtonState& b : c.Buttons)
        if (b.Separator)
          out << " |";
        else
          out << " " << Quote(b.Hint.empty() ? b.Caption : b.Hint)
              << (b.Enabled ? "" : " (disabled)");
      out << "\n";
      break;
    }
    case ChangeKind::EditorStatus:
      out << "  " << WindowName(c.Subject) << " status: " << Quote(c.Value) << "\n";
      break;
    case ChangeKind::Foreground:
      out << "  " << WindowName(c.Subject) << " comes to the front\n";
      break;
    case ChangeKind::ModalEdit:
      out << "  designer modal edit: " << Quote(c.Value) << "\n";
      break;
    case ChangeKind::Modified:
      out << (c.Value == "true" ? "  form modified\n" : "  form unmodified\n");
      break;
    case ChangeKind::DesignerClosed:
      out << "  designer closed\n";
      break;
    case ChangeKind::Saved:
      out << "  saved " << c.Value << "\n";
      break;
  }
}

void PrintState(std::ostream& out, const DesignState& s) {
  out << "  form " << s.Form << ": " << s.FormClass;
  if (s.DesignedOn != s.FormClass) out << " (designed on " << s.DesignedOn << ")";
  out << ", " << s.File << (s.Open ? "" : ", designer closed") << (s.Modified ? ", modified" : "")
      << "\n";
  out << "  components:\n";
  for (const auto& c : s.Components)
    out << "    " << c.Name << ": " << c.Class << (c.Parent.empty() ? "" : " on " + c.Parent)
        << "\n";
  out << "  selection: " << List(s.Selection) << "\n";
  out << "  inspector:" << (s.Inspector.empty() ? " (no rows)" : "") << "\n";
  for (const auto& r : s.Inspector) out << "    " << r.Name << " = " << r.Value << "\n";
  for (const auto& e : s.Editors) {
    out << "  " << WindowName(e.Collection) << (e.Foreground ? " (front)" : "") << ": "
        << Quote(e.Caption) << ", status " << Quote(e.Status) << "\n";
    PrintRows(out, e.Rows, e.Selected, "    ");
  }
}

void PrintStep(std::ostream& out, const StepResult& step) {
  const session::GestureKind kind = step.Done.Kind;
  // A copy leaves the form as it is: it says where the text went.
  const bool copies = kind == session::GestureKind::Copy || kind == session::GestureKind::Cut ||
                      kind == session::GestureKind::EditorCopy;
  if (copies)
    out << "  copied to " << (step.Done.Text.empty() ? "the clipboard" : step.Done.Text) << "\n";
  for (const Change& c : step.Changes) PrintChange(out, c);
  // A gesture that asks for nothing to be shown says when it did nothing at all.
  if (step.Changes.empty() && !copies && kind != session::GestureKind::Inspect &&
      kind != session::GestureKind::Values && kind != session::GestureKind::Show)
    out << "  (no change)\n";
  if (step.Done.Kind == session::GestureKind::Inspect) {
    out << "  inspector:" << (step.Rows.empty() ? " (no rows)" : "") << "\n";
    for (const auto& r : step.Rows) out << "    " << r.Name << " = " << r.Value << "\n";
  }
  if (step.Done.Kind == session::GestureKind::Values)
    out << "  values: " << List(step.Values) << "\n";
  if (step.State) PrintState(out, *step.State);
}

class Printer {
 public:
  Printer(Output& out, session::DesignSession& session, bool headers)
      : FOut(out), FSession(session), FHeaders(headers) {}

  // pictures: the files --pictures wrote after the step; null without --pictures.
  void Step(const std::string& file, int line, const StepResult& step,
            const json& pictures = nullptr) {
    std::ostream& text = FOut.Text();
    Notes(step.Notes);
    if (FOut.Json()) {
      json j = Document("designStep");
      j["file"] = file;
      j["line"] = line > 0 ? json(line) : json(nullptr);
      j["gesture"] = script::FormatGesture(step.Done);
      const json body = session::ToJson(WithDropDownValues(step));
      for (auto it = body.begin(); it != body.end(); ++it) j[it.key()] = *it;
      if (!pictures.is_null()) j["pictures"] = pictures;
      FOut.Line(j);
    } else {
      if (FHeaders)
        text << file << (line > 0 ? ":" + std::to_string(line) : "") << ": "
             << script::FormatGesture(step.Done) << "\n";
      PrintStep(text, step);
      for (const auto& p : pictures) text << "  picture " << p["file"].get<std::string>() << "\n";
    }
    text.flush();
  }

  // The step with the drop-down values of its inspector rows, which a JSON row carries.
  StepResult WithDropDownValues(const StepResult& step) const {
    StepResult out = step;
    FSession.AddDropDownValues(out.Rows);
    for (Change& c : out.Changes)
      if (c.Kind == ChangeKind::Inspector) FSession.AddDropDownValues(c.Inspector.Edit());
    if (out.State) FSession.AddDropDownValues(out.State->Inspector);
    return out;
  }

  // What the session says beside a step's changes (a unit it cannot follow, ...), on stderr.
  static void Notes(const std::vector<std::string>& notes) {
    for (const std::string& note : notes) std::cerr << "idehost: " << note << "\n";
  }

  // At the prompt an error does not end the command: it is said and the prompt goes on.
  void Error(const std::string& message, const std::string& file = {}, int line = 0) {
    std::cerr << "idehost: " << message << "\n";
    if (FOut.Json()) FOut.Line(ErrorDocument(message, kExitFailure, file, line));
  }

 private:
  Output& FOut;
  session::DesignSession& FSession;
  bool FHeaders;
};

// "help": every gesture with its line of help; "help GESTURE": that one.
// Empty when there is no such gesture.
std::string PromptHelp(const std::string& topic) {
  // The prompt's own words, after the gestures.
  struct Own {
    const char* Usage;
    const char* Help;
    const char* Alias;
  };
  static constexpr Own kOwn[] = {
      {"help [GESTURE]", "this help", nullptr},
      {"quit", "leave (asks whether to save a modified form)", "exit"},
  };
  std::vector<std::pair<std::string, std::string>> shown;  // usage, help
  for (const session::GestureSpec& g : session::Gestures()) {
    const std::string verb = g.Verb;
    // "help editor" shows every editor gesture, "help editor add" the one.
    if (topic.empty() || SameText(topic, verb) || (g.Alias && SameText(topic, g.Alias)) ||
        (verb.size() > topic.size() && verb[topic.size()] == ' ' &&
         SameText(verb.substr(0, topic.size()), topic)))
      shown.emplace_back(session::Usage(g), g.Help);
  }
  for (const Own& own : kOwn) {
    const std::string usage = own.Usage;
    if (topic.empty() || SameText(topic, usage.substr(0, usage.find(' '))) ||
        (own.Alias && SameText(topic, own.Alias)))
      shown.emplace_back(usage, own.Help);
  }
  std::size_t width = 0;
  for (const auto& [usage, help] : shown) width = std::max(width, usage.size());
  std::string out;
  for (const auto& [usage, help] : shown) {
    out += "  ";
    out += usage;
    out.append(width - usage.size() + 2, ' ');
    out += help;
    out += "\n";
  }
  return out;
}

// The words of a line, one blank between them.
std::string WordsOf(const std::string& line) {
  std::istringstream in(line);
  std::string out;
  for (std::string w; in >> w;) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

// Typed text outside ASCII reaches the session as UTF-8 only when the line editor reads
// characters of a UTF-8 locale; the C locale would drop every byte above 127.
class Utf8Input {
 public:
  Utf8Input() {
    const char* was = std::setlocale(LC_CTYPE, nullptr);
    FWas = was ? was : "C";
    if (!IsUtf8(std::setlocale(LC_CTYPE, ""))) IsUtf8(std::setlocale(LC_CTYPE, "C.UTF-8"));
  }
  ~Utf8Input() { std::setlocale(LC_CTYPE, FWas.c_str()); }
  Utf8Input(const Utf8Input&) = delete;
  Utf8Input& operator=(const Utf8Input&) = delete;

 private:
  static bool IsUtf8(const char* set) {
    if (!set) return false;
    const std::string codeset = ::nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8";
  }
  std::string FWas;
};

enum class Leave { Yes, No };

// How long the save question waits for its answer once the input has ended: a terminal
// fed from a file ends its input once and then sends nothing more, and a prompt must not
// wait for it forever. A person answers well within it.
constexpr std::chrono::seconds kAnswerAfterTheEnd{30};

// Leaving with a modified form asks whether to save it first; cancel goes back to the
// prompt. inputEnded: the question comes at the end of input, and the end of input again
// (or no answer in time) leaves the form unsaved.
Leave AskToLeave(LineEditor& editor, session::DesignSession& session, Printer& printer, int line,
                 bool inputEnded) {
  if (!session.IsModified()) return Leave::Yes;
  const std::string question =
      "Save changes to " + session.File().filename().string() + "? [y]es/[n]o/[c]ancel ";
  for (;;) {
    std::string a;
    const LineEditor::Got got = editor.Read(
        question, a,
        inputEnded ? std::optional<std::chrono::milliseconds>(kAnswerAfterTheEnd) : std::nullopt);
    if (got == LineEditor::Got::Interrupt) return Leave::No;  // Ctrl+C at the question: cancel
    if (got == LineEditor::Got::End || got == LineEditor::Got::Silence) {
      // Nothing more to answer with: the form stays unsaved, and leaving says so.
      std::cout << (got == LineEditor::Got::Silence ? "\n(no answer)\n" : "\n");
      std::cout.flush();
      return Leave::Yes;
    }
    a = WordsOf(a);
    if (SameText(a, "y") || SameText(a, "yes")) {
      try {
        StepResult step;
        if (script::RunLine(session, "save", "<prompt>", line, step))
          printer.Step("<prompt>", line, step);
        return Leave::Yes;
      } catch (const script::ScriptError& e) {
        printer.Error(e.what(), e.File(), e.Line());
        return Leave::No;  // not saved: the form is still there to save elsewhere
      } catch (const std::exception& e) {
        printer.Error(e.what());
        return Leave::No;
      }
    }
    if (SameText(a, "n") || SameText(a, "no")) return Leave::Yes;
    if (SameText(a, "c") || SameText(a, "cancel")) return Leave::No;
  }
}

// The prompt: a gesture a line with line editing, history and Tab completion; a gesture
// that cannot run says why and the prompt goes on. Ctrl+C clears a line being typed.
// askToLeave: quit, exit, end of input and Ctrl+C on an empty line ask whether to save a
// modified form.
void Prompt(session::DesignSession& session, const std::vector<std::string>& palette,
            Printer& printer, const std::function<json(int line)>& pictures, bool askToLeave) {
  Utf8Input utf8;  // before the editor, which reads characters in the locale's encoding
  LineEditor editor([&](const std::string& before, const std::string& word) {
    return Completions(session, palette, before, word);
  });

  for (int line = 1;; ++line) {
    // The file the session designs: a save under another name moves it there.
    const std::string prompt = session.File().filename().string() + "> ";
    std::string entry;
    const LineEditor::Got got = editor.Read(prompt, entry);
    if (got != LineEditor::Got::Line) {
      const bool ended = got == LineEditor::Got::End;
      if (ended) std::cout << "\n";  // Ctrl+D leaves the cursor after the prompt
      std::cout.flush();
      if (!askToLeave || AskToLeave(editor, session, printer, line, ended) == Leave::Yes) break;
      continue;
    }
    // The prompt's own words, in any letter case, with blanks around them as Tab leaves them.
    const std::string words = WordsOf(entry);
    const std::string first = words.substr(0, words.find(' '));
    if (SameText(words, "quit") || SameText(words, "exit")) {
      if (!askToLeave || AskToLeave(editor, session, printer, line, false) == Leave::Yes) break;
      continue;
    }
    if (entry.find_first_not_of(" \t") != std::string::npos) editor.Remember(entry);
    try {
      if (SameText(first, "help")) {
        const std::string topic = words.size() > 5 ? words.substr(5) : std::string();
        const std::string help = PromptHelp(topic);
        if (help.empty())
          printer.Error("help: unknown gesture '" + topic + "' ('help' lists every gesture)");
        std::cout << help;
        std::cout.flush();
        continue;
      }
      StepResult step;
      if (script::RunLine(session, entry, "<prompt>", line, step))
        printer.Step("<prompt>", line, step, pictures(line));
    } catch (const script::ScriptError& e) {
      printer.Error(e.what(), e.File(), e.Line());
    } catch (const CommandError& e) {
      printer.Error(e.what());  // a picture that could not be written
    }
  }
}

}  // namespace

void RunDesign(const DesignCommand& command, Output& out) {
  out.PrintLines();
  const std::string form = command.Form;

  std::ifstream scriptFile;
  std::istream* input = nullptr;
  std::string scriptName;
  if (command.Script && *command.Script != "-") {
    // A folder opens as a stream that reads nothing: it would run no gesture at all.
    std::error_code ec;
    if (fs::is_directory(*command.Script, ec))
      throw CommandError(*command.Script + ": cannot read the script: it is a folder",
                         *command.Script, 0);
    scriptFile.open(*command.Script, std::ios::binary);
    if (!scriptFile)
      throw CommandError(*command.Script + ": cannot read the script", *command.Script, 0);
    input = &scriptFile;
    scriptName = *command.Script;
  } else if (command.Script || !::isatty(STDIN_FILENO)) {
    input = &std::cin;
    scriptName = "<stdin>";
  }

  StartedSession started(command.Session, form);
  session::DesignSession* session = &started.session();
  Printer printer(out, *session, true);
  Printer::Notes(session->OpeningNotes());

  // --pictures: the folder is made before any gesture runs, and each step's windows are
  // drawn right after it, named by its line.
  if (command.Pictures) {
    try {
      MakePictureFolder(*command.Pictures);
    } catch (const std::exception& e) {
      throw CommandError(e.what());
    }
  }
  auto pictures = [&](int line) -> json {
    if (!command.Pictures) return nullptr;
    try {
      return WriteStepPictures(*session, started.ide().registries().Palette, *command.Pictures,
                               line);
    } catch (const std::exception& e) {
      throw CommandError(e.what());  // it names the file
    }
  };

  if (input) {
    try {
      script::RunScript(*session, *input, scriptName, [&](int line, const StepResult& step) {
        printer.Step(scriptName, line, step, pictures(line));
      });
    } catch (const script::ScriptError& e) {
      throw CommandError(e.what(), e.File(), e.Line());
    }
  } else {
    Printer echoless(out, *session, false);  // the prompt shows the line already
    std::vector<std::string> palette;        // what drop takes, as the page's palette offers it
    for (const web::PalettePage& page : PaletteOf(started.ide()))
      palette.insert(palette.end(), page.Classes.begin(), page.Classes.end());
    Prompt(*session, palette, echoless, pictures, !command.Save);
  }

  if (command.Save) {
    session::Gesture save;
    save.Kind = session::GestureKind::Save;
    save.Text = command.SaveFile.value_or("");
    try {
      printer.Step("--save", 0, session->Run(save));
    } catch (const session::GestureError& e) {
      throw CommandError(std::string("--save: ") + e.what());
    }
  }
  if (session->IsModified())
    std::cerr << "idehost: " << session->File().string()
              << ": the form was modified and not saved; the file is unchanged\n";
}

}  // namespace host::cli
