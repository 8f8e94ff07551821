// `idehost design` as people run it: a design script against a form file, step output as
// text or JSON lines, and every way a script can fail leaving the form file as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/command.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::CommandRun;
using test_support::Idehost;
using test_support::ReadFile;
using test_support::WriteFile;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using namespace std::string_literals;

// The smallest form the tests start from, with CRLF line ends. Tests compare the form file with
// this text byte for byte, so even a change of line ends counts as the file having been written.
const char* const kPlainForm = "object Form1: TForm1\r\n  Caption = 'Form1'\r\nend\r\n";

// Names of the entries directly in a folder. The iterator gives them in no set order, so they are
// sorted to suit ElementsAre. The sort is by byte, which puts capitals first: "Unit1.dfm" comes
// before "steps.txt". A subfolder is listed by its own name and not entered.
std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Splits at '\n' and drops it. A final newline adds no empty line, so "a\nb\n" gives two lines and
// empty text gives none; the tests rely on this to count JSON documents.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The fixture for the design tests. Each test gets its own folder with one form file in it, and
// Design() runs the program there, so tests share no files and can compare whole folder listings.
class Folder : public testing::Test {
 protected:
  void SetUp() override {
    Dir = test_support::FreshTestFolder("design-script");
    Form = Dir / "Unit1.dfm";
    WriteFile(Form, kPlainForm);
  }
  void TearDown() override {
    // Unmounting comes first: a folder that is still a mount point cannot be removed, and
    // remove_all would fail on it.
    for (const fs::path& m : Mounts) ::umount(m.c_str());
    fs::remove_all(Dir);
  }

  // Runs one script against a form and returns the exit status and both output streams. An empty
  // form path means the fixture's own Form. The extra arguments go last, so {"--save"} without a
  // file name is the end of the command line.
  CommandRun Design(const std::string& script, std::vector<std::string> extra = {},
                    const fs::path& form = {}) {
    // The script is rewritten for each call under the same name. This is why expected messages
    // start with the path of steps.txt, and why folder listings taken after a call include it.
    WriteFile(Dir / "steps.txt", script);
    std::vector<std::string> args = {"design", (form.empty() ? Form : form).string(), "--script",
                                     (Dir / "steps.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Idehost(args);
  }

  // A small tmpfs of its own (root only); false when it cannot be had.
  bool MountTmpfs(const fs::path& at, const char* options) {
    // The mount point has to exist before mount() is called. The mount is noted in Mounts after it
    // succeeds, so TearDown unmounts just what was really mounted.
    fs::create_directories(at);
    if (::geteuid() != 0 || ::mount("tmpfs", at.c_str(), "tmpfs", 0, options) != 0) return false;
    Mounts.push_back(at);
    return true;
  }

  fs::path Dir;
  fs::path Form;
  // Folders with a tmpfs mounted on them, for TearDown to unmount.
  std::vector<fs::path> Mounts;
};

TEST_F(Folder, EachStepPrintsWhatItChanged) {
  const CommandRun r = Design(
      "# a list view and its groups\n"
      "drop TLumoListview\n"
      "\n"
      "dblclick LumoListview1\n"
      "editor add\n"
      "editor select 0\n"
      "editor key Insert\n"
      "undo\n"
      "redo\n");
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string steps = (Dir / "steps.txt").string();
  // The package does nothing on Insert, and the step says so.
  EXPECT_THAT(r.Out, HasSubstr(steps + ":7: editor key Insert\n  (no change)\n"));
  // Undo takes the add back with the selection before it; redo adds the row again.
  const std::string undone = r.Out.substr(r.Out.find(steps + ":8: undo\n"));
  // The output is cut at the undo header, so StartsWith shows that the selection is the first
  // thing the undo reports, ahead of the row change.
  EXPECT_THAT(undone, testing::StartsWith(steps + ":8: undo\n  selection: LumoListview1\n"));
  EXPECT_THAT(undone, HasSubstr("  editor LumoListview1.Groups rows: 0 (was 1)\n"
                                "    - 0  TLumoGroup\n"));
  EXPECT_THAT(r.Out, HasSubstr(steps + ":9: redo\n  editor LumoListview1.Groups rows: 1 (was 0)\n"
                                       "    + 0  TLumoGroup\n"));
  EXPECT_THAT(
      r.Out,
      HasSubstr(steps + ":2: drop TLumoListview\n  added LumoListview1: TLumoListview on Form1\n"));
  EXPECT_THAT(r.Out,
              HasSubstr(steps + ":4: dblclick LumoListview1\n  editor LumoListview1.Groups opened: "
                                "\"Lumo Colleciton Editor\", 0 rows, status \"Selected:\"\n"));
  EXPECT_THAT(r.Out,
              HasSubstr(steps + ":6: editor select 0\n  selection: LumoListview1.Groups[0]\n"));
  // Leaving a modified form without saving says so, and the file stays as it was.
  EXPECT_THAT(r.Err, HasSubstr("the form was modified and not saved"));
  // Neither a save gesture nor --save was given, so the designed form exists only in the session.
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

// A form whose list view holds rows groups, captioned G0, G1, ...
std::string FormWithGroups(int rows) {
  // The closing '>' follows the last "end" directly. With rows = 1 the list reads "Groups = <",
  // then the lines "item", "Caption = 'G0'" and "end>"; with rows = 0 it is "Groups = <>". A row's
  // caption thus tells its original index, which the tests use to see how rows shift.
  std::string form = "object Form1: TForm1\r\n  object LumoListview1: TLumoListview\r\n";
  form += "    Groups = <";
  for (int i = 0; i < rows; ++i) {
    form += "\r\n      item\r\n        Caption = 'G";
    form += std::to_string(i);
    form += "'\r\n      end";
  }
  form += ">\r\n  end\r\nend\r\n";
  return form;
}

// The text of the step printed for a line, up to the next step's header.
std::string StepText(const std::string& out, const std::string& header) {
  const std::size_t at = out.find(header);
  // A missing header gives a readable text in place of the step, so the caller's comparison fails
  // and shows which header was looked for.
  if (at == std::string::npos) return std::string("(no step ").append(header).append(")");
  // The header up to and including its first colon is the part all step headers of a run share.
  // This needs a script path with no colon in it.
  const std::string script = header.substr(0, header.find(':') + 1);  // FILE:
  // The search begins at the header itself, whose own preceding newline lies before that point, so
  // the first match is the step after it. The last step has no follower and runs to the end of the
  // output.
  const std::size_t next = out.find("\n" + script, at);
  // The step's last newline is kept and the next header left out: with at = 10 and next = 50 the
  // length is 41, which takes characters 10 to 50.
  return out.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at);
}

// A copy changes nothing on the form and says where its text went, the clipboard or a file.
TEST_F(Folder, ACopySaysWhereItsTextWent) {
  const std::string shelf = (Dir / "shelf.txt").string();
  const CommandRun r = Design(
      "drop TLumoListview\n"
      "copy\n"
      "copy --to " +
      shelf +
      "\n"
      "dblclick LumoListview1\n"
      "editor add\n"
      "editor select 0\n"
      "editor copy\n"
      "select LumoListview1\n"
      "cut\n");
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string steps = (Dir / "steps.txt").string();
  // The next step's header is part of the expected text. It has to follow the "copied" line at
  // once, so a copy that also reported a change to the form would fail here.
  EXPECT_THAT(r.Out, HasSubstr(steps + ":2: copy\n  copied to the clipboard\n" + steps + ":3:"));
  EXPECT_THAT(
      r.Out, HasSubstr(":3: copy --to " + shelf + "\n  copied to " + shelf + "\n" + steps + ":4:"));
  EXPECT_THAT(r.Out, HasSubstr(":7: editor copy\n  copied to the clipboard\n" + steps + ":8:"));
  // A cut reports both halves, first where the text went and then the deletion.
  EXPECT_THAT(r.Out, HasSubstr(":9: cut\n  copied to the clipboard\n  deleted LumoListview1\n"));
  EXPECT_THAT(ReadFile(shelf), StartsWith("object LumoListview1: TLumoListview"));
}

// A paste from a file that the form reader refuses names the file and the line there, after
// the script's own place.
TEST_F(Folder, ARefusedPasteNamesThePastedFileAndItsLine) {
  const std::string shelf = (Dir / "shelf.txt").string();
  WriteFile(shelf,
            "object ImageList7: TImageList\n"
            "end\n"
            "object LumoListview7: TLumoListview\n"
            "  Hint = 'open\n"
            "end\n");
  const CommandRun r = Design("drop TImageList\npaste --from " + shelf + "\n");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "idehost: " + (Dir / "steps.txt").string() + ":2: " + shelf +
                       ":4:15: unterminated string\n");
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

TEST_F(Folder, AStepPrintsTheRowsItChangedAndShowPrintsThemAll) {
  // With this many rows, a step that printed the whole list instead of its changes would stand out
  // at once in the line counts below.
  WriteFile(Form, FormWithGroups(10000));
  const CommandRun r = Design(
      "dblclick LumoListview1\n"
      "editor select 5000\n"
      "set Caption Middle\n"
      "editor add\n"
      "editor select 9000\n"
      "editor delete\n"
      "show\n");
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::string steps = (Dir / "steps.txt").string();
  // The whole step is compared, so row 5000 is the one row that may appear. The row count carries
  // no "(was ...)" because it did not change.
  EXPECT_EQ(StepText(r.Out, steps + ":3: set Caption Middle\n"),
            steps +
                ":3: set Caption Middle\n"
                "  Caption = Middle (was G5000)\n"
                "  editor LumoListview1.Groups rows: 10000\n"
                "    ~ 5000  Middle (was G5000)\n"
                "  form modified\n");
  // The package adds at the end and selects the new row.
  const std::string added = StepText(r.Out, steps + ":4: editor add\n");
  EXPECT_THAT(added, HasSubstr("  editor LumoListview1.Groups rows: 10001 (was 10000)\n"
                               "    + 10000  TLumoGroup\n"));
  // A bound instead of the exact text: it leaves room for inspector and selection lines, yet the
  // full list would exceed it by thousands.
  EXPECT_LT(std::count(added.begin(), added.end(), '\n'), 20) << added;
  const std::string deleted = StepText(r.Out, steps + ":6: editor delete\n");
  // The row is reported at the index it had before the deletion. One was added and one removed, so
  // the count is back at 10000.
  EXPECT_THAT(deleted, HasSubstr("  editor LumoListview1.Groups rows: 10000 (was 10001)\n"
                                 "    - 9000  G9000\n"));
  EXPECT_LT(std::count(deleted.begin(), deleted.end(), '\n'), 20) << deleted;
  // show lists every row, the changed ones as they are now (not printed when missing: the
  // text is 10,000 rows long).
  const std::string shown = StepText(r.Out, steps + ":7: show\n");
  // After row 9000 is deleted, the rows behind it move up by one: index 9000 now holds G9001, and
  // the row added at 10000 ends at 9999. The pairs of rows in one string also check that
  // neighbours follow each other without a gap.
  for (const char* row : {"      0  G0\n", "      4999  G4999\n      5000  Middle\n",
                          "      8999  G8999\n    * 9000  G9001\n", "      9999  TLumoGroup\n"})
    EXPECT_NE(shown.find(row), std::string::npos) << "show lacks " << row;
}

TEST_F(Folder, JsonPrintsOneDocumentALinePerStep) {
  const CommandRun r = Design("drop TLumoListview\nselect Form1\nshow\n", {"--json"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::vector<std::string> lines = Lines(r.Out);
  // Fatal on a mismatch, since the checks below index the documents by position.
  ASSERT_EQ(lines.size(), 3u);
  std::vector<json> docs;
  for (const auto& l : lines) docs.push_back(json::parse(l));
  for (std::size_t i = 0; i < docs.size(); ++i) {
    // Documents count from 0 and script lines from 1. This script has no blank or comment lines,
    // so document i belongs to line i + 1.
    EXPECT_EQ(docs[i]["line"], i + 1);
    EXPECT_TRUE(docs[i].contains("schema"));
  }
  EXPECT_EQ(docs[0]["gesture"], "drop TLumoListview");
  EXPECT_EQ(docs[0]["changes"][0]["kind"], "componentAdded");
  EXPECT_EQ(docs[0]["changes"][0]["name"], "LumoListview1");
  EXPECT_EQ(docs[2]["state"]["selection"], json::array({"Form1"}));
  EXPECT_EQ(docs[2]["state"]["components"][1]["class"], "TLumoListview");
  EXPECT_EQ(docs[2]["state"]["modified"], true);
}

// Inspector rows are objects wherever a step carries them; an editor's rows change as the
// rows added, removed and relabelled.
TEST_F(Folder, JsonRowsAreObjectsAndEditorRowsSayWhatChanged) {
  // Eight gestures, one to a line, so the indexes below are those of the gestures counted from 0:
  // 0 drop, 1 inspect, 4 the second add, 6 set, 7 delete.
  const CommandRun r = Design(
      "drop TLumoListview\ninspect\ndblclick LumoListview1\neditor add\neditor add\n"
      "editor select 0\nset Caption First\neditor delete\n",
      {"--json"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  std::vector<json> docs;
  for (const auto& l : Lines(r.Out)) docs.push_back(json::parse(l));
  ASSERT_EQ(docs.size(), 8u);
  // Finds the first change of a kind in a step by searching, so the checks do not depend on the
  // order in which a step lists its changes. It returns null when the step has no such change.
  auto change = [&](std::size_t step, const char* kind) {
    for (const json& c : docs[step]["changes"])
      if (c["kind"] == kind) return c;
    return json();
  };
  // Finds an inspector row by its property name, or null when there is none.
  auto row = [](const json& rows, const char* name) {
    for (const json& r : rows)
      if (r["name"] == name) return r;
    return json();
  };
  const json inspector = change(0, "inspector");
  // Has to stop the test on failure: the rows are read out of this object next, and a null has
  // none to read. The whole document is printed to show what the step held instead.
  ASSERT_TRUE(inspector.is_object()) << docs[0].dump();
  const json align = row(inspector["rows"], "Align");
  EXPECT_EQ(align["value"], "alNone");
  EXPECT_EQ(align["type"], "TAlign");
  EXPECT_EQ(align["readOnly"], false);
  EXPECT_EQ(align["values"], json::array({"alBottom", "alClient", "alCustom", "alLeft", "alNone",
                                          "alRight", "alTop"}));
  EXPECT_EQ(row(inspector["rows"], "Left")["values"], nullptr);  // no drop-down
  EXPECT_EQ(row(inspector["rows"], "Groups")["readOnly"], true);
  // In the answer to inspect the rows are at the top level of the document; after a drop they are
  // inside a change of kind "inspector". The row objects have the same keys in both.
  EXPECT_EQ(row(docs[1]["rows"], "Enabled")["values"], json::array({"False", "True"}));

  const json added = change(4, "editorRows");
  // The count is of the whole list while the edits name just what this step did: two rows now, one
  // of them added at index 1.
  EXPECT_EQ(added["rowCount"], 2);
  EXPECT_EQ(added["edits"], json::parse(R"([{"edit":"added","row":1,"caption":"TLumoGroup",
                                               "old":null}])"));
  // The full row list is left out of a change, so its size follows the edits and not the length of
  // the list.
  EXPECT_FALSE(added.contains("rows"));
  EXPECT_EQ(change(6, "editorRows")["edits"],
            json::parse(R"([{"edit":"relabelled","row":0,"caption":"First","old":"TLumoGroup"}])"));
  // The removed row is named by its index before the removal and by the caption that the set step
  // gave it. Its "old" is null, as a removal has no earlier caption to report.
  EXPECT_EQ(change(7, "editorRows")["edits"],
            json::parse(R"([{"edit":"removed","row":0,"caption":"First","old":null}])"));
}

// The lone byte E9 is no valid UTF-8, while JSON text has to be. The output carries the
// replacement character U+FFFD, bytes EF BF BD, in its place, and the line still parses.
TEST_F(Folder, JsonOfTextThatIsNotUtf8) {
  const CommandRun r = Design("select Form1\nset Caption 'Caf\xE9'\n", {"--json"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const std::vector<std::string> lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(json::parse(lines[1])["changes"][0]["value"], "Caf\xEF\xBF\xBD");
}

TEST_F(Folder, SaveWritesOnlyWhenAskedAndAtTheEnd) {
  // --save FILE writes there; the form file itself is untouched.
  const CommandRun other = Design("drop TLumoListview\n", {"--save", (Dir / "Copy.dfm").string()});
  ASSERT_EQ(other.Status, 0) << other.Err;
  EXPECT_EQ(ReadFile(Form), kPlainForm);
  EXPECT_THAT(ReadFile(Dir / "Copy.dfm"), HasSubstr("object LumoListview1: TLumoListview"));
  // The form was saved, if under another name, so the notice about an unsaved form must not
  // appear.
  EXPECT_EQ(other.Err, "");

  // Without a file name, --save writes back to the form file. The run starts from the untouched
  // form, since the first one wrote to Copy.dfm.
  const CommandRun same = Design("select Form1\nset Caption Shop\n", {"--save"});
  ASSERT_EQ(same.Status, 0) << same.Err;
  EXPECT_THAT(ReadFile(Form), HasSubstr("Caption = 'Shop'"));
  // The listing is exact, so a temporary file left behind by either save would show up. Copy.dfm
  // is from the first run.
  EXPECT_THAT(Files(Dir), ElementsAre("Copy.dfm", "Unit1.dfm", "steps.txt"));
}

TEST_F(Folder, ScriptFromStandardInput) {
  // Run through a shell, because the script has to arrive by redirection. The file is called
  // in.txt, but the steps must name their source as <stdin>, which is what the program can know of
  // it.
  WriteFile(Dir / "in.txt", "drop TLumoListview\n");
  const std::string cmd = test_support::ShellQuote((fs::path(IDE_BIN_DIR) / "idehost").string()) +
                          " design " + test_support::ShellQuote(Form.string()) + " --script - < " +
                          test_support::ShellQuote((Dir / "in.txt").string()) + " 2>/dev/null";
  const CommandRun run = test_support::Shell(cmd);
  EXPECT_EQ(run.Status, 0);
  const std::string& out = run.Out;
  EXPECT_THAT(out, StartsWith("<stdin>:1: drop TLumoListview\n"));
}

// A script block of the README, as written: the fenced block after marker.
std::string ReadmeBlock(const char* marker) {
  // Returns an empty string when the marker or one of the fences is missing. The callers first
  // check for lines they need, so a changed README fails there and not halfway through a session.
  const std::string readme = ReadFile(fs::path(IDE_SOURCE_DIR) / "README.md");
  const std::size_t at = readme.find(marker);
  if (at == std::string::npos) return {};
  // The opening fence must be bare, with no language name after the backticks, for this search to
  // find it. When it finds nothing, the sum in the next search wraps round, and the check after it
  // discards the result.
  const std::size_t open = readme.find("```\n", at);
  const std::size_t close = readme.find("\n```\n", open + 4);
  if (open == std::string::npos || close == std::string::npos) return {};
  // Skips the 4 characters of the opening fence and keeps the newline before the closing one. With
  // open = 100 and close = 150 it takes 47 characters, 104 to 150.
  return readme.substr(open + 4, close - open - 3);
}

// The README's session as written, run in a fresh folder as its commands show: a form made
// by `idehost new` designed by the design script (with undo and redo), its components
// copied into a file and pasted from it into a second new form; then a second session on
// the saved file.
TEST_F(Folder, TheReadmeScriptDesignsANewFormAndASecondSessionSeesItsItems) {
  // SetUp has already put a Unit1.dfm here. It is removed so that the form made by the new command
  // takes that name.
  fs::remove(Form);
  const std::string script = ReadmeBlock("<!-- design script -->");
  const std::string paste = ReadmeBlock("<!-- paste script -->");
  // The README must go on showing these gestures. Each is matched with its newline, so the line
  // has to end there.
  for (const char* line : {"save\n", "undo\n", "redo\n", "copy --to shelf.txt\n"})
    ASSERT_THAT(script, HasSubstr(line));
  ASSERT_THAT(paste, HasSubstr("paste --from shelf.txt\n"));
  WriteFile(Dir / "listview.txt", script);
  WriteFile(Dir / "paste.txt", paste);
  // Error output is kept beside the test folder, not in it, so that the exact listing below sees
  // just what the sessions made.
  const fs::path err = Dir.parent_path() / (Dir.filename().string() + ".err");
  // Runs a command line from inside the test folder, because the README uses bare names such as
  // shelf.txt. The arguments go to the shell unquoted, so the quotes around a template name work
  // as they do when typed.
  auto inFolder = [&](const std::string& args) {
    std::string cmd = "cd ";
    cmd += test_support::ShellQuote(Dir.string());
    cmd += " && ";
    cmd += test_support::ShellQuote((fs::path(IDE_BIN_DIR) / "idehost").string());
    cmd += " ";
    cmd += args;
    cmd += " 2>";
    cmd += test_support::ShellQuote(err.string());
    CommandRun r = test_support::Shell(cmd);
    r.Err = ReadFile(err);
    // Outside Dir, so TearDown would not remove it.
    fs::remove(err);
    return r;
  };
  const CommandRun made = inFolder("new 'LumoListview TaskPanel'");
  ASSERT_EQ(made.Status, 0) << made.Err;
  // The form as it was created, kept to show that the design session really rewrote it.
  const std::string fresh = ReadFile(Form);

  const CommandRun first = inFolder("design Unit1.dfm --script listview.txt");
  ASSERT_EQ(first.Status, 0) << first.Err;
  // The script saves its work, so there is no notice about unsaved changes.
  EXPECT_EQ(first.Err, "");
  EXPECT_NE(ReadFile(Form), fresh);

  // The same command again gives Unit2, as the names Unit1.dfm and Unit1.pas are taken by now.
  ASSERT_EQ(inFolder("new 'LumoListview TaskPanel'").Status, 0);
  const CommandRun pasted = inFolder("design Unit2.dfm --script paste.txt");
  ASSERT_EQ(pasted.Status, 0) << pasted.Err;
  EXPECT_EQ(pasted.Err, "");
  // No steps.txt is listed: Design() has not been called yet in this test.
  EXPECT_THAT(Files(Dir), ElementsAre("Unit1.dfm", "Unit1.pas", "Unit2.dfm", "Unit2.pas",
                                      "listview.txt", "paste.txt", "shelf.txt"));
  // The second form holds the first one's components as they were saved, byte for byte,
  // and its unit their fields; the second paste was taken back.
  auto components = [](const std::string& form) {
    // Everything from the first component to the end of the file. The lines before it belong to
    // the form itself, and the comparison leaves them out.
    const std::size_t at = form.find("  object ImageList1: TImageList");
    return at == std::string::npos ? std::string("(no ImageList1)") : form.substr(at);
  };
  EXPECT_EQ(components(ReadFile(Dir / "Unit2.dfm")), components(ReadFile(Form)));
  const std::string unit2 = ReadFile(Dir / "Unit2.pas");
  EXPECT_THAT(unit2, HasSubstr("    ImageList1: TImageList;\r\n"));
  EXPECT_THAT(unit2, HasSubstr("    LumoListview1: TLumoListview;\r\n"));
  // A second paste would have named its list view LumoListview2. Undoing it has to take the field
  // out of the unit as well as the component out of the form.
  EXPECT_THAT(unit2, testing::Not(HasSubstr("LumoListview2")));

  // Works on Unit1.dfm as the first session saved it. Of the six documents, 2 and 4 are the two
  // inspects and 5 is the show.
  const CommandRun second =
      Design("dblclick LumoListview1\neditor select 0\ninspect\neditor select 1\ninspect\nshow\n",
             {"--json"});
  ASSERT_EQ(second.Status, 0) << second.Err;
  std::vector<json> steps;
  for (const auto& l : Lines(second.Out)) steps.push_back(json::parse(l));
  ASSERT_EQ(steps.size(), 6u);
  const json state = steps[5]["state"];
  EXPECT_EQ(state["formClass"], "TForm1");
  EXPECT_EQ(state["designedOn"], "TLumoTaskPanelForm");
  // Opening an editor, selecting rows and inspecting them must not count as changes.
  EXPECT_EQ(state["modified"], false);
  ASSERT_EQ(state["editors"].size(), 1u);
  EXPECT_EQ(state["editors"][0]["collection"], "LumoListview1.Groups");
  EXPECT_EQ(state["editors"][0]["rows"], json::array({"Fruit", "Vegetables"}));
  // Gives the value itself, as text, so numbers are compared as strings such as "1". A missing row
  // gives a text that matches none of the expected values.
  auto row = [](const json& rows, const std::string& name) {
    for (const auto& r : rows)
      if (r["name"] == name) return r["value"].get<std::string>();
    return std::string("(no row)");
  };
  EXPECT_EQ(row(steps[2]["rows"], "Caption"), "Fruit");
  EXPECT_EQ(row(steps[2]["rows"], "ImageIndex"), "1");
  EXPECT_EQ(row(steps[4]["rows"], "Caption"), "Vegetables");
  EXPECT_EQ(row(steps[4]["rows"], "ImageIndex"), "2");
  // The list view still shows the image list's pictures.
  const CommandRun images =
      Design("select LumoListview1\ninspect\nselect ImageList1\ninspect\n", {"--json"});
  ASSERT_EQ(images.Status, 0) << images.Err;
  const std::vector<std::string> lines = Lines(images.Out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(row(json::parse(lines[1])["rows"], "Images"), "ImageList1");
  EXPECT_EQ(row(json::parse(lines[3])["rows"], "Width"), "2");
}

// On a terminal without --script: a prompt with line editing, where an error is said and
// the next gesture still runs. The terminal is a pseudo-terminal made by script(1).
TEST_F(Folder, ThePromptGoesOnAfterAnError) {
  // The shell command exits with 0 when script is installed. Without it there is no terminal to
  // test on, and the test is skipped.
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  // There is no quit at the end: the session has to end by itself when the input runs out.
  WriteFile(Dir / "typed.txt", "drop TLumoListview\nselect Nope\ndblclick LumoListview1\n");
  const std::string idehost = (fs::path(IDE_BIN_DIR) / "idehost").string();
  std::string inner = test_support::ShellQuote(idehost);
  inner += " design ";
  inner += test_support::ShellQuote(Form.string());
  // With -e script passes on the exit status of the command, so run.Status is that of idehost, and
  // /dev/null takes the typescript. The command is quoted twice, once for the shell that script
  // starts and once for the outer one.
  std::string cmd = "script -qec ";
  cmd += test_support::ShellQuote(inner);
  cmd += " /dev/null < ";
  cmd += test_support::ShellQuote((Dir / "typed.txt").string());
  const CommandRun run = test_support::Shell(cmd);
  // A failed gesture at the prompt does not fail the session, whereas in a script the same error
  // ends the run with status 1.
  EXPECT_EQ(run.Status, 0);
  // Both output streams of the program go to the one pseudo-terminal, so error messages and the
  // closing notice are looked for here too.
  const std::string& out = run.Out;
  EXPECT_THAT(out, HasSubstr("Unit1.dfm> "));
  EXPECT_THAT(out,
              HasSubstr("idehost: <prompt>:2: unknown name Nope: Form1 has no such component"));
  EXPECT_THAT(out, HasSubstr("editor LumoListview1.Groups opened"));
  EXPECT_THAT(out, HasSubstr("the form was modified and not saved"));
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

// Types UTF-8 at the prompt and reads it back from the saved form. An empty LC_ALL counts as
// unset, so one inherited from the environment cannot override LANG=C in the command below.
TEST_F(Folder, TextBeyondAsciiTypedAtThePromptReachesTheForm) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  // The literal is broken before the "e" because a hex escape takes in every hex digit that
  // follows: "\x9Fe" would be one escape. The set needs no select, as the drop leaves the new list
  // view selected.
  WriteFile(Dir / "typed.txt",
            "drop TLumoListview\nset Hint 'Gr\xC3\xBC\xC3\x9F"
            "e \xE6\x97\xA5\xE6\x9C\xAC'\nsave\n");
  const std::string idehost = (fs::path(IDE_BIN_DIR) / "idehost").string();
  // The C locale, as a bare environment has it: the prompt still takes UTF-8.
  std::string inner = "LC_ALL= LANG=C " + test_support::ShellQuote(idehost);
  inner += " design ";
  inner += test_support::ShellQuote(Form.string());
  const CommandRun run =
      test_support::Shell("script -qec " + test_support::ShellQuote(inner) + " /dev/null < " +
                          test_support::ShellQuote((Dir / "typed.txt").string()));
  EXPECT_EQ(run.Status, 0) << run.Out;
  const std::string typed = ReadFile(Form);
  // Form files write characters beyond ASCII as decimal codes outside the quotes. The bytes C3 BC
  // are U+00FC, 252, and C3 9F are U+00DF, 223; the two Japanese characters are 26085 and 26412.
  // ASCII runs between them get quotes of their own.
  EXPECT_THAT(typed, HasSubstr("Hint = 'Gr'#252#223'e '#26085#26412\r\n"));
  // The same lines from a script give the same file.
  WriteFile(Form, kPlainForm);
  // The typed text ends with its own save, so the scripted run needs no --save. The form was set
  // back first, or the run would have added a second list view.
  const CommandRun scripted = Design(ReadFile(Dir / "typed.txt"));
  ASSERT_EQ(scripted.Status, 0) << scripted.Err;
  EXPECT_EQ(ReadFile(Form), typed);
}

// One way to leave the prompt and what must come of it. The three flags are checked for false as
// well as for true, so a question or notice that should not appear fails the case.
struct LeavingCase {
  // Also the name of the generated test, so letters, digits and underscores are all it may hold.
  const char* Name;
  // All that is typed, including the answer to the question. The input ends after the last
  // character.
  const char* Typed;
  bool Asked;
  // The form file differs from kPlainForm afterwards.
  bool Saved;
  bool Unsaved;  // said on leaving: modified and not saved
};
// googletest finds this by argument lookup, so it has to be in the same namespace as the struct.
// Failures then print the case's name instead of its raw bytes.
void PrintTo(const LeavingCase& c, std::ostream* os) {
  *os << c.Name;
}

class Leaving : public Folder, public testing::WithParamInterface<LeavingCase> {};

TEST_P(Leaving, AModifiedFormAsksWhetherToSaveIt) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const LeavingCase& c = GetParam();
  WriteFile(Dir / "typed.txt", c.Typed);
  std::string inner = test_support::ShellQuote((fs::path(IDE_BIN_DIR) / "idehost").string());
  inner += " design " + test_support::ShellQuote(Form.string());
  const CommandRun run =
      test_support::Shell("script -qec " + test_support::ShellQuote(inner) + " /dev/null < " +
                          test_support::ShellQuote((Dir / "typed.txt").string()));
  EXPECT_EQ(run.Status, 0) << run.Out;
  // Compares whether the question was found with whether it was expected, so one check serves both
  // outcomes.
  EXPECT_EQ(run.Out.find("Save changes to Unit1.dfm? [y]es/[n]o/[c]ancel") != std::string::npos,
            c.Asked)
      << run.Out;
  EXPECT_EQ(ReadFile(Form) != kPlainForm, c.Saved);
  EXPECT_EQ(run.Out.find("the form was modified and not saved") != std::string::npos, c.Unsaved)
      << run.Out;
}

// Input that ends at the question counts as a no: nothing is saved and the notice is given. After
// a cancel the session goes on, and the undo makes the form unmodified again, so the second quit
// gives no notice. "exit" leaves as "quit" does.
INSTANTIATE_TEST_SUITE_P(
    Answers, Leaving,
    testing::Values(LeavingCase{"QuitYes", "drop TLumoListview\nquit\ny\n", true, true, false},
                    LeavingCase{"QuitNo", "drop TLumoListview\nquit\nn\n", true, false, true},
                    LeavingCase{"EndOfInputAtTheQuestion", "drop TLumoListview\nquit\n", true,
                                false, true},
                    LeavingCase{"CancelThenUndoThenQuit",
                                "drop TLumoListview\nexit\nc\nundo\nquit\n", true, false, false},
                    LeavingCase{"Unmodified", "select Form1\nquit\n", false, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- every way a script fails: one line, exit 1, the form file byte for byte -----------------

struct FailingScript {
  const char* Name;
  // A std::string and not a char pointer, because some scripts hold a NUL byte and their full
  // length has to reach the file.
  std::string Script;  // DIR stands for the test's folder
  const char* Error;   // the whole stderr after "idehost: STEPS:"
};

void PrintTo(const FailingScript& c, std::ostream* os) {
  *os << c.Name;
}

class Failing : public Folder, public testing::WithParamInterface<FailingScript> {};

TEST_P(Failing, SaysWhereAndWhatInOneLineAndLeavesTheFormAlone) {
  const FailingScript& c = GetParam();
  std::string script = c.Script;
  // Replaces each DIR until none is left. This needs a test folder whose path does not itself
  // contain "DIR", or the loop would find again what it had just put in.
  for (std::size_t at; (at = script.find("DIR")) != std::string::npos;)
    script.replace(at, 3, Dir.string());
  // A plain file whose name is used as a folder in one of the cases. It is made for all of them,
  // so that one expected listing serves the whole table.
  WriteFile(Dir / "NotAFolder", "");
  // With --save the form would be written at the end of a good run. That it stays unchanged shows
  // that a failing script skips this save too.
  const CommandRun r = Design(script, {"--save"});
  EXPECT_EQ(r.Status, 1);
  std::string expected = c.Error;
  for (std::size_t at; (at = expected.find("DIR")) != std::string::npos;)
    expected.replace(at, 3, Dir.string());
  // The whole of standard error is compared, so neither a second message nor the notice about an
  // unsaved form may follow.
  EXPECT_EQ(r.Err, "idehost: " + (Dir / "steps.txt").string() + ":" + expected + "\n");
  EXPECT_EQ(ReadFile(Form), kPlainForm);
  // The exact listing shows that a refused save left no partly written or temporary file.
  EXPECT_THAT(Files(Dir), ElementsAre("NotAFolder", "Unit1.dfm", "steps.txt"));
}

// The number that opens each error is the script line that failed; the lines before it are good
// and only set the scene. In "move LumoListview1 8 8 LumoListview2 8" the first triple is complete
// and the second lacks its Y, so the whole gesture is refused. With one row in the list, row 1 is
// already out of range. The s suffix keeps the text after a NUL, and messages show such bytes as
// the visible characters \0 or \x1B.
INSTANTIATE_TEST_SUITE_P(
    Table, Failing,
    testing::Values(
        FailingScript{
            "BadGesture", "drop TLumoListview\nfrobnicate LumoListview1\n",
            "2: unknown gesture 'frobnicate' (drop, move, size, bounds, select, "
            "dblclick, delete, close-designer, inspect, set, values, pick, ellipsis, expand, "
            "collapse, editor, show, save, undo, redo, copy, cut, paste)"},
        FailingScript{"BadPoint", "drop TLumoListview\nmove LumoListview1 x 8\n",
                      "2: bad X 'x': a whole number of pixels (usage: move COMPONENT X Y "
                      "[COMPONENT X Y...])"},
        FailingScript{
            "MoveWithAPointShort",
            "drop TLumoListview\ndrop TLumoListview\nmove LumoListview1 8 8 LumoListview2 "
            "8\n",
            "3: usage: move COMPONENT X Y [COMPONENT X Y...]"},
        FailingScript{
            "SizeWithAnExtentShort",
            "drop TLumoListview\ndrop TLumoListview\nsize LumoListview1 8 8 LumoListview2 8\n",
            "3: usage: size CONTROL W H [CONTROL W H...]"},
        FailingScript{"SizeOfABadHeight", "drop TLumoListview\nsize LumoListview1 8 tall\n",
                      "2: bad height 'tall': a whole number of pixels (usage: size CONTROL W H "
                      "[CONTROL W H...])"},
        FailingScript{"BoundsWithoutAHeight", "drop TLumoListview\nbounds LumoListview1 0 0 8\n",
                      "2: usage: bounds CONTROL X Y W H"},
        FailingScript{"MoveUpNoPlaces",
                      "drop TLumoListview\ndblclick LumoListview1\neditor add\neditor select "
                      "0\neditor move-up 0\n",
                      "5: bad N '0': a number of places, 1 or more (usage: editor [COLLECTION] "
                      "move-up [N])"},
        FailingScript{"DropAtWithoutY", "drop TLumoListview at 8\n",
                      "1: usage: drop CLASS [at X Y] [on PARENT]"},
        FailingScript{"BadRows", "drop TLumoListview\ndblclick LumoListview1\neditor select x\n",
                      "3: bad row 'x': rows are numbers from 0, ranges 1-3, all or none"},
        FailingScript{"UnknownName", "select LumoListview1\n",
                      "1: unknown name LumoListview1: Form1 has no such component"},
        FailingScript{"RowOutOfRange",
                      "drop TLumoListview\ndblclick LumoListview1\neditor add\neditor select 1\n",
                      "4: row 1 does not exist: the list has 1 row"},
        FailingScript{"RefusedValue", "drop TLumoListview\nset Align alNowhere\n",
                      "2: EPropertyError: Invalid property value"},
        FailingScript{"PackageException", "drop TLumoListview\nset Left twelve\n",
                      "2: EConvertError: 'twelve' is not a valid integer value"},
        FailingScript{"UnwritableTarget", "drop TLumoListview\nsave DIR/NotAFolder/Unit1.dfm\n",
                      "2: cannot write DIR/NotAFolder/Unit1.dfm: Not a directory"},
        FailingScript{"NotARegularFile", "drop TLumoListview\nsave /dev/full\n",
                      "2: cannot write /dev/full: it is not a regular file"},
        // A NUL byte is shown, not taken for the end of the message.
        FailingScript{
            "NulInAGesture", "drop TLumoListview\nfrob\0nicate x\n"s,
            "2: unknown gesture 'frob\\0nicate' (drop, move, size, bounds, select, dblclick, "
            "delete, close-designer, inspect, set, values, pick, ellipsis, expand, collapse, "
            "editor, show, "
            "save, undo, redo, copy, cut, paste)"},
        FailingScript{"NulInAValue", "drop TLumoListview\nset Left 'tw\0elve'\n"s,
                      "2: EConvertError: 'tw\\0elve' is not a valid integer value"},
        FailingScript{
            "ControlCharacters", "drop TLumoListview\nfrob\x1B[2Jnicate x\n",
            "2: unknown gesture 'frob\\x1B[2Jnicate' (drop, move, size, bounds, select, dblclick, "
            "delete, close-designer, inspect, set, values, pick, ellipsis, expand, collapse, "
            "editor, show, "
            "save, undo, redo, copy, cut, paste)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A save never replaces a file that holds something else than a form (the unit's source,
// the running script) with a form, nor follows a link to nothing: one line, exit 1, and
// every file as it was.
struct RefusedTarget {
  const char* Name;
  const char* Target;  // in the test's folder
  // The reason alone; the test puts the place and the target's path before it.
  const char* Why;
};

void PrintTo(const RefusedTarget& c, std::ostream* os) {
  *os << c.Name;
}

class RefusedSave : public Folder, public testing::WithParamInterface<RefusedTarget> {};

// Text that is plainly no form, to stand in the place a save is aimed at.
const char* const kUnitSource =
    "unit Unit1;\n\ninterface\n\nuses\n  Forms;\n\ntype\n  TForm1 = class(TForm)\n  private\n  "
    "end;\n\nvar\n  Form1: TForm1;\n\nimplementation\n\n{$R *.dfm}\n\nend.\n";

TEST_P(RefusedSave, SaysWhyInOneLineAndKeepsEveryFile) {
  const RefusedTarget& c = GetParam();
  WriteFile(Dir / "Unit1.pas", kUnitSource);
  // A link may be made to a file that does not exist, and Missing.dfm is never created here.
  fs::create_symlink(Dir / "Missing.dfm", Dir / "Gone.dfm");
  const std::string script = "drop TLumoListview\n";
  const std::string steps = (Dir / "steps.txt").string();
  const fs::path target = Dir / c.Target;
  const std::string refused = "cannot write " + target.string() + ": " + c.Why + "\n";
  for (const bool option : {false, true}) {
    SCOPED_TRACE(option ? "--save FILE" : "save FILE");
    const CommandRun r = option ? Design(script, {"--save", target.string()})
                                : Design(script + "save " + target.string() + "\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, "idehost: " + (option ? std::string("--save: ") : steps + ":2: ") + refused);
    EXPECT_EQ(ReadFile(Form), kPlainForm);
    EXPECT_EQ(ReadFile(Dir / "Unit1.pas"), kUnitSource);
    // Design() writes the script anew on each round, so what must be preserved differs: one line
    // for the option, two for the gesture. When steps.txt is itself the target, this is the check
    // that it was not replaced.
    EXPECT_EQ(ReadFile(Dir / "steps.txt"),
              option ? script : script + "save " + target.string() + "\n");
    // is_symlink looks at the link and not at what it names. The listing below has no Missing.dfm,
    // so the save did not create the file the link points to either.
    EXPECT_TRUE(fs::is_symlink(Dir / "Gone.dfm"));
    EXPECT_THAT(Files(Dir), ElementsAre("Gone.dfm", "Unit1.dfm", "Unit1.pas", "steps.txt"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedSave,
    testing::Values(RefusedTarget{"TheUnitSource", "Unit1.pas",
                                  "it is not a form file, and a form would replace what it holds"},
                    RefusedTarget{"TheRunningScript", "steps.txt",
                                  "it is not a form file, and a form would replace what it holds"},
                    RefusedTarget{"ALinkToNothing", "Gone.dfm",
                                  "it is a symbolic link to a file that does not exist"}),
    [](const auto& info) { return std::string(info.param.Name); });

// What a save may write over: another form file, an empty file, a link to a form file (the
// file it names is written, the link stays).
TEST_F(Folder, SavesOverAnotherFormAnEmptyFileAndThroughALink) {
  // A byte order mark and an empty line come before the object. The file must still be recognised
  // as a form, or the save would be refused.
  WriteFile(Dir / "Other.dfm", "\xEF\xBB\xBF\r\nobject Other: TForm\r\nend\r\n");
  WriteFile(Dir / "Empty.dfm", "");
  WriteFile(Dir / "Linked.dfm", kPlainForm);
  fs::create_symlink(Dir / "Linked.dfm", Dir / "Link.dfm");
  // Three saves in one session, each to another file, so an earlier save must not stop a later
  // one.
  const CommandRun r =
      Design("drop TLumoListview\nsave " + (Dir / "Other.dfm").string() + "\nsave " +
             (Dir / "Empty.dfm").string() + "\nsave " + (Dir / "Link.dfm").string() + "\n");
  ASSERT_EQ(r.Status, 0) << r.Err;
  // Linked.dfm is checked, the file behind the link. Together with the link check below, this
  // shows that the save went through the link; renaming a new file over it would have replaced the
  // link itself.
  for (const char* written : {"Other.dfm", "Empty.dfm", "Linked.dfm"})
    EXPECT_THAT(ReadFile(Dir / written), HasSubstr("object LumoListview1: TLumoListview"))
        << written;
  EXPECT_TRUE(fs::is_symlink(Dir / "Link.dfm"));
}

// A folder given as the script is no script: nothing runs, one line, exit 1.
TEST_F(Folder, AFolderAsTheScriptIsOneLine) {
  // Calls the program directly, since Design() would pass steps.txt as the script. The --save is
  // there to show that the form is not written even when asked.
  const CommandRun r = Idehost({"design", Form.string(), "--script", Dir.string(), "--save"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "idehost: " + Dir.string() + ": cannot read the script: it is a folder\n");
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

// A disk that fills while the form is written: the old file stays and no temporary file
// is left behind.
TEST_F(Folder, DiskFullKeepsTheOldFile) {
  const fs::path small = Dir / "small";
  if (!MountTmpfs(small, "size=64k")) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const fs::path form = small / "Unit1.dfm";
  // Written before the disk is filled, while there is still room for it.
  WriteFile(form, kPlainForm);
  {
    // The inner block closes the stream before the program runs, so that no buffered data is left
    // to be written later.
    std::ofstream filler(small / "filler", std::ios::binary);
    const std::string block(1024, 'x');
    // Writes 1 KiB at a time until the stream fails, which happens once the file system takes no
    // more.
    while (filler.write(block.data(), block.size())) {
    }
  }
  const std::string before = ReadFile(form);
  ASSERT_EQ(before, kPlainForm);
  // The script itself goes to Dir, outside the small file system, so writing it is not affected by
  // the full disk.
  const CommandRun r = Design("drop TLumoListview\ndrop TLumoListview\nsave\n", {}, form);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "idehost: " + (Dir / "steps.txt").string() + ":3: cannot write " +
                       form.string() + ": No space left on device\n");
  EXPECT_EQ(ReadFile(form), before);
  // Just the form and the filler: whatever the failed save had begun to write is gone again.
  EXPECT_THAT(Files(small), ElementsAre("Unit1.dfm", "filler"));
}

// A folder the session may not write into, as a read-only file system (root) or a folder
// without write permission.
TEST_F(Folder, ReadOnlyFolderKeepsTheOldFile) {
  const fs::path locked = Dir / "locked";
  fs::create_directories(locked);
  WriteFile(locked / "Unit1.dfm", kPlainForm);
  // Root is not held back by folder permissions, so for root the folder becomes a file system
  // mounted read-only.
  if (::geteuid() == 0) {
    if (!MountTmpfs(locked, "size=64k")) GTEST_SKIP() << "cannot mount a tmpfs";
    // The new mount hides the form written above, so it is written again inside. This must come
    // before the remount, after which nothing can be written.
    WriteFile(locked / "Unit1.dfm", kPlainForm);
    ASSERT_EQ(::mount("tmpfs", locked.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  } else {
    // Read and search without write: the form can be opened and listed, but no file can be created
    // beside it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const CommandRun r = Design("drop TLumoListview\nsave\n", {}, locked / "Unit1.dfm");
  // Write permission is given back before the checks, or TearDown could not empty the folder.
  if (::geteuid() != 0) fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(r.Status, 1);
  // The system's reason differs between a read-only mount and a missing permission, so the message
  // is compared only up to it.
  EXPECT_THAT(r.Err, HasSubstr(":2: cannot write " + (locked / "Unit1.dfm").string() + ": "));
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_EQ(ReadFile(locked / "Unit1.dfm"), kPlainForm);
}

TEST_F(Folder, ReadOnlyFormFileIsKept) {
  // The folder stays writable, so a new file could still take the form's place. The save has to
  // respect the file's own mode, and must do so for root too, as the test is not skipped there.
  fs::permissions(Form, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const CommandRun r = Design("drop TLumoListview\nsave\n");
  fs::permissions(Form, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "idehost: " + (Dir / "steps.txt").string() + ":2: cannot write " +
                       Form.string() + ": the file is read-only\n");
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

TEST_F(Folder, ErrorsAsJson) {
  const CommandRun r = Design("drop TLumoListview\nselect Nothing1\n", {"--json"});
  EXPECT_EQ(r.Status, 1);
  const std::vector<std::string> lines = Lines(r.Out);
  // The good drop gives its usual document, and the error comes as one more after it.
  ASSERT_EQ(lines.size(), 2u);
  const json error = json::parse(lines[1]);
  EXPECT_EQ(error["kind"], "error");
  EXPECT_EQ(error["exitCode"], 1);
  // The text is that of standard error without the leading "idehost: ". The file and line in it
  // are repeated as keys of their own, so a reader of the JSON need not take the message apart.
  EXPECT_EQ(error["error"], (Dir / "steps.txt").string() +
                                ":2: unknown name Nothing1: Form1 has no such component");
  EXPECT_EQ(error["file"], (Dir / "steps.txt").string());
  EXPECT_EQ(error["line"], 2);
}

// Where a failure is, as keys of the error document: the script's line, the form file's
// line the reader stopped at, the file alone when it has no line, nothing for --save.
struct ErrorPlace {
  const char* Name;
  // Not to be confused with the fixture's Form, which is the path this text is written to.
  const char* Form;    // the form file's text; null: there is no form file
  const char* Script;  // the script's
  bool FormFile;       // the place is the form file (else the script)
  int Line;            // 0: null
};
void PrintTo(const ErrorPlace& e, std::ostream* os) {
  *os << e.Name;
}

class ErrorDocument : public Folder, public testing::WithParamInterface<ErrorPlace> {};

TEST_P(ErrorDocument, CarriesItsFileAndLine) {
  const ErrorPlace& c = GetParam();
  // SetUp has already written a form, so a case without one has to delete it.
  if (c.Form)
    WriteFile(Form, c.Form);
  else
    fs::remove(Form);
  const CommandRun r = Design(c.Script, {"--json"});
  EXPECT_EQ(r.Status, 1) << r.Err;
  const std::vector<std::string> lines = Lines(r.Out);
  ASSERT_FALSE(lines.empty());
  // Steps that succeeded before the failure print their own documents, so the error is the last
  // line and not always the first.
  const json error = json::parse(lines.back());
  ASSERT_EQ(error["kind"], "error") << lines.back();
  EXPECT_EQ(error["file"], (c.FormFile ? Form : Dir / "steps.txt").string());
  // A place without a line must be an explicit null, not 0.
  EXPECT_EQ(error["line"], c.Line > 0 ? json(c.Line) : json(nullptr));
  // The message still names the place, as stderr does.
  EXPECT_THAT(r.Err, HasSubstr(error["error"].get<std::string>()));
}

INSTANTIATE_TEST_SUITE_P(
    Places, ErrorDocument,
    testing::Values(
        ErrorPlace{"ScriptLine", kPlainForm, "select Form1\n\nset Nothing 1\n", false, 3},
        ErrorPlace{"SyntaxError", kPlainForm, "select Form1 'open\n", false, 1},
        ErrorPlace{"PackageException", kPlainForm, "select Form1\nset Left x\n", false, 2},
        ErrorPlace{"FormFileLine",
                   "object Form1: TForm1\r\n  Caption = 'Form1'\r\n"
                   "  Left = 99999999999999999999\r\nend\r\n",
                   "select Form1\n", true, 3},
        ErrorPlace{"FormFileMissing", nullptr, "select Form1\n", true, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Folder, AFormFileThatCannotBeOpenedIsOneLine) {
  // A missing form is reported with the system's reason and no script line, as the session never
  // gets as far as the first step.
  const CommandRun r = Design("show\n", {}, Dir / "Missing.dfm");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "idehost: cannot read " + (Dir / "Missing.dfm").string() +
                       ": No such file or directory\n");
  WriteFile(Dir / "Bad.dfm", "object Form1: TForm1\r\n  Caption 'x'\r\nend\r\n");
  const CommandRun bad = Design("show\n", {}, Dir / "Bad.dfm");
  EXPECT_EQ(bad.Status, 1);
  EXPECT_EQ(bad.Err,
            "idehost: " + (Dir / "Bad.dfm").string() + ":2:11: '=' expected but string found\n");
}

}  // namespace
