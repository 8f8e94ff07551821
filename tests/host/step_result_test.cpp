// A step's result is a plain value: whenever a front reads it, and whichever copy it reads,
// it tells what that step changed. Its large lists are shared by the copies and some are
// made only when first read, so a result read after later gestures (which rename, relabel,
// add and remove what it names) must read as it would have right after its step.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "session/session_json.h"
#include "session/shared_list.h"
#include "support/session_fixture.h"

namespace {

using host::session::ChangeKind;
using host::session::SharedList;
using host::session::StepResult;

// The four groups have indexes 0 to 3, so "editor select 0,2" takes First and Third. The second
// list view is there for the scripts that select two components or delete one of them.
const char* const kForm =
    "object Form1: TForm\n"
    "  Caption = 'Form1'\n"
    "  object LumoListview1: TLumoListview\n"
    "    Left = 8\n"
    "    Groups = <\n"
    "      item\n"
    "        Caption = 'First'\n"
    "      end\n"
    "      item\n"
    "        Caption = 'Second'\n"
    "      end\n"
    "      item\n"
    "        Caption = 'Third'\n"
    "      end\n"
    "      item\n"
    "        Caption = 'Fourth'\n"
    "      end>\n"
    "  end\n"
    "  object LumoListview2: TLumoListview\n"
    "    Left = 100\n"
    "  end\n"
    "end\n";

// Lines are gestures run in order within one session, so each builds on what the ones before it
// left.
struct ScriptCase {
  const char* Name;
  std::vector<const char*> Lines;
};
// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScriptCase. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const ScriptCase& c, std::ostream* os) {
  *os << c.Name;
}

class ReadLater : public test_support::SessionOnForm,
                  public testing::WithParamInterface<ScriptCase> {
 protected:
  ReadLater() : SessionOnForm("step-result", kForm) {}

  // Each line's result, as JSON when read at once (now) or kept and read after every line
  // ran; the session starts again from the file (never saved) for the second run.
  std::vector<std::string> Run(bool now) {
    // The old session is destroyed before the new one is built. With the assignment alone,
    // make_unique would run first and two sessions would have the same form open for a moment.
    session.reset();
    session = std::make_unique<host::session::DesignSession>(ide, Form);
    std::vector<std::string> read;
    std::vector<StepResult> kept;
    for (const char* line : GetParam().Lines) {
      StepResult r = Step(line);
      // Turning the result into JSON here reads its lists before the next gesture runs. In the
      // other mode nothing in this loop reads them; the result is just moved aside. The indent of
      // 1 spreads the JSON over lines, which makes a mismatch easier to find.
      if (now)
        read.push_back(host::session::ToJson(r).dump(1));
      else
        kept.push_back(std::move(r));
    }
    // Reading starts after the last gesture but before the session is reset. In the first script,
    // of eleven lines, the result of the first one is thus read after ten later steps.
    for (const StepResult& r : kept) read.push_back(host::session::ToJson(r).dump(1));
    session.reset();
    return read;
  }
};

TEST_P(ReadLater, ReadsAsItDidRightAfterItsStep) {
  const std::vector<std::string> atOnce = Run(true);
  const std::vector<std::string> later = Run(false);
  // The loop indexes both vectors with the same i, so a difference in length must stop the test
  // here.
  ASSERT_EQ(later.size(), atOnce.size());
  // Results are compared one by one, and a mismatch prints the gesture whose result read
  // differently.
  for (std::size_t i = 0; i < later.size(); ++i)
    EXPECT_EQ(later[i], atOnce[i]) << GetParam().Lines[i];
}

// Each script first makes results that name objects, then changes those objects: the first deletes
// rows and renames the list view, the second deletes a selected component, the third deletes the
// component whose collection is open. The last argument makes Name part of the test's name, so
// Name must hold just letters, digits or underscores and be unique in the suite.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ReadLater,
    testing::Values(
        ScriptCase{"RowsAndSelectionThenRenamedAndRelabelled",
                   {"dblclick LumoListview1", "editor select 0,2", "editor delete", "undo", "redo",
                    "editor add", "editor select all", "set Caption Same", "select LumoListview1",
                    "set Name Renamed", "editor select 1"}},
        ScriptCase{"InspectorOnComponentsThenChanged",
                   {"select LumoListview1 LumoListview2", "set Left 50", "select LumoListview2",
                    "set Left 70", "delete LumoListview2", "undo", "select Form1", "expand Font",
                    "set Font.Height -20", "collapse Font", "undo"}},
        ScriptCase{"WindowOpenedThenItsCollectionGone",
                   {"dblclick LumoListview1", "editor select 1-3", "editor select 2", "editor up",
                    "editor down", "delete LumoListview1", "undo", "dblclick LumoListview1"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A selection is named object by object in selection order, however its items lie in their
// collections: in order, out of order, twice, between other objects, in two collections, in a
// collection of the platform's, and after steps that moved items around.
const char* const kNested =
    "object Form1: TForm\n"
    "  object ListView1: TListView\n"
    "    Columns = <\n"
    "      item\n"
    "        Caption = 'Name'\n"
    "      end\n"
    "      item\n"
    "        Caption = 'Size'\n"
    "      end\n"
    "      item\n"
    "        Caption = 'Date'\n"
    "      end>\n"
    "    ViewStyle = vsReport\n"
    "  end\n"
    "  object LumoListview1: TLumoListview\n"
    "    Groups = <\n"
    "      item\n"
    "        Caption = 'A'\n"
    "        Items = <\n"
    "          item\n"
    "            Caption = 'a0'\n"
    "          end\n"
    "          item\n"
    "            Caption = 'a1'\n"
    "          end>\n"
    "      end\n"
    "      item\n"
    "        Caption = 'B'\n"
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
    "end\n";

// Setup runs first and may be empty; the result of Gesture is the one examined. Paths is the
// expected selection, in order and with repeats kept.
struct SelectionCase {
  const char* Name;
  std::vector<const char*> Setup;
  const char* Gesture;
  std::vector<std::string> Paths;
};
void PrintTo(const SelectionCase& c, std::ostream* os) {
  *os << c.Name;
}

class SelectionNames : public test_support::SessionOnForm,
                       public testing::WithParamInterface<SelectionCase> {
 protected:
  SelectionNames() : SessionOnForm("step-result-selection", kNested) {}
};

TEST_P(SelectionNames, NameEachSelectedObjectInSelectionOrder) {
  const SelectionCase& c = GetParam();
  // Results of the setup lines are dropped. Both setups that have lines end with "editor select
  // 0", so the gesture starts from a one-item selection that differs from the expected one.
  for (const char* line : c.Setup) Step(line);
  const StepResult r = Step(c.Gesture);
  const auto* selection = Find(r, ChangeKind::Selection);
  // The pointer is followed on the next line, so a step that reports no selection change must end
  // the test here.
  ASSERT_TRUE(selection);
  // The comparison goes element by element, so order and duplicates count: the case Twice expects
  // Groups[1] in first and in third place.
  EXPECT_EQ(selection->Items, c.Paths);
  // The session's state must give the same paths as the step's change, or a front that reloads
  // would show another selection than one that follows the steps.
  EXPECT_EQ(session->FreshState().Selection, c.Paths);
}

// Paths name positions, not the items that once stood there. In AfterAMove, D goes up from index 3
// to 2, giving A, B, D, C, E; "editor select 1-3" then takes B, D and C and still reads Groups[1]
// to Groups[3]. In the case with the undo, indexes up to 4 exist again because both deleted groups
// are back.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionNames,
    testing::Values(
        SelectionCase{
            "InOrder",
            {},
            "select LumoListview1.Groups[0] LumoListview1.Groups[2] "
            "LumoListview1.Groups[3]",
            {"LumoListview1.Groups[0]", "LumoListview1.Groups[2]", "LumoListview1.Groups[3]"}},
        SelectionCase{"FarApart",
                      {},
                      "select LumoListview1.Groups[0] LumoListview1.Groups[4]",
                      {"LumoListview1.Groups[0]", "LumoListview1.Groups[4]"}},
        SelectionCase{
            "Backwards",
            {},
            "select LumoListview1.Groups[4] LumoListview1.Groups[3] "
            "LumoListview1.Groups[1]",
            {"LumoListview1.Groups[4]", "LumoListview1.Groups[3]", "LumoListview1.Groups[1]"}},
        SelectionCase{
            "Twice",
            {},
            "select LumoListview1.Groups[1] LumoListview1.Groups[2] "
            "LumoListview1.Groups[1]",
            {"LumoListview1.Groups[1]", "LumoListview1.Groups[2]", "LumoListview1.Groups[1]"}},
        SelectionCase{"WithComponentsBetween",
                      {},
                      "select LumoListview1.Groups[1] LumoListview1 LumoListview1.Groups[2] "
                      "LumoListview1.Groups[3]",
                      {"LumoListview1.Groups[1]", "LumoListview1", "LumoListview1.Groups[2]",
                       "LumoListview1.Groups[3]"}},
        SelectionCase{"TwoCollections",
                      {},
                      "select LumoListview1.Groups[0] LumoListview1.Groups[0].Items[1] "
                      "LumoListview1.Groups[1] LumoListview1.Groups[0].Items[0]",
                      {"LumoListview1.Groups[0]", "LumoListview1.Groups[0].Items[1]",
                       "LumoListview1.Groups[1]", "LumoListview1.Groups[0].Items[0]"}},
        SelectionCase{"ThePlatformsCollection",
                      {},
                      "select ListView1.Columns[0] ListView1.Columns[2] ListView1.Columns[1]",
                      {"ListView1.Columns[0]", "ListView1.Columns[2]", "ListView1.Columns[1]"}},
        SelectionCase{"AfterADeleteAndItsUndo",
                      {"dblclick LumoListview1", "editor select 1,3", "editor delete", "undo",
                       "editor select 0"},
                      "editor select 1-4",
                      {"LumoListview1.Groups[1]", "LumoListview1.Groups[2]",
                       "LumoListview1.Groups[3]", "LumoListview1.Groups[4]"}},
        SelectionCase{
            "AfterAMove",
            {"dblclick LumoListview1", "editor select 3", "editor up", "editor select 0"},
            "editor select 1-3",
            {"LumoListview1.Groups[1]", "LumoListview1.Groups[2]", "LumoListview1.Groups[3]"}}),
    [](const auto& info) { return std::string(info.param.Name); });

class Copied : public test_support::SessionOnForm {
 protected:
  Copied() : SessionOnForm("step-result-copy", kForm) {}
};

// A copy taken before either is read reads the same lists, from one list each; changing a
// copy's list (as a front adds drop-down values) leaves the other as it was.
TEST_F(Copied, ReadsTheSameListsAndChangingOneLeavesTheOther) {
  Steps({"dblclick LumoListview1", "editor select 0,2"});
  const StepResult deleted = Step("editor delete");
  // The copy is made before the test reads any list of the original, so the sharing checked below
  // has to hold for lists read after copying.
  StepResult copy = deleted;
  const auto* rows = Find(copy, ChangeKind::EditorRows);
  ASSERT_TRUE(rows);
  // Deleting rows 0 and 2 of First, Second, Third, Fourth leaves these two.
  EXPECT_THAT(rows->Items, testing::ElementsAre("Second", "Fourth"));
  ASSERT_EQ(rows->RowEdits.size(), 2u);
  // There is one edit for each deleted row, and the second still carries the caption of old row 2,
  // though that row is gone from Items. The size check above guards this index.
  EXPECT_EQ(rows->RowEdits[1].Caption, "Third");
  const auto* original = Find(deleted, ChangeKind::EditorRows);
  // Comparing addresses shows that both results hold the very same vector; equal contents would
  // also pass if each had made its own.
  EXPECT_EQ(&original->RowEdits.Vector(), &rows->RowEdits.Vector());
  EXPECT_EQ(&original->Items.Vector(), &rows->Items.Vector());
  EXPECT_EQ(host::session::ToJson(copy).dump(), host::session::ToJson(deleted).dump());

  // Find gives a pointer to const, and the edit below needs write access. The change belongs to
  // copy, which is not declared const, unlike deleted.
  auto* inspector = const_cast<host::session::Change*>(Find(copy, ChangeKind::Inspector));
  ASSERT_TRUE(inspector);
  ASSERT_FALSE(inspector->Inspector.empty());
  // The original's text is taken before the edit, to be compared with its text after it.
  const std::string before = host::session::ToJson(deleted).dump();
  // Edit has to give this copy a list of its own before the write, since the list may be shared
  // with deleted at this point.
  inspector->Inspector.Edit().front().Value = "changed";
  EXPECT_EQ(inspector->Inspector.front().Value, "changed");
  EXPECT_EQ(host::session::ToJson(deleted).dump(), before);
}

// A list made when first read is made once, whichever copy reads it and however often.
TEST(SharedListTest, IsMadeOnceWhenFirstRead) {
  // The maker captures this counter by reference, so it is declared before the lists that hold the
  // maker and outlives them.
  int made = 0;
  const auto list = SharedList<int>::Made([&made] {
    ++made;
    return std::vector<int>{1, 2, 3};
  });
  const SharedList<int> copy = list;
  // Neither creating the list nor copying it may run the maker.
  EXPECT_EQ(made, 0);
  // This first read goes through the copy and runs the maker; the read through list on the next
  // line must find the values already made, which leaves the count at 1.
  EXPECT_EQ(copy, (std::vector<int>{1, 2, 3}));
  EXPECT_THAT(list, testing::ElementsAre(1, 2, 3));
  EXPECT_EQ(made, 1);
  SharedList<int> own = list;
  // Edit on a list that is already made copies its values and doesn't run the maker again: own
  // grows to four, list keeps three, and the count stays 1.
  own.Edit().push_back(4);
  EXPECT_EQ(own.size(), 4u);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(made, 1);
}

}  // namespace
