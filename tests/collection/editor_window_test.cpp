// The collection editor window: its form file, the actions, the selection it hands to the
// designer, how it follows the designer's modifications, closing, and faults of the
// collection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>

#include "editor_fixture.h"
#include "vcl/streaming.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testsupport::EditorFixture;

// Opens the editor on a groups collection of six items, Group0 to Group5, and drives it through
// rows, buttons, keys and actions. The tests compare three views of the result: the rows shown,
// the collection itself and the designer's selection. The window's own actions refill the list at
// once, while a modification reported to a designer reaches it through the desktop's queue, so
// tests of the latter call ProcessMessages before they look.
class WindowTest : public EditorFixture {
 protected:
  // A fatal assertion here keeps the test body from running, so the tests can use window without
  // checking it for null.
  void SetUp() override {
    EditorFixture::SetUp();
    Fill(listview->Groups(), 6, "Group");
    window = Open(listview->Groups());
    ASSERT_NE(window, nullptr);
    // The order matters: a queued modification records an Invalidate when it is processed, so the
    // events are cleared after the queue has run. From then on a test counts what it causes
    // itself.
    ide.desktop().ProcessMessages();
    ide.desktop().ClearEvents();
  }
  // Relies on row i showing item i. The items are looked up at the moment of the call, so after a
  // delete or a move the same index gives another item. The order given is kept, to be compared
  // with the designer's selection, which is in row order.
  std::vector<TPersistent*> Items(const std::vector<int>& indexes) {
    std::vector<TPersistent*> out;
    for (int i : indexes) out.push_back(listview->Groups()->GetItem(i));
    return out;
  }
  // Counts a repaint when it is of the list view's own window, covers the whole client area and
  // erases the background; a partial repaint or one of another window is passed over.
  int Invalidations() {
    int n = 0;
    for (const auto& e : ide.desktop().EventsOf(host::DesktopEvent::Invalidate))
      if (e.Window == listview->Handle() && e.WholeClient && e.Erase) ++n;
    return n;
  }
  // After Close the window lives on until the message loop runs, then this pointer dangles.
  TFormLumoCollectionEditor* window = nullptr;
};

// The window is never shown and has no collection, so these are the values it loads with, before a
// fill or a resize adjusts them. The column, for one, is still 200 wide here, while showing the
// window fits it to the list.
TEST(EditorForm, TheWindowIsBuiltFromItsFormFile) {
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  auto* w = New<TFormLumoCollectionEditor>(nullptr);
  EXPECT_EQ(w->Name(), "FormLumoCollectionEditor");
  EXPECT_EQ(w->Caption(), "Lumo Colleciton Editor");
  // Written as left, top, left + width, top + height: 212 by 343 at (288, 356), so the right edge
  // is 500 and the bottom 699.
  EXPECT_EQ(w->BoundsRect(), Rect(288, 356, 288 + 212, 356 + 343));
  EXPECT_EQ(w->Color(), clBtnFace);
  EXPECT_EQ(w->Font()->Name(), "MS Shell Dlg 2");
  EXPECT_EQ(w->Font()->Height(), -11);
  EXPECT_EQ(w->Font()->Color(), clWindowText);
  EXPECT_EQ(w->BorderStyle(), bsSizeable);
  EXPECT_FALSE(w->Visible());
  EXPECT_TRUE(w->OnClose);

  ASSERT_NE(w->ToolBar1, nullptr);
  EXPECT_EQ(w->ToolBar1->Align(), alTop);
  EXPECT_EQ(w->ToolBar1->Height(), 24);
  EXPECT_TRUE(w->ToolBar1->AutoSize());
  EXPECT_TRUE(w->ToolBar1->Flat());
  EXPECT_FALSE(w->ToolBar1->ShowCaptions());
  EXPECT_EQ(w->ToolBar1->Images(), w->ImageList1);
  // The order from left to right, which does not follow the numbers in the names: the separators 6
  // and 5 stand before the editing pair 1, 2 and the moving pair 3, 4.
  const std::vector<TToolButton*> buttons = {w->ToolButton6, w->ToolButton1, w->ToolButton2,
                                             w->ToolButton5, w->ToolButton3, w->ToolButton4};
  ASSERT_EQ(w->ToolBar1->ButtonCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(w->ToolBar1->Buttons(i), buttons[i]) << i;
  EXPECT_TRUE(w->ToolButton6->IsSeparator());
  EXPECT_EQ(w->ToolButton6->Width(), 8);
  EXPECT_TRUE(w->ToolButton5->IsSeparator());
  EXPECT_EQ(w->ToolButton5->Width(), 8);
  EXPECT_EQ(w->ToolButton1->Action(), w->ActionNewItem);
  EXPECT_EQ(w->ToolButton2->Action(), w->ActionDeleteItem);
  EXPECT_EQ(w->ToolButton3->Action(), w->ActionUpItem);
  EXPECT_EQ(w->ToolButton4->Action(), w->ActionDownItem);
  EXPECT_EQ(w->ToolButton3->ImageIndex(), 2);

  TListView* list = w->ListView1;
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Align(), alClient);
  // The list takes what the toolbar and status bar leave: 24 + 266 + 19 gives a client height of
  // 309. Its width of 204 is the window's 212 less 8 for the frame.
  EXPECT_EQ(list->BoundsRect(), Rect(0, 24, 204, 24 + 266));
  EXPECT_EQ(list->ViewStyle(), vsReport);
  ASSERT_EQ(list->Columns()->Count(), 1);
  EXPECT_EQ(list->Columns()->Items(0)->Width(), 200);
  EXPECT_FALSE(list->ShowColumnHeaders());
  EXPECT_TRUE(list->MultiSelect());
  EXPECT_TRUE(list->ReadOnly());
  // The rows must stay highlighted while the focus is in another window such as the inspector,
  // whose edits apply to the selected items.
  EXPECT_FALSE(list->HideSelection());
  EXPECT_EQ(list->PopupMenu(), w->PopupMenu1);
  EXPECT_EQ(list->TabOrder(), 0);
  EXPECT_TRUE(list->OnChange && list->OnKeyDown && list->OnKeyPress && list->OnResize);

  EXPECT_EQ(w->StatusBar1->Align(), alBottom);
  EXPECT_EQ(w->StatusBar1->Height(), 19);
  ASSERT_EQ(w->StatusBar1->Panels()->Count(), 1);
  EXPECT_EQ(w->StatusBar1->Panels()->Items(0)->Width(), 100);
  // No number yet: the count is written when the list first reports a change.
  EXPECT_EQ(w->StatusBar1->Panels()->Items(0)->Text(), "Selected:");

  // Four distinct 16 x 16 pictures that are not blank.
  ASSERT_EQ(w->ImageList1->Count(), 4);
  EXPECT_EQ(w->ImageList1->Width(), 16);
  EXPECT_EQ(w->ImageList1->Height(), 16);
  // A picture counts as drawn when some pixel has a non-zero top byte. Comparing it with those
  // before it covers each pair once: 0 + 1 + 2 + 3 = 6 comparisons.
  for (int i = 0; i < 4; ++i) {
    const auto& px = w->ImageList1->Image(i);
    EXPECT_TRUE(std::any_of(px.begin(), px.end(), [](std::uint32_t p) { return p >> 24; })) << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(px, w->ImageList1->Image(j)) << i << " " << j;
  }

  // Expected properties of one action. Handler is the name of a published method, which is looked
  // up in the class so that the binding can be compared by address.
  struct ActionRow {
    TAction* Action;
    const char* Category;
    const char* Caption;
    int ImageIndex;
    const char* Handler;
  };
  const ActionRow actions[] = {
      {w->ActionNewItem, "Editing", "Add New Item (Ins)", 0, "ActionNewItemExecute"},
      {w->ActionDeleteItem, "Editing", "Delete Item (Del)", 1, "ActionDeleteItemExecute"},
      {w->ActionUpItem, "Moving", "Move Item Up", 2, "ActionUpItemExecute"},
      {w->ActionDownItem, "Moving", "Move Item Down", 3, "ActionDownItemExecute"},
  };
  ASSERT_EQ(w->ActionList1->ActionCount(), 4);
  EXPECT_EQ(w->ActionList1->Images(), w->ImageList1);
  for (int i = 0; i < 4; ++i) {
    const ActionRow& r = actions[i];
    SCOPED_TRACE(r.Caption);
    EXPECT_EQ(w->ActionList1->Actions(i), r.Action);
    EXPECT_EQ(r.Action->Category(), r.Category);
    EXPECT_EQ(r.Action->Caption(), r.Caption);
    EXPECT_EQ(r.Action->ImageIndex(), r.ImageIndex);
    // No action has a shortcut of its own, so a key pressed in the list does not run one that way.
    EXPECT_EQ(r.Action->ShortCut(), 0);
    EXPECT_TRUE(r.Action->Enabled());
    // A bound event is a code address and an object. Both are compared, because the right method
    // bound to a different window would pass on the code alone.
    EXPECT_EQ(r.Action->OnExecute.Method().Code,
              FindPublishedMethod(w->ClassType(), r.Handler)->Code);
    EXPECT_EQ(r.Action->OnExecute.Method().Data, w);
  }

  TMenuItem* menu = w->PopupMenu1->Items();
  EXPECT_EQ(w->PopupMenu1->Images(), w->ImageList1);
  ASSERT_EQ(menu->Count(), 5);
  std::vector<std::string> captions;
  for (int i = 0; i < 5; ++i) captions.push_back(menu->Items(i)->Caption());
  EXPECT_THAT(captions, ElementsAre("Add New Item (Ins)", "Delete Item (Del)", "-", "Move Item Up",
                                    "Move Item Down"));
  EXPECT_EQ(menu->Items(0), w->Add1);
  EXPECT_TRUE(w->N1->IsLine());
  EXPECT_EQ(w->MoveDown1->Action(), w->ActionDownItem);
  // Created without an owner, so the test has to free it, and does so while the IDE is still
  // there.
  TObject::Free(w);
}

TEST(EditorForm, TwoWindowsGetUniqueNames) {
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  // Sharing the owner Application is what makes the names clash, so the second window gets a
  // suffix. Neither is freed here: Application goes with the desktop and takes its windows along.
  auto* a = New<TFormLumoCollectionEditor>(Application);
  auto* b = New<TFormLumoCollectionEditor>(Application);
  EXPECT_EQ(a->Name(), "FormLumoCollectionEditor");
  EXPECT_EQ(b->Name(), "FormLumoCollectionEditor_1");
}

TEST_F(WindowTest, ShowingFillsTheListAndSizesTheColumn) {
  EXPECT_THAT(Rows(window),
              ElementsAre("Group0", "Group1", "Group2", "Group3", "Group4", "Group5"));
  EXPECT_TRUE(SelectedRows(window).empty());
  EXPECT_EQ(window->ListView1->Columns()->Items(0)->Width(), window->ListView1->ClientWidth() - 2);
  // Resizing refits the column: 400 less 8 of window frame gives a list 392 wide, less 4 of list
  // border a client width of 388, less 2 a column of 386.
  window->SetBounds(window->Left(), window->Top(), 400, 500);
  EXPECT_EQ(window->ListView1->Width(), 392);
  EXPECT_EQ(window->ListView1->Columns()->Items(0)->Width(), 392 - 4 - 2);
  // Rows added while the list was filled do not count as a selection change.
  EXPECT_EQ(window->StatusBar1->Panels()->Items(0)->Text(), "Selected: 0");
}

// Filling from an empty collection adds no row, so the list reports no change and the text from
// the form file stays. The first add brings a row, and the text then counts the selection, which
// is still 0.
TEST_F(EditorFixture, AnEmptyCollectionKeepsTheInitialStatusText) {
  TFormLumoCollectionEditor* w = Open(listview->Groups());
  EXPECT_TRUE(Rows(w).empty());
  EXPECT_EQ(w->StatusBar1->Panels()->Items(0)->Text(), "Selected:");
  w->ActionNewItem->Execute();
  EXPECT_EQ(w->StatusBar1->Panels()->Items(0)->Text(), "Selected: 0");
}

TEST_F(WindowTest, AddingAnItemRefillsTheListAndSelectsNothing) {
  ClickRows(window, {2});
  // Taken after the click, which is itself a selection change. The refill drops row 2's selection
  // without telling the designer, so this count must not move.
  const int selectionChanges = designer->SelectionChanges();
  const int modified = listview->Groups()->ModifiedCount();
  window->ToolButton1->Click();
  EXPECT_EQ(listview->Groups()->GetCount(), 7);
  EXPECT_EQ(Rows(window).back(), "TLumoGroup");
  EXPECT_EQ(Rows(window).size(), 7u);
  EXPECT_TRUE(SelectedRows(window).empty());
  EXPECT_EQ(designer->SelectionChanges(), selectionChanges);
  // Level 0 together with a single step of ModifiedCount shows that the add ran in one change
  // bracket and closed it.
  EXPECT_EQ(listview->Groups()->ChangeLevel(), 0);
  EXPECT_EQ(listview->Groups()->ModifiedCount(), modified + 1);
  EXPECT_EQ(Invalidations(), 1);
}

// One deletion from the six groups. SelectedAfter holds at most one row, the first deleted
// position limited to the last row left. Rows 1, 2 and 4 leave Group0, Group3 and Group5 with row
// 1 selected; deleting row 5 leaves five rows, so row 4 is selected.
struct DeleteCase {
  const char* Name;
  std::vector<int> Selected;
  std::vector<const char*> Remaining;
  std::vector<int> SelectedAfter;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of its bytes.
void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.Name;
}

class DeleteTest : public WindowTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, DeletesTheSelectedItemsAndSelectsTheRowAtTheFirstPosition) {
  const DeleteCase& c = GetParam();
  ClickRows(window, c.Selected);
  window->Delete1->Click();
  EXPECT_THAT(Rows(window), ElementsAreArray(c.Remaining));
  EXPECT_THAT(Captions(listview->Groups()), ElementsAreArray(c.Remaining));
  EXPECT_THAT(SelectedRows(window), ElementsAreArray(c.SelectedAfter));
  EXPECT_EQ(listview->Groups()->ChangeLevel(), 0);
  // With nothing left the designer's selection ends up empty. That differs from deselecting the
  // rows by hand, which hands the designer the collection.
  if (c.SelectedAfter.empty()) {
    EXPECT_TRUE(designer->Selection().empty());
  } else {
    EXPECT_THAT(designer->Selection(),
                ElementsAre(listview->Groups()->GetItem(c.SelectedAfter[0])));
  }
  // Counted before the queue runs; the repaint that follows the designer's notification would come
  // with ProcessMessages.
  EXPECT_EQ(Invalidations(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteTest,
    testing::Values(
        DeleteCase{"Rows124", {1, 2, 4}, {"Group0", "Group3", "Group5"}, {1}},
        DeleteCase{"LastRow", {5}, {"Group0", "Group1", "Group2", "Group3", "Group4"}, {4}},
        DeleteCase{"AllRows", {0, 1, 2, 3, 4, 5}, {}, {}},
        // The first selected row is row 0: row 0 is selected again.
        DeleteCase{"Rows013", {0, 1, 3}, {"Group2", "Group4", "Group5"}, {0}},
        DeleteCase{"Row0", {0}, {"Group1", "Group2", "Group3", "Group4", "Group5"}, {0}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WindowTest, TheDeleteKeyDeletesEvenWithNothingSelectedAndInsertDoesNothing) {
  // Gives the designer a selection that Insert has to leave alone and Delete has to clear.
  Select({listview});
  TListItem* firstRow = window->ListView1->Items()->Item(0);
  ide.designers().PressKey(window->ListView1, VK_INSERT);
  EXPECT_EQ(window->ListView1->Items()->Item(0), firstRow);
  EXPECT_EQ(listview->Groups()->GetCount(), 6);
  EXPECT_THAT(designer->Selection(), ElementsAre(listview));

  // The key runs the deletion although no row is selected. No item goes, but the designer's
  // selection is still cleared and the change bracket is closed again.
  ide.designers().PressKey(window->ListView1, VK_DELETE);
  EXPECT_TRUE(designer->Selection().empty());
  EXPECT_EQ(Rows(window).size(), 6u);
  EXPECT_EQ(listview->Groups()->ChangeLevel(), 0);

  ClickRows(window, {0, 3});
  ide.designers().PressKey(window->ListView1, VK_DELETE);
  EXPECT_THAT(Rows(window), ElementsAre("Group1", "Group2", "Group4", "Group5"));
}

// One move from the six groups. It takes effect for a single selected row that has a neighbour on
// that side: row 3 moved up changes places with row 2, and the selection follows it to row 2. At
// either end, or with two rows selected, order and selection stay as they were.
struct MoveCase {
  const char* Name;
  bool Up;
  std::vector<int> Selected;
  std::vector<const char*> After;
  std::vector<int> SelectedAfter;
};
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.Name;
}

class MoveTest : public WindowTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, MovesOneSelectedItemAndKeepsItSelected) {
  const MoveCase& c = GetParam();
  ClickRows(window, c.Selected);
  (c.Up ? window->MoveUp1 : window->MoveDown1)->Click();
  EXPECT_THAT(Rows(window), ElementsAreArray(c.After));
  EXPECT_THAT(Captions(listview->Groups()), ElementsAreArray(c.After));
  EXPECT_THAT(SelectedRows(window), ElementsAreArray(c.SelectedAfter));
  // The cases with two rows selected are left out here, as the comparison is with one item.
  if (c.SelectedAfter.size() == 1) {
    EXPECT_THAT(designer->Selection(),
                ElementsAre(listview->Groups()->GetItem(c.SelectedAfter[0])));
  }
  // Only adding repaints the list view itself; a move leaves that to the designer's
  // notification.
  EXPECT_EQ(Invalidations(), 0);
}

// The starting order; a case that expects it expects the move to do nothing.
const std::vector<const char*> kSix = {"Group0", "Group1", "Group2", "Group3", "Group4", "Group5"};

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveTest,
    testing::Values(
        MoveCase{"UpFirst", true, {0}, kSix, {0}}, MoveCase{"DownLast", false, {5}, kSix, {5}},
        MoveCase{"UpTwoSelected", true, {2, 3}, kSix, {2, 3}},
        MoveCase{"DownTwoSelected", false, {2, 3}, kSix, {2, 3}},
        MoveCase{
            "Up", true, {3}, {"Group0", "Group1", "Group3", "Group2", "Group4", "Group5"}, {2}},
        MoveCase{
            "Down", false, {0}, {"Group1", "Group0", "Group2", "Group3", "Group4", "Group5"}, {1}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WindowTest, SelectingRowsMakesTheirItemsTheDesignersSelection) {
  ClickRows(window, {3});
  EXPECT_THAT(designer->Selection(), ElementsAreArray(Items({3})));
  EXPECT_EQ(window->StatusBar1->Panels()->Items(0)->Text(), "Selected: 1");
  // Adds to the selection, as a ctrl-click does. Row 1 is clicked after row 3 but comes first,
  // because the designer gets the items by row and not by time of click.
  ClickRows(window, {1});
  EXPECT_THAT(designer->Selection(), ElementsAreArray(Items({1, 3})));  // row order
  EXPECT_EQ(window->StatusBar1->Panels()->Items(0)->Text(), "Selected: 2");
  EXPECT_TRUE(window->ActionUpItem->Enabled());

  // Without a selected row the designer is given the collection itself, and the three actions that
  // need a row are disabled. Adding needs none and stays enabled.
  window->ListView1->ClearSelection();
  EXPECT_THAT(designer->Selection(), ElementsAre(listview->Groups()));
  EXPECT_FALSE(window->ActionDeleteItem->Enabled());
  EXPECT_FALSE(window->ActionUpItem->Enabled());
  EXPECT_FALSE(window->ActionDownItem->Enabled());
  EXPECT_TRUE(window->ActionNewItem->Enabled());
  // A disabled action does nothing from its button.
  window->ToolButton2->Click();
  EXPECT_EQ(listview->Groups()->GetCount(), 6);

  // Selecting six rows at once must reach the designer as one change. A list that reported row by
  // row would add up to six.
  const int changes = designer->SelectionChanges();
  window->ListView1->SelectAll();
  EXPECT_EQ(designer->SelectionChanges(), changes + 1);
  EXPECT_THAT(designer->Selection(), ElementsAreArray(Items({0, 1, 2, 3, 4, 5})));
}

TEST_F(WindowTest, OnlyStateChangesOfTheListReachTheDesigner) {
  ClickRows(window, {1, 3});
  // Points the designer somewhere else while rows 1 and 3 stay selected, so that a handover of the
  // rows would show in both the count and the selection.
  Select({listview});
  const int changes = designer->SelectionChanges();
  TListItem* row = window->ListView1->Items()->Item(1);
  row->SetCaption("Relabelled");  // ctText
  row->SetImageIndex(2);          // ctImage
  EXPECT_EQ(designer->SelectionChanges(), changes);
  EXPECT_THAT(designer->Selection(), ElementsAre(listview));
  // The status and the actions follow every change.
  window->ActionDeleteItem->SetEnabled(false);
  row->SetCaption("Again");
  EXPECT_EQ(window->StatusBar1->Panels()->Items(0)->Text(), "Selected: 2");
  EXPECT_TRUE(window->ActionDeleteItem->Enabled());
}

TEST_F(WindowTest, ShowingAgainRefillsAListThatHasRows) {
  ClickRows(window, {2});
  TLumoCollection* groups = listview->Groups();
  // Nothing is reported to a designer, so the row keeps the old caption until the window is shown
  // again and reads the collection anew.
  groups->GetItem(0)->SetCaption(u"Unannounced");  // no notification reaches the window
  window->Hide();
  window->Show();
  EXPECT_THAT(Rows(window),
              ElementsAre("Unannounced", "Group1", "Group2", "Group3", "Group4", "Group5"));
  EXPECT_TRUE(SelectedRows(window).empty());
  // The way back in through the registry shows it the same way.
  groups->GetItem(1)->SetCaption(u"Later");
  window->Hide();
  // The collection is still registered while its window is hidden, so this shows the existing
  // window again, and the rows are read from the same pointer.
  Open(groups);
  EXPECT_EQ(Rows(window)[1], "Later");
}

// A click arrives after the collection shrank and before its ItemsModified did.
struct StaleClickCase {
  const char* Name;
  std::vector<int> SelectedBefore;  // rows selected before the collection shrank
  int Deleted;                      // items deleted from the front of the collection
  int Clicked;                      // the row clicked afterwards
  std::vector<int> SelectedAfter;   // rows selected after the click; none: the collection
};
void PrintTo(const StaleClickCase& c, std::ostream* os) {
  *os << c.Name;
}

class StaleClickTest : public WindowTest, public testing::WithParamInterface<StaleClickCase> {};

// The click finds six rows standing for fewer items. The window has to refill from the collection
// first and then select by position, dropping positions past the new end.
TEST_P(StaleClickTest, RefillsAndSelectsWhatStillExists) {
  const StaleClickCase& c = GetParam();
  TLumoCollection* groups = listview->Groups();
  ClickRows(window, c.SelectedBefore);
  // Removes the first item each time, so the ones behind it move up: after two deletions row 0
  // stands for Group2.
  for (int i = 0; i < c.Deleted; ++i) groups->Delete(0);
  ASSERT_EQ(Rows(window).size(), 6u);  // the notification is still queued
  ClickRows(window, {c.Clicked});
  EXPECT_THAT(Rows(window), ElementsAreArray(Captions(groups)));
  EXPECT_THAT(SelectedRows(window), ElementsAreArray(c.SelectedAfter));
  std::vector<TPersistent*> expected;
  for (int r : c.SelectedAfter) expected.push_back(groups->GetItem(r));
  // Mirrors the window's rule that without a selected row the designer gets the collection.
  if (expected.empty()) expected.push_back(groups);
  EXPECT_THAT(designer->Selection(), ElementsAreArray(expected));
  EXPECT_EQ(window->StatusBar1->Panels()->Items(0)->Text(),
            "Selected: " + std::to_string(c.SelectedAfter.size()));
  // The late notification finds the list in step and keeps the selection.
  ide.desktop().ProcessMessages();
  EXPECT_THAT(SelectedRows(window), ElementsAreArray(c.SelectedAfter));
}

// Selections are kept by position, not by item. With one item gone, rows 0 to 4 exist: row 5 is
// dropped, while row 2 stays and now shows Group3. With two gone, rows 0 to 3 exist: the earlier
// row 1 stays and also shows Group3, while rows 4 and 5 both drop out, which leaves the
// collection.
INSTANTIATE_TEST_SUITE_P(Cases, StaleClickTest,
                         testing::Values(StaleClickCase{"ClickedRowGone", {}, 1, 5, {}},
                                         StaleClickCase{"ClickedRowStays", {}, 1, 2, {2}},
                                         StaleClickCase{"EarlierSelectionStays", {1}, 2, 5, {1}},
                                         StaleClickCase{"AllGone", {4}, 2, 5, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WindowTest, NoFeedbackWhileTheListRefills) {
  ClickRows(window, {1, 2});
  const int changes = designer->SelectionChanges();
  // Both selected rows are lost in the refill. The status text follows, but the designer is not
  // told, so its change count stands still.
  window->Rebuild();
  EXPECT_TRUE(SelectedRows(window).empty());
  EXPECT_EQ(designer->SelectionChanges(), changes);
  EXPECT_EQ(window->StatusBar1->Panels()->Items(0)->Text(), "Selected: 0");
  EXPECT_FALSE(window->FListUpdating);
}

TEST_F(WindowTest, TypingIsHandedToTheDesignersModalEdit) {
  ide.designers().TypeInto(window->ListView1, "ab");
  ASSERT_EQ(designer->ModalEdits().size(), 2u);
  EXPECT_EQ(designer->ModalEdits()[0].Key, 'a');
  EXPECT_EQ(designer->ModalEdits()[1].Key, 'b');
  // The cast picks the interface part of the window, whose address can differ from that of the
  // form itself.
  EXPECT_EQ(designer->ModalEdits()[0].ReturnWindow, static_cast<IActivatable*>(window));
  EXPECT_EQ(listview->Groups()->GetCount(), 6);
}

TEST_F(WindowTest, AModificationKeepingTheCountRelabelsInPlace) {
  ClickRows(window, {2, 4});
  TListItem* row = window->ListView1->Items()->Item(2);
  // Two calls of Modified follow before the queue runs, and they must be merged into one
  // notification.
  const int sent = designer->ItemsModifiedSent();
  listview->Groups()->GetItem(2)->SetCaption(u"Renamed");
  designer->Modified();
  designer->Modified();
  ide.desktop().ProcessMessages();
  EXPECT_EQ(designer->ItemsModifiedSent(), sent + 1);
  EXPECT_EQ(window->ListView1->Items()->Item(2), row);
  EXPECT_EQ(row->Caption(), "Renamed");
  // This tells relabelling from refilling: a refill would have dropped the selection.
  EXPECT_THAT(SelectedRows(window), ElementsAre(2, 4));
  EXPECT_EQ(Invalidations(), 1);
}

TEST_F(WindowTest, TheInspectorsEditsReachTheWindow) {
  // The click has to come first: it makes Group1 the designer's selection, which is the object the
  // inspector then edits.
  ClickRows(window, {1});
  ide.inspector().SetValue("Caption", "From the inspector");
  ide.desktop().ProcessMessages();
  EXPECT_EQ(Rows(window)[1], "From the inspector");
  EXPECT_THAT(SelectedRows(window), ElementsAre(1));
}

TEST_F(WindowTest, AModificationAnotherDesignerReportsStillRefreshesTheWindow) {
  // The window refreshes on whichever designer reported the modification: a change made
  // through another form's designer (or by code that reports it there) reaches it too.
  host::FormDesigner& other = ide.designers().Open("Form2");
  ClickRows(window, {1});
  const int sent = other.ItemsModifiedSent();
  listview->Groups()->GetItem(0)->SetCaption(u"Relabelled elsewhere");
  other.Modified();
  ide.desktop().ProcessMessages();
  EXPECT_EQ(other.ItemsModifiedSent(), sent + 1);
  EXPECT_EQ(Rows(window)[0], "Relabelled elsewhere");
  EXPECT_THAT(SelectedRows(window), ElementsAre(1));
}

TEST_F(WindowTest, AModificationChangingTheCountRefills) {
  ClickRows(window, {2});
  listview->Groups()->Delete(0);  // tells the designer itself
  ide.desktop().ProcessMessages();
  EXPECT_THAT(Rows(window), ElementsAre("Group1", "Group2", "Group3", "Group4", "Group5"));
  // A refill set off by a notification selects nothing, unlike the window's own delete, which
  // selects the row at the first deleted position.
  EXPECT_TRUE(SelectedRows(window).empty());
  EXPECT_EQ(Invalidations(), 1);
}

// The steps run one after another on the same window: six items become seven, then five, and the
// move works on those five. Deleting two items must still send one notification.
TEST_F(WindowTest, EveryChangeTheWindowMakesReachesTheDesignerOncePerAction) {
  struct Step {
    const char* Name;
    std::function<void()> Act;
  };
  const Step steps[] = {
      {"add", [&] { window->ActionNewItem->Execute(); }},
      {"delete",
       [&] {
         ClickRows(window, {0, 1});
         window->ActionDeleteItem->Execute();
       }},
      {"move",
       [&] {
         // The deletion before left row 0 selected. Without clearing it, rows 0 and 2 would both
         // be selected, and a move does nothing with two.
         window->ListView1->ClearSelection();
         ClickRows(window, {2});
         window->ActionUpItem->Execute();
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    // Reset for each step, so that a flag left over from the one before cannot satisfy the check.
    designer->SetModified(false);
    const int sent = designer->ItemsModifiedSent();
    s.Act();
    EXPECT_TRUE(designer->IsModified());
    TListItem* first = window->ListView1->Items()->Item(0);
    ide.desktop().ProcessMessages();
    EXPECT_EQ(designer->ItemsModifiedSent(), sent + 1);
    // The window already refilled; the notification only relabels.
    EXPECT_EQ(window->ListView1->Items()->Item(0), first);
  }
}

TEST_F(WindowTest, ClosingTheWindowClearsTheSelectionUnregistersAndFreesIt) {
  ClickRows(window, {1, 2});
  // Clears the selection and unregisters the window at once, but leaves freeing it to the one
  // message processed below.
  window->Close();
  EXPECT_TRUE(designer->Selection().empty());
  EXPECT_EQ(EditorList->Count(), 0);
  const int changes = designer->SelectionChanges();
  EXPECT_EQ(ide.desktop().ProcessMessages(), 1);
  EXPECT_EQ(OpenWindows(), 0);
  // Rows dropped while the window went raised no feedback.
  EXPECT_EQ(designer->SelectionChanges(), changes);
  EXPECT_TRUE(designer->Selection().empty());
}

TEST_F(WindowTest, AWindowWhoseListViewWentIgnoresLaterModifications) {
  auto* other = designer->Add<TLumoListview>("LumoListview2");
  ide.designers().DeleteComponent(*designer, listview);
  // The fixture's pointer would dangle; the window's own two are checked next.
  listview = nullptr;
  EXPECT_EQ(window->FCollection, nullptr);
  EXPECT_EQ(window->FListview, nullptr);
  Fill(other->Groups(), 1);
  window->ItemsModified(designer);  // before the message loop frees it
  ide.desktop().ProcessMessages();
  EXPECT_EQ(OpenWindows(), 0);
}

// A collection whose Add or Delete fails.
class TFailingCollection : public TLumoCollection {
 public:
  using TLumoCollection::TLumoCollection;
  // Throws before the base class is called, so a failed add leaves the collection as it was.
  TLumoCollectionItem* Add(TObject* data) override {
    if (FailAdd) throw std::runtime_error("add failed");
    return TLumoCollection::Add(data);
  }
  // The index is the one at the time of the call, after earlier deletions have moved items. The
  // default of -1 matches no valid index.
  void Delete(int index) override {
    if (index == FailDeleteAt) throw std::runtime_error("delete failed");
    TLumoCollection::Delete(index);
  }
  // Logged before the base class is called, so the log gives the order in which the window made
  // its calls.
  void BeginChanges(bool deleting) override {
    Brackets.push_back(deleting ? "Begin(true)" : "Begin(false)");
    TLumoCollection::BeginChanges(deleting);
  }
  void EndChanges(bool added) override {
    Brackets.push_back(added ? "End(true)" : "End(false)");
    TLumoCollection::EndChanges(added);
  }
  // The level is read before the exchange and shows whether a bracket was open around it; 0 means
  // none.
  void Exchange(int index1, int index2) override {
    Brackets.push_back("Exchange(" + std::to_string(index1) + "," + std::to_string(index2) +
                       ") at level " + std::to_string(ChangeLevel()));
    TLumoCollection::Exchange(index1, index2);
  }
  bool FailAdd = false;
  int FailDeleteAt = -1;
  std::vector<std::string> Brackets;
};

TEST_F(EditorFixture, FaultsOfTheCollectionLeaveTheBracketClosedAndTheListRefilled) {
  TFailingCollection collection(listview);
  Fill(&collection, 4);
  TFormLumoCollectionEditor* w = Open(&collection);
  ASSERT_NE(w, nullptr);
  collection.Brackets.clear();
  ide.desktop().ClearEvents();

  collection.FailAdd = true;
  // The handler is called directly, so no button or action stands between the exception and the
  // check. The bracket is closed, the list refilled and one repaint requested before the exception
  // gets here.
  EXPECT_THROW(w->ActionNewItemExecute(w), std::runtime_error);
  EXPECT_THAT(collection.Brackets, ElementsAre("Begin(false)", "End(true)"));
  EXPECT_EQ(collection.ChangeLevel(), 0);
  EXPECT_EQ(Rows(w).size(), 4u);
  EXPECT_EQ(ide.desktop().EventsOf(host::DesktopEvent::Invalidate).size(), 1u);

  collection.Brackets.clear();
  collection.FailDeleteAt = 1;
  // The window deletes from the highest index down, so that the lower ones stay valid: index 3
  // succeeds, then index 1 fails.
  ClickRows(w, {1, 3});
  EXPECT_THROW(w->ActionDeleteItemExecute(w), std::runtime_error);
  EXPECT_THAT(collection.Brackets, ElementsAre("Begin(true)", "End(false)"));
  EXPECT_EQ(collection.ChangeLevel(), 0);
  // Row 3 went before row 1 failed; the list shows what is left and row 1 is selected.
  EXPECT_THAT(Rows(w), ElementsAre("Item0", "Item1", "Item2"));
  EXPECT_THAT(SelectedRows(w), ElementsAre(1));

  // The collection is a local of this test, so the window showing it has to be closed and freed
  // before the test returns.
  w->Close();
  ide.desktop().ProcessMessages();
}

TEST_F(EditorFixture, MovesExchangeOutsideAnyChangeBracket) {
  TFailingCollection collection(listview);
  Fill(&collection, 3);
  TFormLumoCollectionEditor* w = Open(&collection);
  ASSERT_NE(w, nullptr);
  collection.Brackets.clear();
  ClickRows(w, {1});
  // Row 1 changes places with row 0 and stays selected there, so the move down exchanges 0 with 1
  // and restores the order. The moved row's index is passed first.
  w->ActionUpItemExecute(w);
  w->ActionDownItemExecute(w);
  EXPECT_THAT(collection.Brackets,
              ElementsAre("Exchange(1,0) at level 0", "Exchange(0,1) at level 0"));
  EXPECT_THAT(Captions(&collection), ElementsAre("Item0", "Item1", "Item2"));
  w->Close();
  ide.desktop().ProcessMessages();
}

}  // namespace
