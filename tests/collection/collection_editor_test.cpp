// Opening collection editors: one window per collection from the inspector's ellipsis and
// from a double-click on the component, the selection test, groups, the registry, and the
// package going away with windows open.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "editor_fixture.h"

namespace {

using testing::ElementsAre;
using testsupport::EditorFixture;

// The two ways in, as the IDE drives them.
enum class EntryPoint { Ellipsis, DoubleClick };
// GoogleTest finds this overload by the argument's type and prints the name in messages instead of
// a bare value.
void PrintTo(EntryPoint e, std::ostream* os) {
  *os << (e == EntryPoint::Ellipsis ? "Ellipsis" : "DoubleClick");
}

class OpeningTest : public EditorFixture, public testing::WithParamInterface<EntryPoint> {
 protected:
  // Asks for the window on the list view's groups in the way the test parameter names.
  void Request() {
    if (GetParam() == EntryPoint::Ellipsis) {
      Select({listview});
      ide.inspector().Edit("Groups");
    } else {
      // Nothing is selected beforehand here: the double-click names its component itself.
      ide.designers().DoubleClick(*designer, listview);
    }
  }
};

// The first half checks how a new window is set up, the second that a repeated request reuses it.
TEST_P(OpeningTest, OneWindowPerCollectionAndTheSecondRequestBringsItForward) {
  Fill(listview->Groups(), 3, "Group");
  Request();
  TFormLumoCollectionEditor* window = WindowOn(listview->Groups());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(window->Owner(), Application);
  EXPECT_EQ(window->FormStyle(), fsStayOnTop);
  EXPECT_EQ(window->Designer(), static_cast<IDesigner*>(designer));
  EXPECT_EQ(window->FListview, listview);
  EXPECT_THAT(Rows(window), ElementsAre("Group0", "Group1", "Group2"));
  // A new window is not brought to the foreground explicitly; only the second request does that.
  EXPECT_TRUE(ide.desktop().EventsOf(host::DesktopEvent::Foreground).empty());

  // Hidden first, so that the later check of Visible proves the request showed the window again.
  window->Hide();
  // Drops what opening and hiding recorded, so the one foreground event counted below belongs to
  // the second request.
  ide.desktop().ClearEvents();
  Request();
  EXPECT_EQ(EditorList->Count(), 1);
  EXPECT_EQ(OpenWindows(), 1);
  EXPECT_EQ(WindowOn(listview->Groups()), window);
  EXPECT_TRUE(window->Visible());
  auto fg = ide.desktop().EventsOf(host::DesktopEvent::Foreground);
  ASSERT_EQ(fg.size(), 1u);
  EXPECT_EQ(fg[0].Window, window->Handle());
}

// The first window comes from the fixture's Open, the second request from the parameter's entry
// point; both must end at one registered window.
TEST_P(OpeningTest, TheOtherEntryPointFindsTheSameWindow) {
  TFormLumoCollectionEditor* first = Open(listview->Groups());
  ASSERT_NE(first, nullptr);
  Request();
  EXPECT_EQ(OpenWindows(), 1);
  EXPECT_EQ(EditorList->Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothEntryPoints, OpeningTest,
                         testing::Values(EntryPoint::Ellipsis, EntryPoint::DoubleClick),
                         [](const auto& info) {
                           // The name becomes part of the test's name, where GoogleTest accepts
                           // only letters, digits and underscores.
                           return info.param == EntryPoint::Ellipsis ? "Ellipsis" : "DoubleClick";
                         });

TEST_F(EditorFixture, TheEllipsisShowsItsValueAndAttributes) {
  Select({listview});
  // The inspector shows the class name of the collection as the property's value, not its
  // contents.
  EXPECT_EQ(ide.inspector().Value("Groups"), "TLumoCollection");
  EXPECT_EQ(ide.inspector().Attributes("Groups").Value(), 1092);
  auto* band = designer->Add<TLumoTaskBand>("LumoTaskBand1");
  Select({band});
  EXPECT_EQ(ide.inspector().Value("Items"), "TLumoCollection");
  // Without paMultiSelect the property is offered for one object only.
  Select({listview, designer->Add<TLumoListview>("LumoListview2")});
  EXPECT_THAT(ide.inspector().PropertyNames(), testing::Not(testing::Contains("Groups")));
}

// Which selection opens a window.
struct SelectionCase {
  const char* Name;
  int Objects;  // 0, 1 or 2 list views; -1: one object of another class
  bool Opens;
};
void PrintTo(const SelectionCase& c, std::ostream* os) {
  *os << c.Name;
}

class SelectionTest : public EditorFixture, public testing::WithParamInterface<SelectionCase> {};

// The collection asked for is the same in every case, so the selection alone decides. With Objects
// 2 both list views are selected, with 0 the selection stays empty, and with -1 it holds just the
// scroll button.
TEST_P(SelectionTest, OnlyOneListViewOrGroupOpensAWindow) {
  const SelectionCase& c = GetParam();
  auto* other = designer->Add<TLumoListview>("LumoListview2");
  auto* button = designer->Add<TLumoScrollButton>("LumoScrollButton1");
  std::vector<TPersistent*> selection;
  if (c.Objects == -1) selection = {button};
  if (c.Objects >= 1) selection.push_back(listview);
  if (c.Objects == 2) selection.push_back(other);
  Select(selection);
  ShowLumoCollectionEditor(designer, listview->Groups());
  // A refusal must leave no trace: no window on the collection, no form left open and no entry in
  // the registry.
  EXPECT_EQ(WindowOn(listview->Groups()) != nullptr, c.Opens);
  EXPECT_EQ(OpenWindows(), c.Opens ? 1 : 0);
  EXPECT_EQ(EditorList->Count(), c.Opens ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Selections, SelectionTest,
                         testing::Values(SelectionCase{"None", 0, false},
                                         SelectionCase{"OneListView", 1, true},
                                         SelectionCase{"TwoListViews", 2, false},
                                         SelectionCase{"AnotherClass", -1, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The selection is one that would open a window, so it is the null collection that stops the
// request.
TEST_F(EditorFixture, ACollectionPropertyWithoutObjectOpensNothing) {
  Select({listview});
  ShowLumoCollectionEditor(designer, nullptr);
  EXPECT_EQ(OpenWindows(), 0);
  EXPECT_EQ(EditorList->Count(), 0);
}

TEST_F(EditorFixture, TheComponentEditorOpensEachComponentsOwnCollection) {
  auto* band = designer->Add<TLumoTaskBand>("LumoTaskBand1");
  auto* panelBand = designer->Add<TLumoTaskPanelBand>("LumoTaskPanelBand1");
  const std::vector<std::pair<TCustomLumoListview*, TLumoCollection*>> cases = {
      {listview, listview->FGroupSettings->FGroups},
      {band, band->FItems},
      {panelBand, panelBand->FItems}};
  // No window is closed between the rounds, so each component must get one of its own and the
  // registry ends at three.
  for (const auto& [component, collection] : cases) {
    SCOPED_TRACE(component->Name());
    ide.designers().DoubleClick(*designer, component);
    TFormLumoCollectionEditor* w = WindowOn(collection);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FListview, component);
    IntfPtr<IComponentEditor> editor = GetComponentEditor(component, designer);
    // The component editor acts on the double-click only and adds no entries to the component's
    // menu.
    EXPECT_EQ(editor->GetVerbCount(), 0);
  }
  EXPECT_EQ(EditorList->Count(), 3);
}

// The group is what is selected, yet the window belongs to the list view above it. That is why
// deleting the list view must also close a window opened on a group's items.
TEST_F(EditorFixture, AGroupsCollectionIsRegisteredUnderItsOwnerListView) {
  Fill(listview->Groups(), 2, "Group");
  auto* group = static_cast<TLumoGroup*>(listview->Groups()->GetItem(1));
  Fill(group->Items(), 2);
  Select({group});
  ide.inspector().Edit("Items");
  TFormLumoCollectionEditor* w = WindowOn(group->Items());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->FListview, listview);
  EXPECT_THAT(Rows(w), ElementsAre("Item0", "Item1"));

  ide.designers().DeleteComponent(*designer, listview);
  // The component is gone, so the fixture's pointer to it is cleared.
  listview = nullptr;
  // Closing has two steps. The window is hidden and unregistered at once, but the form itself is
  // freed only when its posted message is processed: one message for one window.
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(EditorList->Count(), 0);
  EXPECT_EQ(ide.desktop().ProcessMessages(), 1);
  EXPECT_EQ(OpenWindows(), 0);
}

TEST_F(EditorFixture, DeletingTheGroupClosesTheWindowOnItsCollection) {
  Fill(listview->Groups(), 3, "Group");
  auto* group = static_cast<TLumoGroup*>(listview->Groups()->GetItem(1));
  Fill(group->Items(), 2);
  TFormLumoCollectionEditor* groups = Open(listview->Groups());
  // Kept in a variable because the group, and its collection with it, is freed by the deletion
  // below.
  TLumoCollection* groupItems = group->Items();
  TFormLumoCollectionEditor* items = Open(groupItems, group);
  ASSERT_NE(items, nullptr);

  // The group goes through the window on the groups.
  groups->ListView1->Items()->Item(1)->SetSelected(true);
  // Row 1 is the group whose items the second window shows, so one action has to remove the row
  // here and close the other window.
  groups->ActionDeleteItem->Execute();
  EXPECT_FALSE(items->Visible());
  // The window still exists until the messages are processed, so it must already have let go of
  // the freed collection.
  EXPECT_EQ(items->FCollection, nullptr);
  EXPECT_EQ(WindowOn(groupItems), nullptr);  // compared by identity only
  EXPECT_EQ(WindowOn(listview->Groups()), groups);
  EXPECT_THAT(Rows(groups), ElementsAre("Group0", "Group2"));
  ide.desktop().ProcessMessages();
  EXPECT_EQ(OpenWindows(), 1);
  EXPECT_EQ(EditorList->Count(), 1);
}

TEST_F(EditorFixture, DeletingAListViewOrClosingTheDesignerClosesItsWindowsAndNoOther) {
  auto* second = designer->Add<TLumoListview>("LumoListview2");
  Fill(listview->Groups(), 1, "Group");
  auto* group = static_cast<TLumoGroup*>(listview->Groups()->GetItem(0));
  host::FormDesigner& otherForm = ide.designers().Open("Form2");
  auto* elsewhere = otherForm.Add<TLumoTaskBand>("LumoTaskBand1");

  Open(listview->Groups());
  Open(group->Items(), group);
  Open(second->Groups(), second);
  // The request goes by the selection of the designer it is given, so the band has to be selected
  // on its own form.
  otherForm.SelectComponent(elsewhere);
  ShowLumoCollectionEditor(&otherForm, elsewhere->Items());
  // Two windows belong to the first list view (its groups and one group's items), one to the
  // second list view and one to the band on the other form. Deleting the first list view thus
  // leaves 4 - 2 = 2, and closing its designer leaves 1.
  ASSERT_EQ(EditorList->Count(), 4);

  ide.designers().DeleteComponent(*designer, listview);
  EXPECT_EQ(EditorList->Count(), 2);
  EXPECT_NE(WindowOn(second->Groups()), nullptr);
  EXPECT_NE(WindowOn(elsewhere->Items()), nullptr);
  ide.desktop().ProcessMessages();
  EXPECT_EQ(OpenWindows(), 2);

  ide.designers().Close(*designer);
  designer = nullptr;
  EXPECT_EQ(EditorList->Count(), 1);
  EXPECT_NE(WindowOn(elsewhere->Items()), nullptr);
  ide.desktop().ProcessMessages();
  EXPECT_EQ(OpenWindows(), 1);
}

// An entry is a pair of window and collection, and only the exact pair may be removed.
TEST_F(EditorFixture, TheRegistryMatchesWindowAndCollectionTogether) {
  // A pointer that is not null to begin with, and is never followed, shows that a failed lookup
  // sets the result to null.
  TForm* found = reinterpret_cast<TForm*>(1);
  EXPECT_FALSE(EditorList->CollectionRegistered(listview->Groups(), found));
  EXPECT_EQ(found, nullptr);

  auto* band = designer->Add<TLumoTaskBand>("LumoTaskBand1");
  TFormLumoCollectionEditor* a = Open(listview->Groups());
  TFormLumoCollectionEditor* b = Open(band->Items(), band);
  // Neither a's window with b's collection nor the reverse matches.
  EditorList->UnRegister(a, band->Items());
  EditorList->UnRegister(b, listview->Groups());
  EXPECT_EQ(EditorList->Count(), 2);
  EditorList->UnRegister(a, listview->Groups());
  EXPECT_EQ(EditorList->Count(), 1);
  // The entry that remains must be b's, which the count alone would not show.
  EXPECT_TRUE(EditorList->CollectionRegistered(band->Items(), found));
  EXPECT_EQ(found, b);
  EXPECT_TRUE(a->Visible());  // unregistering leaves the window alone
}

// With the package gone, a window freed later would run code that is no longer loaded. So the
// windows must be destroyed during the unload itself.
TEST_F(EditorFixture, UnloadingThePackageWithWindowsOpenFreesThemBeforeItsCodeGoes) {
  Fill(listview->Groups(), 2, "Group");
  auto* group = static_cast<TLumoGroup*>(listview->Groups()->GetItem(0));
  Open(listview->Groups());
  Open(group->Items(), group);
  ASSERT_EQ(OpenWindows(), 2);
  ide.packages().UnloadAll();
  // The registry goes with the package too, so from here on the test may not ask it for a count.
  EXPECT_EQ(EditorList, nullptr);
  EXPECT_EQ(OpenWindows(), 0);
  // No delayed freeing of a window may be left in the queue.
  EXPECT_FALSE(ide.desktop().HasPendingMessages());
  // The form held the package's components, so its designer closed with it.
  EXPECT_TRUE(ide.designers().Designers().empty());
  designer = nullptr;
}

// A group whose collection belongs to no list view gives its window no list view.
TEST_F(EditorFixture, AWindowWithoutAListViewClosesWithItsDesignerAlone) {
  // With a null owner the search for a list view ends here and finds none. The item class is
  // TLumoGroup, which the cast below depends on.
  TLumoCollection loose(nullptr, TLumoCollectionItemClass::Of<TLumoGroup>());
  Fill(&loose, 1, "Group");
  auto* group = static_cast<TLumoGroup*>(loose.GetItem(0));
  Fill(group->Items(), 2);
  TFormLumoCollectionEditor* w = Open(group->Items(), group);
  ASSERT_NE(w, nullptr);
  // Without a list view, no component's deletion can close this window; the designer is its only
  // tie.
  EXPECT_EQ(w->FListview, nullptr);

  // Another designer's window on a collection outside any list view stays.
  host::FormDesigner& otherForm = ide.designers().Open("Form2");
  TLumoCollection elsewhere(nullptr, TLumoCollectionItemClass::Of<TLumoGroup>());
  Fill(&elsewhere, 1, "Group");
  auto* otherGroup = static_cast<TLumoGroup*>(elsewhere.GetItem(0));
  otherForm.SelectComponent(otherGroup);
  ShowLumoCollectionEditor(&otherForm, otherGroup->Items());
  TFormLumoCollectionEditor* other = WindowOn(otherGroup->Items());
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(EditorList->Count(), 2);

  // Both windows have a null list view, so matching on that alone would close the two together.
  // The designer has to tell them apart.
  ide.designers().Close(*designer);
  designer = nullptr;
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(w->FCollection, nullptr);
  EXPECT_EQ(WindowOn(group->Items()), nullptr);
  EXPECT_EQ(WindowOn(otherGroup->Items()), other);
  EXPECT_TRUE(other->Visible());
  // One message, because only one window was closed.
  EXPECT_EQ(ide.desktop().ProcessMessages(), 1);
  EXPECT_EQ(OpenWindows(), 1);

  // Closed before the test ends, so the window is gone by the time the local collection it shows
  // is destroyed.
  ide.designers().Close(otherForm);
  ide.desktop().ProcessMessages();
  EXPECT_EQ(OpenWindows(), 0);
  EXPECT_EQ(EditorList->Count(), 0);
}

}  // namespace
