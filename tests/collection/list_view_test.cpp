// The list view's rows, selection and change notifications, and forms' showing and closing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "LumoListviewD10/LumoListview.h"
#include "ide.h"
#include "vcl/comctrls.h"
#include "vcl/forms.h"

namespace {

using testing::ElementsAre;

// One report of the list, as the handler saw it. SelCount is copied during the call, so later
// changes do not alter it. Item is null when a change concerns several rows at once, such as
// selecting or clearing them together; the row it otherwise points to belongs to the list.
struct Notice {
  TListItem* Item;
  TItemChange Change;
  int SelCount;
};

class Recorder : public TObject {
 public:
  // Reads the count from the sender during the call, which shows that the list has updated its
  // selection before it reports. The cast holds as long as the handler is bound to list views.
  void Changed(TObject* sender, TListItem* item, TItemChange change) {
    Notices.push_back({item, change, static_cast<TListView*>(sender)->SelCount()});
  }
  std::vector<Notice> Notices;
};

class ListViewTest : public testing::Test {
 protected:
  void SetUp() override {
    // Comes first because selecting all rows, or several by index, raises an error in a
    // single-selection list.
    list.SetMultiSelect(true);
    list.OnChange = TLVChangeEvent::Bind<&Recorder::Changed>(&recorder);
    for (const std::string n : {"0", "1", "2", "3"}) list.Items()->Add()->SetCaption("r" + n);
    // The handler was already bound while the captions were set, so those notices are dropped.
    recorder.Notices.clear();
  }
  TListView list;
  Recorder recorder;
};

TEST_F(ListViewTest, CaptionsAndSelectionRaiseOneNoticePerRowChange) {
  list.Items()->Item(1)->SetCaption("r1");  // unchanged: nothing
  list.Items()->Item(1)->SetCaption("one");
  list.Items()->Item(2)->SetImageIndex(3);
  list.Items()->Item(2)->SetSelected(true);
  list.Items()->Item(0)->SetSelected(true);
  ASSERT_EQ(recorder.Notices.size(), 4u);
  EXPECT_EQ(recorder.Notices[0].Change, ctText);
  EXPECT_EQ(recorder.Notices[1].Change, ctImage);
  EXPECT_EQ(recorder.Notices[2].Change, ctState);
  EXPECT_EQ(recorder.Notices[2].Item, list.Items()->Item(2));
  EXPECT_EQ(recorder.Notices[3].SelCount, 2);
  EXPECT_EQ(list.SelCount(), 2);
  // The selected row with the lowest index, not the one selected last: row 0 was chosen after row
  // 2.
  EXPECT_EQ(list.Selected(), list.Items()->Item(0));
}

TEST_F(ListViewTest, EveryRowAtOnceIsOneNotice) {
  list.SelectAll();
  list.SelectAll();  // already: nothing
  list.ClearSelection();
  // One selected row is enough for Clear to report a lost selection. The second Clear finds no
  // rows and stays silent, so one notice is expected.
  list.Items()->Item(1)->SetSelected(true);
  recorder.Notices.clear();
  list.Items()->Clear();
  list.Items()->Clear();
  ASSERT_EQ(recorder.Notices.size(), 1u);
  EXPECT_EQ(recorder.Notices[0].Item, nullptr);
  EXPECT_EQ(recorder.Notices[0].Change, ctState);
  EXPECT_EQ(recorder.Notices[0].SelCount, 0);
  EXPECT_EQ(list.Items()->Count(), 0);
}

TEST_F(ListViewTest, TruncatingKeepsTheFirstRowsAndNoticesOnlyALostSelection) {
  TListItems* rows = list.Items();
  TListItem* kept = rows->Item(1);
  rows->Item(1)->SetSelected(true);
  rows->Item(3)->SetSelected(true);
  recorder.Notices.clear();
  // Cuts off rows 2 and 3. Row 3 was selected, so a single notice without a row reports the count
  // going from 2 to 1.
  rows->Truncate(2);
  ASSERT_EQ(recorder.Notices.size(), 1u);
  EXPECT_EQ(recorder.Notices[0].Item, nullptr);
  EXPECT_EQ(recorder.Notices[0].Change, ctState);
  EXPECT_EQ(recorder.Notices[0].SelCount, 1);
  EXPECT_EQ(rows->Count(), 2);
  EXPECT_EQ(rows->Item(1), kept);
  EXPECT_EQ(kept->Caption(), "r1");
  EXPECT_TRUE(kept->Selected());
  EXPECT_THROW(rows->Item(2), EListError);
  rows->Truncate(5);  // nothing to go: no notice
  EXPECT_EQ(recorder.Notices.size(), 1u);
  // Now the selected row 1 goes as well, and the count falls to 0.
  rows->Truncate(1);
  ASSERT_EQ(recorder.Notices.size(), 2u);
  EXPECT_EQ(recorder.Notices[1].SelCount, 0);
  // A row that went comes back unselected; unselected rows go without a notice.
  EXPECT_FALSE(rows->Add()->Selected());
  // A negative count removes everything, as 0 would.
  rows->Truncate(-1);
  EXPECT_EQ(recorder.Notices.size(), 2u);
  EXPECT_EQ(rows->Count(), 0);
}

TEST_F(ListViewTest, AWideCaptionIsReadAsEightBitTextAndNoticedOnlyWhenItDiffers) {
  TListItem* row = list.Items()->Item(0);
  row->SetCaptionWide(u"r0");  // the same text: nothing
  EXPECT_TRUE(recorder.Notices.empty());
  row->SetCaptionWide(u"r\u00e9\u4e2d");  // past 8 bits as '?', as WideToAnsi
  EXPECT_EQ(row->Caption(), WideToAnsi(u"r\u00e9\u4e2d"));
  EXPECT_EQ(row->Caption(), "r\xe9?");
  row->SetCaptionWide(u"r\u00e9?");  // reads the same
  row->SetCaptionWide(u"");
  EXPECT_EQ(row->Caption(), "");
  // One for the change to the accented text and one for the empty caption. The text between them
  // narrows to what the row already held.
  ASSERT_EQ(recorder.Notices.size(), 2u);
  EXPECT_EQ(recorder.Notices[0].Item, row);
  EXPECT_EQ(recorder.Notices[0].Change, ctText);
}

// A wide caption compared with the row's text of the same length, differing in one place:
// the lengths cover a few characters, the widths the comparison takes at once and the
// characters past them, so a place it skipped shows as a change that was not noticed.
struct WideCaptionCase {
  std::size_t Length;
};
void PrintTo(const WideCaptionCase& c, std::ostream* os) {
  *os << "Length" << c.Length;
}

class WideCaptionTest : public ListViewTest, public testing::WithParamInterface<WideCaptionCase> {};

TEST_P(WideCaptionTest, EveryCharacterIsCompared) {
  const std::size_t length = GetParam().Length;
  TListItem* row = list.Items()->Item(0);
  std::u16string text(length, u'a');
  // Repeats a to z, so that neighbours differ and neither '#' nor '?', which are put in below,
  // occurs in the text.
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char16_t>(u'a' + i % 26);
  row->SetCaptionWide(text);
  for (std::size_t at = 0; at < length; ++at) {
    // Each turn starts from the original caption, restored at the end of the one before, so
    // exactly one place differs.
    recorder.Notices.clear();
    std::u16string changed = text;
    changed[at] = u'#';
    row->SetCaptionWide(changed);
    ASSERT_EQ(recorder.Notices.size(), 1u) << "at " << at;
    EXPECT_EQ(row->Caption(), WideToAnsi(changed)) << "at " << at;
    // A character past 8 bits reads as '?': 0x100 + '#' too, not as '#'.
    changed[at] = u'\u4e2d';
    row->SetCaptionWide(changed);
    changed[at] = u'?';
    row->SetCaptionWide(changed);
    changed[at] = static_cast<char16_t>(0x100 + u'#');
    row->SetCaptionWide(changed);
    // The first is for '#', the second for the wide character that becomes '?'. The literal '?'
    // and 0x123 after it narrow to the same '?' and add nothing.
    EXPECT_EQ(recorder.Notices.size(), 2u) << "at " << at;
    row->SetCaptionWide(text);
    EXPECT_EQ(row->Caption(), WideToAnsi(text)) << "at " << at;
  }
}

// A caption of another length than the row's is narrowed whole, wherever its characters past
// 8 bits lie: written over a shorter text (none for one character) and a longer one, each
// once noticed.
TEST_P(WideCaptionTest, ACaptionOfAnotherLengthIsNarrowedWhole) {
  const std::size_t length = GetParam().Length;
  TListItem* row = list.Items()->Item(0);
  std::u16string text(length, u'a');
  // Mixes three kinds of character in turn: past 8 bits, which becomes '?'; 0xC0 to 0xFF, which is
  // kept; and a plain letter.
  for (std::size_t i = 0; i < length; ++i)
    text[i] = i % 3 == 0   ? static_cast<char16_t>(0x4e00 + i)
              : i % 3 == 1 ? static_cast<char16_t>(0xc0 + i % 64)
                           : static_cast<char16_t>(u'a' + i % 26);
  // Half the length rounded down, so length 1 gives an empty text, 9 gives 4 and 100 gives 50.
  const std::u16string shorter = text.substr(0, length / 2);
  const std::u16string longer = text + u"\u00e9z\u4e2d";
  for (const std::u16string* before : {&shorter, &longer}) {
    row->SetCaptionWide(*before);
    EXPECT_EQ(row->Caption(), WideToAnsi(*before));
    recorder.Notices.clear();
    row->SetCaptionWide(text);
    EXPECT_EQ(row->Caption(), WideToAnsi(text));
    EXPECT_EQ(recorder.Notices.size(), 1u);
  }
}

// 7, 8, 9 and 15, 16, 17 lie around multiples of 8 and 16, 33 is one past 32, and 100 leaves 4
// over after six sixteens.
INSTANTIATE_TEST_SUITE_P(Lengths, WideCaptionTest,
                         testing::Values(WideCaptionCase{1}, WideCaptionCase{7}, WideCaptionCase{8},
                                         WideCaptionCase{9}, WideCaptionCase{15},
                                         WideCaptionCase{16}, WideCaptionCase{17},
                                         WideCaptionCase{33}, WideCaptionCase{100}),
                         [](const auto& info) {
                           return "Length" + std::to_string(info.param.Length);
                         });

TEST_F(ListViewTest, SelectAllAndClearAllAreSingleNotices) {
  list.SelectAll();
  ASSERT_EQ(recorder.Notices.size(), 1u);
  EXPECT_EQ(recorder.Notices[0].Item, nullptr);
  // The count already covers the four rows when the single notice arrives.
  EXPECT_EQ(recorder.Notices[0].SelCount, 4);
  list.ClearSelection();
  ASSERT_EQ(recorder.Notices.size(), 2u);
  EXPECT_EQ(recorder.Notices[1].SelCount, 0);
}

// Rows selected before the whole selection was cleared stay unselected whatever happens to
// them after: selected again one by one, cut off and added back, or the list cleared.
TEST_F(ListViewTest, RowsDeselectedAtOnceStayDeselected) {
  TListItems* rows = list.Items();
  list.SelectAll();
  list.ClearSelection();
  // Selecting one row again must not bring back rows 0, 1 and 3, which were selected before the
  // clear.
  rows->Item(2)->SetSelected(true);
  EXPECT_EQ(list.SelCount(), 1);
  EXPECT_EQ(list.Selected(), rows->Item(2));
  EXPECT_FALSE(rows->Item(0)->Selected());
  EXPECT_FALSE(rows->Item(3)->Selected());
  list.ClearSelection();
  recorder.Notices.clear();
  rows->Truncate(1);  // rows selected only before the clear: no notice
  EXPECT_TRUE(recorder.Notices.empty());
  EXPECT_FALSE(rows->Add()->Selected());
  EXPECT_EQ(list.Selected(), nullptr);
  rows->Item(1)->SetSelected(true);
  rows->Item(1)->SetSelected(true);  // already: nothing
  EXPECT_EQ(list.SelCount(), 1);
  // Replaces the selection, so row 1 gives way to row 0 and the count stays 1.
  list.SelectRows({0});
  EXPECT_FALSE(rows->Item(1)->Selected());
  EXPECT_EQ(list.SelCount(), 1);
  rows->Clear();
  EXPECT_FALSE(rows->Add()->Selected());
  EXPECT_EQ(list.SelCount(), 0);
}

TEST_F(ListViewTest, SelectRowsReplacesTheSelectionWithOneNotice) {
  list.Items()->Item(0)->SetSelected(true);
  recorder.Notices.clear();
  list.SelectRows({3, 1, 3});  // a row named twice counts once
  ASSERT_EQ(recorder.Notices.size(), 1u);
  EXPECT_EQ(recorder.Notices[0].Item, nullptr);
  EXPECT_EQ(recorder.Notices[0].Change, ctState);
  EXPECT_EQ(recorder.Notices[0].SelCount, 2);
  EXPECT_FALSE(list.Items()->Item(0)->Selected());
  EXPECT_EQ(list.Selected(), list.Items()->Item(1));
  EXPECT_TRUE(list.Items()->Item(3)->Selected());
  // A row that does not exist changes nothing.
  EXPECT_THROW(list.SelectRows({2, 4}), EListError);
  EXPECT_EQ(list.SelCount(), 2);
  EXPECT_FALSE(list.Items()->Item(2)->Selected());
  // Switching multiple selection off leaves the two selected rows as they are; asking for two rows
  // by index is then refused.
  list.SetMultiSelect(false);
  EXPECT_THROW(list.SelectRows({0, 2}), EInvalidOperation);
  EXPECT_EQ(list.SelCount(), 2);
}

TEST_F(ListViewTest, DeletingASelectedRowDeselectsItFirst) {
  list.Items()->Item(2)->SetSelected(true);
  recorder.Notices.clear();
  list.Items()->Delete(2);
  ASSERT_EQ(recorder.Notices.size(), 1u);
  EXPECT_EQ(recorder.Notices[0].Change, ctState);
  EXPECT_EQ(list.SelCount(), 0);
  // The rows behind the deleted one move up and take new indexes: r3 goes from 3 to 2, and index 3
  // is out of range.
  EXPECT_EQ(list.Items()->Item(2)->Caption(), "r3");
  EXPECT_EQ(list.Items()->Item(2)->Index(), 2);
  EXPECT_THROW(list.Items()->Item(3), EListError);
}

TEST_F(ListViewTest, ASingleSelectionListKeepsOneRow) {
  list.SetMultiSelect(false);
  list.Items()->Item(0)->SetSelected(true);
  // Selecting row 3 deselects row 0 by itself; no clearing is needed in between.
  list.Items()->Item(3)->SetSelected(true);
  EXPECT_EQ(list.SelCount(), 1);
  EXPECT_EQ(list.Selected(), list.Items()->Item(3));
  EXPECT_THROW(list.SelectAll(), EInvalidOperation);
}

// The brackets nest. After two BeginUpdate calls the first EndUpdate still leaves one open and
// asks for no repaint; the second closes the outer one and asks for one, however many rows were
// added.
TEST_F(ListViewTest, TheUpdateBracketRepaintsOnce) {
  const int before = list.PaintRequests();
  list.Items()->BeginUpdate();
  list.Items()->BeginUpdate();
  for (int i = 0; i < 10; ++i) list.Items()->Add()->SetCaption("n");
  list.Items()->EndUpdate();
  EXPECT_EQ(list.PaintRequests(), before);
  list.Items()->EndUpdate();
  EXPECT_EQ(list.PaintRequests(), before + 1);
  EXPECT_EQ(recorder.Notices.size(), 10u);  // notices still arrive inside the bracket
}

// Rows that went are kept for reuse: they tell no one of changes, and a refill gets them
// back fresh, in the order they had.
TEST_F(ListViewTest, RowsThatWentAreInertAndComeBackFresh) {
  TListItems* rows = list.Items();
  // Keeps the row pointers past their removal. They stay valid because the list holds on to
  // removed rows.
  std::vector<TListItem*> before;
  for (int i = 0; i < rows->Count(); ++i) before.push_back(rows->Item(i));
  rows->Item(1)->SetSelected(true);
  rows->Item(1)->SetImageIndex(3);
  TListItem* deleted = rows->Item(3);
  rows->Delete(3);
  rows->Clear();
  recorder.Notices.clear();
  for (TListItem* row : before) {
    // A removed row has no owner and index -1. Setting its caption reaches no handler, and
    // selecting it is ignored.
    EXPECT_EQ(row->Owner(), nullptr);
    EXPECT_EQ(row->Index(), -1);
    EXPECT_FALSE(row->Selected());
    row->SetCaption("stale");
    row->SetSelected(true);
    EXPECT_FALSE(row->Selected());
  }
  EXPECT_TRUE(recorder.Notices.empty());
  EXPECT_EQ(list.SelCount(), 0);
  EXPECT_EQ(list.Selected(), nullptr);

  // Five rows are asked for and four were kept, so the last one is new. The cleared rows come back
  // first in their old order, then the one deleted before them.
  for (int i = 0; i < 5; ++i) rows->Add()->SetCaption("n" + std::to_string(i));
  ASSERT_EQ(rows->Count(), 5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(rows->Item(i), before[static_cast<std::size_t>(i)]);
  EXPECT_EQ(rows->Item(3), deleted);  // the row deleted last came after the others
  for (int i = 0; i < 5; ++i) {
    TListItem* row = rows->Item(i);
    EXPECT_EQ(row->Caption(), "n" + std::to_string(i));
    EXPECT_EQ(row->Index(), i);
    EXPECT_EQ(row->Owner(), rows);
    // Row 1 had image 3 before it was removed, so this shows the image being reset on reuse.
    EXPECT_EQ(row->ImageIndex(), -1);
    EXPECT_FALSE(row->Selected());
  }
  // Each new row's caption was news, even where the row had shown the same text before.
  EXPECT_EQ(recorder.Notices.size(), 5u);
  rows->Item(4)->SetSelected(true);
  EXPECT_EQ(list.Selected(), rows->Item(4));
}

// Without a list view the rows carry their own selection, and clearing has to reset it there too.
// Reading the row after Clear is valid because it is kept for the next Add, which returns the same
// one.
TEST(ListViewRows, RowsOfAListWithoutAViewGoUnselected) {
  TListItems rows;
  TListItem* row = rows.Add();
  row->SetSelected(true);
  EXPECT_TRUE(row->Selected());
  rows.Clear();
  EXPECT_FALSE(row->Selected());
  EXPECT_EQ(rows.Add(), row);
  EXPECT_FALSE(row->Selected());
}

TEST(ListViewRows, ManyRowsKeepTheirPlacesThroughDeletesAndRefills) {
  TListView list;
  list.SetMultiSelect(true);
  TListItems* rows = list.Items();
  for (int i = 0; i < 1000; ++i) rows->Add()->SetCaption(std::to_string(i));
  // Runs downwards so that the indexes still to come do not shift. It removes 999, 996 and so on
  // to 0, which is 334 rows and leaves 666.
  for (int i = 999; i >= 0; i -= 3) rows->Delete(i);
  ASSERT_EQ(rows->Count(), 666);
  int expected = 0;
  for (int i = 0; i < rows->Count(); ++i, ++expected) {
    // The multiples of 3 are gone, so the expected caption skips them: rows 0, 1, 2, 3 show 1, 2,
    // 4, 5.
    if (expected % 3 == 0) ++expected;
    EXPECT_EQ(rows->Item(i)->Caption(), std::to_string(expected)) << i;
    EXPECT_EQ(rows->Item(i)->Index(), i);
  }
  list.SelectAll();
  EXPECT_EQ(list.SelCount(), 666);
  rows->Clear();
  // More than the 1000 rows made so far, so the refill uses both kept and new ones; neither kind
  // may come back selected.
  for (int i = 0; i < 1200; ++i) rows->Add()->SetCaption("again");
  EXPECT_EQ(list.SelCount(), 0);
  EXPECT_EQ(list.Selected(), nullptr);
  EXPECT_EQ(rows->Item(1199)->Index(), 1199);
}

// A form that records how it is shown and closed.
class TProbeForm : public TForm {
  DECLARE_CLASS(TProbeForm, TForm)

 public:
  // CreateNew builds the form without reading a form file, which this class does not have.
  explicit TProbeForm(TComponent* owner = nullptr) : TForm(owner, CreateNew) {
    OnClose = TCloseEvent::Bind<&TProbeForm::Closing>(this);
  }
  // Replaces the proposed close action with the one the test chose, so Action has to be set before
  // Close is called.
  void Closing(TObject*, TCloseAction& action) {
    ++Closes;
    action = Action;
  }
  TCloseAction Action = caHide;
  int Shows = 0;
  int Closes = 0;

 protected:
  void DoShow() override {
    TForm::DoShow();
    ++Shows;
  }
};
IMPLEMENT_CLASS(TProbeForm);

TEST(Forms, ShowHideAndTheCloseActions) {
  host::Ide ide;
  struct Case {
    TCloseAction Action;
    bool VisibleAfter;
    bool Freed;
  };
  for (Case c : {Case{caHide, false, false}, Case{caNone, true, false}, Case{caFree, false, true},
                 Case{caMinimize, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.Action));
    auto* form = New<TProbeForm>(Application);
    EXPECT_FALSE(form->Visible());
    form->Show();
    // Showing a visible form again does not count as a show; it takes a Hide in between to reach
    // 2.
    form->Show();
    EXPECT_EQ(form->Shows, 1);
    form->Hide();
    form->Show();
    EXPECT_EQ(form->Shows, 2);
    form->Action = c.Action;
    form->Close();
    EXPECT_EQ(form->Closes, 1);
    // Read before the queue runs, because a form closed with caFree is gone once its one message
    // has been processed.
    EXPECT_EQ(form->Releasing(), c.Freed);
    EXPECT_EQ(ide.desktop().ProcessMessages(), c.Freed ? 1 : 0);
    // A form that was released must not be touched any more; the others are still owned by
    // Application and are freed here, so that the next case starts with no components.
    if (!c.Freed) {
      EXPECT_EQ(form->Visible(), c.VisibleAfter);
      TObject::Free(form);
    }
    EXPECT_EQ(Application->ComponentCount(), 0);
  }
}

TEST(Forms, AReleasedFormFreedOtherwiseLeavesTheQueue) {
  host::Ide ide;
  auto* form = New<TProbeForm>(Application);
  form->Release();
  EXPECT_TRUE(ide.desktop().HasPendingMessages());
  // Freeing the form directly has to take its pending release out of the queue, or the loop would
  // come to a form that no longer exists.
  TObject::Free(form);
  EXPECT_FALSE(ide.desktop().HasPendingMessages());
  EXPECT_EQ(ide.desktop().ProcessMessages(), 0);
}

TEST(Forms, TheDesktopOwnsTheApplicationAndItsWindows) {
  {
    host::Ide ide;
    ASSERT_NE(Application, nullptr);
    // Not freed by the test: the end of this block destroys the IDE, and the form goes with
    // Application.
    New<TProbeForm>(Application)->Show();
  }
  EXPECT_EQ(Application, nullptr);
}

}  // namespace
