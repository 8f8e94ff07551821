// A form has the size its file gives it: ClientWidth and ClientHeight set the client area
// (the form's own size follows from its frame), aligned controls fill what is there, and a
// form with no size yet never overwrites its controls' own sizes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "form_test_classes.h"

namespace {

using testing::HasSubstr;
using testing::Not;

TReadOptions Session() {
  TReadOptions o;
  o.KeepUnknown = true;
  return o;
}

TListView* List(TComponent* form, const char* name = "List1") {
  return ObjectAs<TListView>(form->FindComponent(name));
}

TEST(FormLayout, ClientSizeSetsTheClientAreaAndTheFormFollows) {
  auto form = NewSampleForm();
  form->SetClientWidth(400);
  form->SetClientHeight(300);
  EXPECT_EQ(form->ClientWidth(), 400);
  EXPECT_EQ(form->ClientHeight(), 300);
  // Borders of 4 on each side, the caption bar of 26 above.
  EXPECT_EQ(form->Width(), 408);
  EXPECT_EQ(form->Height(), 334);
  form->SetClientWidth(2147483647);  // the frame around it does not overflow
  EXPECT_EQ(form->Width(), 2147483647);
}

struct LayoutCase {
  const char* Name;
  const char* Body;              // the form's properties and its list view's, between their heads
  int Left, Top, Width, Height;  // the list view once read
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.Name;
}

const LayoutCase kLayoutCases[] = {
    {"ClientOnASizedForm",
     "  ClientHeight = 300\n  ClientWidth = 400\n  object List1: TListView\n"
     "    Width = 200\n    Height = 150\n    Align = alClient\n",
     0, 0, 400, 300},
    {"TopOnASizedForm",
     "  ClientHeight = 300\n  ClientWidth = 400\n  object List1: TListView\n"
     "    Width = 200\n    Height = 150\n    Align = alTop\n",
     0, 0, 400, 150},
    {"RightOnASizedForm",
     "  ClientHeight = 300\n  ClientWidth = 400\n  object List1: TListView\n"
     "    Width = 200\n    Height = 150\n    Align = alRight\n",
     200, 0, 200, 300},
    {"AlignBeforeTheControlsSize",
     "  ClientHeight = 30\n  ClientWidth = 40\n  object List1: TListView\n"
     "    Align = alClient\n    Width = 200\n    Height = 150\n",
     0, 0, 40, 30},
    {"FormSizedByWidthAndHeight",
     "  Width = 108\n  Height = 84\n  object List1: TListView\n"
     "    Width = 200\n    Height = 150\n    Align = alClient\n",
     0, 0, 100, 50},
    {"ClientOnASizelessForm",
     "  Caption = 'no size'\n  object List1: TListView\n"
     "    Left = 5\n    Top = 6\n    Width = 200\n    Height = 150\n    Align = alClient\n",
     5, 6, 200, 150},
    {"BottomOnASizelessForm",
     "  object List1: TListView\n    Width = 200\n    Height = 150\n    Align = alBottom\n", 0, 0,
     200, 150},
};

class Layouts : public testing::TestWithParam<LayoutCase> {};

// Each read as a design session reads it and as a package's form resource is read; the
// session's untouched save is the file byte for byte (no Width or Height added).
TEST_P(Layouts, AlignedControlsFillWhatTheFileGives) {
  const LayoutCase& c = GetParam();
  const std::string text =
      CRLF(std::string("object Form1: TSampleForm\n") + c.Body + "  end\nend\n");
  for (bool session : {true, false}) {
    SCOPED_TRACE(session ? "session" : "resource");
    auto form = NewSampleForm();
    TFormDocument doc;
    if (session)
      ReadComponentText(text, form.get(), Session(), doc);
    else
      ReadComponentText(text, form.get());
    TListView* list = List(form.get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Left(), c.Left);
    EXPECT_EQ(list->Top(), c.Top);
    EXPECT_EQ(list->Width(), c.Width);
    EXPECT_EQ(list->Height(), c.Height);
    if (session) {
      EXPECT_EQ(WriteComponentText(form.get(), doc), text);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, Layouts, testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A control aligned on a form with no size keeps its 200 x 150 in the file; once the form
// has a size, it fills it, and that is what is saved.
TEST(FormLayout, AControlAlignedOnASizelessFormKeepsItsSizeUntilTheFormHasOne) {
  const std::string text = CRLF(
      "object Form1: TSampleForm\n"
      "  Caption = 'x'\n"
      "  object List1: TListView\n"
      "    Width = 200\n"
      "    Height = 150\n"
      "  end\n"
      "end\n");
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(text, form.get(), Session(), doc);
  TListView* list = List(form.get());
  ASSERT_NE(list, nullptr);
  list->SetAlign(alClient);
  EXPECT_EQ(list->Width(), 200);
  EXPECT_EQ(list->Height(), 150);
  const std::string saved = WriteComponentText(form.get(), doc);
  EXPECT_THAT(saved, HasSubstr(CRLF("    Width = 200\n    Height = 150\n    Align = alClient\n")));
  form->SetClientWidth(320);
  form->SetClientHeight(240);
  EXPECT_EQ(list->Width(), 320);
  EXPECT_EQ(list->Height(), 240);
  EXPECT_THAT(WriteComponentText(form.get(), doc),
              HasSubstr(CRLF("    Width = 320\n    Height = 240\n")));
}

// The file's client size is written back as read when the session leaves it, and in place
// when the session changes it.
TEST(FormLayout, WritesTheClientSizeWhereTheFileHadIt) {
  const std::string text = CRLF(
      "object Form1: TSampleForm\n"
      "  Left = 0\n"
      "  Top = 0\n"
      "  Caption = 'Form1'\n"
      "  ClientHeight = 300\n"
      "  ClientWidth = 400\n"
      "end\n");
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(text, form.get(), Session(), doc);
  EXPECT_EQ(form->Width(), 408);
  EXPECT_EQ(WriteComponentText(form.get(), doc), text);
  form->SetCaption("Other");
  EXPECT_EQ(WriteComponentText(form.get(), doc), CRLF("object Form1: TSampleForm\n"
                                                      "  Left = 0\n"
                                                      "  Top = 0\n"
                                                      "  Caption = 'Other'\n"
                                                      "  ClientHeight = 300\n"
                                                      "  ClientWidth = 400\n"
                                                      "end\n"));
  form->SetClientWidth(500);
  const std::string resized = WriteComponentText(form.get(), doc);
  EXPECT_THAT(resized, HasSubstr(CRLF("  ClientHeight = 300\n  ClientWidth = 500\nend\n")));
  EXPECT_THAT(resized, Not(HasSubstr("Width = 508")));
  auto again = NewSampleForm();
  TFormDocument againDoc;
  ReadComponentText(resized, again.get(), Session(), againDoc);
  EXPECT_EQ(again->ClientWidth(), 500);
  EXPECT_EQ(again->ClientHeight(), 300);
}

// A form's own Width and Height are written only where its file had them (an older file's
// way of giving its size), and then as they are now; a new form is written by its client
// size.
TEST(FormLayout, WritesTheFormsOwnSizeOnlyWhereTheFileHadIt) {
  const std::string text = CRLF(
      "object Form1: TSampleForm\n"
      "  Width = 300\n"
      "  Height = 200\n"
      "end\n");
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(text, form.get(), Session(), doc);
  EXPECT_EQ(form->ClientWidth(), 292);
  EXPECT_EQ(WriteComponentText(form.get(), doc), text);
  form->SetWidth(320);
  const std::string saved = WriteComponentText(form.get(), doc);
  EXPECT_THAT(saved, HasSubstr(CRLF("  Width = 320\n  Height = 200\n")));
  auto again = NewSampleForm();
  TFormDocument againDoc;
  ReadComponentText(saved, again.get(), Session(), againDoc);
  EXPECT_EQ(again->Width(), 320);
  EXPECT_EQ(again->Height(), 200);

  auto fresh = NewSampleForm();
  fresh->SetClientWidth(400);
  fresh->SetClientHeight(300);
  const std::string written = WriteComponentText(fresh.get());
  EXPECT_THAT(written, HasSubstr(CRLF("  ClientHeight = 300\n  ClientWidth = 400\n")));
  EXPECT_THAT(written, Not(HasSubstr("  Width")));
  EXPECT_THAT(written, Not(HasSubstr("  Height")));
}

}  // namespace
