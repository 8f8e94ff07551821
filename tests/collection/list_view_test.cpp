// The list view's rows, selection and change notifications, and forms' showing and closing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LumoListviewD10/LumoListview.h"
#include "ide.h"
#include "vcl/comctrls.h"
#include "vcl/forms.h"

namespace {

using testing::ElementsAre;

struct Notice {
  TListItem* Item;
  TItemChange Change;
  int SelCount;
};

class Recorder : public TObject {
 public:
  void Changed(TObject* sender, TListItem* item, TItemChange change) {
    Notices.push_back({item, change, static_cast<TListView*>(sender)->SelCount()});
  }
  std::vector<Notice> Notices;
};

class ListViewTest : public testing::Test {
 protected:
  void SetUp() override {
    list.SetMultiSelect(true);
    list.OnChange = TLVChangeEvent::Bind<&Recorder::Changed>(&recorder);
    for (const std::string n : {"0", "1", "2", "3"}) list.Items()->Add()->SetCaption("r" + n);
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
  EXPECT_EQ(list.Selected(), list.Items()->Item(0));
}

TEST_F(ListViewTest, EveryRowAtOnceIsOneNotice) {
  list.SelectAll();
  list.SelectAll();  // already: nothing
  list.ClearSelection();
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

TEST_F(ListViewTest, SelectAllAndClearAllAreSingleNotices) {
  list.SelectAll();
  ASSERT_EQ(recorder.Notices.size(), 1u);
  EXPECT_EQ(recorder.Notices[0].Item, nullptr);
  EXPECT_EQ(recorder.Notices[0].SelCount, 4);
  list.ClearSelection();
  ASSERT_EQ(recorder.Notices.size(), 2u);
  EXPECT_EQ(recorder.Notices[1].SelCount, 0);
}

TEST_F(ListViewTest, DeletingASelectedRowDeselectsItFirst) {
  list.Items()->Item(2)->SetSelected(true);
  recorder.Notices.clear();
  list.Items()->Delete(2);
  ASSERT_EQ(recorder.Notices.size(), 1u);
  EXPECT_EQ(recorder.Notices[0].Change, ctState);
  EXPECT_EQ(list.SelCount(), 0);
  EXPECT_EQ(list.Items()->Item(2)->Caption(), "r3");
  EXPECT_EQ(list.Items()->Item(2)->Index(), 2);
  EXPECT_THROW(list.Items()->Item(3), EListError);
}

TEST_F(ListViewTest, ASingleSelectionListKeepsOneRow) {
  list.SetMultiSelect(false);
  list.Items()->Item(0)->SetSelected(true);
  list.Items()->Item(3)->SetSelected(true);
  EXPECT_EQ(list.SelCount(), 1);
  EXPECT_EQ(list.Selected(), list.Items()->Item(3));
  EXPECT_THROW(list.SelectAll(), EInvalidOperation);
}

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

// A form that records how it is shown and closed.
class TProbeForm : public TForm {
  DECLARE_CLASS(TProbeForm, TForm)

 public:
  explicit TProbeForm(TComponent* owner = nullptr) : TForm(owner, CreateNew) {
    OnClose = TCloseEvent::Bind<&TProbeForm::Closing>(this);
  }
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
    form->Show();
    EXPECT_EQ(form->Shows, 1);
    form->Hide();
    form->Show();
    EXPECT_EQ(form->Shows, 2);
    form->Action = c.Action;
    form->Close();
    EXPECT_EQ(form->Closes, 1);
    EXPECT_EQ(form->Releasing(), c.Freed);
    EXPECT_EQ(ide.desktop().ProcessMessages(), c.Freed ? 1 : 0);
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
  TObject::Free(form);
  EXPECT_FALSE(ide.desktop().HasPendingMessages());
  EXPECT_EQ(ide.desktop().ProcessMessages(), 0);
}

TEST(Forms, TheDesktopOwnsTheApplicationAndItsWindows) {
  {
    host::Ide ide;
    ASSERT_NE(Application, nullptr);
    New<TProbeForm>(Application)->Show();
  }
  EXPECT_EQ(Application, nullptr);
}

}  // namespace
