// The design session: a form file opened in the host's designer with both packages loaded,
// driven gesture by gesture as a person drives designer, inspector and editor windows, and
// what each gesture reports as changed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "ide.h"
#include "script/gesture_script.h"
#include "session/design_session.h"
#include "session/form_file.h"

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using host::session::Change;
using host::session::ChangeKind;
using host::session::DesignSession;
using host::session::DesignState;
using host::session::GestureError;
using host::session::PackageError;
using host::session::StepResult;
using test_support::ReadFile;
using test_support::WriteFile;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// A form with one property and no components, with the CRLF line ends a form file has. Several
// tests compare the file on disk with this text byte for byte to show that nothing was written, so
// a change here changes what they compare against.
const char* const kPlainForm = "object Form1: TForm1\r\n  Caption = 'Form1'\r\nend\r\n";

// Each test gets a folder from SetUp that TearDown removes with all its contents. It holds no host
// objects, so tests that must write their files before a session exists derive from it directly. A
// derived fixture that overrides SetUp or TearDown has to call the ones here.
class TempFolder : public testing::Test {
 protected:
  void SetUp() override { Dir = test_support::FreshTestFolder("design-session"); }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

// A session on a plain form; Step runs one script line.
class Session : public TempFolder {
 protected:
  // The order matters: the folder must exist before Form can point into it, the packages are
  // loaded before a designer needs their classes, and the file is written before the session,
  // because the DesignSession constructor already reads it and throws when it is missing.
  void SetUp() override {
    TempFolder::SetUp();
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    Form = Dir / "Unit1.dfm";
    WriteFile(Form, kPlainForm);
    session = std::make_unique<DesignSession>(ide, Form);
  }
  void TearDown() override {
    // The session goes first, while its form file is still on disk and the host it was built on is
    // still alive.
    session.reset();
    TempFolder::TearDown();
  }

  // Parsing and running are separate steps, and what either of them throws passes through to the
  // caller. The refusal tests depend on that: they wrap a Step in a try block and look at the
  // exception.
  StepResult Step(const std::string& line) {
    std::optional<host::session::Gesture> g = host::script::ParseGesture(line);
    EXPECT_TRUE(g) << line;
    return session->Run(*g);
  }
  // Drops the results, so it suits the steps that lead up to the one under test. An exception from
  // a line leaves the loop, and the lines after it are not run.
  void Steps(std::initializer_list<const char*> lines) {
    for (const char* l : lines) Step(l);
  }
  // Returns the first change of that kind, or null when the step reported none. The pointer leads
  // into r.Changes, so it lives as long as r does; calling it on a temporary Step result works
  // only within the same full expression.
  static const Change* Find(const StepResult& r, ChangeKind kind) {
    for (const Change& c : r.Changes)
      if (c.Kind == kind) return &c;
    return nullptr;
  }
  // Every call takes a fresh state and overwrites the State member, so a reference from an earlier
  // call must not be kept across a later one. The EXPECT only records a missing window; it is at()
  // that then throws and ends the test.
  const host::session::EditorWindowState& Editor(std::size_t i = 0) {
    State = session->State();
    EXPECT_GT(State.Editors.size(), i);
    return State.Editors.at(i);
  }

  // Declared before the session and therefore destroyed after it, so the host outlives the session
  // even when a test ends early.
  host::Ide ide;
  fs::path Form;
  std::unique_ptr<DesignSession> session;
  DesignState State;
};

TEST_F(Session, DroppedComponentsAreNamedAsTheIdeNamesThemAndSelected) {
  const StepResult first = Step("drop TLumoListview");
  const Change* added = Find(first, ChangeKind::ComponentAdded);
  ASSERT_TRUE(added);
  EXPECT_EQ(added->Subject, "LumoListview1");
  EXPECT_EQ(added->Value, "TLumoListview");
  ASSERT_TRUE(Find(first, ChangeKind::Selection));
  EXPECT_THAT(Find(first, ChangeKind::Selection)->Items, ElementsAre("LumoListview1"));
  EXPECT_TRUE(Find(first, ChangeKind::Modified));

  // This leaves LumoListview2 alone on the form. The next drop is therefore named LumoListview1
  // again, although its class is typed in lower case, and the drop after that can still name
  // LumoListview2 as its parent.
  Steps({"drop TLumoListview", "delete LumoListview1"});
  // The first free number is taken again.
  EXPECT_EQ(Find(Step("drop tlumolistview"), ChangeKind::ComponentAdded)->Subject, "LumoListview1");
  const StepResult onto = Step("drop TLumoScrollButton on LumoListview2");
  EXPECT_EQ(Find(onto, ChangeKind::ComponentAdded)->Parent, "LumoListview2");
}

TEST_F(Session, DoubleClickAndEllipsisReachOneWindowPerCollection) {
  Step("drop TLumoListview");
  const StepResult opened = Step("dblclick LumoListview1");
  const Change* window = Find(opened, ChangeKind::EditorOpened);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->Subject, "LumoListview1.Groups");
  EXPECT_EQ(window->Caption, "Lumo Colleciton Editor");
  // With no row selected the status text ends at the colon. Once rows are selected a count follows
  // it, as in "Selected: 3" for three rows.
  EXPECT_EQ(window->Value, "Selected:");

  // The ellipsis on the same collection brings the open window forward: no second one.
  Step("editor add");
  const StepResult again = Step("ellipsis Groups");
  EXPECT_FALSE(Find(again, ChangeKind::EditorOpened));
  EXPECT_EQ(session->State().Editors.size(), 1u);

  // A group's own collection gets a window of its own, which comes in front.
  Steps({"select LumoListview1.Groups[0]", "ellipsis Items"});
  // Windows are listed in the order they were opened, not by which is in front: Groups stays at
  // index 0 and Items at index 1, also after Groups has been brought forward again further down.
  EXPECT_EQ(Editor(1).Collection, "LumoListview1.Groups[0].Items");
  EXPECT_TRUE(Editor(1).Foreground);
  EXPECT_FALSE(Editor(0).Foreground);
  // Naming the first window's collection acts on it, not on the one in front.
  Step("editor LumoListview1.Groups add");
  // One row came from the earlier add while this was the sole window, the second from the gesture
  // that names the collection. The Items window in front must stay empty, or the name was ignored.
  EXPECT_EQ(Editor(0).Rows.size(), 2u);
  EXPECT_THAT(Editor(1).Rows, IsEmpty());
  // The ellipsis on the first collection brings its window to the front again.
  Step("select LumoListview1");
  const StepResult forward = Step("ellipsis Groups");
  ASSERT_TRUE(Find(forward, ChangeKind::Foreground));
  EXPECT_EQ(Find(forward, ChangeKind::Foreground)->Subject, "LumoListview1.Groups");
  EXPECT_TRUE(Editor(0).Foreground);
  // Without a collection name the gesture goes to the window in front. That is Groups again after
  // the ellipsis, so its rows go from two to three.
  Step("editor add");
  EXPECT_EQ(Editor(0).Rows.size(), 3u);
}

// The desktop keeps its newest events only, however long the session: the record does
// not grow with every gesture, and the session still follows the window in front once the
// events it looked at are long gone.
TEST_F(Session, TheDesktopRecordStaysBoundedAndTheFrontIsStillFollowed) {
  Steps({"drop TLumoListview", "dblclick LumoListview1", "editor add",
         "select LumoListview1.Groups[0]", "ellipsis Items"});
  EXPECT_TRUE(Editor(1).Foreground);
  host::Desktop& desktop = ide.desktop();
  // EventCount keeps counting every event, while Events() holds just the newest ones. The
  // difference between the two is what shows that old events were dropped.
  const std::uint64_t before = desktop.EventCount();
  // Each round starts and ends with an empty list, so row 0 always exists when it is selected and
  // the list does not grow over the 500 rounds. What grows is the number of events.
  for (int i = 0; i < 500; ++i) Steps({"editor add", "editor select 0", "editor delete"});
  // DrawWindows is used here as a way to reach the form behind a window: the callback keeps the
  // pointer of the Items window, whose handle the loop below needs for its events.
  TCustomForm* front = nullptr;
  session->DrawWindows([&](const host::session::WindowView& w) {
    if (w.Kind == "editor" && w.Name == "LumoListview1.Groups[0].Items") front = w.Form;
  });
  ASSERT_NE(front, nullptr);
  // Three times the kept amount, so that each event from before the loop is pushed out, including
  // the one that brought the Items window to the front. With fewer events than the limit, the test
  // would not reach the case it is about.
  const std::size_t extra = 3 * host::Desktop::kKeptEvents;
  for (std::size_t i = 0; i < extra; ++i) InvalidateRect(front->Handle(), nullptr, true);
  EXPECT_EQ(desktop.Events().size(), host::Desktop::kKeptEvents);
  // A lower bound: at least one event for each of the 500 rounds and one for each InvalidateRect.
  // The gestures may cause more, so an exact number would tie the test to the host's drawing.
  EXPECT_GE(desktop.EventCount(), before + 500 + extra);
  EXPECT_EQ(desktop.Events().back().What, host::DesktopEvent::Invalidate);
  EXPECT_EQ(desktop.Events().back().Window, front->Handle());

  // The ellipsis names a property, and the object comes from the selection. Groups belongs to the
  // list view and not to the item selected earlier, so the list view has to be selected first.
  Step("select LumoListview1");
  const StepResult forward = Step("ellipsis Groups");
  // The step must report the change from Items to Groups even though the record no longer says how
  // Items came to the front.
  ASSERT_TRUE(Find(forward, ChangeKind::Foreground));
  EXPECT_EQ(Find(forward, ChangeKind::Foreground)->Subject, "LumoListview1.Groups");
  EXPECT_TRUE(Editor(0).Foreground);
  EXPECT_EQ(desktop.Events().size(), host::Desktop::kKeptEvents);
}

TEST_F(Session, EditorRowsFollowAddDeleteMoveAndTheDesignerFollowsTheRows) {
  Steps({"drop TLumoListview", "dblclick LumoListview1"});
  for (int i = 0; i < 6; ++i) Step("editor add");
  // Selecting a row selects its item in the designer, so the inspector shows that group and "set
  // Caption" acts on it. Rows 1 and 3 get texts of their own to be recognisable after the delete
  // and the move.
  Steps({"editor select 1", "set Caption One", "editor select 3", "set Caption Three"});
  // Rows count from 0, and ranges and single rows can be mixed: "1-2,4" means rows 1, 2 and 4 of
  // the six.
  const StepResult picked = Step("editor select 1-2,4");
  EXPECT_THAT(
      Find(picked, ChangeKind::Selection)->Items,
      ElementsAre("LumoListview1.Groups[1]", "LumoListview1.Groups[2]", "LumoListview1.Groups[4]"));
  EXPECT_EQ(Find(picked, ChangeKind::EditorStatus)->Value, "Selected: 3");

  // Rows 1, 2 and 4 go; the row now at 1 (the former 3) is selected.
  const StepResult deleted = Step("editor delete");
  // The former rows 0, 3 and 5 are left. Of these only row 3 was given a caption; an item without
  // one is listed under its class name.
  EXPECT_THAT(Find(deleted, ChangeKind::EditorRows)->Items,
              ElementsAre("TLumoGroup", "Three", "TLumoGroup"));
  EXPECT_THAT(Editor().Selected, ElementsAre(1));

  // Row 1 is the selected one, so "Three" trades places with row 0. The selection stays with the
  // moved item, which is now called Groups[0] because items are named by their position.
  const StepResult moved = Step("editor up");
  EXPECT_THAT(Find(moved, ChangeKind::EditorRows)->Items,
              ElementsAre("Three", "TLumoGroup", "TLumoGroup"));
  EXPECT_THAT(Find(moved, ChangeKind::Selection)->Items, ElementsAre("LumoListview1.Groups[0]"));

  Step("editor select all");
  EXPECT_THAT(Editor().Selected, ElementsAre(0, 1, 2));
  // With no row selected the designer is given the collection itself, not an empty selection, so
  // the inspector still has something to show.
  const StepResult none = Step("editor select none");
  EXPECT_THAT(Find(none, ChangeKind::Selection)->Items, ElementsAre("LumoListview1.Groups"));
}

// The editor hands the designer all selected rows on every click: a gesture selecting many
// rows must tell the designer once, not once per row (that grows with the square of the
// rows), and still end with every row of the ranges selected, overlapping ones too.
TEST_F(Session, SelectingManyRowsTellsTheDesignerOnce) {
  Steps({"drop TLumoListview", "dblclick LumoListview1"});
  for (int i = 0; i < 6; ++i) Step("editor add");
  // The session has one form open, so the first designer is its own. The counter is read before
  // and after the gesture because the preceding steps have already changed the selection.
  const host::FormDesigner& designer = *ide.designers().Designers().front();
  const int before = designer.SelectionChanges();
  const StepResult picked = Step("editor select 0,2,4");
  // Three separate rows must still count as one change. Passing on each click would give 3 here.
  EXPECT_EQ(designer.SelectionChanges() - before, 1);
  ASSERT_TRUE(Find(picked, ChangeKind::Selection));
  EXPECT_THAT(
      Find(picked, ChangeKind::Selection)->Items,
      ElementsAre("LumoListview1.Groups[0]", "LumoListview1.Groups[2]", "LumoListview1.Groups[4]"));
  EXPECT_THAT(Editor().Selected, ElementsAre(0, 2, 4));

  // The last row clicked was selected by an earlier range already.
  const StepResult overlapping = Step("editor select 1-3,2");
  ASSERT_TRUE(Find(overlapping, ChangeKind::Selection));
  // The ranges are joined, so row 2 appears once although it is named twice, and the result is in
  // row order. Rows 0 and 4 of the previous selection are gone: a new select replaces the old one.
  EXPECT_THAT(
      Find(overlapping, ChangeKind::Selection)->Items,
      ElementsAre("LumoListview1.Groups[1]", "LumoListview1.Groups[2]", "LumoListview1.Groups[3]"));
  EXPECT_THAT(Editor().Selected, ElementsAre(1, 2, 3));
  // The window's guard is down again: a click afterwards reaches the designer.
  const StepResult one = Step("editor select 5");
  ASSERT_TRUE(Find(one, ChangeKind::Selection));
  EXPECT_THAT(Find(one, ChangeKind::Selection)->Items, ElementsAre("LumoListview1.Groups[5]"));
}

TEST_F(Session, KeysAndTypingReachTheWindowsList) {
  Steps({"drop TLumoListview", "dblclick LumoListview1", "editor add", "editor add"});
  // The Delete key deletes even with nothing selected (a refill); Insert does nothing.
  EXPECT_FALSE(Find(Step("editor key Insert"), ChangeKind::EditorRows));
  Steps({"editor select 0", "editor key Delete"});
  EXPECT_EQ(Editor().Rows.size(), 1u);
  // Typed text comes back as a ModalEdit change that carries the text. It is not an edit of the
  // form: the table for Edits expects typing to leave the form unmodified.
  const StepResult typed = Step("editor type ab");
  ASSERT_TRUE(Find(typed, ChangeKind::ModalEdit));
  EXPECT_EQ(Find(typed, ChangeKind::ModalEdit)->Value, "ab");
  // Ctrl+A selects every row, and the designer gets the items.
  Steps({"editor add", "editor add", "editor key Ctrl+A"});
  // One row was left after the Delete key and two were added, which makes rows 0 to 2.
  EXPECT_THAT(Editor().Selected, ElementsAre(0, 1, 2));
  EXPECT_THAT(
      session->State().Selection,
      ElementsAre("LumoListview1.Groups[0]", "LumoListview1.Groups[1]", "LumoListview1.Groups[2]"));
}

TEST_F(Session, ClosingAndDeletingTakeTheWindowsAlong) {
  Steps({"drop TLumoListview", "dblclick LumoListview1"});
  const StepResult closed = Step("editor close");
  EXPECT_EQ(Find(closed, ChangeKind::EditorClosed)->Subject, "LumoListview1.Groups");
  EXPECT_THAT(session->State().Editors, IsEmpty());

  Steps({"dblclick LumoListview1"});
  // The window was opened again just before, so this covers the other way a window closes: the
  // component that owns its collection is removed.
  const StepResult deleted = Step("delete LumoListview1");
  EXPECT_TRUE(Find(deleted, ChangeKind::ComponentRemoved));
  EXPECT_TRUE(Find(deleted, ChangeKind::EditorClosed));

  // The controls a deleted control holds go with it.
  Steps({"drop TLumoListview", "drop TLumoScrollButton on LumoListview1"});
  const StepResult parent = Step("delete LumoListview1");
  // All removals are collected, because Find would give only the first. The parent is reported
  // before the control it holds. The new list view is LumoListview1 again since that name was
  // free.
  std::vector<std::string> removed;
  for (const Change& c : parent.Changes)
    if (c.Kind == ChangeKind::ComponentRemoved) removed.push_back(c.Subject);
  EXPECT_THAT(removed, ElementsAre("LumoListview1", "LumoScrollButton1"));
  // The one left is the form itself, which the state lists as a component at the front of the
  // list.
  EXPECT_EQ(session->State().Components.size(), 1u);

  Steps({"drop TLumoListview", "dblclick LumoListview1"});
  // Closing the designer takes the editor window with it but leaves the session object usable: it
  // can still be asked for its state, while a gesture that needs the form is refused.
  const StepResult gone = Step("close-designer");
  EXPECT_TRUE(Find(gone, ChangeKind::DesignerClosed));
  EXPECT_TRUE(Find(gone, ChangeKind::EditorClosed));
  EXPECT_FALSE(session->IsOpen());
  // The drops were never saved, and closing does not clear the mark, so unsaved work can still be
  // noticed afterwards.
  EXPECT_TRUE(session->IsModified());
  EXPECT_FALSE(Step("show").State->Open);
  EXPECT_THROW(Step("select Form1"), GestureError);
}

TEST_F(Session, OnlyEditsMarkTheFormModifiedAndSavingClearsIt) {
  // Selecting, listing rows, asking for drop-down values and showing the state are all reads. If
  // one of them set the mark, the form would count as changed merely by being looked at.
  Steps({"select Form1", "inspect", "values FormStyle", "show"});
  EXPECT_FALSE(session->IsModified());
  Step("set Caption Shop");
  EXPECT_TRUE(session->IsModified());
  EXPECT_EQ(ReadFile(Form), kPlainForm);  // never written unless asked
  const StepResult saved = Step("save");
  EXPECT_EQ(Find(saved, ChangeKind::Saved)->Value, Form.string());
  EXPECT_FALSE(session->IsModified());
  EXPECT_THAT(ReadFile(Form), HasSubstr("Caption = 'Shop'"));
}

TEST_F(Session, InspectorRowsAndValues) {
  Step("drop TLumoListview");
  const StepResult rows = Step("inspect");
  // An ASSERT, because back() on an empty list is undefined.
  ASSERT_FALSE(rows.Rows.empty());
  EXPECT_EQ(rows.Rows.back().Name, "Groups");
  EXPECT_EQ(rows.Rows.back().Value, "TLumoCollection");
  // Groups shows the class of its collection as its value. It can be opened through its ellipsis
  // but takes no typed text, which is what the refused gesture "set Groups x" relies on.
  EXPECT_THAT(rows.Rows.back().Attributes, ElementsAre("dialog", "readOnly"));
  EXPECT_THAT(Step("values Align").Values, testing::Contains("alClient"));
  const StepResult set = Step("set Left 12");
  // A component dropped without a point sits at 0, 0, hence the old value "0".
  EXPECT_EQ(Find(set, ChangeKind::Property)->Old, "0");
  EXPECT_EQ(Find(set, ChangeKind::Property)->Value, "12");
}

// Three 2 x 2 pictures: red, green, blue.
const char* const kPictures =
    "set ImageData "
    "FFFF0000FFFF0000FFFF0000FFFF0000FF00FF00FF00FF00FF00FF00FF00FF00FF0000FFFF0000FFFF0000FFFF0000"
    "FF";

TEST_F(Session, AnItemsImageIndexIsPickedFromThePicturesOfItsListView) {
  // A drop selects what it dropped, so Width, Height and ImageData go to the image list without
  // naming it, and after the last drop the inspector shows the list view. At 2 x 2 a picture takes
  // 4 pixels, so the 12 pixels of data make three pictures.
  Steps({"drop TImageList", "set Width 2", "set Height 2", kPictures, "drop TLumoListview"});
  EXPECT_THAT(Step("values Images").Values, ElementsAre("ImageList1"));
  // The image list has to be attached to the list view first: an item has no pictures of its own,
  // and without this link its ImageIndex has no drop-down values, as the refused case
  // PickWithoutValues shows.
  Steps({"pick Images ImageList1", "dblclick LumoListview1", "editor add", "editor select 0"});
  EXPECT_THAT(Step("values ImageIndex").Values, ElementsAre("0", "1", "2"));
  // The values run from 0 to 2 for three pictures. A new item starts at -1, which is not among
  // them.
  const StepResult picked = Step("pick ImageIndex 2");
  EXPECT_EQ(Find(picked, ChangeKind::Property)->Value, "2");
  EXPECT_EQ(Find(picked, ChangeKind::Property)->Old, "-1");
  // Typed rather than picked, any number goes (the editor does not check the count).
  Step("set ImageIndex 7");
  // Row 1 of the item's inspector is ImageIndex, so this depends on the order of its properties. A
  // pick of 7 would have been refused as not among the values.
  EXPECT_EQ(session->State().Inspector.at(1).Value, "7");
}

// Every edit marks the form modified, whichever window it comes from; looking does not.
struct EditCase {
  const char* Name;
  const char* Line;
  // Expected both for the form's modified mark and for a Modified change in the step's result, so
  // the two cannot drift apart.
  bool Modifies;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name;
// otherwise a failure would show the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.Name;
}

class Edits : public Session, public testing::WithParamInterface<EditCase> {};

TEST_P(Edits, MarkTheFormModified) {
  // Sets up what the lines of the table need: an attached image list so that ImageIndex has
  // values, and two rows with row 1 selected so that Delete and Move Up are enabled and there is a
  // row to move above. The final save clears the mark these steps set.
  Steps({"drop TImageList", "set Width 2", "set Height 2", kPictures, "drop TLumoListview",
         "set Images ImageList1", "dblclick LumoListview1", "editor add", "editor add",
         "editor select 1", "save"});
  // If the mark were still set, every case expecting a modified form would pass without its
  // gesture doing anything.
  ASSERT_FALSE(session->IsModified());
  const StepResult r = Step(GetParam().Line);
  EXPECT_EQ(session->IsModified(), GetParam().Modifies);
  EXPECT_EQ(Find(r, ChangeKind::Modified) != nullptr, GetParam().Modifies);
}

// The list view was dropped without a point and sits at 0, 0, so "move LumoListview1 0 0" changes
// nothing and must not mark the form, while "8 16" must. The last argument supplies the test
// names, which have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, Edits,
    testing::Values(
        EditCase{"Drop", "drop TLumoTaskBand", true}, EditCase{"Delete", "delete ImageList1", true},
        EditCase{"Set", "set Caption Changed", true}, EditCase{"Pick", "pick ImageIndex 0", true},
        EditCase{"EditorAdd", "editor add", true}, EditCase{"EditorDelete", "editor delete", true},
        EditCase{"EditorUp", "editor up", true},
        EditCase{"EditorDeleteKey", "editor key Delete", true},
        EditCase{"Select", "editor select 0", false}, EditCase{"Typing", "editor type x", false},
        EditCase{"Inspect", "inspect", false}, EditCase{"Show", "show", false},
        EditCase{"Move", "move LumoListview1 8 16", true},
        EditCase{"MoveToWhereItIs", "move LumoListview1 0 0", false},
        EditCase{"Size", "size LumoListview1 64 32", true},
        EditCase{"MoveNonVisual", "move ImageList1 24 8", true},
        EditCase{"CloseEditor", "editor close", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The lines in Before bring the form into the state the case needs and must succeed. Line must
// then throw a GestureError whose text equals Message in full, so rewording a message in the
// session means changing it here too.
struct RefusedGesture {
  const char* Name;
  std::vector<const char*> Before;
  const char* Line;
  const char* Message;
};

void PrintTo(const RefusedGesture& c, std::ostream* os) {
  *os << c.Name;
}

class Refused : public Session, public testing::WithParamInterface<RefusedGesture> {};

TEST_P(Refused, SaysWhyAndChangesNothing) {
  const RefusedGesture& c = GetParam();
  for (const char* l : c.Before) Step(l);
  // Taken after the Before lines, so the comparison covers the refused gesture alone.
  const DesignState before = session->State();
  try {
    Step(c.Line);
    // Reached only if the gesture went through. FAIL leaves the test at once, and an exception of
    // a type unrelated to GestureError is not caught below and fails the test as well.
    FAIL() << "no error for " << c.Line;
  } catch (const GestureError& e) {
    EXPECT_EQ(std::string(e.what()), c.Message);
  }
  const DesignState after = session->State();
  EXPECT_EQ(after.Selection, before.Selection);
  // An ASSERT, since the loop below indexes both lists by the size of one.
  ASSERT_EQ(after.Components.size(), before.Components.size());
  for (std::size_t i = 0; i < after.Components.size(); ++i)
    EXPECT_TRUE(after.Components[i].Bounds == before.Components[i].Bounds)
        << after.Components[i].Name;
  EXPECT_EQ(after.Editors.size(), before.Editors.size());
  // Some Before lines do edit the form, but none saves, so the file must still hold the text the
  // fixture wrote.
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

// RowOutOfRange selects "0,3" in a list of one row: row 0 exists and row 3 does not. The whole
// gesture is refused and the selection must stay as it was, so the valid part may not be applied
// first. NonVisualOffTheForm uses 40000, which lies above the upper limit of 32767 named in its
// message.
INSTANTIATE_TEST_SUITE_P(
    Table, Refused,
    testing::Values(
        RefusedGesture{"UnknownComponent",
                       {},
                       "select LumoListview9",
                       "unknown name LumoListview9: Form1 has no such component"},
        RefusedGesture{"UnknownProperty",
                       {"drop TLumoListview"},
                       "select LumoListview1.Bands",
                       "unknown name LumoListview1.Bands: LumoListview1 has no object property "
                       "'Bands'"},
        RefusedGesture{"ItemOutOfRange",
                       {"drop TLumoListview"},
                       "select LumoListview1.Groups[0]",
                       "LumoListview1.Groups[0] does not exist: LumoListview1.Groups has 0 items"},
        RefusedGesture{"IndexOnANonCollection",
                       {"drop TLumoListview"},
                       "select LumoListview1[0]",
                       "LumoListview1 is not a collection"},
        RefusedGesture{"NotOnThePalette", {}, "drop TButton", "TButton is not on the palette"},
        RefusedGesture{"DropOntoANonControl",
                       {"drop TLumoListview", "dblclick LumoListview1", "editor add"},
                       "drop TLumoListview on LumoListview1.Groups[0]",
                       "LumoListview1.Groups[0] is not a component"},
        RefusedGesture{"DeleteTheForm", {}, "delete Form1", "the form itself cannot be deleted"},
        RefusedGesture{"DoubleClickAnItem",
                       {"drop TLumoListview", "dblclick LumoListview1", "editor add"},
                       "dblclick LumoListview1.Groups[0]",
                       "LumoListview1.Groups[0] is not a component"},
        RefusedGesture{"PropertyNotShown",
                       {"drop TLumoListview"},
                       "set Colour clRed",
                       "the inspector shows no property 'Colour' for LumoListview1"},
        RefusedGesture{"NothingSelected",
                       {},
                       "values Caption",
                       "the inspector shows no property 'Caption' (nothing is selected)"},
        RefusedGesture{"ReadOnlyProperty",
                       {"drop TLumoListview"},
                       "set Groups x",
                       "property Groups is read-only"},
        RefusedGesture{"NoEllipsis",
                       {"drop TLumoListview"},
                       "ellipsis Left",
                       "property Left has no ellipsis button"},
        RefusedGesture{"NoEditorWindow", {}, "editor add", "no editor window is open"},
        RefusedGesture{"NoWindowOnThatCollection",
                       {"drop TLumoListview", "dblclick LumoListview1", "editor add"},
                       "editor LumoListview1.Groups[0].Items add",
                       "no editor window is open on LumoListview1.Groups[0].Items"},
        RefusedGesture{"RowOutOfRange",
                       {"drop TLumoListview", "dblclick LumoListview1", "editor add"},
                       "editor select 0,3",
                       "row 3 does not exist: the list has 1 row"},
        RefusedGesture{
            "DisabledButton",
            {"drop TLumoListview", "dblclick LumoListview1", "editor add"},
            "editor delete",
            "the editor's button \"Delete Item (Del)\" is disabled (no row is selected)"},
        RefusedGesture{
            "PickNotAmongTheValues",
            {"drop TImageList", "set Width 2", "set Height 2", kPictures, "drop TLumoListview",
             "set Images ImageList1", "dblclick LumoListview1", "editor add", "editor select 0"},
            "pick ImageIndex 3",
            "'3' is not among the drop-down values of ImageIndex (0, 1, 2)"},
        RefusedGesture{
            "PickWithoutValues",
            {"drop TLumoListview", "dblclick LumoListview1", "editor add", "editor select 0"},
            "pick ImageIndex 0",
            "property ImageIndex has no drop-down values"},
        RefusedGesture{
            "MoveTheForm", {}, "move Form1 8 8", "the form itself is not moved on the form"},
        RefusedGesture{"MoveAClientAlignedControl",
                       {"drop TLumoListview", "pick Align alClient"},
                       "move LumoListview1 8 8",
                       "LumoListview1 is aligned alClient and fills its parent: it cannot be "
                       "moved (set Align to alNone first)"},
        RefusedGesture{"SizeAClientAlignedControl",
                       {"drop TLumoListview", "pick Align alClient"},
                       "size LumoListview1 8 8",
                       "LumoListview1 is aligned alClient and fills its parent: it cannot be "
                       "sized (set Align to alNone first)"},
        RefusedGesture{"SizeANonVisualComponent",
                       {"drop TImageList"},
                       "size ImageList1 8 8",
                       "ImageList1 is a non-visual component and has no size"},
        RefusedGesture{"NegativeSize",
                       {"drop TLumoListview"},
                       "size LumoListview1 -1 8",
                       "-1 x 8 is not a size: width and height are 0 or more"},
        RefusedGesture{"NonVisualOffTheForm",
                       {"drop TImageList"},
                       "move ImageList1 40000 8",
                       "a non-visual component's place is within -32768 to 32767 (40000, 8)"},
        RefusedGesture{"DropANonVisualOntoAControl",
                       {"drop TLumoListview"},
                       "drop TImageList at 8 8 on LumoListview1",
                       "a TImageList is not a control and cannot go onto LumoListview1"},
        RefusedGesture{"UnknownKey",
                       {"drop TLumoListview", "dblclick LumoListview1"},
                       "editor key Hyper",
                       "unknown key 'Hyper'"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Session, AnExceptionOfTheEditorIsShownWithItsClass) {
  Step("drop TLumoListview");
  try {
    Step("set Left twelve");
    FAIL();
  } catch (const PackageError& e) {
    // Left expects a number, and "twelve" fails to convert inside the package's code. The error
    // therefore arrives as a PackageError and not as a refusal of the gesture: it keeps the class
    // name apart and also puts it before the text in what().
    EXPECT_EQ(e.ClassName(), "EConvertError");
    EXPECT_THAT(e.what(), HasSubstr("EConvertError: "));
    EXPECT_THAT(e.Message(), HasSubstr("twelve"));
  }
  EXPECT_EQ(ReadFile(Form), kPlainForm);
}

// --- opening ------------------------------------------------------------------------------

struct OpenCase {
  const char* Name;
  const char* UnitFile;  // beside Unit1.dfm; empty: none
  const char* UnitText;
  // The class whose form the designer shows, as opposed to FormClass, which stays the name written
  // in the form file.
  const char* DesignedOn;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.Name;
}

// Built on TempFolder and not on Session, because Session opens its form in SetUp, and the unit
// file has to lie beside the form before it is opened.
class OpenForm : public TempFolder, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenForm, ANewFormClassIsDesignedOnTheAncestorItsUnitNames) {
  const OpenCase& c = GetParam();
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  WriteFile(Dir / "Unit1.dfm", kPlainForm);
  // Tests the first character: an empty name means the case has no unit, and no file is written.
  if (*c.UnitFile) WriteFile(Dir / c.UnitFile, c.UnitText);
  DesignSession session(ide, Dir / "Unit1.dfm");
  const DesignState s = session.State();
  EXPECT_EQ(s.Form, "Form1");
  EXPECT_EQ(s.FormClass, "TForm1");
  EXPECT_EQ(s.DesignedOn, c.DesignedOn);
  EXPECT_FALSE(s.Modified);
}

// The ancestor is read from a Pascal unit or a C++ header with the form file's base name. The
// first case has no space before the equals sign, so the search may not depend on spacing. If the
// ancestor is not known or there is no unit, the form is designed on TForm rather than failing to
// open.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenForm,
    testing::Values(
        OpenCase{"DelphiUnit", "Unit1.pas",
                 "unit Unit1;\r\ntype\r\n  TForm1= class(TLumoTaskPanelForm)\r\n  end;\r\n",
                 "TLumoTaskPanelForm"},
        OpenCase{"BuilderHeader", "Unit1.h",
                 "class TForm1 : public TLumoTaskPanelForm\r\n{\r\n};\r\n", "TLumoTaskPanelForm"},
        OpenCase{"UnknownAncestor", "Unit1.pas", "type TForm1 = class(TMissingForm) end;", "TForm"},
        OpenCase{"NoUnit", "", "", "TForm"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A form holding components the host does not know opens; they can be selected and kept,
// and a save writes them back as they were read.
// --- where components are: drop at a point, move, size ---------------------------------------

using host::session::Geometry;

struct PlaceCase {
  const char* Name;
  std::vector<const char*> Lines;
  const char* Component;
  const char* Parent;
  // In the order left, top, width, height, visual, align. Left and top are relative to the parent,
  // so a button at 4, 6 on a list view keeps 4, 6 wherever that list view stands.
  Geometry Bounds;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.Name;
}

class Places : public Session, public testing::WithParamInterface<PlaceCase> {};

TEST_P(Places, TheStateCarriesWhereEachComponentIs) {
  const PlaceCase& c = GetParam();
  StepResult last;
  for (const char* l : c.Lines) last = Step(l);
  const DesignState state = session->State();
  const auto it = std::find_if(state.Components.begin(), state.Components.end(),
                               [&](const auto& x) { return x.Name == c.Component; });
  // Without this a missing component would lead to reading past the end of the list.
  ASSERT_NE(it, state.Components.end());
  EXPECT_EQ(it->Parent, c.Parent);
  const Geometry& g = it->Bounds;
  EXPECT_TRUE(g == c.Bounds) << g.Left << "," << g.Top << " " << g.Width << "x" << g.Height
                             << (g.Visual ? " visual " : " non-visual ") << g.Align;
  // The step that put it there said so, unless it was the drop itself.
  if (const Change* moved = Find(last, ChangeKind::Bounds)) {
    EXPECT_EQ(moved->Subject, c.Component);
    EXPECT_TRUE(moved->Bounds == c.Bounds);
    // A Bounds change has to describe a real difference. Reporting one whose old and new places
    // are equal would announce a move that did not happen.
    EXPECT_FALSE(moved->OldBounds == c.Bounds);
  }
}

// The second drop at 40, 40 falls inside the first list view, which covers 8 to 208 across and 8
// to 158 down, yet it lands on the form: a list view takes a child only when the gesture names it
// with "on". Non-visual components have no parent and a fixed 28 x 28 place. Negative positions
// and a height of 0 are accepted.
INSTANTIATE_TEST_SUITE_P(
    Table, Places,
    testing::Values(PlaceCase{"DropAtAPoint",
                              {"drop TLumoListview at 16 24"},
                              "LumoListview1",
                              "Form1",
                              {16, 24, 200, 150, true, "alNone"}},
                    PlaceCase{"DropOverAListViewLandsOnTheForm",
                              {"drop TLumoListview at 8 8", "drop TLumoListview at 40 40"},
                              "LumoListview2",
                              "Form1",
                              {40, 40, 200, 150, true, "alNone"}},
                    PlaceCase{
                        "DropAtAPointOfAParent",
                        {"drop TLumoListview", "drop TLumoScrollButton at 4 6 on LumoListview1"},
                        "LumoScrollButton1",
                        "LumoListview1",
                        {4, 6, 16, 16, true, "alNone"}},
                    PlaceCase{"DropANonVisualComponentAtAPoint",
                              {"drop TImageList at 300 12"},
                              "ImageList1",
                              "",
                              {300, 12, 28, 28, false, "alNone"}},
                    PlaceCase{"MoveAControl",
                              {"drop TLumoListview at 16 24", "move LumoListview1 40 -8"},
                              "LumoListview1",
                              "Form1",
                              {40, -8, 200, 150, true, "alNone"}},
                    PlaceCase{"SizeAControl",
                              {"drop TLumoListview at 16 24", "size LumoListview1 64 0"},
                              "LumoListview1",
                              "Form1",
                              {16, 24, 64, 0, true, "alNone"}},
                    PlaceCase{"MoveANonVisualComponent",
                              {"drop TImageList", "move ImageList1 -4 60"},
                              "ImageList1",
                              "",
                              {-4, 60, 28, 28, false, "alNone"}},
                    PlaceCase{"SizeTheFormsClientArea",
                              {"size Form1 400 300"},
                              "Form1",
                              "",
                              {0, 0, 400, 300, true, "alNone"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// An aligned control keeps what its alignment decides, as the IDE's designer has it.
struct AlignedCase {
  const char* Align;
  const char* Line;
  // True means the value must equal the one before the gesture. False means it is not checked, not
  // that it must differ.
  bool KeepsLeft, KeepsTop, KeepsWidth, KeepsHeight;
};

void PrintTo(const AlignedCase& c, std::ostream* os) {
  *os << c.Align << ": " << c.Line;
}

class Aligned : public Session, public testing::WithParamInterface<AlignedCase> {};

TEST_P(Aligned, KeepsWhatItsAlignmentDecides) {
  const AlignedCase& c = GetParam();
  // The control gets 100 x 90 on a 400 x 300 form, so its own size differs from the form's in both
  // directions and a side stretched by the alignment can be told from one that was not.
  Steps({"size Form1 400 300", "drop TLumoListview at 16 24", "size LumoListview1 100 90"});
  Step(std::string("pick Align ") + c.Align);
  // Read after the alignment is picked, since picking it already moves and stretches the control.
  // Index 0 is the form and index 1 the list view.
  const Geometry before = session->State().Components.at(1).Bounds;
  Step(c.Line);
  const Geometry after = session->State().Components.at(1).Bounds;
  EXPECT_EQ(after.Align, c.Align);
  if (c.KeepsLeft) {
    EXPECT_EQ(after.Left, before.Left);
  }
  if (c.KeepsTop) {
    EXPECT_EQ(after.Top, before.Top);
  }
  if (c.KeepsWidth) {
    EXPECT_EQ(after.Width, before.Width);
  }
  if (c.KeepsHeight) {
    EXPECT_EQ(after.Height, before.Height);
  }
}

// For alTop, "bounds 50 60 7 9" must leave Left and Width alone, because the alignment sets them
// from the parent; for alLeft the same holds for Top and Height. A plain "size" is expected to
// leave Left and Top alone under all four alignments.
INSTANTIATE_TEST_SUITE_P(
    Table, Aligned,
    testing::Values(
        AlignedCase{"alTop", "move LumoListview1 50 60", true, false, true, true},
        AlignedCase{"alBottom", "move LumoListview1 50 60", true, false, true, true},
        AlignedCase{"alLeft", "move LumoListview1 50 60", false, true, true, true},
        AlignedCase{"alRight", "move LumoListview1 50 60", false, true, true, true},
        AlignedCase{"alTop", "size LumoListview1 7 9", true, true, true, false},
        AlignedCase{"alBottom", "size LumoListview1 7 9", true, true, true, false},
        AlignedCase{"alLeft", "size LumoListview1 7 9", true, true, false, true},
        AlignedCase{"alRight", "size LumoListview1 7 9", true, true, false, true},
        AlignedCase{"alTop", "bounds LumoListview1 50 60 7 9", true, false, true, false},
        AlignedCase{"alBottom", "bounds LumoListview1 50 60 7 9", true, false, true, false},
        AlignedCase{"alLeft", "bounds LumoListview1 50 60 7 9", false, true, false, true},
        AlignedCase{"alRight", "bounds LumoListview1 50 60 7 9", false, true, false, true}),
    [](const auto& info) {
      // Takes the characters before the first space, so "move LumoListview1 50 60" gives "move"
      // and, with alTop, the name alTop_Move. Four alignments times three verbs make twelve
      // distinct names; a second line with the same pair would clash.
      const std::string verb(info.param.Line, std::string_view(info.param.Line).find(' '));
      return std::string(info.param.Align) + "_" + char(std::toupper(verb[0])) + verb.substr(1);
    });

TEST_F(Session, PlacesAreSavedAsTheIdeStoresThemAndReadBack) {
  Steps({"drop TImageList at 300 12", "drop TLumoListview at 16 24", "size LumoListview1 120 90",
         "move ImageList1 8 -4", "save"});
  const std::string text = ReadFile(Form);
  EXPECT_THAT(text, HasSubstr("  object ImageList1: TImageList\r\n"));
  // A non-visual component has no bounds in the usual sense, but its place on the form is stored
  // as Left and Top all the same, and a negative value survives.
  EXPECT_THAT(text, HasSubstr("    Left = 8\r\n    Top = -4\r\n"));
  EXPECT_THAT(text, HasSubstr("    Left = 16\r\n    Top = 24\r\n    Width = 120\r\n"));
  const DesignState saved = session->State();
  // The old session has to be gone first. Assigning directly would build the new session before
  // the old one is destroyed, leaving two of them on the same form for a moment.
  session.reset();
  session = std::make_unique<DesignSession>(ide, Form);
  const DesignState read = session->State();
  ASSERT_EQ(read.Components.size(), saved.Components.size());
  for (std::size_t i = 0; i < read.Components.size(); ++i)
    EXPECT_TRUE(read.Components[i].Bounds == saved.Components[i].Bounds) << read.Components[i].Name;
  EXPECT_EQ(read.Grid.Step, 8);
  EXPECT_TRUE(read.Grid.Snap);
  // Read back unchanged, the file is written as it was.
  Step("save");
  // Saving what was just read must give the same bytes, otherwise a form would change on disk each
  // time it is opened and saved.
  EXPECT_EQ(ReadFile(Form), text);
}

// A stand-in (a panel of a library the host does not know) is where its file says, holds
// what is dropped onto it, and moves and sizes in place in its file's text.
TEST_F(TempFolder, AStandInIsPlacedByItsFileAndMovesInPlace) {
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  const fs::path form = Dir / "Unit1.dfm";
  WriteFile(form,
            "object Form1: TForm1\r\n  object Panel1: TPanel\r\n    Left = 100\r\n    Top = 50\r\n"
            "    Width = 200\r\n    Height = 100\r\n    Caption = 'p'\r\n  end\r\n"
            "  object Timer1: TTimer\r\n    Left = 8\r\n    Top = 8\r\n  end\r\nend\r\n");
  DesignSession session(ide, form);
  auto run = [&](const char* line) { return session.Run(*host::script::ParseGesture(line)); };
  // Returns a copy, so the result stays usable after later gestures. For an unknown name it
  // records a failure and returns an empty state, which lets the rest of the test run.
  auto bounds = [&](const std::string& name) {
    for (const auto& c : session.State().Components)
      if (c.Name == name) return c;
    ADD_FAILURE() << name;
    return host::session::ComponentState{};
  };
  EXPECT_EQ(bounds("Panel1").Class, "TPanel");
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // commas in the list would split the macro's argument.
  EXPECT_TRUE(bounds("Panel1").Bounds == (Geometry{100, 50, 200, 100, true, "alNone"}));
  // The file gives the timer a place but no size, and it is still recognised as non-visual, with
  // the same 28 x 28 place an image list gets.
  EXPECT_TRUE(bounds("Timer1").Bounds == (Geometry{8, 8, 28, 28, false, "alNone"}));

  run("drop TLumoListview at 110 60");
  // The point 110, 60 is on the form and falls inside the panel, which covers 100 to 300 and 50 to
  // 150. Unlike a list view, the panel takes the drop, and the place becomes relative to it: 110 -
  // 100 = 10 and 60 - 50 = 10.
  EXPECT_EQ(bounds("LumoListview1").Parent, "Panel1");
  EXPECT_TRUE(bounds("LumoListview1").Bounds == (Geometry{10, 10, 200, 150, true, "alNone"}));

  const StepResult moved = run("move Panel1 16 24");
  EXPECT_TRUE(std::any_of(moved.Changes.begin(), moved.Changes.end(),
                          [](const Change& c) { return c.Kind == ChangeKind::Bounds; }));
  run("size Panel1 300 120");
  run("move Timer1 40 0");
  EXPECT_THROW(run("size Timer1 1 1"), GestureError);
  // Removed again so that the saved text can be compared whole: any difference that remains comes
  // from the moves and the resize.
  run("delete LumoListview1");
  run("save");
  // Only the numbers of the moved and sized components differ from the text read. The panel's
  // caption, the order of the properties and the timer behind it are kept, although the host knows
  // neither class.
  EXPECT_EQ(ReadFile(form),
            "object Form1: TForm1\r\n  object Panel1: TPanel\r\n    Left = 16\r\n    Top = 24\r\n"
            "    Width = 300\r\n    Height = 120\r\n    Caption = 'p'\r\n  end\r\n"
            "  object Timer1: TTimer\r\n    Left = 40\r\n    Top = 0\r\n  end\r\nend\r\n");
}

TEST_F(Session, AnEditorWindowsToolBarComesFromItsOwnButtons) {
  Steps({"drop TLumoListview", "dblclick LumoListview1", "editor add", "editor add"});
  // Writes each button as gesture, image index, "/off" when disabled, then the caption, with "|"
  // for a separator. Two rows are in the list throughout, so what changes between the two checks
  // comes from the selection.
  auto buttons = [&] {
    std::vector<std::string> out;
    for (const auto& b : Editor().Buttons)
      out.push_back(b.Separator ? "|"
                                : b.Gesture + "/" + std::to_string(b.ImageIndex) +
                                      (b.Enabled ? "" : "/off") + ":" + b.Caption);
    return out;
  };
  // With nothing selected only Add can be pressed, even though there are rows that could be
  // deleted or moved.
  EXPECT_THAT(
      buttons(),
      ElementsAre("|", "editorAdd/0:Add New Item (Ins)", "editorDelete/1/off:Delete Item (Del)",
                  "|", "editorUp/2/off:Move Item Up", "editorDown/3/off:Move Item Down"));
  const StepResult picked = Step("editor select 1");
  const Change* changed = Find(picked, ChangeKind::EditorButtons);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->Subject, "LumoListview1.Groups");
  // Selecting a row enables all three other buttons together. Row 1 is the last of the two and
  // Move Item Down is enabled for it too, so this depends on a row being selected and not on where
  // it is.
  EXPECT_THAT(buttons(),
              ElementsAre("|", "editorAdd/0:Add New Item (Ins)", "editorDelete/1:Delete Item (Del)",
                          "|", "editorUp/2:Move Item Up", "editorDown/3:Move Item Down"));
  // The button a state calls enabled is one that can be pressed.
  Step("editor delete");
}

TEST_F(TempFolder, ComponentsTheHostDoesNotKnowAreKept) {
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  // Holds the parts that are easy to lose on the way through: a doubled quote inside a string and
  // an event handler whose method the host cannot look up.
  const std::string button =
      "  object Button1: TButton\r\n"
      "    Left = 8\r\n"
      "    Caption = 'O''K'\r\n"
      "    OnClick = Button1Click\r\n"
      "  end\r\n";
  WriteFile(Dir / "Unit1.dfm",
            "object Form1: TForm1\r\n  Caption = 'Shop'\r\n" + button + "end\r\n");
  DesignSession session(ide, Dir / "Unit1.dfm");
  for (const char* line : {"select Button1", "drop TLumoListview", "save"})
    session.Run(*host::script::ParseGesture(line));
  const std::string saved = ReadFile(Dir / "Unit1.dfm");
  // The unknown button must come back character for character and in its old place, ahead of the
  // list view that was added after it.
  EXPECT_THAT(saved,
              testing::StartsWith("object Form1: TForm1\r\n  Caption = 'Shop'\r\n" + button));
  EXPECT_THAT(saved, HasSubstr("  object LumoListview1: TLumoListview\r\n"));
}

TEST_F(TempFolder, AFormFileThatCannotBeReadOpensNothing) {
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  // The constructor does the opening, so that is where it throws. A missing file is a
  // GestureError, while a file that exists but does not parse, here because of "objekt", gives the
  // reader's own EReadError.
  EXPECT_THROW(DesignSession(ide, Dir / "Missing.dfm"), GestureError);
  WriteFile(Dir / "Bad.dfm", "objekt Form1: TForm1\r\nend\r\n");
  EXPECT_THROW(DesignSession(ide, Dir / "Bad.dfm"), EReadError);
  // A failed opening must leave no designer registered with the host, or later lookups would find
  // a form without a session.
  EXPECT_THAT(ide.designers().Designers(), IsEmpty());
}

// --- saving -------------------------------------------------------------------------------

TEST_F(TempFolder, AtomicWriteReplacesOrKeepsTheOldFile) {
  const fs::path file = Dir / "Form.dfm";
  WriteFile(file, "old");
  // Set explicitly so that the check after the write does not depend on the process's default
  // mode. The replaced file must end up with these permissions again.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  host::session::WriteFileAtomically(file, "new");
  EXPECT_EQ(ReadFile(file), "new");
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A missing folder and a target that is itself a folder are both reported as SaveError, so a
  // caller has one type to handle for a failed save.
  EXPECT_THROW(host::session::WriteFileAtomically(Dir / "no" / "Form.dfm", "x"),
               host::session::SaveError);
  EXPECT_THROW(host::session::WriteFileAtomically(Dir, "x"), host::session::SaveError);
  try {
    // A device accepts being opened for writing, so the refusal has to come from looking at what
    // kind of file it is. Replacing it like an ordinary file would put a regular file where the
    // device was.
    host::session::WriteFileAtomically("/dev/full", "x");
    FAIL();
  } catch (const host::session::SaveError& e) {
    EXPECT_STREQ(e.what(), "cannot write /dev/full: it is not a regular file");
  }
  // Through a link to the file the link stays and the file changes.
  fs::create_symlink(file, Dir / "Link.dfm");
  host::session::WriteFileAtomically(Dir / "Link.dfm", "linked");
  EXPECT_TRUE(fs::is_symlink(Dir / "Link.dfm"));
  EXPECT_EQ(ReadFile(file), "linked");
  // Removed so that the listing at the end shows only what the writes themselves left behind.
  fs::remove(Dir / "Link.dfm");
  // A read-only file is kept, also for one who could write it anyway.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
  try {
    host::session::WriteFileAtomically(file, "x");
    FAIL();
  } catch (const host::session::SaveError& e) {
    EXPECT_EQ(e.what(), "cannot write " + file.string() + ": the file is read-only");
  }
  EXPECT_EQ(ReadFile(file), "linked");
  // After successful and refused writes alike, the folder must contain the form file and nothing
  // else: a temporary file left over from any of them would show up here.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(Dir)) left.push_back(e.path().filename().string());
  EXPECT_THAT(left, ElementsAre("Form.dfm"));
}

}  // namespace

namespace {

struct QuotedLine {
  const char* Name;
  const char* Line;
  const char* Text;  // the value the set gesture reads
};
void PrintTo(const QuotedLine& c, std::ostream* os) {
  *os << c.Name;
}

class Quoting : public testing::TestWithParam<QuotedLine> {};

TEST_P(Quoting, AQuoteDoubledInsideItsOwnQuotesIsTheQuote) {
  // Looks at the parser alone, with no host or session, since what matters is the text handed on
  // and not what the inspector makes of it.
  const std::optional<host::session::Gesture> g = host::script::ParseGesture(GetParam().Line);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->Property, "Caption");
  EXPECT_EQ(g->Text, GetParam().Text);
}

// In OnlyAQuote the outer two of the four marks open and close the value, and the inner pair
// stands for one quote. Empty has just the outer two, which gives an empty value and not a missing
// one. The other kind of quote needs no doubling and passes through as it is.
INSTANTIATE_TEST_SUITE_P(
    Lines, Quoting,
    testing::Values(QuotedLine{"SingleInSingle", "set Caption 'it''s'", "it's"},
                    QuotedLine{"DoubleInDouble", R"(set Caption "say ""hi""")", R"(say "hi")"},
                    QuotedLine{"SingleInDouble", R"(set Caption "it's")", "it's"},
                    QuotedLine{"DoubleInSingle", R"(set Caption 'a "b"')", R"(a "b")"},
                    QuotedLine{"OnlyAQuote", R"(set Caption """")", "\""},
                    QuotedLine{"Empty", R"(set Caption "")", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Quoting, AQuoteLeftOpenIsRefused) {
  // After the opening quote and the a, the two marks at the end are read as one quote inside the
  // value, so nothing closes it. The second line fails in the same way with a b after the pair.
  // The parser throws here instead of returning an empty result.
  EXPECT_THROW(host::script::ParseGesture(R"(set Caption "a"")"), std::exception);
  EXPECT_THROW(host::script::ParseGesture(R"(set Caption "a""b)"), std::exception);
}

}  // namespace
