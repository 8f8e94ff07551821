#include "cli/design_command.h"

#include <unistd.h>

// clang-format off
#include <cstdio>
#include <editline/readline.h>
// clang-format on

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/documents.h"
#include "cli/pictures.h"
#include "cli/session_start.h"
#include "ide.h"
#include "script/gesture_script.h"
#include "session/design_session.h"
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
      out << "  inspector:" << (c.Items.empty() ? " (no rows)" : "") << "\n";
      for (const auto& r : c.Items) out << "    " << r << "\n";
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
    case ChangeKind::EditorRows:
      out << "  " << WindowName(c.Subject) << " rows:" << (c.Items.empty() ? " (none)" : "")
          << "\n";
      PrintRows(out, c.Items, {}, "    ");
      break;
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
  for (const Change& c : step.Changes) PrintChange(out, c);
  // A gesture that asks for nothing to be shown says when it did nothing at all.
  const session::GestureKind kind = step.Done.Kind;
  if (step.Changes.empty() && kind != session::GestureKind::Inspect &&
      kind != session::GestureKind::Values && kind != session::GestureKind::Show &&
      kind != session::GestureKind::Copy)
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
  Printer(Output& out, bool headers) : FOut(out), FHeaders(headers) {}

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
      const json body = session::ToJson(step);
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

  // What the session says beside a step's changes (a unit it cannot follow, ...), on stderr.
  static void Notes(const std::vector<std::string>& notes) {
    for (const std::string& note : notes) std::cerr << "idehost: " << note << "\n";
  }

  // At the prompt an error does not end the command: it is said and the prompt goes on.
  void Error(const std::string& message) {
    std::cerr << "idehost: " << message << "\n";
    if (FOut.Json()) FOut.Line(ErrorDocument(message, kExitFailure));
  }

 private:
  Output& FOut;
  bool FHeaders;
};

// The prompt: a gesture a line with line editing and history; a gesture that cannot run
// says why and the prompt goes on.
void Prompt(session::DesignSession& session, Printer& printer,
            const std::function<json(int line)>& pictures) {
  // The line editor takes characters beyond ASCII only in a locale that has them: the
  // user's, else C.UTF-8 (under the C locale it dropped them: 'Grüße' came out 'Gre').
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "") || MB_CUR_MAX == 1) std::setlocale(LC_CTYPE, "C.UTF-8");
  struct RestoreLocale {
    std::string Name;
    ~RestoreLocale() { std::setlocale(LC_CTYPE, Name.c_str()); }
  } restore{before};
  using_history();
  const std::string prompt = session.File().filename().string() + "> ";
  for (int line = 1;; ++line) {
    std::unique_ptr<char, void (*)(void*)> text(readline(prompt.c_str()), &std::free);
    if (!text) break;
    const std::string entry = text.get();
    if (entry == "quit" || entry == "exit") break;
    if (entry.find_first_not_of(" \t") != std::string::npos) add_history(entry.c_str());
    try {
      StepResult step;
      if (script::RunLine(session, entry, "<prompt>", line, step))
        printer.Step("<prompt>", line, step, pictures(line));
    } catch (const script::ScriptError& e) {
      printer.Error(e.what());
    } catch (const CommandError& e) {
      printer.Error(e.what());  // a picture that could not be written
    }
  }
}

}  // namespace

void RunDesign(const DesignCommand& command, Output& out) {
  out.PrintLines();
  Printer printer(out, true);
  const std::string form = command.Form;

  std::ifstream scriptFile;
  std::istream* input = nullptr;
  std::string scriptName;
  if (command.Script && *command.Script != "-") {
    // A folder opens as a stream that reads nothing: it would run no gesture at all.
    std::error_code ec;
    if (fs::is_directory(*command.Script, ec))
      throw CommandError(*command.Script + ": cannot read the script: it is a folder");
    scriptFile.open(*command.Script, std::ios::binary);
    if (!scriptFile) throw CommandError(*command.Script + ": cannot read the script");
    input = &scriptFile;
    scriptName = *command.Script;
  } else if (command.Script || !::isatty(STDIN_FILENO)) {
    input = &std::cin;
    scriptName = "<stdin>";
  }

  StartedSession started(command.Session, form);
  session::DesignSession* session = &started.session();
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
      throw CommandError(e.what());
    }
  } else {
    Printer echoless(out, false);  // the prompt shows the line already
    Prompt(*session, echoless, pictures);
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
