// The item gestures of editor windows in a design session: copy, paste and duplicate of the
// selected rows' items as collection item text, and moving them one place up or down
// together; each one step of the history, the windows refilled and their rows selected.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ide.h"
#include "script/gesture_script.h"
#include "session/design_session.h"

#include "support/files.h"
#include "support/session_fixture.h"

namespace {

namespace fs = std::filesystem;
using host::session::DesignSession;
using host::session::EditorWindowState;
using host::session::GestureError;
using host::session::StepResult;
using test_support::ReadFile;
using test_support::WriteFile;

// LF line ends, a caption in pieces and a number in hex: what the items' text keeps.
const char* const kForm =
    "object Form1: TForm\n"
    "  Caption = 'Items'\n"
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
    "      end\n"
    "      item\n"
    "        Caption = 'C'\n"
    "      end\n"
    "      item\n"
    "        Caption = 'D'\n"
    "      end\n"
    "      item\n"
    "        Caption = 'E'\n"
    "      end>\n"
    "  end\n"
    "  object LumoListview2: TLumoListview\n"
    "    Left = 220\n"
    "  end\n"
    "end\n";

// Fixture on kForm that turns a window, the designer's selection and the saved form into plain
// strings, so a test can hold a whole state in one variable and compare it later. The Look
// functions are public because StandInItems, which opens another form and does not derive from
// this class, calls the static one too.
class EditorItems : public test_support::SessionOnForm {
 protected:
  EditorItems() : SessionOnForm("editor-items", kForm) {}

  // Goes through the save gesture, so what is compared is the bytes on disk and not a view of them
  // in memory. Each snapshot within a test has its own file name and can be looked at separately
  // after a failure.
  std::string Saved(const std::string& name) {
    Step("save " + (Dir / name).string());
    return ReadFile(Dir / name);
  }

 public:
  // A window as a person sees it: its rows, the selected ones marked, and its status line.
  static std::string Look(const EditorWindowState& w) {
    // Rows B and D, both selected, with the status "Selected: 2" become "*B *D [Selected: 2]".
    // Every row brings its own trailing space, so a window without rows gives just the bracketed
    // status.
    std::string text;
    for (std::size_t i = 0; i < w.Rows.size(); ++i) {
      const bool selected =
          std::find(w.Selected.begin(), w.Selected.end(), static_cast<int>(i)) != w.Selected.end();
      text += (selected ? "*" : "") + w.Rows[i] + " ";
    }
    return text + "[" + w.Status + "]";
  }
  // Finds the window by the collection it shows, such as "LumoListview1.Groups". A window that is
  // not open gives a sentence instead of a crash, and the failed comparison then prints it.
  std::string Look(const std::string& collection) {
    for (const EditorWindowState& w : session->State().Editors)
      if (w.Collection == collection) return Look(w);
    return "no window on " + collection;
  }
  // Joins the selected paths with single spaces in the order the session lists them, so the order
  // counts in a comparison; an empty selection gives an empty string.
  std::string Selection() {
    std::string out;
    for (const std::string& s : session->State().Selection) out += (out.empty() ? "" : " ") + s;
    return out;
  }
};

// --- each gesture, undone and redone ----------------------------------------------------------

struct ItemCase {
  const char* Name;
  // These run before the snapshots are taken, so undoing the gesture must lead back to the state
  // they leave, selected rows included.
  std::vector<const char*> Setup;  // after the Groups window opened
  const char* Gesture;
  // Written in the form Look gives, with a star before each selected row and the status line in
  // brackets.
  const char* Window;     // the Groups window afterwards
  const char* Selection;  // the designer's
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failures instead of the raw bytes of the struct. It has to stay in the namespace of ItemCase.
void PrintTo(const ItemCase& c, std::ostream* os) {
  *os << c.Name;
}

class ItemGesture : public EditorItems, public testing::WithParamInterface<ItemCase> {};

// Takes the file, the window and the selection before and after the gesture, then expects undo to
// give back the first three and redo the second three.
TEST_P(ItemGesture, ChangesTheWindowAndUndoAndRedoGiveTheBytesOnEitherSide) {
  const ItemCase& c = GetParam();
  Step("dblclick LumoListview1");
  for (const char* line : c.Setup) Step(line);
  const std::string before = Saved("before.dfm");
  const std::string lookBefore = Look("LumoListview1.Groups");
  const std::string selectionBefore = Selection();
  // Counted after the setup, so that the gesture alone accounts for the one step more.
  const std::size_t steps = session->UndoSteps();

  const StepResult step = Step(c.Gesture);
  EXPECT_FALSE(step.Changes.empty());
  EXPECT_EQ(Look("LumoListview1.Groups"), c.Window);
  EXPECT_EQ(Selection(), c.Selection);
  EXPECT_TRUE(session->IsModified());
  EXPECT_EQ(session->UndoSteps(), steps + 1);
  const std::string after = Saved("after.dfm");
  // If the gesture left the file as it was, the undo and redo comparisons below would pass without
  // proving anything, so the test stops here.
  ASSERT_NE(after, before);

  Step("undo");
  EXPECT_EQ(Saved("undone.dfm"), before);
  EXPECT_EQ(Look("LumoListview1.Groups"), lookBefore);
  EXPECT_EQ(Selection(), selectionBefore);
  Step("redo");
  EXPECT_EQ(Saved("redone.dfm"), after);
  EXPECT_EQ(Look("LumoListview1.Groups"), c.Window);
  EXPECT_EQ(Selection(), c.Selection);
  while (session->UndoSteps() > 0) Step("undo");
  // The redo above left the gesture applied, so the loop before this has at least one step to take
  // back; with the history empty the file must equal the form as first opened.
  EXPECT_EQ(Saved("opened.dfm"), kForm);
}

// Copies go in as one block after the last selected row: with 1 and 3 selected, B and D land at 4
// and 5. Without a selection a paste goes to the end. In a move each selected row passes its
// unselected neighbour, so 2-3 moved up puts B below both. Rows already against the edge stay
// while others still move: from 0, 1 and 3 only D goes up, to 2. The last argument names the
// tests, so each Name must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemGesture,
    testing::Values(ItemCase{"DuplicateApart",
                             {"editor select 1,3"},
                             "editor duplicate",
                             "A B C D *B *D E [Selected: 2]",
                             "LumoListview1.Groups[4] LumoListview1.Groups[5]"},
                    ItemCase{"DuplicateAGroupWithItsItems",
                             {"editor select 0"},
                             "editor duplicate",
                             "A *A B C D E [Selected: 1]",
                             "LumoListview1.Groups[1]"},
                    ItemCase{"MoveUpApart",
                             {"editor select 1,3"},
                             "editor move-up",
                             "*B A *D C E [Selected: 2]",
                             "LumoListview1.Groups[0] LumoListview1.Groups[2]"},
                    ItemCase{"MoveUpARun",
                             {"editor select 2-3"},
                             "editor move-up",
                             "A *C *D B E [Selected: 2]",
                             "LumoListview1.Groups[1] LumoListview1.Groups[2]"},
                    ItemCase{
                        "MoveUpWithTheTopStaying",
                        {"editor select 0,1,3"},
                        "editor move-up",
                        "*A *B *D C E [Selected: 3]",
                        "LumoListview1.Groups[0] LumoListview1.Groups[1] LumoListview1.Groups[2]"},
                    ItemCase{"MoveDownOne",
                             {"editor select 2"},
                             "editor move-down",
                             "A B D *C E [Selected: 1]",
                             "LumoListview1.Groups[3]"},
                    ItemCase{"MoveDownApart",
                             {"editor select 0,2"},
                             "editor move-down",
                             "B *A D *C E [Selected: 2]",
                             "LumoListview1.Groups[1] LumoListview1.Groups[3]"},
                    ItemCase{"PasteAfterTheSelection",
                             {"editor select 4", "editor copy", "editor select 0"},
                             "editor paste",
                             "A *E B C D E [Selected: 1]",
                             "LumoListview1.Groups[1]"},
                    ItemCase{"PasteAtTheEndWithNothingSelected",
                             {"editor select 1-2", "editor copy", "editor select none"},
                             "editor paste",
                             "A B C D E *B *C [Selected: 2]",
                             "LumoListview1.Groups[5] LumoListview1.Groups[6]"}),
    [](const auto& info) { return std::string(info.param.Name); });

// What is duplicated keeps the text the file gave it: the hex number, the caption in pieces.
TEST_F(EditorItems, DuplicatesKeepTheTextOfTheFile) {
  Steps({"dblclick LumoListview1", "editor select 0-1", "editor duplicate"});
  const std::string saved = Saved("saved.dfm");
  // The same text as the first two items of kForm, hex number and split caption included; a copy
  // written anew from property values could lose either.
  const std::string copies =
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
      "      end\n";
  std::string expected = kForm;
  // The copies of rows 0 and 1 follow row 1, which is right before the item captioned C. Comparing
  // the whole file also catches a change anywhere else in it.
  expected.insert(expected.find("      item\n        Caption = 'C'"), copies);
  EXPECT_EQ(saved, expected);
}

// --- across windows and forms --------------------------------------------------------------------

TEST_F(EditorItems, PastesWhatOneWindowCopiedIntoAnother) {
  Steps({"dblclick LumoListview1", "editor select 1,3", "editor copy", "dblclick LumoListview2"});
  // Two windows are open now, so the gesture names the one it is meant for.
  const StepResult pasted = Step("editor LumoListview2.Groups paste");
  EXPECT_EQ(Look("LumoListview2.Groups"), "*B *D [Selected: 2]");
  // The source window keeps its own selected rows, while the designer's selection moves to the
  // pasted items.
  EXPECT_EQ(Look("LumoListview1.Groups"), "A *B C *D E [Selected: 2]");
  EXPECT_EQ(Selection(), "LumoListview2.Groups[0] LumoListview2.Groups[1]");
  std::string expected = kForm;
  // The searched line is 15 characters long with its line end, so the text goes in right after it.
  // LumoListview2 had no Groups in the file; the paste has to write the property itself, with the
  // closing bracket on the last item.
  expected.insert(expected.find("    Left = 220\n") + 15,
                  "    Groups = <\n"
                  "      item\n"
                  "        Caption = 'B'\n"
                  "        ImageIndex = $02\n"
                  "      end\n"
                  "      item\n"
                  "        Caption = 'D'\n"
                  "      end>\n");
  EXPECT_EQ(Saved("saved.dfm"), expected);
  Step("undo");
  // The window stays open after the undo and is empty again, and the Groups property is gone from
  // the file rather than left as an empty collection.
  EXPECT_EQ(Look("LumoListview2.Groups"), "[Selected: 0]");
  EXPECT_EQ(Saved("undone.dfm"), kForm);
}

// Through a file into another form: its line ends, and as deep as the items sit there.
TEST_F(EditorItems, PastesIntoAnotherFormThroughAFile) {
  // Opens the collection nested in the first group, so the copied item sits at ten spaces in the
  // form.
  Steps({"select LumoListview1.Groups[0]", "ellipsis Items", "editor select 0"});
  Step("editor copy --to " + (Dir / "items.txt").string());
  // The ten spaces the item had in the form are taken off, and the deeper lines keep their
  // distance to it: the continued string goes from 14 spaces to 4.
  EXPECT_EQ(ReadFile(Dir / "items.txt"),
            "item\n"
            "  Caption = 'a' +\n"
            "    '1'\n"
            "end\n");
  // Ends the first session before the next one starts. The assignment below would by itself build
  // the new session while the old one still lived on the same ide.
  session.reset();
  // CRLF line ends, unlike the LF of the copied text, so the paste has to convert them.
  const std::string other =
      "object Form2: TForm\r\n"
      "  object LumoListview1: TLumoListview\r\n"
      "    Groups = <\r\n"
      "      item\r\n"
      "        Caption = 'X'\r\n"
      "      end>\r\n"
      "  end\r\n"
      "end\r\n";
  WriteFile(Dir / "Unit2.dfm", other);
  session = std::make_unique<DesignSession>(ide, Dir / "Unit2.dfm");
  Steps({"dblclick LumoListview1", "editor select 0"});
  Step("editor paste --from " + (Dir / "items.txt").string());
  // The row shows the caption's value with its pieces joined, though the file below keeps them
  // apart.
  EXPECT_EQ(Look("LumoListview1.Groups"), "X *a1 [Selected: 1]");
  Step("save");
  // The pasted item is shifted by the six spaces of its new neighbours, which puts the continued
  // string at 10, and its lines end in CRLF like the rest.
  EXPECT_EQ(ReadFile(Dir / "Unit2.dfm"),
            "object Form2: TForm\r\n"
            "  object LumoListview1: TLumoListview\r\n"
            "    Groups = <\r\n"
            "      item\r\n"
            "        Caption = 'X'\r\n"
            "      end\r\n"
            "      item\r\n"
            "        Caption = 'a' +\r\n"
            "          '1'\r\n"
            "      end>\r\n"
            "  end\r\n"
            "end\r\n");
}

// The IDE's own window (a list view's Columns) takes the same gestures.
TEST_F(EditorItems, TheIdesOwnWindowCopiesAndMovesItsItemsToo) {
  // The second column gets no caption and shows its class name, which tells it from the other two.
  // Each set follows a select because it acts on the selected row's item.
  Steps({"drop TListView", "ellipsis Columns", "editor add", "editor add", "editor add",
         "editor select 0", "set Caption First", "editor select 2", "set Caption Third",
         "editor select 0,2"});
  // This window has an empty status line, hence the bare brackets.
  EXPECT_EQ(Look("ListView1.Columns"), "*First TListColumn *Third []");
  Step("editor move-down");
  // First changes places with the row below it; Third is already last and stays, yet the gesture
  // still counts as a change.
  EXPECT_EQ(Look("ListView1.Columns"), "TListColumn *First *Third []");
  Step("editor duplicate");
  EXPECT_EQ(Look("ListView1.Columns"), "TListColumn First Third *First *Third []");
  // One undo for the duplicate and one for the move; the selection from before the move comes back
  // with the rows.
  Step("undo");
  Step("undo");
  EXPECT_EQ(Look("ListView1.Columns"), "*First TListColumn *Third []");
}

// A stand-in's collection keeps every property of what is pasted, as the text has it.
const char* const kStandInForm =
    "object Form1: TForm\n"
    "  object Grid1: TGrid\n"
    "    Rows = <\n"
    "      item\n"
    "        Height = 20\n"
    "      end>\n"
    "  end\n"
    "end\n";

// Derives from the session fixture directly because it needs its own form, kStandInForm.
class StandInItems : public test_support::SessionOnForm {
 protected:
  StandInItems() : SessionOnForm("editor-items-stand-in", kStandInForm) {}
};

TEST_F(StandInItems, KeepWhatIsPastedAndUndoGivesTheFileBack) {
  Steps({"select Grid1", "ellipsis Rows", "editor select 0"});
  // Neither Tint nor Label occurs in the form's own item, and both must still reach the saved file
  // as written here.
  WriteFile(Dir / "rows.txt", "item\n  Tint = clRed\n  Label = 'x'\nend\n");
  Step("editor paste --from " + (Dir / "rows.txt").string());
  // The item with only a Height shows a class name, the pasted one the value of its Label. at()
  // throws if the window did not open, which fails the test instead of reading past the end.
  EXPECT_EQ(EditorItems::Look(session->State().Editors.at(0)), "TUnknownItem *x []");
  Step("save");
  EXPECT_EQ(ReadFile(Form),
            "object Form1: TForm\n"
            "  object Grid1: TGrid\n"
            "    Rows = <\n"
            "      item\n"
            "        Height = 20\n"
            "      end\n"
            "      item\n"
            "        Tint = clRed\n"
            "        Label = 'x'\n"
            "      end>\n"
            "  end\n"
            "end\n");
  // The form has already been saved with the pasted item, so the undo must work across a save and
  // the second save must write the old bytes again.
  Step("undo");
  Step("save");
  EXPECT_EQ(ReadFile(Form), kStandInForm);
}

// --- at the edges nothing moves; a copy changes nothing -------------------------------------

struct EdgeCase {
  const char* Name;
  // The part after "editor select ": a row, a range such as 0-2, or all.
  const char* Rows;
  const char* Gesture;
};
void PrintTo(const EdgeCase& c, std::ostream* os) {
  *os << c.Name;
}

class AtTheEdge : public EditorItems, public testing::WithParamInterface<EdgeCase> {};

// A gesture without effect must not throw either, unlike those in Refusal; it returns a result
// with no changes.
TEST_P(AtTheEdge, NothingChangesAndNoStepIsAdded) {
  const EdgeCase& c = GetParam();
  Steps({"dblclick LumoListview1"});
  Step(std::string("editor select ") + c.Rows);
  const std::string look = Look("LumoListview1.Groups");
  const StepResult step = Step(c.Gesture);
  EXPECT_TRUE(step.Changes.empty());
  EXPECT_EQ(Look("LumoListview1.Groups"), look);
  // Zero and not just unchanged: opening the window and selecting rows add no steps of their own.
  EXPECT_EQ(session->UndoSteps(), 0u);
  EXPECT_FALSE(session->IsModified());
}

// A run against the edge stays as a whole: with 0-2 moved up, row 0 has nowhere to go and rows 1
// and 2 do not pass it. ACopy takes rows from the middle, since a copy leaves the form alone
// wherever the rows are.
INSTANTIATE_TEST_SUITE_P(Cases, AtTheEdge,
                         testing::Values(EdgeCase{"TopUp", "0", "editor move-up"},
                                         EdgeCase{"TopRunUp", "0-2", "editor move-up"},
                                         EdgeCase{"BottomDown", "4", "editor move-down"},
                                         EdgeCase{"BottomRunDown", "3-4", "editor move-down"},
                                         EdgeCase{"Everything", "all", "editor move-down"},
                                         EdgeCase{"ACopy", "1-2", "editor copy"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- refusals -----------------------------------------------------------------------------------

struct RefusalCase {
  const char* Name;
  std::vector<const char*> Setup;  // after the Groups window opened
  // May hold {dir}, which the test replaces with its own directory; the cases are set up before
  // any fixture, and so any Dir, exists.
  const char* Gesture;
  const char* Error;  // part of the message
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.Name;
}

class Refusal : public EditorItems, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, SaysWhyInOneLineAndChangesNothing) {
  const RefusalCase& c = GetParam();
  Step("dblclick LumoListview1");
  for (const char* line : c.Setup) Step(line);
  WriteFile(Dir / "form.txt",
            "object Button1: TButton\n"
            "  Caption = 'x'\n"
            "end\n");
  // The first item is valid and only the second has a property the groups lack, so a paste that
  // put items in one by one would leave the first behind.
  WriteFile(Dir / "strange.txt",
            "item\n"
            "  Caption = 'x'\n"
            "end\n"
            "item\n"
            "  Colour = 3\n"
            "end\n");
  const std::string look = Look("LumoListview1.Groups");
  const std::size_t steps = session->UndoSteps();
  const bool modified = session->IsModified();
  std::string line = c.Gesture;
  if (const std::size_t at = line.find("{dir}"); at != std::string::npos)
    line.replace(at, 5, Dir.string());
  // Caught by hand because the message is examined as well as the type. ADD_FAILURE does not
  // throw, so the checks after the block run even when no error came; an exception of another type
  // leaves the test and fails it.
  try {
    Step(line);
    ADD_FAILURE() << "no error";
  } catch (const GestureError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(c.Error), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
  EXPECT_EQ(Look("LumoListview1.Groups"), look);
  EXPECT_EQ(session->UndoSteps(), steps);
  EXPECT_EQ(session->IsModified(), modified);
  // The setups only select and copy, so the saved file must still be the form as opened.
  EXPECT_EQ(Saved("saved.dfm"), kForm);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    testing::Values(
        RefusalCase{"CopyNothing", {}, "editor copy", "nothing to copy: select rows"},
        RefusalCase{"DuplicateNothing", {}, "editor duplicate", "nothing to duplicate"},
        RefusalCase{"MoveNothing", {"editor select none"}, "editor move-up", "nothing to move"},
        RefusalCase{"PasteAnEmptyClipboard", {}, "editor paste", "the clipboard is empty"},
        RefusalCase{"PasteComponents",
                    {"select LumoListview2", "copy", "editor select 0"},
                    "editor paste",
                    "the clipboard: not collection item text: 'object LumoListview2"},
        RefusalCase{"PasteItemsOntoTheForm",
                    {"editor select 1", "editor copy"},
                    "paste",
                    "not form text but collection items"},
        RefusalCase{"PasteAFormFile", {}, "editor paste --from {dir}/form.txt", "outside any item"},
        RefusalCase{"PasteAPropertyTheItemsLack",
                    {"editor select 1"},
                    "editor paste --from {dir}/strange.txt",
                    "strange.txt:5:3: LumoListview1.Groups[3].Colour: Property Colour does not "
                    "exist"},
        RefusalCase{"PasteAMissingFile", {}, "editor paste --from {dir}/none.txt", "cannot read"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
