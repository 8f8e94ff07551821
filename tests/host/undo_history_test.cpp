// The design session's undo history: every gesture that changes the form is one step that
// undo takes back to the very bytes before it and redo forward to the bytes after it, with
// the selection, the package's editor windows and the modified mark in step; and its
// clipboard of form text (copy, cut, paste), each of those one step too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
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
using host::session::DesignState;
using host::session::GestureError;
using host::session::StepResult;
using test_support::ReadFile;
using test_support::WriteFile;

// A form as a person's hand may leave it: properties out of the writer's order, a string
// in pieces, LF line ends; undo must give all of it back as it was.
const char* const kForm =
    "object Form1: TForm1\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Caption = 'Form1'\n"
    "  ClientHeight = 300\n"
    "  ClientWidth = 400\n"
    "  object ImageList1: TImageList\n"
    "  end\n"
    "  object LumoListview1: TLumoListview\n"
    "    Top = 8\n"
    "    Left = 8\n"
    "    Images = ImageList1\n"
    "    Groups = <\n"
    "      item\n"
    "        Caption = 'Fir' +\n"
    "          'st'\n"
    "      end\n"
    "      item\n"
    "        ImageIndex = 0\n"
    "        Caption = 'Second'\n"
    "      end\n"
    "      item\n"
    "        Caption = 'Third'\n"
    "      end>\n"
    "  end\n"
    "  object LumoListview2: TLumoListview\n"
    "    Left = 100\n"
    "  end\n"
    "end\n";

// Fixture for the tests below. SessionOnForm gives it an open session on a form file, the folder
// Dir and Step, which runs one gesture line. This class adds two ways to compare moments: Saved
// for the bytes and Look for what is on screen. Tests take both around a gesture because either
// can be right while the other is off: an open editor window shows in Look but has no place in the
// file.
class History : public test_support::SessionOnForm {
 protected:
  // The default lets plain TEST_F tests start from kForm, while ItemSteps and GroupSteps pass
  // kNested. Comparisons against the opened bytes must name the same text that was passed here.
  explicit History(const char* form = kForm) : SessionOnForm("undo-history", form) {}

  // The bytes a save would write now, written to a file of their own (which moves the
  // saved point there).
  std::string Saved(const std::string& name) {
    // Since this is a real save, IsModified is false right after it. A test that checks the mark
    // must therefore mind where its last Saved call stood. The history is kept: tests go on to
    // undo and redo past such saves.
    Step("save " + (Dir / name).string());
    return ReadFile(Dir / name);
  }

 public:
  // What a person sees: the components, the selection and every editor window.
  struct Seen {
    // One line for each component, such as "LumoListview1: TLumoListview in Form1", so a changed
    // name, class or parent shows up as a different string.
    std::vector<std::string> Components;
    // Kept in the session's own order, because undo must give back the order of the selection as
    // well as its members.
    std::vector<std::string> Selection;
    // One line for each window: collection, status in brackets, then the rows, with a star before
    // a selected one. Rows A, B and C with the first and last selected end in " *A B *C".
    std::vector<std::string> Windows;
    // The defaulted comparison goes over the fields in turn, so a field added to Seen is compared
    // without further work. PrintTo has to be extended by hand, or a mismatch in the new field
    // prints two equal-looking values.
    bool operator==(const Seen&) const = default;
  };
  // Flattens one State() snapshot into strings, so that two moments can be compared with == and a
  // failing test prints them readably. Everything is read from the same snapshot and therefore
  // belongs to one moment.
  Seen Look() {
    const DesignState s = session->State();
    Seen seen;
    for (const auto& c : s.Components)
      seen.Components.push_back(c.Name + ": " + c.Class + " in " + c.Parent);
    // Sorted because undoing a delete may list the components in another order without any
    // difference to the user. Their order in the file is still covered, by the byte comparisons
    // through Saved.
    std::sort(seen.Components.begin(), seen.Components.end());
    seen.Selection = s.Selection;
    for (const auto& w : s.Editors) {
      std::string text = w.Collection + " [" + w.Status + "]";
      for (std::size_t i = 0; i < w.Rows.size(); ++i) {
        // Selected holds row indexes, not flags, so each row looks itself up there. The cast
        // matches the int elements of Selected.
        const bool selected = std::find(w.Selected.begin(), w.Selected.end(),
                                        static_cast<int>(i)) != w.Selected.end();
        text += std::string(selected ? " *" : " ") + w.Rows[i];
      }
      seen.Windows.push_back(text);
    }
    return seen;
  }

 protected:
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// History. As a free function it can name Seen only because that struct is public.
void PrintTo(const History::Seen& s, std::ostream* os) {
  *os << "components:";
  for (const auto& c : s.Components) *os << " {" << c << "}";
  *os << " selection:";
  for (const auto& c : s.Selection) *os << " " << c;
  *os << " windows:";
  for (const auto& c : s.Windows) *os << " {" << c << "}";
}

// One row of a parameterized test: Setup lines run first, then Gesture is the step under test.
// EveryGesture, ItemSteps and GroupSteps share the type, and GroupSteps reads it differently: its
// steps all stand in Setup and Gesture stays empty.
struct GestureCase {
  // Becomes the test's name suffix, so it must be unique within its suite and hold nothing but
  // letters, digits and underscores, as GoogleTest demands.
  const char* Name;
  // Run in order before the first measurement. These lines may add undo steps of their own, which
  // is why tests count from the number found after them.
  std::vector<const char*> Setup;
  const char* Gesture;
};
// Without this, GoogleTest would show a parameter as raw bytes, pointer values included, which
// tell a reader nothing and can differ from run to run.
void PrintTo(const GestureCase& c, std::ostream* os) {
  *os << c.Name;
}

// History brings the session and WithParamInterface brings GetParam, which together are what
// TEST_P needs. The body stays empty because the cases differ in their data alone.
class EveryGesture : public History, public testing::WithParamInterface<GestureCase> {};

// Walks back and forth over one step: before, gesture, after, undo, redo, undo. Bytes are compared
// at every stop, and the screen at the first undo and redo. The second undo shows that a redone
// step can be taken back just as a fresh one can. Finally the setup's steps are undone too, down
// to the opened file.
TEST_P(EveryGesture, UndoGivesBackTheBytesBeforeAndRedoTheBytesAfter) {
  const GestureCase& c = GetParam();
  for (const char* line : c.Setup) Step(line);
  // This save also clears the modified mark left by the setup, so the mark found after the gesture
  // is the gesture's own doing.
  const std::string before = Saved("before.dfm");
  const Seen seenBefore = Look();
  // Counted after the setup. In BoundsOfAnAlTopControl, for example, setting Align is a step
  // already, so this is 1 and the gesture must bring it to 2.
  const std::size_t steps = session->UndoSteps();

  Step(c.Gesture);
  EXPECT_TRUE(session->IsModified());
  // Exactly one more, however many components or items the gesture touches. DeleteSeveral removes
  // three components and must still be a single undo.
  EXPECT_EQ(session->UndoSteps(), steps + 1);
  const Seen seenAfter = Look();
  const std::string after = Saved("after.dfm");
  // Fatal on purpose: with equal bytes on both sides, the comparisons after undo and redo would
  // hold without proving anything.
  ASSERT_NE(after, before) << "the gesture changed nothing";

  Step("undo");
  EXPECT_EQ(Look(), seenBefore);
  EXPECT_TRUE(session->IsModified());  // saved last after the gesture
  // Saving here moves the saved point onto the undone state. The redo that follows must work
  // regardless, which shows that a save does not cut off the steps ahead.
  EXPECT_EQ(Saved("undone.dfm"), before);

  Step("redo");
  EXPECT_EQ(Look(), seenAfter);
  EXPECT_EQ(Saved("redone.dfm"), after);

  // Back once more, and everything undone gives the file the session opened.
  Step("undo");
  EXPECT_EQ(Saved("again.dfm"), before);
  while (session->UndoSteps() > 0) Step("undo");
  // The form has to come back with its unusual layout, such as Top before Left and the caption in
  // two pieces. Writing the properties out afresh in a regular order would fail here.
  EXPECT_EQ(Saved("opened.dfm"), kForm);
}

// A case added here must change the saved bytes and add exactly one step; lines that only prepare
// belong in Setup. Edges covered on purpose include a control deleted together with the one that
// holds it, a collection emptied before an add, and a move of 9 places in a list of three rows,
// which still has to move the row and count as one step.
INSTANTIATE_TEST_SUITE_P(
    Cases, EveryGesture,
    testing::Values(
        GestureCase{"Drop", {}, "drop TLumoListview"},
        GestureCase{"DropOnAControl", {}, "drop TLumoScrollButton on LumoListview2"},
        GestureCase{"DropAtAPoint", {}, "drop TImageList at 120 80"},
        GestureCase{"Move", {}, "move LumoListview1 40 48"},
        GestureCase{
            "MoveSeveral", {}, "move LumoListview1 40 48 ImageList1 200 120 LumoListview2 8 8"},
        GestureCase{"Size", {}, "size LumoListview2 200 96"},
        GestureCase{"SizeSeveral", {}, "size LumoListview1 120 64 LumoListview2 200 96"},
        GestureCase{"SizeTheForm", {}, "size Form1 480 320"},
        GestureCase{"SizeTheFormAndAControl", {}, "size LumoListview2 200 96 Form1 480 320"},
        GestureCase{"Bounds", {}, "bounds LumoListview2 60 20 150 90"},
        GestureCase{"BoundsOfAnAlTopControl",
                    {"select LumoListview2", "set Align alTop"},
                    "bounds LumoListview2 60 20 150 90"},
        GestureCase{"DeleteWithItems", {}, "delete LumoListview1"},
        GestureCase{"DeleteAReferencedComponent", {}, "delete ImageList1"},
        GestureCase{"DeleteSeveral", {}, "delete LumoListview2 ImageList1 LumoListview1"},
        GestureCase{"DeleteAControlAndTheOneItHolds",
                    {"drop TLumoScrollButton on LumoListview2"},
                    "delete LumoScrollButton1 LumoListview2"},
        GestureCase{"DeleteAControlHoldingAnother",
                    {"drop TLumoScrollButton on LumoListview2"},
                    "delete LumoListview2"},
        GestureCase{"SetOnAComponent", {"select LumoListview2"}, "set Left 50"},
        GestureCase{"SetToTheDefault", {"select LumoListview2"}, "set Left 0"},
        GestureCase{"SetAReference", {"select LumoListview2"}, "set Images ImageList1"},
        GestureCase{"SetAlign", {"select LumoListview2"}, "pick Align alTop"},
        GestureCase{"SetOnAnItem", {"select LumoListview1.Groups[1]"}, "set Caption 'Zweite'"},
        GestureCase{"SetOnTwoItemsOfOneValue",
                    {"select LumoListview1.Groups[0] LumoListview1.Groups[2]"},
                    "set ImageIndex 3"},
        GestureCase{"SetOnTwoItemsOfDifferentValues",
                    {"select LumoListview1.Groups[0] LumoListview1.Groups[2]"},
                    "set Caption 'Same'"},
        GestureCase{"Rename", {"select LumoListview2"}, "set Name Renamed"},
        GestureCase{"RenameAReferencedComponent", {"select ImageList1"}, "set Name Pictures"},
        GestureCase{"EditorAdd", {"dblclick LumoListview1"}, "editor add"},
        GestureCase{"EditorAddToAnEmptyCollection",
                    {"dblclick LumoListview2", "editor add", "editor select 0", "editor delete"},
                    "editor add"},
        GestureCase{
            "EditorDelete", {"dblclick LumoListview1", "editor select 0-1"}, "editor delete"},
        GestureCase{"EditorDeleteEveryRow",
                    {"dblclick LumoListview1", "editor select all"},
                    "editor delete"},
        GestureCase{"EditorUp", {"dblclick LumoListview1", "editor select 2"}, "editor up"},
        GestureCase{"EditorDown", {"dblclick LumoListview1", "editor select 0"}, "editor down"},
        GestureCase{
            "EditorDeleteKey", {"dblclick LumoListview1", "editor select 1"}, "editor key Delete"},
        GestureCase{"Cut", {"select LumoListview1 ImageList1"}, "cut"},
        GestureCase{"Paste", {"select LumoListview1", "copy"}, "paste"},
        GestureCase{"PasteOnAControl",
                    {"select ImageList1 LumoListview2", "copy"},
                    "paste on LumoListview1"},
        GestureCase{"SetOnAnItemWithItsWindowOpen",
                    {"dblclick LumoListview1", "editor select 2"},
                    "set Caption 'Dritte'"},
        GestureCase{
            "EditorDuplicate", {"dblclick LumoListview1", "editor select 0,2"}, "editor duplicate"},
        GestureCase{"EditorPaste",
                    {"dblclick LumoListview1", "editor select 1", "editor copy", "editor select 0"},
                    "editor paste"},
        GestureCase{"EditorPasteIntoAnotherList",
                    {"dblclick LumoListview2", "editor add", "dblclick LumoListview1",
                     "editor select 0", "editor copy", "editor LumoListview2.Groups select 0"},
                    "editor LumoListview2.Groups paste"},
        GestureCase{
            "EditorMoveUp", {"dblclick LumoListview1", "editor select 1-2"}, "editor move-up"},
        GestureCase{
            "EditorMoveDown", {"dblclick LumoListview1", "editor select 0,1"}, "editor move-down"},
        GestureCase{"EditorMoveUpTwoPlaces",
                    {"dblclick LumoListview1", "editor select 2"},
                    "editor move-up 2"},
        GestureCase{"EditorMoveDownPastTheEdge",
                    {"dblclick LumoListview1", "editor select 0"},
                    "editor move-down 9"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Like GestureCase, with a flag for whether the gesture is refused or runs quietly. In both events
// the history must stay as it was.
struct NoStepCase {
  const char* Name;
  std::vector<const char*> Setup;
  const char* Gesture;
  // True: the gesture must throw, with the exception's type left open. False: it must run through,
  // and an exception fails the test.
  bool Fails;
};
void PrintTo(const NoStepCase& c, std::ostream* os) {
  *os << c.Name;
}

class NoStep : public History, public testing::WithParamInterface<NoStepCase> {};

// The drop at the start gives the history a step to lose. On an empty history, a gesture that
// wrongly took a step away could not be told from one that left the count alone.
TEST_P(NoStep, AGestureThatChangesNothingOrFailsAddsNoStep) {
  const NoStepCase& c = GetParam();
  Step("drop TImageList");  // one step the gesture must not disturb
  for (const char* line : c.Setup) Step(line);
  // Taken after the setup, so the comparison concerns the gesture alone even if a setup line were
  // to add a step.
  const std::size_t steps = session->UndoSteps();
  if (c.Fails) {
    // Accepts whatever exception comes; RefusedWhole and RefusedPaste check the kind and wording
    // of refusals.
    EXPECT_ANY_THROW(Step(c.Gesture));
  } else {
    Step(c.Gesture);
  }
  EXPECT_EQ(session->UndoSteps(), steps);
  // Guards against a failure that is rolled back by way of undo: the undo count would be right
  // again, but a step the user never made would be waiting for redo.
  EXPECT_EQ(session->RedoSteps(), 0u);
}

// The cases depend on what kForm holds. SetTheSameValue sets Left to 100 because LumoListview2
// already stands there. Note the two manners at an edge: "editor up" with no row selected is
// refused, while "editor move-up" on row 0, and "editor move-down 3" on the last two rows of
// three, succeed and do nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoStep,
    testing::Values(
        NoStepCase{"Select", {}, "select LumoListview1", false},
        NoStepCase{"Copy", {"select LumoListview1"}, "copy", false},
        NoStepCase{"CopyNothing", {"select Form1"}, "copy", true},
        NoStepCase{"PasteAnEmptyClipboard", {}, "paste", true},
        NoStepCase{"Show", {}, "show", false},
        NoStepCase{"SetTheSameValue", {"select LumoListview2"}, "set Left 100", false},
        NoStepCase{"EditorSelect", {"dblclick LumoListview1"}, "editor select 1", false},
        NoStepCase{"EditorInsertKey", {"dblclick LumoListview1"}, "editor key Insert", false},
        NoStepCase{"OpeningAWindow", {}, "dblclick LumoListview1", false},
        NoStepCase{"RefusedValue", {"select LumoListview2"}, "set Left many", true},
        NoStepCase{"UnknownComponent", {}, "delete Nobody", true},
        NoStepCase{"DisabledButton", {"dblclick LumoListview1"}, "editor up", true},
        NoStepCase{
            "EditorCopy", {"dblclick LumoListview1", "editor select 0"}, "editor copy", false},
        NoStepCase{"EditorMoveUpAtTheTop",
                   {"dblclick LumoListview1", "editor select 0"},
                   "editor move-up",
                   false},
        NoStepCase{"EditorMoveDownAtTheBottom",
                   {"dblclick LumoListview1", "editor select 1-2"},
                   "editor move-down 3",
                   false},
        NoStepCase{"EditorPasteOfComponents",
                   {"select LumoListview2", "copy", "dblclick LumoListview1"},
                   "editor paste",
                   true}),
    [](const auto& info) { return std::string(info.param.Name); });

// A gesture over several components that one of them cannot take is refused in one line
// before anything moves or goes: the form, the selection and the history stay as they were.
struct RefusalCase {
  // Test name suffix, under the same rules as in GestureCase.
  const char* Name;
  std::vector<const char*> Setup;
  const char* Gesture;
  // A piece of the expected message, usually the offending name or the reason. It is matched as a
  // substring, so the rest of the sentence may be reworded without touching the case.
  const char* Says;
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.Name;
}

// Kept apart from NoStep because more is asked here: the kind of exception, its wording, and that
// form and screen are unchanged, not just the step count.
class RefusedWhole : public History, public testing::WithParamInterface<RefusalCase> {};

// The state is taken after the setup, because several cases first set Align to alClient, which is
// a step of its own. That step must survive the refusal: the count stays where the setup left it
// instead of falling to 0.
TEST_P(RefusedWhole, ChangesNothingAndAddsNoStep) {
  const RefusalCase& c = GetParam();
  for (const char* line : c.Setup) Step(line);
  const std::string before = Saved("before.dfm");
  const Seen seenBefore = Look();
  const std::size_t steps = session->UndoSteps();
  // Written out instead of EXPECT_THROW because the message is examined as well. An exception of
  // another type is not caught here and fails the test.
  try {
    Step(c.Gesture);
    // Not fatal, so the checks below still run and show what the accepted gesture did to the form.
    ADD_FAILURE() << "not refused";
  } catch (const GestureError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr(c.Says));
    // The message has to fit on one line; a line break anywhere in it fails the test and prints
    // the text.
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
  }
  EXPECT_EQ(session->UndoSteps(), steps);
  EXPECT_EQ(Look(), seenBefore);
  // Catches a gesture that worked through its names one by one and stopped at the bad one: the
  // earlier components would have moved or gone, and the bytes would differ.
  EXPECT_EQ(Saved("after.dfm"), before);
}

// In the cases with several names, the one that cannot be taken mostly comes last, after names
// that are fine by themselves. That order matters: with the bad name first, an implementation that
// checks and changes in the same pass would be refused before it did harm and would slip through.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedWhole,
    testing::Values(
        RefusalCase{
            "DeleteWithAnUnknownNameLast", {}, "delete LumoListview1 ImageList1 Nobody", "Nobody"},
        RefusalCase{"DeleteTheFormAmongOthers", {}, "delete LumoListview2 Form1", "form itself"},
        RefusalCase{
            "MoveWithAnUnknownNameLast", {}, "move LumoListview1 40 40 Nobody 0 0", "Nobody"},
        RefusalCase{"MoveAnAlClientControlAmongOthers",
                    {"select LumoListview2", "set Align alClient"},
                    "move LumoListview1 40 40 ImageList1 90 90 LumoListview2 0 0",
                    "alClient"},
        RefusalCase{"MoveTheFormAmongOthers", {}, "move ImageList1 50 50 Form1 0 0", "form itself"},
        RefusalCase{"MoveOneComponentTwice",
                    {},
                    "move LumoListview1 40 40 LumoListview1 0 0",
                    "named twice"},
        RefusalCase{
            "SizeWithAnUnknownNameLast", {}, "size LumoListview1 40 40 Nobody 10 10", "Nobody"},
        RefusalCase{"SizeAnAlClientControlAmongOthers",
                    {"select LumoListview2", "set Align alClient"},
                    "size LumoListview1 40 40 LumoListview2 10 10",
                    "alClient"},
        RefusalCase{"SizeANonVisualComponentAmongOthers",
                    {},
                    "size LumoListview1 40 40 Form1 300 200 ImageList1 10 10",
                    "non-visual"},
        RefusalCase{"SizeNegativeLast",
                    {},
                    "size Form1 300 200 LumoListview1 40 40 LumoListview2 -1 10",
                    "not a size"},
        RefusalCase{"SizeOneControlTwice",
                    {},
                    "size LumoListview1 40 40 LumoListview1 10 10",
                    "named twice"},
        RefusalCase{"BoundsOfAnAlClientControl",
                    {"select LumoListview2", "set Align alClient"},
                    "bounds LumoListview2 1 1 10 10",
                    "alClient"},
        RefusalCase{"BoundsOfTheForm", {}, "bounds Form1 0 0 300 200", "form itself"},
        RefusalCase{"BoundsOfANonVisualComponent", {}, "bounds ImageList1 0 0 10 10", "non-visual"},
        RefusalCase{"BoundsOfANegativeSize", {}, "bounds LumoListview1 30 30 -5 10", "not a size"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Clipboard text the reader refuses a block of, after blocks it took: none of it stays on
// the form, which saves to the bytes before, with no step made and the mark as it was.
struct RefusedPasteCase {
  const char* Name;
  // Handed to SetClipboard as it stands. A case should open with a block that reads well if it is
  // to show that blocks already taken are removed again.
  const char* Text;
  const char* Error;  // in the one line of the refusal
};
void PrintTo(const RefusedPasteCase& c, std::ostream* os) {
  *os << c.Name;
}

class RefusedPaste : public History, public testing::WithParamInterface<RefusedPasteCase> {};

// Puts the text straight on the session's clipboard, pastes, and expects a GestureError with the
// form, the screen, the history and the mark untouched. Nothing is copied first, so the text can
// be broken in ways a copy from the form would not produce.
TEST_P(RefusedPaste, LeavesNoComponentOfTheText) {
  // Also clears the modified mark, which gives the check for an unmodified session below its
  // meaning: a paste that added components and removed them again must not leave the mark set.
  const std::string before = Saved("before.dfm");
  const Seen seen = Look();
  const std::size_t steps = session->UndoSteps();
  session->SetClipboard(GetParam().Text);
  try {
    Step("paste");
    ADD_FAILURE() << "no error";
  } catch (const GestureError& e) {
    // A refusal of the gesture, told in its own words (no reader class before them).
    EXPECT_THAT(e.what(), testing::HasSubstr(GetParam().Error));
  } catch (const std::exception& e) {
    // An error of another kind is reported with its text instead of escaping, so the checks that
    // follow still tell whether the form was left clean.
    ADD_FAILURE() << "not a refusal of the gesture: " << e.what();
  }
  EXPECT_EQ(Look(), seen);
  EXPECT_EQ(session->UndoSteps(), steps);
  EXPECT_FALSE(session->IsModified());
  EXPECT_EQ(Saved("after.dfm"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedPaste,
    testing::Values(
        RefusedPasteCase{"SecondHeaderBroken",
                         "object Button9: TButton\n"
                         "  Caption = 'OK'\n"
                         "end\n"
                         "object Panel1: TPanel\n"
                         "  object Label1:n = 'OK'\n"
                         "end\n"
                         "\n"
                         "end\n",
                         "'object Label1:n = 'OK'' is not a line 'object Name: TClass'"},
        RefusedPasteCase{"ANamelessObjectAndAnotherOnItsLine",
                         "object ImageList7: TImageList\n"
                         "end\n"
                         "object TPanel  object Label1: TLabel  end\n"
                         "end\n",
                         "is not a line 'object Name: TClass'"},
        RefusedPasteCase{"ANamelessObject",
                         "object TPanel\n"
                         "end\n",
                         "'object TPanel' is not a line 'object Name: TClass'"},
        RefusedPasteCase{"SecondStringUnclosed",
                         "object ImageList7: TImageList\n"
                         "end\n"
                         "object LumoListview7: TLumoListview\n"
                         "  Hint = 'open\n"
                         "end\n",
                         "the pasted text:4:15: unterminated string"},
        RefusedPasteCase{"ThirdItemsBroken",
                         "object ImageList7: TImageList\n"
                         "end\n"
                         "object LumoListview7: TLumoListview\n"
                         "end\n"
                         "object LumoListview8: TLumoListview\n"
                         "  Groups = <\n"
                         "    item\n"
                         "      Caption = = 3\n"
                         "    end>\n"
                         "end\n",
                         "the pasted text:8:17: property value expected but '=' found"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A refusal names its place in the text as it was handed over, whichever block of it holds
// the fault and whatever the session left out of a block before the reader saw it (a
// reference to a component the form lacks): from the clipboard in the pasted text, from a
// file in that file, as other file errors read (FILE:LINE:COLUMN).
struct PastePlaceCase {
  // Test name suffix. Since the suite has two TEST_P bodies, each case runs twice, once from the
  // clipboard and once from a file.
  const char* Name;
  const char* Text;
  const char* Place;  // "LINE:COLUMN: what" or "LINE: what", after the source's name
};
void PrintTo(const PastePlaceCase& c, std::ostream* os) {
  *os << c.Name;
}

// Holds the check that both routes share, so a case states its place once and the two tests differ
// only in where the text comes from and what that source is called.
class PasteRefusal : public History, public testing::WithParamInterface<PastePlaceCase> {
 protected:
  // Runs the gesture and expects the refusal to read exactly source, colon, Place. With "the
  // pasted text" and "8:15: unterminated string" that makes "the pasted text:8:15: unterminated
  // string". The bytes are compared as well, so the form must be unchanged.
  void Expect(const std::string& gesture, const std::string& source) {
    const std::string before = Saved("before.dfm");
    try {
      Step(gesture);
      ADD_FAILURE() << "no error";
    } catch (const GestureError& e) {
      // Compares the whole message, unlike the substring match in RefusedPaste: a wrong line or
      // column, or extra words in front, must fail.
      EXPECT_EQ(std::string(e.what()), source + ":" + GetParam().Place);
    }
    EXPECT_EQ(Saved("after.dfm"), before);
  }
};

TEST_P(PasteRefusal, FromTheClipboardNamesTheLineOfThePastedText) {
  session->SetClipboard(GetParam().Text);
  Expect("paste", "the pasted text");
}

TEST_P(PasteRefusal, FromAFileNamesTheFileAndItsLine) {
  // The same string goes into the gesture and into the expected message, so the refusal has to
  // name the file just as the gesture did.
  const std::string file = (Dir / "shelf.txt").string();
  WriteFile(file, GetParam().Text);
  Expect("paste --from " + file, file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PasteRefusal,
    testing::Values(
        PastePlaceCase{"InTheThirdBlockAfterBlankLines",
                       "object ImageList7: TImageList\n"
                       "end\n"
                       "\n"
                       "object LumoListview7: TLumoListview\n"
                       "end\n"
                       "\n"
                       "object LumoListview8: TLumoListview\n"
                       "  Hint = 'open\n"
                       "end\n",
                       "8:15: unterminated string"},
        PastePlaceCase{"DeepInANestedItem",
                       "object LumoListview7: TLumoListview\n"
                       "  Groups = <\n"
                       "    item\n"
                       "      Caption = 'A'\n"
                       "      Items = <\n"
                       "        item\n"
                       "          ImageIndex = 1 2\n"
                       "        end>\n"
                       "    end>\n"
                       "end\n",
                       "7:26: property name expected but number found"},
        PastePlaceCase{"AfterAReferenceLeftOut",
                       "object LumoListview1: TLumoListview\n"
                       "  Images = ImageListNowhere\n"
                       "  Images = ImageList1\n"
                       "  Hint = 'open\n"
                       "end\n",
                       "4:15: unterminated string"},
        PastePlaceCase{"AtTheEndOfCRLFText",
                       "object ImageList7: TImageList\r\n"
                       "end\r\n"
                       "object LumoListview7: TLumoListview\r\n"
                       "  Left = (\r\n"
                       "end\r\n",
                       "6:1: property value expected but end of file found"},
        PastePlaceCase{"ALineOutsideAnyObject",
                       "object ImageList7: TImageList\n"
                       "end\n"
                       "  Left = 3\n",
                       "3: what is pasted is not form text: 'Left = 3' outside any object"},
        PastePlaceCase{"AHeaderThatIsNotWhole",
                       "object ImageList7: TImageList\n"
                       "end\n"
                       "object Panel1 TPanel\n"
                       "end\n",
                       "3: what is pasted is not form text: 'object Panel1 TPanel' is not a line "
                       "'object Name: TClass'"},
        PastePlaceCase{"AnObjectWithoutItsEnd",
                       "object ImageList7: TImageList\n"
                       "end\n"
                       "object LumoListview7: TLumoListview\n"
                       "  Groups = <\n"
                       "    item\n"
                       "    end>\n",
                       "3: what is pasted is not form text: an object without its 'end'"},
        PastePlaceCase{"ItemsOnTheForm",
                       "\n"
                       "item\n"
                       "  Caption = 'A'\n"
                       "end\n",
                       "2: what is pasted is not form text but collection items: paste them in "
                       "an editor window (editor paste)"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The web's JSON can name more components than it gives places for: refused, none moves.
TEST_F(History, AMoveWithoutAPlaceForEachNameIsRefusedWhole) {
  const std::string before = Saved("before.dfm");
  // Built by hand and given to Run, because the fault lies in the counts of its fields and is
  // meant to reach the session without going through the text form of a gesture.
  host::session::Gesture move;
  move.Kind = host::session::GestureKind::Move;
  move.Names = {"LumoListview1", "LumoListview2", "ImageList1"};
  move.At = host::session::GesturePoint{40, 40};
  // With At this makes two points for three names, one too few. The names themselves are all
  // components of kForm, so the refusal can be put down to the count.
  move.Places = {{0, 0}};
  EXPECT_THROW(session->Run(move), GestureError);
  // Zero because nothing has been changed since the form was opened; the save above is not a step.
  EXPECT_EQ(session->UndoSteps(), 0u);
  EXPECT_EQ(Saved("after.dfm"), before);
}

// ... and more components than it gives sizes for: refused, none is sized.
TEST_F(History, ASizeWithoutASizeForEachNameIsRefusedWhole) {
  const std::string before = Saved("before.dfm");
  host::session::Gesture size;
  size.Kind = host::session::GestureKind::Size;
  size.Names = {"LumoListview1", "LumoListview2", "Form1"};
  size.Extent = {40, 40};
  // Extent and this one entry are two sizes for three names. Form1 is among them because, unlike a
  // move, a size may name the form.
  size.Extents = {{60, 60}};
  EXPECT_THROW(session->Run(size), GestureError);
  EXPECT_EQ(session->UndoSteps(), 0u);
  EXPECT_EQ(Saved("after.dfm"), before);
}

// Counting steps: two drops give 2 to undo; one undo leaves 1 to undo and 1 to redo; the third
// drop makes it 2 and 0. Two undos then reach the opened bytes, which shows that the dropped
// TActionList step is gone from the history and not merely hidden from redo.
TEST_F(History, ANewChangeAfterAnUndoDropsTheStepsThatWereUndone) {
  Step("drop TImageList");
  Step("drop TActionList");
  Step("undo");
  EXPECT_EQ(session->RedoSteps(), 1u);
  Step("drop TPopupMenu");
  EXPECT_EQ(session->RedoSteps(), 0u);
  // Redo with nothing ahead is refused with an error rather than ignored. The two undos that
  // follow show that the refusal left the history usable.
  EXPECT_THROW(Step("redo"), GestureError);
  Step("undo");
  Step("undo");
  EXPECT_EQ(Saved("undone.dfm"), kForm);
  // The same holds at the other end: undo on an empty history is an error, so a caller has to look
  // at UndoSteps first, as the loops in this file do.
  EXPECT_THROW(Step("undo"), GestureError);
}

// The mark compares the present place in the history with the saved one. Opened at place 0; two
// sets lead to 2; undo gives 1 (modified), then 0 (clean). Redo and save put the saved point at 1,
// so 0 is now modified and 1 clean. The select at the start is no step and moves nothing.
TEST_F(History, TheModifiedMarkFollowsTheSavedPoint) {
  EXPECT_FALSE(session->IsModified());
  Step("select LumoListview2");
  Step("set Left 1");
  Step("set Left 2");
  Step("undo");
  EXPECT_TRUE(session->IsModified());
  Step("undo");
  EXPECT_FALSE(session->IsModified()) << "back where the file was opened";
  Step("redo");
  Step("save");
  EXPECT_FALSE(session->IsModified());
  Step("undo");
  EXPECT_TRUE(session->IsModified());
  Step("redo");
  EXPECT_FALSE(session->IsModified()) << "back where it was saved";
  // The saved point cannot come back once the steps after it are gone.
  Step("undo");
  // Replaces the step that led to the saved point. The new step also ends at place 1 but holds
  // Left 7 and not the saved Left 1, so a bare count of steps would mistake it for the saved
  // state.
  Step("set Left 7");
  Step("undo");
  // The form is back as it was opened, yet the last save was made with Left at 1, so there is
  // still something to save.
  EXPECT_TRUE(session->IsModified());
}

// The window belongs to a component that goes and comes back. Undoing the drop must close it,
// since nothing is left for it to show; redo brings back the component and its item but not the
// window, because opening one is no step of the history.
TEST_F(History, AWindowWhoseComponentUndoRemovesClosesAndRedoDoesNotReopenIt) {
  Step("drop TLumoListview");
  // LumoListview3 is the name the drop gives, as kForm already holds 1 and 2.
  Step("dblclick LumoListview3");
  Step("editor add");
  // Fatal because the checks below read the first window.
  ASSERT_EQ(session->State().Editors.size(), 1u);
  Step("undo");  // the add
  EXPECT_EQ(session->State().Editors.at(0).Rows.size(), 0u);
  Step("undo");  // the drop
  EXPECT_TRUE(session->State().Editors.empty());
  Step("redo");
  Step("redo");
  EXPECT_TRUE(session->State().Editors.empty());
  // Redoing both steps ends with the component selected, although the window that was open when
  // the item was added is gone.
  EXPECT_EQ(session->State().Selection, std::vector<std::string>{"LumoListview3"});
}

// --- the selection a step gives back -------------------------------------------------------

// Undo and redo give the selection back as the step found and left it, in its order, while
// the editor windows select the rows of its items again (and so hand the designer their own
// items, in row order): a component with items of a window's collection, items of two
// windows' collections, items in another order than their rows.
struct SelectionCase {
  const char* Name;
  std::vector<const char*> Setup;
  // The selection under test. The order of the names is part of the case and is compared as
  // written.
  const char* Select;
  // The rows each window (by its collection) shows selected once the step is undone.
  std::map<std::string, std::vector<int>> Rows;
};
void PrintTo(const SelectionCase& c, std::ostream* os) {
  *os << c.Name;
}

// Uses one fixed step, a move of LumoListview2, for all cases: what varies is the selection the
// step finds, not the step.
class SelectionBack : public History, public testing::WithParamInterface<SelectionCase> {};

// Notes the selection on both sides of a move, then goes undo, redo, undo. The last undo checks
// that giving the selection back once does not use it up.
TEST_P(SelectionBack, UndoAndRedoGiveTheSelectionBackInItsOrder) {
  const SelectionCase& c = GetParam();
  for (const char* line : c.Setup) Step(line);
  Step(c.Select);
  const std::vector<std::string> before = session->State().Selection;
  Step("move LumoListview2 40 48");
  // Read from the session instead of assumed, as the move may select what it moved. The test asks
  // only that redo brings back whatever the step left.
  const std::vector<std::string> after = session->State().Selection;

  Step("undo");
  const DesignState undone = session->State();
  EXPECT_EQ(undone.Selection, before);
  std::map<std::string, std::vector<int>> rows;
  // Windows without a selected row are left out, so a window missing from the case's Rows is
  // expected to show none selected.
  for (const auto& w : undone.Editors)
    if (!w.Selected.empty()) rows[w.Collection] = w.Selected;
  EXPECT_EQ(rows, c.Rows);

  Step("redo");
  EXPECT_EQ(session->State().Selection, after);
  Step("undo");
  EXPECT_EQ(session->State().Selection, before);
}

// The two orders are meant to differ. After selecting Groups[2] and then Groups[0], Selection must
// come back as 2, 0 while the window reports rows 0, 2. ItemsOfTwoWindows adds two items to
// LumoListview2 first so that its Groups[1] exists; these are earlier steps, which the single undo
// leaves alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionBack,
    testing::Values(
        SelectionCase{"AComponentAndItemsOfAnOpenWindow",
                      {"dblclick LumoListview1"},
                      "select LumoListview2 LumoListview1.Groups[0] LumoListview1.Groups[2]",
                      {{"LumoListview1.Groups", {0, 2}}}},
        SelectionCase{"ItemsAndThenAComponent",
                      {"dblclick LumoListview1"},
                      "select LumoListview1.Groups[1] ImageList1",
                      {{"LumoListview1.Groups", {1}}}},
        SelectionCase{
            "ItemsOfTwoWindows",
            {"dblclick LumoListview2", "editor add", "editor add", "dblclick LumoListview1"},
            "select LumoListview1.Groups[2] LumoListview2.Groups[1] "
            "LumoListview1.Groups[0]",
            {{"LumoListview1.Groups", {0, 2}}, {"LumoListview2.Groups", {1}}}},
        SelectionCase{"ItemsInAnotherOrderThanTheirRows",
                      {"dblclick LumoListview1"},
                      "select LumoListview1.Groups[2] LumoListview1.Groups[0]",
                      {{"LumoListview1.Groups", {0, 2}}}},
        SelectionCase{"ItemsInTheOrderOfTheirRows",
                      {"dblclick LumoListview1"},
                      "select LumoListview1.Groups[0] LumoListview1.Groups[1] "
                      "LumoListview1.Groups[2]",
                      {{"LumoListview1.Groups", {0, 1, 2}}}},
        SelectionCase{"ItemsWithNoWindowOpen",
                      {},
                      "select LumoListview1.Groups[2] LumoListview1.Groups[0]",
                      {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- steps on the items of a collection ---------------------------------------------------

// A list view whose first group holds items of its own, laid out as a hand may leave it:
// blanks after `<`, `item`, `end` and `end>`, a `>` on a line of its own, a caption in
// pieces. An item step undone must give back every byte of it.
const char* const kNested =
    "object Form1: TForm1\n"
    "  Caption = 'Form1'\n"
    "  object LumoListview1: TLumoListview\n"
    "    Groups = <  \n"
    "      item  \n"
    "        Caption = 'Fir' +\n"
    "          'st'\n"
    "        Items = <\n"
    "          item\n"
    "            Caption = 'One'\n"
    "          end  \n"
    "          item\n"
    "            ImageIndex = 2\n"
    "            Caption = 'Two'\n"
    "          end\n"
    "          item \n"
    "            Caption = 'Th' +\n"
    "              'ree'\n"
    "          end\n"
    "          >\n"
    "      end\n"
    "      item\n"
    "        Caption = 'Second'\n"
    "      end\n"
    "      item\n"
    "        Caption = 'Third'\n"
    "      end>  \n"
    "  end\n"
    "end\n";

// Runs item steps on kNested, where the items of one collection hold a collection themselves, so
// that a step on either level can be checked against the window open on the inner one.
class ItemSteps : public History, public testing::WithParamInterface<GestureCase> {
 protected:
  ItemSteps() : History(kNested) {}
};

// The window on the first group's items is open throughout: what a step does to the items
// of either collection is taken back and forth in place, so it stays open and shows the
// rows of the moment (Look compares every window's rows, selection and status).
TEST_P(ItemSteps, UndoAndRedoChangeTheItemsInPlaceAndTheWindowsFollow) {
  const GestureCase& c = GetParam();
  // Saving without a change must reproduce the odd blanks and the lone '>' first. If that failed,
  // the later comparisons with kNested would say nothing about undo.
  ASSERT_EQ(Saved("opened.dfm"), kNested);
  // Opens the window on LumoListview1.Groups[0].Items, which "editor" lines without a collection
  // name then address. Cases that open a second window name its collection in the gesture.
  Steps({"select LumoListview1.Groups[0]", "ellipsis Items"});
  for (const char* line : c.Setup) Step(line);
  const std::string before = Saved("before.dfm");
  const Seen seenBefore = Look();
  // Makes sure a window is open. Otherwise Look would compare two empty window lists and the claim
  // that windows follow would go untested.
  ASSERT_FALSE(seenBefore.Windows.empty());

  Step(c.Gesture);
  const Seen seenAfter = Look();
  const std::string after = Saved("after.dfm");
  ASSERT_NE(after, before) << "the gesture changed nothing";

  Step("undo");
  EXPECT_EQ(Look(), seenBefore);
  EXPECT_EQ(Saved("undone.dfm"), before);
  Step("redo");
  EXPECT_EQ(Look(), seenAfter);
  EXPECT_EQ(Saved("redone.dfm"), after);
  // Twice over, and then every step undone gives the file as it was opened.
  Step("undo");
  Step("redo");
  EXPECT_EQ(Saved("again.dfm"), after);
  while (session->UndoSteps() > 0) Step("undo");
  EXPECT_EQ(Saved("first.dfm"), kNested);
  // The window opened first must still be there, under index 0. That counts most after
  // MoveTheGroupWhoseItemsAreShown, where its group went down one place and came back with the
  // undo.
  EXPECT_EQ(session->State().Editors.front().Collection, "LumoListview1.Groups[0].Items");
}

// Row numbers refer to the three inner items, 0 to 2, unless the line names LumoListview1.Groups,
// which also has three rows. In AddThenDeleteInOneStepEach the added item is therefore row 3, and
// undoing the delete must bring back that new item, while the final loop takes back the add too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ItemSteps,
    testing::Values(
        GestureCase{"DeleteTheLastItems", {"editor select 1-2"}, "editor delete"},
        GestureCase{"DeleteEveryOtherItem", {"editor select 0,2"}, "editor delete"},
        GestureCase{"DeleteTheFirstItem", {"editor select 0"}, "editor key Delete"},
        GestureCase{"DeleteEveryItem", {"editor select all"}, "editor delete"},
        GestureCase{"AddAnItem", {}, "editor add"},
        GestureCase{"MoveAnItemDown", {"editor select 0"}, "editor down"},
        GestureCase{"MoveTheLastItemUp", {"editor select 2"}, "editor up"},
        GestureCase{
            "AddThenDeleteInOneStepEach", {"editor add", "editor select 3"}, "editor delete"},
        GestureCase{"DeleteAnotherGroup",
                    {"dblclick LumoListview1", "editor LumoListview1.Groups select 1-2"},
                    "editor LumoListview1.Groups delete"},
        GestureCase{"MoveTheGroupWhoseItemsAreShown",
                    {"dblclick LumoListview1", "editor LumoListview1.Groups select 0"},
                    "editor LumoListview1.Groups down"},
        GestureCase{"AddAGroup", {"dblclick LumoListview1"}, "editor LumoListview1.Groups add"},
        GestureCase{"PasteCopiedItems", {"editor select 0,2", "editor copy"}, "editor paste"},
        GestureCase{"DuplicateItems", {"editor select 1-2"}, "editor duplicate"},
        GestureCase{"MoveItemsUpTogether", {"editor select 1-2"}, "editor move-up"},
        GestureCase{"DuplicateTheGroupWhoseItemsAreShown",
                    {"dblclick LumoListview1", "editor LumoListview1.Groups select 0"},
                    "editor LumoListview1.Groups duplicate"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Steps on the first group, which holds items of its own laid out by hand, and on those
// items: each undone gives back the bytes before it, each redone the bytes after it, the
// group's own items too when it comes back (also under a step on those items taken before
// the group went).
class GroupSteps : public History, public testing::WithParamInterface<GestureCase> {
 public:
  GroupSteps() : History(kNested) {}
};

// Keeps the bytes after each step in a list and then walks it to the start and back to the end,
// twice. The second pass matters because groups and items have by then been made anew by undo and
// redo, and the older steps must still find their place in them.
TEST_P(GroupSteps, EveryStepUndoneAndRedoneGivesTheBytesOnEitherSide) {
  const GestureCase& c = GetParam();
  Steps({"select LumoListview1.Groups[0]", "ellipsis Items"});
  // bytes[i] is the file after i steps, so bytes[0] is the form as opened. Selecting the group and
  // opening its window beforehand are not steps.
  std::vector<std::string> bytes{Saved("0.dfm")};
  for (const char* line : c.Setup) {
    const std::size_t steps = session->UndoSteps();
    Step(line);
    // Only lines that added a step leave an entry, so selects and window openings are skipped.
    // DeleteTheGroupAfterAStepOnItsItems has seven lines but three steps, which makes four
    // entries. A setup line may add one step at most, or the single undo for each entry would fall
    // short.
    if (session->UndoSteps() > steps) bytes.push_back(Saved(std::to_string(bytes.size()) + ".dfm"));
  }
  // With one entry both loops below would be empty and the test would pass without an undo.
  ASSERT_GT(bytes.size(), 1u);
  for (int pass = 0; pass < 2; ++pass) {
    // With four entries this undoes to 2, 1 and 0, and the loop below redoes to 1, 2 and 3.
    // Stopping at i > 0 keeps the unsigned i - 1 from wrapping around.
    for (std::size_t i = bytes.size() - 1; i > 0; --i) {
      Step("undo");
      EXPECT_EQ(Saved("undone.dfm"), bytes[i - 1]) << "undo to " << i - 1;
    }
    EXPECT_EQ(bytes.front(), kNested);
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      Step("redo");
      EXPECT_EQ(Saved("redone.dfm"), bytes[i]) << "redo to " << i;
    }
  }
}

// The last string is empty because this suite does not run Gesture; the whole sequence belongs in
// Setup. The third case is the hardest: two steps change the group's items before the group is
// deleted, so undoing them has to work on the group that undo brought back.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupSteps,
    testing::Values(
        GestureCase{"DeleteTheGroupWhoseItemsAreShown",
                    {"dblclick LumoListview1", "editor LumoListview1.Groups select 0",
                     "editor LumoListview1.Groups delete"},
                    ""},
        GestureCase{"DeleteEveryGroup",
                    {"dblclick LumoListview1", "editor LumoListview1.Groups select all",
                     "editor LumoListview1.Groups delete"},
                    ""},
        GestureCase{"DeleteTheGroupAfterAStepOnItsItems",
                    {"editor select 1", "editor delete", "editor select 0", "editor down",
                     "dblclick LumoListview1", "editor LumoListview1.Groups select 0",
                     "editor LumoListview1.Groups delete"},
                    ""},
        GestureCase{"DuplicateTheGroupThenDeleteTheFirst",
                    {"dblclick LumoListview1", "editor LumoListview1.Groups select 0",
                     "editor LumoListview1.Groups duplicate",
                     "editor LumoListview1.Groups select 0", "editor LumoListview1.Groups delete"},
                    ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// Two windows are open, on the groups and on the items of a newly added group. kNested is not
// used: kForm has groups 0 to 2, so the added one is Groups[3]. Undoing the inner add keeps both
// windows; undoing the group closes the inner one alone, and redo does not open it again.
TEST_F(History, AWindowOnTheItemsOfAGroupThatUndoRemovesClosesAndRedoLeavesItClosed) {
  Steps({"dblclick LumoListview1", "editor add", "select LumoListview1.Groups[3]", "ellipsis Items",
         "editor add"});
  ASSERT_EQ(session->State().Editors.size(), 2u);
  Step("undo");  // the item added to the new group
  EXPECT_EQ(session->State().Editors.size(), 2u);
  Step("undo");  // the group
  const DesignState s = session->State();
  // Fatal, since front() on an empty list is undefined.
  ASSERT_EQ(s.Editors.size(), 1u);
  EXPECT_EQ(s.Editors.front().Collection, "LumoListview1.Groups");
  EXPECT_EQ(s.Editors.front().Rows.size(), 3u);
  Step("redo");
  Step("redo");
  EXPECT_EQ(session->State().Editors.size(), 1u);
  // Redone on the group redo made again: its one item is back.
  EXPECT_NE(Saved("redone.dfm").find("        Items = <\n          item\n          end>\n"),
            std::string::npos);
}

// The counterpart for a delete: the gesture itself closes the window on the group's items, and
// undo restores the group without it. Look cannot be compared across such a step, so this test
// counts windows instead.
TEST_F(History, AWindowOnTheItemsOfADeletedGroupStaysClosedWhenUndoBringsTheGroupBack) {
  Steps({"select LumoListview1.Groups[1]", "ellipsis Items", "dblclick LumoListview1",
         "editor LumoListview1.Groups select 1"});
  ASSERT_EQ(session->State().Editors.size(), 2u);
  Step("editor LumoListview1.Groups delete");
  EXPECT_EQ(session->State().Editors.size(), 1u) << "its group went, as on any delete";
  Step("undo");
  EXPECT_EQ(session->State().Editors.size(), 1u);
  EXPECT_EQ(Saved("undone.dfm"), kForm);
}

// --- the clipboard ------------------------------------------------------------------------

TEST_F(History, PastedComponentsAreNamedAfreshAndKeepTheirReferencesAmongThemselves) {
  // The image list is copied along with the list view that refers to it, which is what lets the
  // pasted reference point to the new image list instead of the old one.
  Step("select ImageList1 LumoListview1");
  Step("copy");
  Step("paste");
  const DesignState s = session->State();
  // Both names were taken, so the copies get the next free numbers: ImageList2, and LumoListview3
  // because 1 and 2 exist. The pasted components are selected afterwards, in place of the
  // originals.
  EXPECT_EQ(s.Selection, (std::vector<std::string>{"ImageList2", "LumoListview3"}));
  // Kept whole for the checks that follow. In the last of them, 4 is the length of the form's
  // closing "end" with its line break: pasted components go in just before it, so the text up to
  // there must match kForm exactly.
  const std::string saved = Saved("pasted.dfm");
  // The copy's list view shows the copy's pictures; the original keeps its own.
  EXPECT_NE(saved.find("  object LumoListview3: TLumoListview\n"
                       "    Top = 8\n"
                       "    Left = 8\n"
                       "    Images = ImageList2\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("Images = ImageList1"), std::string::npos);
  EXPECT_NE(saved.find("        Caption = 'Fir' +\n          'st'\n"), std::string::npos)
      << "the copy's items as they were";
  // Everything the original form had stands before the pasted components, untouched.
  EXPECT_EQ(saved.substr(0, std::string(kForm).size() - 4),
            std::string(kForm).substr(0, std::string(kForm).size() - 4));
}

// The file lists components in the order they came to the form: one dropped before a paste
// stands before the pasted ones, one dropped after it after them.
TEST_F(History, ComponentsNewToTheFileAreWrittenInTheOrderTheyCame) {
  Step("drop TImageList");
  Step("select LumoListview1");
  Step("copy");
  Step("paste");
  Step("drop TLumoListview");
  const std::string saved = Saved("order.dfm");
  std::vector<std::string> objects;
  // Collects the component names from the headers. "object " is 7 characters long, so the name
  // starts at at + 7 and runs to the colon: for "object Form1: TForm1" at 0 the colon is at 12,
  // and 12 - 0 - 7 gives the 5 letters of Form1.
  for (std::size_t at = saved.find("object "); at != std::string::npos;
       at = saved.find("object ", at + 1))
    objects.push_back(saved.substr(at + 7, saved.find(':', at) - at - 7));
  EXPECT_EQ(objects,
            (std::vector<std::string>{"Form1", "ImageList1", "LumoListview1", "LumoListview2",
                                      "ImageList2", "LumoListview3", "LumoListview4"}))
      << saved;
}

// Tells apart three kinds of value that all look like plain names. Images names nothing on the
// form and goes; PopupMenu names ImageList1, which exists, and stays although that is an image
// list; OnResize names a method and stays without a component of that name. A class the form did
// not have, with its property, is carried over as well.
TEST_F(History, AReferenceToAComponentTheFormLacksIsDroppedAndEventsKeepTheirMethods) {
  WriteFile(Dir / "clip.txt",
            "object ListFromElsewhere: TLumoListview\n"
            "  Left = 16\n"
            "  Images = PicturesElsewhere\n"
            "  PopupMenu = ImageList1\n"
            "  OnResize = ListResize\n"
            "end\n"
            "object Timer1: TTimerOfSomeLibrary\n"
            "  Interval = 50\n"
            "end\n");
  Step("paste --from " + (Dir / "clip.txt").string());
  const std::string saved = Saved("pasted.dfm");
  // Takes the text from the first pasted component to the end of the file, so the expected text
  // closes with the form's own "end". If the component were missing, substr would throw and fail
  // the test.
  const std::string pasted = saved.substr(saved.find("  object ListFromElsewhere"));
  EXPECT_EQ(pasted,
            "  object ListFromElsewhere: TLumoListview\n"
            "    Left = 16\n"
            "    PopupMenu = ImageList1\n"
            "    OnResize = ListResize\n"
            "  end\n"
            "  object Timer1: TTimerOfSomeLibrary\n"
            "    Interval = 50\n"
            "  end\n"
            "end\n");
}

TEST_F(History, CopyAndPasteAcrossTwoFormsThroughAFile) {
  Step("select LumoListview1");
  Step("copy --to " + (Dir / "clip.txt").string());
  // The 38 characters are the header with its line break (36) and two blanks. They show that
  // copied text starts at the left margin, with the component's own indentation inside the form
  // taken off.
  EXPECT_EQ(ReadFile(Dir / "clip.txt").substr(0, 38), "object LumoListview1: TLumoListview\n  ");
  EXPECT_EQ(session->UndoSteps(), 0u);

  const fs::path other = Dir / "Unit2.dfm";
  WriteFile(other, "object Form2: TForm\n  Caption = 'Form2'\nend\n");
  // A second session on the same ide, with a file of its own. The text travels through clip.txt,
  // so the test does not depend on the two sessions sharing a clipboard.
  DesignSession second(ide, other);
  // Step drives the fixture's session, so gestures for the second one are parsed here and given to
  // its Run. The result is dereferenced unchecked, which is fine for these fixed lines as long as
  // they parse.
  host::session::Gesture paste =
      *host::script::ParseGesture("paste --from " + (Dir / "clip.txt").string());
  second.Run(paste);
  EXPECT_EQ(second.State().Selection, std::vector<std::string>{"LumoListview1"})
      << "a name the form does not have yet stays";
  // The reference to ImageList1, which Form2 does not have, went.
  second.Run(*host::script::ParseGesture("save"));
  // The Images line is gone, while the caption in two pieces and the order of the properties are
  // as in the first form: the paste carries the text over instead of rewriting it.
  EXPECT_EQ(ReadFile(other),
            "object Form2: TForm\n"
            "  Caption = 'Form2'\n"
            "  object LumoListview1: TLumoListview\n"
            "    Top = 8\n"
            "    Left = 8\n"
            "    Groups = <\n"
            "      item\n"
            "        Caption = 'Fir' +\n"
            "          'st'\n"
            "      end\n"
            "      item\n"
            "        ImageIndex = 0\n"
            "        Caption = 'Second'\n"
            "      end\n"
            "      item\n"
            "        Caption = 'Third'\n"
            "      end>\n"
            "  end\n"
            "end\n");
  // Undo works in the second session by its own history and must give back its three-line file,
  // which the save then puts on disk.
  second.Run(*host::script::ParseGesture("undo"));
  second.Run(*host::script::ParseGesture("save"));
  EXPECT_EQ(ReadFile(other), "object Form2: TForm\n  Caption = 'Form2'\nend\n");
}

TEST_F(History, PastingWhatIsNotFormTextIsRefusedAndChangesNothing) {
  // Four ways to be wrong: no form text at all, an object without its end, an end without an
  // object, and a property without a value. They run on one session in turn, so a text that left
  // something behind would also upset the checks of the next.
  for (const char* text :
       {"hello\n", "object A: TImageList\n", "end\n", "object A: TImageList\n  Width = \nend\n"}) {
    // Names the text in the failure message, since the assertions below are the same for all four.
    SCOPED_TRACE(text);
    WriteFile(Dir / "clip.txt", text);
    // Asks for some exception without fixing its type; the wording and kind of such refusals are
    // checked in RefusedPaste and PasteRefusal.
    EXPECT_THROW(Step("paste --from " + (Dir / "clip.txt").string()), std::exception);
    EXPECT_EQ(session->UndoSteps(), 0u);
    EXPECT_EQ(Saved("unchanged.dfm"), kForm);
  }
  // A file that does not exist must be reported as a refusal of the gesture too, and not pass as
  // an empty paste.
  EXPECT_THROW(Step("paste --from " + (Dir / "missing.txt").string()), GestureError);
}

}  // namespace
