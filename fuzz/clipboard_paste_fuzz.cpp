// What a clipboard hands a design session, on arbitrary text: a session on a small form with
// a list view, an editor window open on its groups (whose items hold items of their own),
// takes the input once as components (`paste`) and once as collection items (`editor
// paste`). Besides a crash, a leak or undefined behaviour, a finding is:
// - a refusal that is not one line, or that comes from outside the platform (a standard
//   library exception: a fault of the reading code, not an answer to the text);
// - text refused that changed the form's saved bytes or made a step of the history;
// - text taken whose step undo does not take back to the bytes before it;
// - text taken that, copied back out, pasted again in its place and copied once more, does
//   not give the very same text: what a paste makes of its input, a copy writes and a paste
//   of that reads again as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "ide.h"
#include "script/gesture_script.h"
#include "session/design_session.h"

namespace {

namespace fs = std::filesystem;
using host::session::DesignSession;
using host::session::GestureError;
using host::session::PackageError;

const char* const kForm =
    "object Form1: TForm\n"
    "  Caption = 'Paste'\n"
    "  object LumoListview1: TLumoListview\n"
    "    Groups = <\n"
    "      item\n"
    "        Caption = 'A'\n"
    "        Items = <\n"
    "          item\n"
    "            Caption = 'a' +\n"
    "              '1'\n"
    "          end>\n"
    "      end\n"
    "      item\n"
    "        Caption = 'B'\n"
    "        ImageIndex = $02\n"
    "      end>\n"
    "  end\n"
    "  object LumoListview2: TLumoListview\n"
    "    Left = 220\n"
    "  end\n"
    "end\n";

// A broken promise: says which, then aborts (libFuzzer keeps the input).
void Fail(int line) {
  std::fprintf(stderr, "clipboard_paste_fuzz: check at line %d failed\n", line);
  std::abort();
}
#define Check(ok) ((ok) ? void() : Fail(__LINE__))

struct Bench {
  host::Ide Ide;
  fs::path Dir;
  std::unique_ptr<DesignSession> Session;
  std::string Base;  // the form's saved bytes with nothing pasted

  Bench() {
    char folder[] = "/tmp/clipboard-paste-fuzz-XXXXXX";
    Check(mkdtemp(folder) != nullptr);
    Dir = folder;
    static fs::path made;  // gone again when the fuzzer ends
    made = Dir;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(made, ec);
    });
    Ide.LoadDefaultPackages(IDE_BIN_DIR);
    const fs::path form = Dir / "Unit1.dfm";
    std::ofstream(form, std::ios::binary) << kForm;
    Session = std::make_unique<DesignSession>(Ide, form);
    Run("dblclick LumoListview1");  // the editor window on LumoListview1.Groups
    Base = Saved();
    Check(Base == kForm);
  }

  void Run(const std::string& line) {
    std::optional<host::session::Gesture> g = host::script::ParseGesture(line);
    Check(g.has_value());
    Session->Run(*g);
  }

  std::string Saved() {
    const fs::path file = Dir / "saved.dfm";
    Run("save " + file.string());
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Runs the paste; false when it is refused, in one line from the platform or the session.
  bool Paste(const std::string& line, const std::string& text) {
    Session->SetClipboard(text);
    try {
      Run(line);
      return true;
    } catch (const GestureError& e) {
      const std::string_view message = e.what();
      Check(!message.empty() && message.find('\n') == std::string_view::npos);
    } catch (const PackageError& e) {
      Check(!e.Message().empty() && e.Message().find('\n') == std::string::npos);
      Check(!e.ClassName().starts_with("std::"));
    }
    return false;
  }

  // The text through one paste: refused and nothing changed, or taken, copied out, undone,
  // pasted and copied again to the same text, and undone to the bytes before.
  void Through(const std::string& paste, const std::string& copy, const std::string& text) {
    const std::size_t steps = Session->UndoSteps();
    if (!Paste(paste, text)) {
      Check(Session->UndoSteps() == steps);
      Check(Saved() == Base);
      return;
    }
    Check(Session->UndoSteps() == steps + 1);
    Run(copy);
    const std::string copied = Session->Clipboard();
    Run("undo");
    Check(Saved() == Base);
    Check(Paste(paste, copied));
    Run(copy);
    Check(Session->Clipboard() == copied);
    Run("undo");
    Check(Saved() == Base);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Bench* bench = new Bench();  // one session for every input: opening one is slow
  const std::string text(reinterpret_cast<const char*>(data), size);
  bench->Run("select Form1");
  bench->Through("paste", "copy", text);
  bench->Run("editor select none");
  bench->Through("editor paste", "editor copy", text);
  return 0;
}
