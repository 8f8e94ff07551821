// The IDE's own collection editor in a design session: the window every collection without
// a package editor opens (a list view's Columns, a status bar's Panels), its add, delete
// and move buttons, its selection in step with the designer's and the inspector's, and
// what a save writes of it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ide.h"
#include "script/gesture_script.h"
#include "session/design_session.h"

#include "support/files.h"
#include "support/session_fixture.h"

namespace {

namespace fs = std::filesystem;
using host::session::Change;
using host::session::ChangeKind;
using host::session::DesignSession;
using host::session::GestureError;
using host::session::StepResult;
using test_support::ReadFile;
using test_support::WriteFile;
using testing::ElementsAre;

// Trailing blanks and CR LF, so a save that rewrites what it did not change shows.
const char* const kForm =
    "object Form1: TForm\r\n"
    "  Caption = 'Columns'\r\n"
    "  object ListView1: TListView\r\n"
    "    Left = 8\r\n"
    "    Columns = <\r\n"
    "      item\r\n"
    "        Caption = 'Name'\r\n"
    "        Width = 80\r\n"
    "      end\r\n"
    "      item\r\n"
    "        Caption = 'Size'\r\n"
    "      end>\r\n"
    "    ViewStyle = vsReport\r\n"
    "  end\r\n"
    "  object StatusBar1: TStatusBar\r\n"
    "  end\r\n"
    "  object LumoListview1: TLumoListview\r\n"
    "  end\r\n"
    "end\r\n";

class IdeCollectionEditor : public test_support::SessionOnForm {
 protected:
  IdeCollectionEditor() : SessionOnForm("ide-collection-editor", kForm) {}

  std::string Row(const std::string& name) {
    for (const auto& row : session->State().Inspector)
      if (row.Name == name) return row.Value;
    ADD_FAILURE() << "no row " << name;
    return {};
  }
};

TEST_F(IdeCollectionEditor, OpensOnEveryCollectionWithoutAPackageEditor) {
  Step("select ListView1");
  EXPECT_EQ(Row("Columns"), "(TListColumns)");
  const StepResult opened = Step("ellipsis Columns");
  const Change* window = Find(opened, ChangeKind::EditorOpened);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->Subject, "ListView1.Columns");
  EXPECT_EQ(window->Caption, "Editing ListView1.Columns");
  EXPECT_THAT(window->Items, ElementsAre("Name", "Size"));

  // Once open, the same collection brings it forward instead of opening another.
  Steps({"select StatusBar1", "ellipsis Panels"});
  EXPECT_EQ(session->State().Editors.at(1).Caption, "Editing StatusBar1.Panels");
  Steps({"select ListView1"});
  const StepResult again = Step("ellipsis Columns");
  EXPECT_FALSE(Find(again, ChangeKind::EditorOpened));
  ASSERT_TRUE(Find(again, ChangeKind::Foreground));
  EXPECT_EQ(Find(again, ChangeKind::Foreground)->Subject, "ListView1.Columns");
  EXPECT_EQ(session->State().Editors.size(), 2u);

  // A collection with a package editor keeps it.
  Steps({"select LumoListview1", "ellipsis Groups"});
  EXPECT_EQ(session->State().Editors.at(2).Caption, "Lumo Colleciton Editor");
}

TEST_F(IdeCollectionEditor, AddDeleteAndMoveAreSavedAndTheRestStaysAsItWas) {
  Steps({"select ListView1", "ellipsis Columns"});
  // A new item is selected, so the inspector edits it at once.
  const StepResult added = Step("editor add");
  ASSERT_TRUE(Find(added, ChangeKind::Selection));
  EXPECT_THAT(Find(added, ChangeKind::Selection)->Items, ElementsAre("ListView1.Columns[2]"));
  EXPECT_TRUE(Find(added, ChangeKind::Modified));
  const StepResult named = Step("set Caption Date");
  ASSERT_TRUE(Find(named, ChangeKind::EditorRows));
  EXPECT_THAT(Find(named, ChangeKind::EditorRows)->Items, ElementsAre("Name", "Size", "Date"));

  // Name moves down below Size; Size then goes.
  Steps({"editor select 0", "editor down"});
  EXPECT_THAT(session->State().Editors.at(0).Rows, ElementsAre("Size", "Name", "Date"));
  EXPECT_THAT(session->State().Editors.at(0).Selected, ElementsAre(1));
  EXPECT_THAT(session->State().Selection, ElementsAre("ListView1.Columns[1]"));
  Steps({"editor select 0", "editor delete"});
  EXPECT_THAT(session->State().Editors.at(0).Rows, ElementsAre("Name", "Date"));
  // The row that took the deleted one's place is selected.
  EXPECT_THAT(session->State().Selection, ElementsAre("ListView1.Columns[0]"));

  // The status bar's panels, empty in the file, get one.
  Steps({"select StatusBar1", "ellipsis Panels", "editor add", "set Text hello", "save"});
  EXPECT_EQ(ReadFile(Form),
            "object Form1: TForm\r\n"
            "  Caption = 'Columns'\r\n"
            "  object ListView1: TListView\r\n"
            "    Left = 8\r\n"
            "    Columns = <\r\n"
            "      item\r\n"
            "        Caption = 'Name'\r\n"
            "        Width = 80\r\n"
            "      end\r\n"
            "      item\r\n"
            "        Caption = 'Date'\r\n"
            "      end>\r\n"
            "    ViewStyle = vsReport\r\n"
            "  end\r\n"
            "  object StatusBar1: TStatusBar\r\n"
            "    Panels = <\r\n"
            "      item\r\n"
            "        Text = 'hello'\r\n"
            "      end>\r\n"
            "  end\r\n"
            "  object LumoListview1: TLumoListview\r\n"
            "  end\r\n"
            "end\r\n");
}

TEST_F(IdeCollectionEditor, SelectionIsInStepWithTheDesignerBothWays) {
  Steps({"select ListView1", "ellipsis Columns"});
  // Selecting an item by its name path selects its row.
  Step("select ListView1.Columns[1]");
  EXPECT_THAT(session->State().Editors.at(0).Selected, ElementsAre(1));
  EXPECT_EQ(Row("Caption"), "Size");
  // Rows selected in the window are the designer's selection: the inspector edits both.
  Step("editor select 0-1");
  EXPECT_THAT(session->State().Selection,
              ElementsAre("ListView1.Columns[0]", "ListView1.Columns[1]"));
  Step("set Width 70");
  Step("select ListView1.Columns[0]");
  EXPECT_EQ(Row("Width"), "70");
  Step("select ListView1.Columns[1]");
  EXPECT_EQ(Row("Width"), "70");
  // Both selected rows move up as a block; at the top nothing moves.
  Steps({"editor select 0-1", "editor up"});
  EXPECT_THAT(session->State().Editors.at(0).Rows, ElementsAre("Name", "Size"));
  Steps({"editor select 1", "editor up", "editor up"});
  EXPECT_THAT(session->State().Editors.at(0).Rows, ElementsAre("Size", "Name"));
  EXPECT_THAT(session->State().Editors.at(0).Selected, ElementsAre(0));
  // Another component selected: no row stays selected, and the buttons that need one are off.
  Step("select StatusBar1");
  EXPECT_TRUE(session->State().Editors.at(0).Selected.empty());
  EXPECT_THROW(Step("editor delete"), GestureError);
  // Closing the window hands the selection back to the list view when it showed an item.
  Steps({"editor select 0", "editor close"});
  EXPECT_THAT(session->State().Selection, ElementsAre("ListView1"));
}

TEST_F(IdeCollectionEditor, KeysOfTheListAddAndDelete) {
  Steps({"select ListView1", "ellipsis Columns", "editor key Insert", "editor key Insert"});
  EXPECT_EQ(session->State().Editors.at(0).Rows.size(), 4u);
  Steps({"editor select 0,2", "editor key Delete"});
  EXPECT_THAT(session->State().Editors.at(0).Rows, ElementsAre("Size", "TListColumn"));
}

TEST_F(IdeCollectionEditor, TheWindowGoesWithWhatHoldsTheCollection) {
  Steps({"select StatusBar1", "ellipsis Panels", "select ListView1", "ellipsis Columns",
         "editor select 1"});
  EXPECT_THAT(session->State().Selection, ElementsAre("ListView1.Columns[1]"));
  // The selected item goes with its list view, and so does the window.
  const StepResult gone = Step("delete ListView1");
  ASSERT_TRUE(Find(gone, ChangeKind::EditorClosed));
  EXPECT_EQ(Find(gone, ChangeKind::EditorClosed)->Subject, "ListView1.Columns");
  EXPECT_TRUE(session->State().Selection.empty());
  EXPECT_TRUE(session->State().Inspector.empty());
  ASSERT_EQ(session->State().Editors.size(), 1u);
  const StepResult closed = Step("close-designer");
  EXPECT_TRUE(Find(closed, ChangeKind::EditorClosed));
  EXPECT_TRUE(session->State().Editors.empty());
}

TEST_F(IdeCollectionEditor, IsDrawnAmongTheSessionsWindows) {
  Steps({"select ListView1", "ellipsis Columns", "editor select 1"});
  std::vector<std::string> seen;
  session->DrawWindows([&](const host::session::WindowView& w) {
    seen.push_back(w.Kind + " " + w.Name);
    if (w.Kind == "editor") {
      ASSERT_TRUE(w.Form);
      EXPECT_EQ(w.Form->Caption(), "Editing ListView1.Columns");
    }
  });
  EXPECT_THAT(seen, ElementsAre("form Form1", "inspector Inspector", "editor ListView1.Columns"));
}

struct RefusedCase {
  const char* Name;
  std::vector<const char*> Before;
  const char* Line;
  const char* Message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.Name;
}

class RefusedInTheEditor : public IdeCollectionEditor,
                           public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedInTheEditor, SaysWhyAndChangesNothing) {
  for (const char* l : GetParam().Before) Step(l);
  const auto before = session->State();
  try {
    Step(GetParam().Line);
    FAIL() << "no error for " << GetParam().Line;
  } catch (const GestureError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().Message);
  }
  const auto after = session->State();
  EXPECT_EQ(after.Selection, before.Selection);
  ASSERT_EQ(after.Editors.size(), before.Editors.size());
  for (std::size_t i = 0; i < after.Editors.size(); ++i)
    EXPECT_EQ(after.Editors[i].Rows, before.Editors[i].Rows);
  EXPECT_FALSE(session->IsModified());
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedInTheEditor,
    testing::Values(
        RefusedCase{"ItemOutOfRange",
                    {},
                    "select ListView1.Columns[2]",
                    "ListView1.Columns[2] does not exist: ListView1.Columns has 2 items"},
        RefusedCase{"CollectionAsText",
                    {"select ListView1"},
                    "set Columns x",
                    "property Columns is read-only"},
        RefusedCase{"DeleteWithoutARow",
                    {"select ListView1", "ellipsis Columns"},
                    "editor delete",
                    "the editor's button \"Delete Selected (Del)\" is disabled (no row is "
                    "selected)"},
        RefusedCase{"RowOutOfRange",
                    {"select ListView1", "ellipsis Columns"},
                    "editor select 2",
                    "row 2 does not exist: the list has 2 rows"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
