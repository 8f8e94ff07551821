// The component library's collections: the change bracket, deletion in one pass, exchange,
// the owner list view, and what the designer of the holding form hears.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LumoListviewD10/LumoTaskPanelForm.h"
#include "editor_fixture.h"

namespace {

using testing::ElementsAre;
using testsupport::EditorFixture;

TEST(LumoCollection, DeletingInsideABracketKeepsEveryIndexRight) {
  TLumoCollection c(nullptr);
  for (int i = 0; i < 10; ++i) c.Add(nullptr)->SetCaption(AnsiToWide(std::to_string(i)));
  const int modified = c.ModifiedCount();
  c.BeginChanges(true);
  c.Delete(8);
  c.Delete(5);
  EXPECT_EQ(c.GetCount(), 8);
  // Items before the deleted ones keep their indexes; a look past a hole sees the rest.
  EXPECT_EQ(c.GetItem(4)->Caption(), u"4");
  c.Delete(1);
  EXPECT_EQ(c.GetItem(5)->Caption(), u"7");
  c.Delete(6);  // past the rows looked at: still right
  EXPECT_EQ(c.GetItem(c.GetCount() - 1)->Caption(), u"7");
  EXPECT_EQ(c.ModifiedCount(), modified);
  c.EndChanges(false);
  std::vector<std::u16string> rest;
  for (int i = 0; i < c.GetCount(); ++i) {
    rest.push_back(c.GetItem(i)->Caption());
    EXPECT_EQ(c.GetItem(i)->Index(), i);
  }
  EXPECT_THAT(rest, ElementsAre(u"0", u"2", u"3", u"4", u"6", u"7"));
  EXPECT_EQ(c.ModifiedCount(), modified + 1);
  EXPECT_THROW(c.Delete(6), EListError);
  EXPECT_THROW(c.GetItem(-1), EListError);
  EXPECT_THROW(c.Exchange(0, 6), EListError);
}

TEST(LumoCollection, BracketsNestAndOperationsOutsideOneOpenTheirOwn) {
  TLumoCollection c(nullptr);
  c.Add(nullptr);
  EXPECT_EQ(c.ModifiedCount(), 1);
  c.BeginChanges(false);
  c.BeginChanges(false);
  c.Add(nullptr);
  c.EndChanges(true);
  EXPECT_EQ(c.ModifiedCount(), 1);
  c.EndChanges(true);
  EXPECT_EQ(c.ModifiedCount(), 2);
  c.EndChanges(true);  // unbalanced: ignored
  EXPECT_EQ(c.ChangeLevel(), 0);
  c.Delete(0);
  EXPECT_EQ(c.ModifiedCount(), 3);
  c.Exchange(0, 0);
  EXPECT_EQ(c.ModifiedCount(), 3);
}

TEST(LumoCollection, AddCopiesAnItemGivenAsData) {
  TLumoCollection c(nullptr);
  TLumoCollectionItem source;
  source.SetCaption(u"copied");
  EXPECT_EQ(c.Add(&source)->Caption(), u"copied");
  EXPECT_EQ(c.Add(nullptr)->GetDisplayText(), u"TLumoCollectionItem");
}

TEST_F(EditorFixture, EveryCollectionKnowsItsListView) {
  Fill(listview->Groups(), 1, "Group");
  auto* group = static_cast<TLumoGroup*>(listview->Groups()->GetItem(0));
  auto* band = designer->Add<TLumoTaskBand>("LumoTaskBand1");
  auto* panelBand = designer->Add<TLumoTaskPanelBand>("LumoTaskPanelBand1");
  EXPECT_EQ(listview->Groups()->GetOwnerListview(), listview);
  EXPECT_EQ(group->Items()->GetOwnerListview(), listview);
  EXPECT_EQ(group->GetOwnerListview(), listview);
  EXPECT_EQ(band->Items()->GetOwnerListview(), band);
  EXPECT_EQ(panelBand->Items()->GetOwnerListview(), panelBand);
  EXPECT_NE(listview->Handle(), nullptr);
  // The collections are published, so the inspector finds them by their type.
  for (auto [cls, name] :
       {std::pair{ClassOf<TLumoListview>(), "Groups"}, std::pair{ClassOf<TLumoGroup>(), "Items"},
        std::pair{ClassOf<TLumoTaskBand>(), "Items"},
        std::pair{ClassOf<TLumoTaskPanelBand>(), "Items"}}) {
    PPropInfo p = GetPropInfo(cls, name);
    ASSERT_NE(p, nullptr) << cls->Name;
    EXPECT_EQ(p->PropType, ClassTypeInfoOf<TLumoCollection>());
  }
}

TEST_F(EditorFixture, TheDesignerHearsOfChangesAndOfItemsThatGo) {
  Fill(listview->Groups(), 4, "Group");
  ide.desktop().ProcessMessages();
  designer->SetModified(false);
  const int sent = designer->ItemsModifiedSent();
  TLumoCollection* groups = listview->Groups();
  Select({groups->GetItem(1), groups->GetItem(2)});
  groups->BeginChanges(true);
  groups->Delete(2);
  groups->Delete(1);
  EXPECT_TRUE(designer->Selection().empty());  // the deleted items left the selection
  EXPECT_FALSE(designer->IsModified());
  groups->EndChanges(false);
  groups->Exchange(0, 1);
  EXPECT_TRUE(designer->IsModified());
  ide.desktop().ProcessMessages();
  EXPECT_EQ(designer->ItemsModifiedSent(), sent + 1);  // one burst, one notification
}

TEST_F(EditorFixture, ATaskPanelFormIsMadeWithoutAFormFile) {
  auto* form = new TLumoTaskPanelForm(nullptr, CreateNew);
  form->AfterConstruction();
  host::FormDesigner& d = ide.designers().Open(form);
  auto* band = d.Add<TLumoTaskPanelBand>("LumoTaskPanelBand1");
  EXPECT_EQ(band->Owner(), form);
  EXPECT_EQ(FindRootDesigner(band->Items()), static_cast<IDesignerHook*>(&d));
  EXPECT_THROW(TObject::Free(New<TLumoTaskPanelForm>()), EResNotFound);
}

}  // namespace
