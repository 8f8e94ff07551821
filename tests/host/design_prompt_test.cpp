// `idehost design FORM` at a terminal: the prompt people type gestures at, driven through a
// pseudo-terminal as a person's keys would drive it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <thread>

#include <csignal>
#include <ostream>

#include "support/command.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::WriteFile;
using testing::HasSubstr;
using testing::Not;

const char* const kPlainForm = "object Form1: TForm1\r\n  Caption = 'Form1'\r\nend\r\n";
const char* const kQuestion = "Save changes to Unit1.dfm? [y]es/[n]o/[c]ancel";

// idehost running on a pseudo-terminal, in the C locale as a bare environment has it.
class Terminal {
 public:
  explicit Terminal(const std::vector<std::string>& args) {
    FPid = ::forkpty(&FFd, nullptr, nullptr, nullptr);
    if (FPid == 0) {
      ::setenv("TERM", "vt100", 1);
      ::setenv("LC_ALL", "C", 1);
      ::unsetenv("LANG");
      const std::string bin = (fs::path(IDE_BIN_DIR) / "idehost").string();
      std::vector<char*> argv{const_cast<char*>(bin.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(bin.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Terminal() {
    if (FPid > 0 && !FDone) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    if (FFd >= 0) ::close(FFd);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Waits until the output since the last wait holds text (a guard against a hang, not a
  // measure of speed); false when the program ended or stayed silent first.
  bool WaitFor(const std::string& text) {
    for (;;) {
      const std::size_t at = FOut.find(text, FMark);
      if (at != std::string::npos) {
        FMark = at + text.size();
        return true;
      }
      if (!ReadSome()) return false;
    }
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(::write(FFd, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The exit status once the program ends; -1 when it does not.
  int Exit() {
    while (ReadSome()) {
    }
    int raw = 0;
    if (::waitpid(FPid, &raw, 0) != FPid) return -1;
    FDone = true;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  const std::string& Output() const { return FOut; }

 private:
  bool ReadSome() {
    pollfd p{FFd, POLLIN, 0};
    if (::poll(&p, 1, 30000) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::read(FFd, buf, sizeof buf);
    if (n <= 0) return false;
    FOut.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  pid_t FPid = -1;
  int FFd = -1;
  bool FDone = false;
  std::string FOut;
  std::size_t FMark = 0;
};

class Prompt : public testing::Test {
 protected:
  void SetUp() override {
    Dir = test_support::FreshTestFolder("design-prompt");
    Form = Dir / "Unit1.dfm";
    WriteFile(Form, kPlainForm);
  }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir, Form;
};

// Waits for each line's answer before typing the next, as a person reads before typing.
void ChangeCaptionAt(Terminal& t, const std::string& prompt) {
  t.Type("select Form1\r");
  ASSERT_TRUE(t.WaitFor("selection: Form1")) << t.Output();
  ASSERT_TRUE(t.WaitFor(prompt)) << t.Output();
  t.Type("set Caption Changed\r");
  ASSERT_TRUE(t.WaitFor("Caption = Changed (was Form1)")) << t.Output();
  ASSERT_TRUE(t.WaitFor(prompt)) << t.Output();
}
void ChangeCaption(Terminal& t) {
  ChangeCaptionAt(t, "Unit1.dfm> ");
}

// The ways of leaving the prompt, each with a modified form: typed as a person types them,
// once the prompt has stood a moment, or at once, the instant the prompt shows (before the
// line editor may wait for a key).
struct Leaving {
  const char* Name;
  const char* Keys;
  bool AtOnce = false;
};

void Leave(Terminal& t, const Leaving& how) {
  if (!how.AtOnce) std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.Type(how.Keys);
}
void PrintTo(const Leaving& l, std::ostream* os) {
  *os << l.Name;
}

class LeavingModified : public Prompt, public testing::WithParamInterface<Leaving> {};

TEST_P(LeavingModified, AsksAndNoLeavesTheFileAsItWas) {
  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  ChangeCaption(t);
  Leave(t, GetParam());
  ASSERT_TRUE(t.WaitFor(kQuestion)) << t.Output();
  t.Type("n\r");
  EXPECT_EQ(t.Exit(), 0) << t.Output();
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

TEST_P(LeavingModified, AsksAndYesSaves) {
  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  ChangeCaption(t);
  Leave(t, GetParam());
  ASSERT_TRUE(t.WaitFor(kQuestion)) << t.Output();
  t.Type("y\r");
  EXPECT_EQ(t.Exit(), 0) << t.Output();
  EXPECT_THAT(ReadFile(Form), HasSubstr("Caption = 'Changed'"));
}

TEST_P(LeavingModified, CancelGoesBackToThePrompt) {
  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  ChangeCaption(t);
  Leave(t, GetParam());
  ASSERT_TRUE(t.WaitFor(kQuestion)) << t.Output();
  t.Type("c\r");
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("save\r");
  ASSERT_TRUE(t.WaitFor("saved")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("quit\r");  // saved: nothing to ask
  EXPECT_EQ(t.Exit(), 0) << t.Output();
  EXPECT_THAT(t.Output().substr(t.Output().rfind("save")), Not(HasSubstr(kQuestion)));
  EXPECT_THAT(ReadFile(Form), HasSubstr("Caption = 'Changed'"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingModified,
    testing::Values(Leaving{"quit", "quit\r"}, Leaving{"exit", "exit\r"}, Leaving{"CtrlC", "\x03"},
                    Leaving{"CtrlCAtOnce", "\x03", true}, Leaving{"EndOfInput", "\x04"},
                    Leaving{"EndOfInputAtOnce", "\x04", true},
                    // Tab leaves a blank after the word it completes.
                    Leaving{"QuitCompletedByTab", "qu\t\r"}, Leaving{"QuitInCapitals", "QUIT\r"}),
    [](const auto& info) { return std::string(info.param.Name); });

// At the end of input the question reads one more answer; the end of input again leaves,
// the form unsaved, and says so.
TEST_F(Prompt, EndOfInputTwiceLeavesTheFormUnsaved) {
  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  ChangeCaption(t);
  t.Type("\x04");
  ASSERT_TRUE(t.WaitFor(kQuestion)) << t.Output();
  t.Type("\x04");
  EXPECT_EQ(t.Exit(), 0) << t.Output();
  EXPECT_THAT(t.Output(), HasSubstr("the form was modified and not saved"));
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

// Ctrl+C while a line is typed drops the line and gives a fresh prompt, as shells do: the
// prompt does not leave, and what was typed never runs.
TEST_F(Prompt, CtrlCWhileTypingClearsTheLine) {
  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("select Form1\r");
  ASSERT_TRUE(t.WaitFor("selection: Form1")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("set Caption Dropped");
  ASSERT_TRUE(t.WaitFor("Dropped")) << t.Output();
  t.Type("\x03");
  ASSERT_TRUE(t.WaitFor("^C")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("\r");  // the line is empty: nothing runs
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("inspect\r");
  ASSERT_TRUE(t.WaitFor("Caption = Form1")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("quit\r");  // unmodified: nothing to ask
  EXPECT_EQ(t.Exit(), 0) << t.Output();
  EXPECT_THAT(t.Output(), Not(HasSubstr(kQuestion)));
  EXPECT_THAT(t.Output(), Not(HasSubstr("Caption = Dropped")));
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

// A save under another name moves the session to that file: the prompt and the question
// name it, and leaving saves there.
TEST_F(Prompt, ThePromptNamesTheFileASaveMovedTo) {
  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("save " + (Dir / "Other.dfm").string() + "\r");
  ASSERT_TRUE(t.WaitFor("Other.dfm> ")) << t.Output();
  ChangeCaptionAt(t, "Other.dfm> ");
  t.Type("quit\r");
  ASSERT_TRUE(t.WaitFor("Save changes to Other.dfm? [y]es/[n]o/[c]ancel")) << t.Output();
  t.Type("y\r");
  EXPECT_EQ(t.Exit(), 0) << t.Output();
  EXPECT_THAT(ReadFile(Dir / "Other.dfm"), HasSubstr("Caption = 'Changed'"));
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

TEST_F(Prompt, AnUnmodifiedFormLeavesWithoutAsking) {
  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("inspect\r");
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("quit\r");
  EXPECT_EQ(t.Exit(), 0) << t.Output();
  EXPECT_THAT(t.Output(), Not(HasSubstr(kQuestion)));
}

TEST_F(Prompt, TextOutsideAsciiReachesTheForm) {
  // What a script makes of the same line is the form's right text.
  WriteFile(Dir / "steps.txt", "select Form1\nset Caption 'Grüße 日本'\n");
  WriteFile(Dir / "Script.dfm", kPlainForm);
  const auto scripted = test_support::Idehost({"design", (Dir / "Script.dfm").string(), "--script",
                                               (Dir / "steps.txt").string(), "--save"});
  ASSERT_EQ(scripted.Status, 0) << scripted.Err;

  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("select Form1\r");
  ASSERT_TRUE(t.WaitFor("selection: Form1")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("set Caption 'Grüße 日本'\r");
  ASSERT_TRUE(t.WaitFor("Caption = ")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("save\r");
  ASSERT_TRUE(t.WaitFor("saved")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("quit\r");
  EXPECT_EQ(t.Exit(), 0) << t.Output();
  EXPECT_EQ(ReadFile(Form), ReadFile(Dir / "Script.dfm"));
  EXPECT_THAT(ReadFile(Form), Not(HasSubstr("'Gre '")));
}

// A form with a non-visual component and a list view, for the names gestures take.
const char* const kListForm =
    "object Form1: TForm1\r\n"
    "  Caption = 'Form1'\r\n"
    "  object ImageList1: TImageList\r\n"
    "  end\r\n"
    "  object LumoListview1: TLumoListview\r\n"
    "  end\r\n"
    "end\r\n";

// Each line typed, once the prompt is back after it.
void TypeLines(Terminal& t, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    t.Type(line + "\r");
    ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  }
}

// Tab completes the word under the cursor from what the session holds: gestures, names,
// the inspector's rows by their paths and drop-down values.
struct Completion {
  const char* Name;
  std::vector<std::string> Setup;  // lines typed first
  const char* Typed;               // then Tab
  const char* Expected;            // what the Tab puts after the typed text, or lists
};
void PrintTo(const Completion& c, std::ostream* os) {
  *os << c.Name;
}

class TabCompletes : public Prompt, public testing::WithParamInterface<Completion> {};

TEST_P(TabCompletes, TheWordUnderTheCursor) {
  WriteFile(Form, kListForm);
  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  TypeLines(t, GetParam().Setup);
  t.Type(std::string(GetParam().Typed) + "\t");
  EXPECT_TRUE(t.WaitFor(GetParam().Expected)) << t.Output();
  t.Type("\x15quit\r");                     // Ctrl+U: the line is dropped
  if (t.WaitFor(kQuestion)) t.Type("n\r");  // a setup line changed the form
  EXPECT_EQ(t.Exit(), 0) << t.Output();
}

const std::vector<std::string> kFormSelected{"select Form1"};

INSTANTIATE_TEST_SUITE_P(
    Words, TabCompletes,
    testing::Values(
        Completion{"Gesture", {}, "insp", "ect "},
        Completion{"EditorGesture", {}, "editor cl", "ose "},
        Completion{"Component", {}, "select Fo", "rm1 "},
        Completion{"Property", kFormSelected, "set Capt", "ion "},
        Completion{"PropertyInAnyCase", kFormSelected, "set capt", "Caption "},
        Completion{"DropDownValue", kFormSelected, "set FormStyle fsN", "ormal "},
        // A collapsed row's sub-properties by their paths; the set, read-only as a whole,
        // leads on to its members.
        Completion{"SubPropertyPaths", kFormSelected, "set Font.S", "Font.Size  Font.Style.  \r\n"},
        Completion{"ASubPropertyPath", kFormSelected, "set Font.Si", "ze "},
        Completion{"APathThatLeadsOn", kFormSelected, "set Font.Sty", "le."},
        Completion{"ASetsMembers", kFormSelected, "set font.style.fs",
                   "Font.Style.fsBold  Font.Style.fsItalic  Font.Style.fsUnderline  "
                   "Font.Style.fsStrikeOut"},
        Completion{"AMembersValue", kFormSelected, "set Font.Style.fsBold T", "rue "},
        Completion{"ASubPropertysDropDownValue", kFormSelected, "pick Font.Charset ANSI",
                   "_CHARSET "},
        Completion{"ExpandOffersRowsWithSubProperties", kFormSelected, "expand F", "ont"},
        Completion{"TheSecondNameOfAMove", {}, "move ImageList1 10 20 Lumo", "Listview1 "},
        Completion{
            "TheThirdNameOfAMove", {}, "move ImageList1 1 2 LumoListview1 3 4 Im", "ageList1 "},
        Completion{"TheSecondNameOfADelete", {}, "delete ImageList1 Lumo", "Listview1 "},
        Completion{"AParent", {}, "drop TLumoListview on Fo", "rm1 "},
        Completion{"APaletteClass", {}, "drop TLumoL", "istview "},
        Completion{"AnOpenWindowsCollection",
                   {"dblclick LumoListview1"},
                   "editor Lumo",
                   "Listview1.Groups "},
        Completion{"AVerbAfterTheCollection",
                   {"dblclick LumoListview1"},
                   "editor LumoListview1.Groups dup",
                   "licate "},
        Completion{"HelpOnAnEditorGesture", {}, "help editor move-d", "own "}),
    [](const auto& info) { return std::string(info.param.Name); });

// Completing a collapsed row's sub-properties expands nothing for good: the inspector shows
// the rows it showed before, collapsed and expanded.
TEST_F(Prompt, CompletionLeavesTheInspectorAsItWas) {
  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  TypeLines(t, {"select Form1", "expand Font"});
  t.Type("set Font.Style.fs\t");
  ASSERT_TRUE(t.WaitFor("Font.Style.fsBold")) << t.Output();
  t.Type("\x15inspect\r");
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  const std::size_t inspected = t.Output().rfind("inspector:");
  ASSERT_NE(inspected, std::string::npos) << t.Output();
  EXPECT_THAT(t.Output().substr(inspected), HasSubstr("Font.Size = "));
  EXPECT_THAT(t.Output().substr(inspected), Not(HasSubstr("fsBold = ")));
  TypeLines(t, {"collapse Font"});
  t.Type("set Font.Si\t");
  ASSERT_TRUE(t.WaitFor("ze ")) << t.Output();
  t.Type("\x15inspect\r");
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  EXPECT_THAT(t.Output().substr(t.Output().rfind("inspector:")), Not(HasSubstr("Font.Size = ")));
  t.Type("quit\r");
  EXPECT_EQ(t.Exit(), 0) << t.Output();
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

TEST_F(Prompt, HelpListsTheGesturesAndOne) {
  Terminal t({"design", Form.string()});
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("help\r");
  ASSERT_TRUE(t.WaitFor("drop CLASS [at X Y] [on PARENT]")) << t.Output();
  ASSERT_TRUE(t.WaitFor("paste [on PARENT] [--from FILE]")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("help editor add\r");
  ASSERT_TRUE(t.WaitFor("the editor window's Add button")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  // Gestures in any letter case and blanks, as a script takes them; the prompt's own words.
  t.Type("help Editor  Add\r");
  ASSERT_TRUE(t.WaitFor("the editor window's Add button")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("help exit\r");
  ASSERT_TRUE(t.WaitFor("leave (asks whether to save a modified form)")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("help fly\r");
  ASSERT_TRUE(t.WaitFor("help: unknown gesture 'fly'")) << t.Output();
  ASSERT_TRUE(t.WaitFor("Unit1.dfm> ")) << t.Output();
  t.Type("quit\r");
  EXPECT_EQ(t.Exit(), 0) << t.Output();
}

}  // namespace
