// The session keeps what it took of the IDE (the components, the selection, the inspector's
// rows, an editor window's rows) and takes a part again only when what it follows from
// changed. Whatever a gesture did, the state the session gives must be the state taken
// anew: a part kept past a change shows the user what is no longer there.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "session/session_json.h"
#include "support/session_fixture.h"
#include "vcl/comctrls.h"

namespace {

using host::session::DesignState;

// The cases lean on this form: LumoListview1 has three items, at 0 to 2, and refers to ImageList1,
// so deleting the image list reaches another component. LumoListview2 has neither Images nor
// Groups, which leaves Pick a reference to set and TwoWindows an empty collection to open. The
// font's lines give Form1 sub-properties to expand.
const char* const kForm =
    "object Form1: TForm\n"
    "  Caption = 'Form1'\n"
    "  Font.Charset = DEFAULT_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -14\n"
    "  Font.Name = 'Segoe UI'\n"
    "  Font.Style = []\n"
    "  object ImageList1: TImageList\n"
    "  end\n"
    "  object LumoListview1: TLumoListview\n"
    "    Left = 8\n"
    "    Images = ImageList1\n"
    "    Groups = <\n"
    "      item\n"
    "        Caption = 'First'\n"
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

// Setup brings the session to the point where Gesture is tried. Both go through the same check, so
// a state that is wrong already during the setup is reported under the line that caused it.
struct SnapshotCase {
  const char* Name;
  std::vector<const char*> Setup;
  const char* Gesture;
};
void PrintTo(const SnapshotCase& c, std::ostream* os) {
  *os << c.Name;
}

// Each case gets its own fixture object, so nothing kept or undoable carries over from the case
// before.
class KeptState : public test_support::SessionOnForm,
                  public testing::WithParamInterface<SnapshotCase> {
 protected:
  KeptState() : SessionOnForm("session-snapshot", kForm) {}

  // The state as the session gives it, then taken anew; both as JSON, which holds every
  // field a front reads.
  void ExpectStateTakenAnew(const std::string& after) {
    // The kept state is read before the fresh one, so that taking everything anew cannot influence
    // what it is compared with. The indent of 1 puts each field on a line of its own, and a
    // failure then shows the lines that differ instead of two long strings.
    const std::string kept = host::session::ToJson(session->State()).dump(1);
    const std::string fresh = host::session::ToJson(session->FreshState()).dump(1);
    EXPECT_EQ(kept, fresh) << "after " << after;
  }
  // A gesture that may be refused here (undo with nothing to undo): the state must hold
  // all the same.
  void Try(const std::string& line) {
    // Only exceptions derived from std::exception count as a refusal; anything else ends the test.
    // The check comes after the catch, so it also covers a gesture that threw part of the way
    // through.
    try {
      Step(line);
    } catch (const std::exception&) {
    }
    ExpectStateTakenAnew(line);
  }
};

// Asking for the state after every line is part of the test, not just a check of it: it makes the
// session hold parts taken before the next gesture, which that gesture then has to drop. Checking
// only at the end would let a part go stale and be renewed unnoticed in between.
TEST_P(KeptState, EqualsTheStateTakenAnewAfterEachStepAndItsUndoAndRedo) {
  const SnapshotCase& c = GetParam();
  ExpectStateTakenAnew("opening");
  for (const char* line : c.Setup) Try(line);
  Try(c.Gesture);
  // Undo, redo and undo again cross the same change in both directions, and the last undo starts
  // from a state that a redo made, not the gesture itself.
  Try("undo");
  Try("redo");
  Try("undo");
}

// Rows are counted from 0 and given as a list (0,2), a range (0-1) or all. Several cases repeat
// what is already so, such as EditorSelectAgain, since a gesture without effect must leave a right
// state too. In SetAgainAfterAnUndo, Left goes to 50, back, then to 70: a session that told states
// apart only by the number of changes done would find one at both 50 and 70 and could give the old
// rows. The last case redoes the 50 after a set that is tried with x.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeptState,
    testing::Values(
        SnapshotCase{"Drop", {}, "drop TLumoListview"},
        SnapshotCase{"Move", {"select LumoListview1"}, "move LumoListview1 40 48"},
        SnapshotCase{"Size", {"select LumoListview2"}, "size LumoListview2 200 96"},
        SnapshotCase{"SelectSeveral", {}, "select LumoListview1 LumoListview2"},
        SnapshotCase{"DeleteTheSelected", {"select LumoListview1"}, "delete LumoListview1"},
        SnapshotCase{"DeleteWithItsWindowOpen",
                     {"dblclick LumoListview1", "editor select 1"},
                     "delete LumoListview1"},
        SnapshotCase{"DeleteAReferencedComponent", {"select LumoListview1"}, "delete ImageList1"},
        SnapshotCase{"SetOnAComponent", {"select LumoListview2"}, "set Left 50"},
        SnapshotCase{"SetOnSelectedItems",
                     {"dblclick LumoListview1", "editor select 0,2"},
                     "set ImageIndex 3"},
        SnapshotCase{"SetACaptionTheWindowShows",
                     {"dblclick LumoListview1", "editor select 2"},
                     "set Caption 'Dritte'"},
        SnapshotCase{"Pick", {"select LumoListview2"}, "pick Images ImageList1"},
        SnapshotCase{"Rename", {"select LumoListview2"}, "set Name Renamed"},
        SnapshotCase{"RenameTheOneAWindowEdits",
                     {"dblclick LumoListview1", "select LumoListview1"},
                     "set Name Renamed"},
        SnapshotCase{"ExpandASubProperty", {"select Form1"}, "expand Font"},
        SnapshotCase{"SetASubProperty", {"select Form1", "expand Font"}, "set Font.Height -20"},
        SnapshotCase{"Collapse", {"select Form1", "expand Font"}, "collapse Font"},
        SnapshotCase{"DoubleClick", {}, "dblclick LumoListview1"},
        SnapshotCase{"Ellipsis", {"select LumoListview1"}, "ellipsis Groups"},
        SnapshotCase{"EditorSelectAll", {"dblclick LumoListview1"}, "editor select all"},
        SnapshotCase{
            "EditorSelectAgain", {"dblclick LumoListview1", "editor select 1"}, "editor select 1"},
        SnapshotCase{"EditorAdd", {"dblclick LumoListview1"}, "editor add"},
        SnapshotCase{
            "EditorDelete", {"dblclick LumoListview1", "editor select 0-1"}, "editor delete"},
        SnapshotCase{"EditorUp", {"dblclick LumoListview1", "editor select 2"}, "editor up"},
        SnapshotCase{"EditorDown", {"dblclick LumoListview1", "editor select 0"}, "editor down"},
        SnapshotCase{
            "EditorKeyDelete", {"dblclick LumoListview1", "editor select 1"}, "editor key Delete"},
        SnapshotCase{"EditorKeySelectAll", {"dblclick LumoListview1"}, "editor key Ctrl+A"},
        SnapshotCase{"EditorType", {"dblclick LumoListview1", "editor select 0"}, "editor type ab"},
        SnapshotCase{
            "EditorDuplicate", {"dblclick LumoListview1", "editor select 0,2"}, "editor duplicate"},
        SnapshotCase{
            "EditorPaste",
            {"dblclick LumoListview1", "editor select 1", "editor copy", "editor select 0"},
            "editor paste"},
        SnapshotCase{
            "EditorMoveUp", {"dblclick LumoListview1", "editor select 1-2"}, "editor move-up"},
        SnapshotCase{
            "EditorMoveDown", {"dblclick LumoListview1", "editor select 0,1"}, "editor move-down"},
        SnapshotCase{"EditorClose", {"dblclick LumoListview1", "editor select 1"}, "editor close"},
        SnapshotCase{"TwoWindows",
                     {"dblclick LumoListview1", "editor select 1", "dblclick LumoListview2"},
                     "editor LumoListview1.Groups select 0"},
        SnapshotCase{"Cut", {"select LumoListview1 ImageList1"}, "cut"},
        SnapshotCase{"Paste", {"select LumoListview1", "copy"}, "paste"},
        SnapshotCase{"Show", {"dblclick LumoListview1", "editor select 1"}, "show"},
        SnapshotCase{"CloseTheDesigner", {"dblclick LumoListview1"}, "close-designer"},
        // Another change where one was undone: the place it makes is new.
        SnapshotCase{
            "SetAgainAfterAnUndo", {"select LumoListview2", "set Left 50", "undo"}, "set Left 70"},
        SnapshotCase{"SetItemsAgainAfterAnUndo",
                     {"dblclick LumoListview1", "editor select 0,2", "set ImageIndex 3", "undo"},
                     "set ImageIndex 5"},
        SnapshotCase{"ARefusedSetAfterAnUndo",
                     {"select LumoListview2", "set Left 50", "undo", "set Left x"},
                     "redo"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The session keeps a window's rows while its list asks for no repaint: every change of
// the rows or of their selection asks for one, inside an update bracket when it closes.
struct ListChange {
  const char* Name;
  // A plain function pointer is enough because the lambdas in the table capture nothing; a change
  // that needs a value must have it written in its body.
  void (*Change)(TListView& list);
};
void PrintTo(const ListChange& c, std::ostream* os) {
  *os << c.Name;
}

class ListRepaint : public testing::TestWithParam<ListChange> {};

TEST_P(ListRepaint, EveryChangeOfTheRowsAsksForARepaint) {
  // Inside a bracket a request may be held back until EndUpdate, so every change is tried both
  // alone and bracketed.
  for (const bool bracketed : {false, true}) {
    // A new list for each pass: a change such as Clear would otherwise leave the bracketed pass
    // nothing to change.
    TListView list;
    // Without multiple selection, SelectAll and SelectRows with two rows could not be tried as
    // such.
    list.SetMultiSelect(true);
    for (const char* caption : {"a", "b", "c", "d"}) list.Items()->Add()->SetCaption(caption);
    // One row is selected beforehand so that DeselectARow, ClearSelection and DeleteTheSelected
    // have a selection to take away.
    list.Items()->Item(1)->SetSelected(true);
    // Filling the list and selecting a row ask for repaints themselves, so the count is taken
    // after them and only the requests of the change are measured.
    const int before = list.PaintRequests();
    if (bracketed) list.Items()->BeginUpdate();
    GetParam().Change(list);
    if (bracketed) list.Items()->EndUpdate();
    // The count is read after the bracket closes and only has to have grown: one change may ask
    // more than once.
    EXPECT_GT(list.PaintRequests(), before) << (bracketed ? "in an update bracket" : "alone");
  }
}

// Every entry must differ from the starting list, a to d with row 1 selected. Relabelling row 2 as
// "c", for instance, would change nothing and so prove nothing. Changes of the selection stand
// beside those of the rows because the kept rows depend on both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListRepaint,
    testing::Values(
        ListChange{"Add", [](TListView& l) { l.Items()->Add(); }},
        ListChange{"Delete", [](TListView& l) { l.Items()->Delete(0); }},
        ListChange{"DeleteTheSelected", [](TListView& l) { l.Items()->Delete(1); }},
        ListChange{"Clear", [](TListView& l) { l.Items()->Clear(); }},
        ListChange{"Truncate", [](TListView& l) { l.Items()->Truncate(2); }},
        ListChange{"Relabel", [](TListView& l) { l.Items()->Item(2)->SetCaption("z"); }},
        ListChange{"RelabelWide", [](TListView& l) { l.Items()->Item(2)->SetCaptionWide(u"z"); }},
        ListChange{"Picture", [](TListView& l) { l.Items()->Item(2)->SetImageIndex(3); }},
        ListChange{"SelectARow", [](TListView& l) { l.Items()->Item(3)->SetSelected(true); }},
        ListChange{"DeselectARow", [](TListView& l) { l.Items()->Item(1)->SetSelected(false); }},
        ListChange{"SelectOne", [](TListView& l) { l.SetSelected(l.Items()->Item(0)); }},
        ListChange{"SelectAll", [](TListView& l) { l.SelectAll(); }},
        ListChange{"ClearSelection", [](TListView& l) { l.ClearSelection(); }},
        ListChange{"SelectRows",
                   [](TListView& l) {
                     // Rows 0 and 2 are both unselected at the start, so this changes the
                     // selection whether or not row 1 stays in it.
                     l.SelectRows({0, 2});
                   }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
