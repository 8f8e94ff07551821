// The component library's collections: the change bracket, deletion in one pass, exchange,
// the owner list view, and what the designer of the holding form hears.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CVCommonLibD10/CVCommonTypes.h"
#include "LumoListviewD10/LumoListview.h"
#include "LumoListviewD10/LumoTaskPanelForm.h"
#include "design/designwindows.h"
#include "editor_fixture.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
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
    rest.emplace_back(c.GetItem(i)->Caption());
    EXPECT_EQ(c.GetItem(i)->Index(), i);
  }
  EXPECT_THAT(rest, ElementsAre(u"0", u"2", u"3", u"4", u"6", u"7"));
  EXPECT_EQ(c.ModifiedCount(), modified + 1);
  EXPECT_THROW(c.Delete(6), EListError);
  EXPECT_THROW(c.GetItem(-1), EListError);
  EXPECT_THROW(c.Exchange(0, 6), EListError);
}

// Captions short enough to live in the item and longer ones; assigning an item its own
// caption, or a part of it, keeps the text.
TEST(LumoCollection, CaptionsOfEveryLengthKeepTheirText) {
  TLumoCollection c(nullptr);
  for (std::size_t length : {0u, 1u, 13u, 14u, 15u, 200u}) {
    TLumoCollectionItem* item = c.Add(nullptr);
    std::u16string text(length, u'x');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
    item->SetCaption(text);
    EXPECT_EQ(item->Caption(), text) << length;
    item->SetCaption(item->Caption());
    EXPECT_EQ(item->Caption(), text) << length;
    item->SetCaption(item->Caption().substr(length / 2));
    EXPECT_EQ(item->Caption(), text.substr(length / 2)) << length;
    EXPECT_EQ(item->GetCaption(), text.substr(length / 2));
    item->SetCaption(u"short");
    EXPECT_EQ(item->GetDisplayText(), u"short");
    item->SetCaption(text);
    TLumoCollectionItem* copy = c.Add(item);
    EXPECT_EQ(copy->Caption(), text);
  }
}

// Items deleted and made again, of two sizes, across many storage blocks: every item keeps
// its own state, and what a freed item held is reused.
TEST(LumoCollection, ManyItemsMadeAndFreedKeepTheirOwnState) {
  TLumoCollection items(nullptr);
  TLumoCollection groups(nullptr, TLumoCollectionItemClass::Of<TLumoGroup>());
  auto fill = [](TLumoCollection& c, int n) {
    c.BeginChanges(false);
    for (int i = 0; i < n; ++i) {
      TLumoCollectionItem* item = c.Add(nullptr);
      item->SetCaption(AnsiToWide("item " + std::to_string(c.GetCount())));
      item->SetImageIndex(c.GetCount());
    }
    c.EndChanges(true);
  };
  for (int round = 0; round < 3; ++round) {
    fill(items, 6000 - items.GetCount());
    fill(groups, 3000 - groups.GetCount());
    for (TLumoCollection* c : {&items, &groups}) {
      for (int i = 0; i < c->GetCount(); ++i) {
        TLumoCollectionItem* item = c->GetItem(i);
        ASSERT_EQ(item->Index(), i);
        ASSERT_EQ(item->Collection(), c);
        ASSERT_EQ(WideToAnsi(item->Caption()), "item " + std::to_string(item->ImageIndex()));
      }
      c->BeginChanges(true);
      for (int i = c->GetCount() - 1; i >= 0; i -= 2) c->Delete(i);
      c->EndChanges(false);
    }
  }
  EXPECT_EQ(items.GetCount(), 3000);
  EXPECT_EQ(groups.GetCount(), 1500);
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
  source.SetImageIndex(4);
  TLumoCollectionItem* copy = c.Add(&source);
  EXPECT_EQ(copy->Caption(), u"copied");
  EXPECT_EQ(copy->ImageIndex(), 4);
  EXPECT_EQ(c.Add(nullptr)->ImageIndex(), -1);
  EXPECT_EQ(c.Add(nullptr)->GetDisplayText(), u"TLumoCollectionItem");
}

// Items taken out of a collection and put back, as the undo history does: the items left
// and the items put back stand in order with the right indexes, also with deletions still
// open in the bracket; the items out belong to no collection.
struct DetachCase {
  const char* Name;
  int Count;
  std::vector<int> Deleted;  // deleted first, inside the bracket (descending)
  std::vector<int> Taken;    // then taken out (ascending, indexes after the deletions)
};
void PrintTo(const DetachCase& c, std::ostream* os) {
  *os << c.Name;
}

class DetachAndInsert : public testing::TestWithParam<DetachCase> {};

TEST_P(DetachAndInsert, TheItemsLeftAndPutBackStandInOrder) {
  const DetachCase& c = GetParam();
  TLumoCollection items(nullptr);
  for (int i = 0; i < c.Count; ++i) items.Add(nullptr)->SetCaption(AnsiToWide(std::to_string(i)));
  auto captions = [](TLumoCollection& from) {
    std::vector<std::string> out;
    for (int i = 0; i < from.GetCount(); ++i) {
      out.push_back(WideToAnsi(from.GetItem(i)->Caption()));
      EXPECT_EQ(from.GetItem(i)->Index(), i) << out.back();
    }
    return out;
  };
  items.BeginChanges(true);
  for (int i : c.Deleted) items.Delete(i);
  std::vector<std::string> expected;
  for (int i = 0; i < c.Count; ++i)
    if (std::find(c.Deleted.begin(), c.Deleted.end(), i) == c.Deleted.end())
      expected.push_back(std::to_string(i));
  std::vector<TLumoCollectionItem*> out = items.DetachItems(c.Taken);
  ASSERT_EQ(out.size(), c.Taken.size());
  std::vector<std::string> left = expected;
  for (std::size_t k = c.Taken.size(); k-- > 0;) {
    EXPECT_EQ(WideToAnsi(out[k]->Caption()), expected[static_cast<std::size_t>(c.Taken[k])]);
    EXPECT_EQ(out[k]->Collection(), nullptr);
    EXPECT_EQ(out[k]->Index(), -1);
    left.erase(left.begin() + c.Taken[k]);
  }
  EXPECT_EQ(captions(items), left);
  items.InsertItems(out, c.Taken);
  items.EndChanges(false);
  EXPECT_EQ(captions(items), expected);
  for (TLumoCollectionItem* item : out) EXPECT_EQ(item->Collection(), &items);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetachAndInsert,
    testing::Values(DetachCase{"None", 4, {}, {}}, DetachCase{"TheFirst", 4, {}, {0}},
                    DetachCase{"TheLast", 4, {}, {3}},
                    DetachCase{"EveryOther", 9, {}, {0, 2, 4, 6, 8}},
                    DetachCase{"Every", 5, {}, {0, 1, 2, 3, 4}},
                    DetachCase{"AfterDeletionsInTheBracket", 10, {8, 5, 1}, {0, 3, 6}},
                    DetachCase{"BelowAndAboveTheHoles", 10, {6}, {1, 2, 7, 8}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Indexes out of range or out of order, and items that belong to a collection or are of
// another class, are refused before anything changes.
TEST(LumoCollection, DetachAndInsertRefuseWhatDoesNotFit) {
  TLumoCollection items(nullptr);
  for (int i = 0; i < 4; ++i) items.Add(nullptr)->SetCaption(AnsiToWide(std::to_string(i)));
  const int modified = items.ModifiedCount();
  for (const std::vector<int>& bad : {std::vector<int>{4}, {-1}, {2, 1}, {1, 1}, {0, 4}})
    EXPECT_THROW(items.DetachItems(bad), EListError) << bad.size();
  EXPECT_EQ(items.GetCount(), 4);
  EXPECT_EQ(items.ModifiedCount(), modified);

  std::vector<TLumoCollectionItem*> out = items.DetachItems(std::vector<int>{1, 3});
  ASSERT_EQ(out.size(), 2u);
  TLumoCollection groups(nullptr, TLumoCollectionItemClass::Of<TLumoGroup>());
  EXPECT_THROW(groups.InsertItems(out, std::vector<int>{0, 1}), EListError) << "another class";
  std::vector<TLumoCollectionItem*> inside{out[0], items.GetItem(0)};
  EXPECT_THROW(items.InsertItems(inside, std::vector<int>{0, 1}), EListError) << "in one";
  for (const std::vector<int>& bad : {std::vector<int>{0}, {1, 0}, {2, 2}, {0, 4}, {-1, 1}})
    EXPECT_THROW(items.InsertItems(out, bad), EListError) << bad.size();
  EXPECT_EQ(items.GetCount(), 2);
  items.InsertItems(out, std::vector<int>{1, 3});
  std::vector<std::u16string> all;
  for (int i = 0; i < items.GetCount(); ++i) all.emplace_back(items.GetItem(i)->Caption());
  EXPECT_THAT(all, ElementsAre(u"0", u"1", u"2", u"3"));
}

// Items put back as persistents, as the undo history holds them: one given twice, one that
// is no item, or one still in a collection is refused before anything changes (the items
// before it in no collection still), and slots that do not fit the indexes taken likewise.
TEST(LumoCollection, PuttingBackPersistentsRefusesWhatDoesNotFitAndChangesNothing) {
  TLumoCollection items(nullptr);
  for (int i = 0; i < 5; ++i) items.Add(nullptr)->SetCaption(AnsiToWide(std::to_string(i)));
  std::vector<TPersistent*> wrongSize(1);
  EXPECT_THROW(items.DetachItems(std::vector<int>{1, 3}, wrongSize), EListError);
  EXPECT_EQ(items.GetCount(), 5);

  std::vector<TPersistent*> out(2);
  items.DetachItems(std::vector<int>{1, 3}, out);
  const int modified = items.ModifiedCount();
  TLumoCollection other(nullptr);
  const std::vector<std::pair<const char*, std::vector<TPersistent*>>> refused{
      {"twice", {out[0], out[0]}},
      {"no item", {out[0], &other}},
      {"in a collection", {out[0], items.GetItem(0)}},
  };
  for (const auto& [why, given] : refused) {
    EXPECT_THROW(items.InsertItems(std::span<TPersistent* const>(given), std::vector<int>{1, 3}),
                 EListError)
        << why;
    EXPECT_EQ(items.GetCount(), 3) << why;
    EXPECT_EQ(static_cast<TLumoCollectionItem*>(out[0])->Collection(), nullptr) << why;
  }
  EXPECT_EQ(items.ModifiedCount(), modified);
  items.InsertItems(std::span<TPersistent* const>(out), std::vector<int>{1, 3});
  std::vector<std::u16string> all;
  for (TLumoCollectionItem* item : items.Items()) {
    all.emplace_back(item->Caption());
    EXPECT_EQ(item->Index(), static_cast<int>(all.size()) - 1);
  }
  EXPECT_THAT(all, ElementsAre(u"0", u"1", u"2", u"3", u"4"));
}

// Every item at once, also with deletions still open in the bracket: the items left, in
// order.
TEST(LumoCollection, ItsItemsAtOnceLeaveOutTheDeletedOnes) {
  TLumoCollection items(nullptr);
  for (int i = 0; i < 6; ++i) items.Add(nullptr)->SetCaption(AnsiToWide(std::to_string(i)));
  items.BeginChanges(true);
  items.Delete(4);
  items.Delete(1);
  std::vector<std::u16string> left;
  for (TLumoCollectionItem* item : items.Items()) left.emplace_back(item->Caption());
  EXPECT_THAT(left, ElementsAre(u"0", u"2", u"3", u"5"));
  items.EndChanges(false);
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

// --- what the inspector offers on the library's own objects ------------------------------

// Which object of a designed list view is selected, and the component whose Images its
// owner walk reaches.
struct ImagesCase {
  const char* name;
  // Makes the selected object on the form's list view (or a band it drops); sets holder to
  // the component whose Images counts.
  TPersistent* (*make)(TLumoListview* listview, host::FormDesigner* designer,
                       TCustomLumoListview*& holder);
};
void PrintTo(const ImagesCase& c, std::ostream* os) {
  *os << c.name;
}

void AddItems(TLumoCollection* c, int n) {
  for (int i = 0; i < n; ++i) c->Add(nullptr)->SetCaption(AnsiToWide("Item" + std::to_string(i)));
}
TPersistent* ListviewGroup(TLumoListview* listview, host::FormDesigner*,
                           TCustomLumoListview*& holder) {
  holder = listview;
  AddItems(listview->Groups(), 2);
  return listview->Groups()->GetItem(1);
}
TPersistent* ItemOfAGroup(TLumoListview* listview, host::FormDesigner*,
                          TCustomLumoListview*& holder) {
  holder = listview;
  AddItems(listview->Groups(), 1);
  TLumoCollection* items = static_cast<TLumoGroup*>(listview->Groups()->GetItem(0))->Items();
  AddItems(items, 3);
  return items->GetItem(2);
}
TPersistent* TaskBandItem(TLumoListview*, host::FormDesigner* designer,
                          TCustomLumoListview*& holder) {
  auto* band = designer->Add<TLumoTaskBand>("LumoTaskBand1");
  holder = band;
  AddItems(band->Items(), 2);
  return band->Items()->GetItem(0);
}
TPersistent* TaskPanelBandItem(TLumoListview*, host::FormDesigner* designer,
                               TCustomLumoListview*& holder) {
  auto* band = designer->Add<TLumoTaskPanelBand>("LumoTaskPanelBand1");
  holder = band;
  AddItems(band->Items(), 1);
  return band->Items()->GetItem(0);
}

class ItemImages : public EditorFixture, public testing::WithParamInterface<ImagesCase> {
 protected:
  TImageList* Pictures(const std::string& name, int count) {
    auto* list = designer->Add<TImageList>(name);
    for (int i = 0; i < count; ++i) list->AddFilled(0xFF000000u + static_cast<std::uint32_t>(i));
    return list;
  }
};

TEST_P(ItemImages, TheImageIndexEditorFindsTheListViewsImagesThroughTheOwners) {
  TCustomLumoListview* holder = nullptr;
  TPersistent* selected = GetParam().make(listview, designer, holder);
  Select({selected});
  // Without pictures the drop-down is empty.
  EXPECT_THAT(ide.inspector().Values("ImageIndex"), IsEmpty());

  TImageList* images = Pictures("ImageList1", 3);
  holder->SetImages(images);
  EXPECT_EQ(ide.inspector().MakeEditor("ImageIndex")->ClassName(), "TCommonImageIndexProperty");
  EXPECT_THAT(ide.inspector().Values("ImageIndex"), ElementsAre("0", "1", "2"));
  TCanvas canvas;
  auto entries = ide.inspector().DrawDropDown("ImageIndex", &canvas, 0, 0, 40, -1);
  ASSERT_EQ(entries.size(), 3u);
  std::vector<int> pictures;
  for (const TCanvasCall& call : canvas.Calls())
    if (call.Op == TCanvasOp::Image) {
      EXPECT_EQ(call.Source, images);
      pictures.push_back(call.Index);
    }
  EXPECT_THAT(pictures, ElementsAre(0, 1, 2));

  // A picked value is the item's own; the list view's other items keep theirs.
  ide.inspector().SetValue("ImageIndex", "2");
  EXPECT_EQ(static_cast<TLumoCollectionItem*>(selected)->ImageIndex(), 2);
  EXPECT_EQ(ide.inspector().Value("ImageIndex"), "2");

  // The image list goes: the list view forgets it and the drop-down is empty again.
  ide.designers().DeleteComponent(*designer, images);
  EXPECT_EQ(holder->Images(), nullptr);
  EXPECT_THAT(ide.inspector().Values("ImageIndex"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Owners, ItemImages,
                         testing::Values(ImagesCase{"ListviewGroup", &ListviewGroup},
                                         ImagesCase{"ItemOfAGroup", &ItemOfAGroup},
                                         ImagesCase{"TaskBandItem", &TaskBandItem},
                                         ImagesCase{"TaskPanelBandItem", &TaskPanelBandItem}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorFixture, ItemsAndListViewsPublishWhatTheInspectorShows) {
  Fill(listview->Groups(), 1, "Group");
  TLumoCollectionItem* group = listview->Groups()->GetItem(0);
  for (TClass cls : {ClassOf<TLumoCollectionItem>(), ClassOf<TLumoGroup>()}) {
    PPropInfo caption = GetPropInfo(cls, "Caption");
    ASSERT_NE(caption, nullptr) << cls->Name;
    EXPECT_EQ(caption->PropType->Kind, tkWString);
    PPropInfo index = GetPropInfo(cls, "ImageIndex");
    ASSERT_NE(index, nullptr) << cls->Name;
    EXPECT_EQ(index->PropType, &TCommonImageIndexIntegerTypeInfo);
  }
  for (TClass cls :
       {ClassOf<TLumoListview>(), ClassOf<TLumoTaskBand>(), ClassOf<TLumoTaskPanelBand>()}) {
    PPropInfo images = GetPropInfo(cls, "Images");
    ASSERT_NE(images, nullptr) << cls->Name;
    ASSERT_EQ(images->PropType->Kind, tkClass);
    EXPECT_TRUE(
        GetTypeData(images->PropType)->ClassType->InheritsFrom(ClassOf<TCustomImageList>()));
  }
  // The caption typed in the inspector is the group's display text, and the editor's row.
  Select({group});
  ide.inspector().SetValue("Caption", "Renamed");
  EXPECT_EQ(group->GetDisplayText(), u"Renamed");
  EXPECT_EQ(ide.inspector().Value("ImageIndex"), "-1");
  TFormLumoCollectionEditor* window = Open(listview->Groups());
  ASSERT_NE(window, nullptr);
  EXPECT_THAT(Rows(window), ElementsAre("Renamed"));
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

// A party that records the items it hears of; on the first it may make another leave, or
// bring another in and then change the designer's selection (a notification inside the one
// it hears).
class TListeningWindow : public TDesignWindow {
  DECLARE_CLASS(TListeningWindow, TDesignWindow)

 public:
  TListeningWindow() : TDesignWindow(nullptr, CreateNew) {}
  void ItemDeleted(IDesigner* designer, TPersistent* item) override {
    TDesignWindow::ItemDeleted(designer, item);
    Deleted.push_back(item);
    if (TListeningWindow* other = std::exchange(Silences, nullptr))
      UnregisterDesignNotification(other);
    if (TListeningWindow* other = std::exchange(Brings, nullptr)) {
      RegisterDesignNotification(other);
      if (designer) designer->ClearSelection();
    }
  }
  void SelectionChanged(IDesigner* designer, IDesignerSelections* selection) override {
    TDesignWindow::SelectionChanged(designer, selection);
    ++SelectionsHeard;
  }
  std::vector<TPersistent*> Deleted;
  TListeningWindow* Silences = nullptr;
  TListeningWindow* Brings = nullptr;
  int SelectionsHeard = 0;
};
IMPLEMENT_CLASS(TListeningWindow);

TEST_F(EditorFixture, APartyThatLeavesWhileOthersHearOfAnItemHearsNoMore) {
  TLumoCollection* groups = listview->Groups();
  Fill(groups, 3, "Group");
  std::vector<TPersistent*> items{groups->GetItem(0), groups->GetItem(1), groups->GetItem(2)};
  auto* first = New<TListeningWindow>();
  auto* second = New<TListeningWindow>();
  first->Silences = second;
  groups->BeginChanges(true);
  groups->Delete(2);
  groups->Delete(1);
  groups->EndChanges(false);
  EXPECT_THAT(first->Deleted, ElementsAre(items[2], items[1]));
  EXPECT_THAT(second->Deleted, IsEmpty());
  // Back among the parties, it hears the next item, and so does the first.
  RegisterDesignNotification(second);
  groups->Delete(0);
  EXPECT_THAT(first->Deleted, ElementsAre(items[2], items[1], items[0]));
  EXPECT_THAT(second->Deleted, ElementsAre(items[0]));
  TObject::Free(second);
  TObject::Free(first);
}

// A party that comes while others hear of an item hears of the items that go after it, not
// of that one: whether the one who brings it is the only party or the first of two, and
// although the selection it hears changing in between went to it already.
TEST_F(EditorFixture, APartyThatComesWhileOthersHearOfAnItemHearsOnlyTheItemsAfter) {
  for (const bool second_party : {false, true}) {
    SCOPED_TRACE(second_party ? "two parties" : "one party");
    TLumoCollection* groups = listview->Groups();
    Fill(groups, 2, "Group");
    std::vector<TPersistent*> items{groups->GetItem(0), groups->GetItem(1)};
    auto* first = New<TListeningWindow>();
    auto* second = second_party ? New<TListeningWindow>() : nullptr;
    auto* late = New<TListeningWindow>();
    UnregisterDesignNotification(late);
    first->Brings = late;
    groups->BeginChanges(true);
    groups->Delete(1);
    EXPECT_EQ(late->SelectionsHeard, 1);  // the selection cleared while the others heard
    groups->Delete(0);
    groups->EndChanges(false);
    EXPECT_THAT(first->Deleted, ElementsAre(items[1], items[0]));
    if (second) {
      EXPECT_THAT(second->Deleted, ElementsAre(items[1], items[0]));
    }
    EXPECT_THAT(late->Deleted, ElementsAre(items[0]));
    TObject::Free(late);
    TObject::Free(second);
    TObject::Free(first);
  }
}

// Items taken out are heard of as deleted items are (and leave the designer's selection),
// in the order a deletion of many goes; put back, they are heard of as one modification.
TEST_F(EditorFixture, ItemsTakenOutAreHeardOfAsDeletedAndPutBackAsAModification) {
  TLumoCollection* groups = listview->Groups();
  Fill(groups, 4, "Group");
  std::vector<TPersistent*> items{groups->GetItem(0), groups->GetItem(1), groups->GetItem(2),
                                  groups->GetItem(3)};
  auto* party = New<TListeningWindow>();
  Select({items[0], items[2], items[3]});
  ide.desktop().ProcessMessages();
  designer->SetModified(false);
  std::vector<TLumoCollectionItem*> out = groups->DetachItems(std::vector<int>{0, 2});
  EXPECT_THAT(party->Deleted, ElementsAre(items[2], items[0]));
  EXPECT_THAT(designer->Selection(), ElementsAre(items[3]));
  EXPECT_TRUE(designer->IsModified());
  designer->SetModified(false);
  groups->InsertItems(out, std::vector<int>{0, 2});
  EXPECT_THAT(party->Deleted, ElementsAre(items[2], items[0]));
  EXPECT_TRUE(designer->IsModified());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(groups->GetItem(i), items[static_cast<std::size_t>(i)]);
  TObject::Free(party);
}

// A party that keeps the last selection list it heard.
class TKeepingWindow : public TDesignWindow {
 public:
  TKeepingWindow() : TDesignWindow(nullptr, CreateNew) {}
  void SelectionChanged(IDesigner* designer, IDesignerSelections* selection) override {
    TDesignWindow::SelectionChanged(designer, selection);
    Kept = IntfPtr<IDesignerSelections>(selection);
  }
  IntfPtr<IDesignerSelections> Kept;
};

// A selection list of another kind than the platform's, read through its interface only.
class TOtherSelections : public TImplements<TInterfacedObject, IDesignerSelections> {
 public:
  int Add(TPersistent* item) override {
    FItems.push_back(item);
    return GetCount() - 1;
  }
  bool Equals(IDesignerSelections*) override { return false; }
  TPersistent* Get(int index) override { return FItems.at(static_cast<std::size_t>(index)); }
  int GetCount() override { return static_cast<int>(FItems.size()); }

 private:
  std::vector<TPersistent*> FItems;
};

std::vector<TPersistent*> ListedIn(IDesignerSelections* list) {
  std::vector<TPersistent*> out;
  for (int i = 0; i < list->GetCount(); ++i) out.push_back(list->Get(i));
  return out;
}

// The designer takes a selection from a list of any kind, in its order, and every party hears
// a list of its own of what is selected: a list a party keeps stays as it was heard when the
// selection changes again. Lists of either kind compare object by object, and the selection
// is handed out into either kind.
TEST_F(EditorFixture, TheSelectionIsTakenFromAnyListAndHeardAsAListOfItsOwn) {
  TLumoCollection* groups = listview->Groups();
  Fill(groups, 3, "Group");
  TPersistent* first = groups->GetItem(0);
  TPersistent* last = groups->GetItem(2);
  auto* party = New<TKeepingWindow>();
  IntfPtr<IDesignerSelections> other = AsIntf<IDesignerSelections>(New<TOtherSelections>());
  for (TPersistent* p : {last, static_cast<TPersistent*>(listview), first}) other->Add(p);
  designer->SetSelections(other.get());
  EXPECT_THAT(designer->Selection(), ElementsAre(last, listview, first));
  ASSERT_TRUE(party->Kept);
  IntfPtr<IDesignerSelections> heard = party->Kept;
  EXPECT_THAT(ListedIn(heard.get()), ElementsAre(last, listview, first));
  EXPECT_TRUE(heard->Equals(other.get()));

  Select({first, last});
  EXPECT_THAT(ListedIn(heard.get()), ElementsAre(last, listview, first));
  EXPECT_THAT(ListedIn(party->Kept.get()), ElementsAre(first, last));
  EXPECT_FALSE(heard->Equals(party->Kept.get()));
  IntfPtr<IDesignerSelections> same = CreateSelectionList({first, last});
  EXPECT_TRUE(party->Kept->Equals(same.get()));
  designer->SetSelections(same.get());
  EXPECT_THAT(designer->Selection(), ElementsAre(first, last));
  // Handed out into a list of either kind, after what the list holds.
  IntfPtr<IDesignerSelections> own = CreateSelectionList({listview});
  designer->GetSelections(own.get());
  EXPECT_THAT(ListedIn(own.get()), ElementsAre(listview, first, last));
  designer->GetSelections(other.get());
  EXPECT_THAT(ListedIn(other.get()), ElementsAre(last, listview, first, first, last));
  party->Kept = nullptr;
  TObject::Free(party);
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
