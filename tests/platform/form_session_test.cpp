// Design sessions: any user's form opens and nothing of it is lost. Unknown classes become
// stand-ins, unknown properties, events and references stay as read, and saving writes
// every value the session did not change with its own text, in both dialects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "form_test_classes.h"
#include "vcl/imglist.h"

namespace {

using testing::HasSubstr;

// A form file of the Delphi IDE: CR LF, a single-byte code page (#233 and a raw E9 byte),
// third-party and unknown classes, binary data, +-continued strings, character codes,
// sets, lists, floats, an empty collection, inherited children with their [n] order and
// an inline frame.
const std::string kDelphiForm = CRLF(
    "object Form1: TForm1\n"
    "  Left = $10\n"
    "  Top = 0\n"
    "  Caption = 'Caf'#233' '#$263A +\n"
    "    ' and more'\n"
    "  ClientHeight = 300\n"
    "  Font.Style = [fsBold]\n"
    "  OnCreate = FormCreate\n"
    "  object Panel1: TPanel\n"
    "    Left = 8\n"
    "    Caption = 'Panel'#13#10'two'\n"
    "    Anchors = [akLeft, akTop]\n"
    "    object List1: TListView\n"
    "      Align = alClient\n"
    "      Columns = <\n"
    "        item\n"
    "          Caption = 'Nam\xE9'\n"
    "          Width = 100\n"
    "          Tag = 3\n"
    "        end\n"
    "        item\n"
    "          Width = 60\n"
    "        end>\n"
    "      ViewStyle = vsReport\n"
    "      GridLines = True\n"
    "      PopupMenu = Menu9\n"
    "      OnChange = List1Change\n"
    "    end\n"
    "  end\n"
    "  object Grid1: TAdvStringGrid\n"
    "    ColWidths = (\n"
    "      64\n"
    "      120)\n"
    "    Cells = <>\n"
    "    Columns = <\n"
    "      item\n"
    "        Header = 'A'\n"
    "        Font.Name = 'Segoe UI'\n"
    "      end>\n"
    "    Picture.Data = {\n"
    "      0A0B0C0D}\n"
    "    Ratio = 1.5E+02\n"
    "  end\n"
    "  inherited Label1: TLabel [0]\n"
    "    Caption = 'Hi'\n"
    "  end\n"
    "  inline Frame11: TFrame1\n"
    "    TabOrder = 2\n"
    "    inherited Button2: TButton\n"
    "      Caption = 'Frame button'\n"
    "    end\n"
    "  end\n"
    "  object Thing1: TSampleThing\n"
    "    Count = 00012\n"
    "    Options = [soThree,soOne]\n"
    "    Items = <>\n"
    "    OnClick = Clicked\n"
    "    Blob = {\n"
    "      CAFE}\n"
    "  end\n"
    "end\n");

// A form file of the free Pascal IDE: LF, UTF-8, its own properties, a list closed on a
// line of its own, an unnamed component.
const std::string kLazarusForm =
    "object Form2: TForm2\n"
    "  Left = 300\n"
    "  Height = 240\n"
    "  Caption = 'Grüße'\n"
    "  Position = poScreenCenter\n"
    "  LCLVersion = '2.2.6.0'\n"
    "  object Memo1: TMemo\n"
    "    Lines.Strings = (\n"
    "      'Memo1'\n"
    "      'zweite Zeile'\n"
    "    )\n"
    "    ScrollBars = ssAutoBoth\n"
    "    Weight = -0.25\n"
    "  end\n"
    "  object TSampleThing\n"
    "    Caption = 'ohne Namen'\n"
    "  end\n"
    "end\n";

struct SessionFile {
  const char* Name;
  const std::string* Text;
  const char* FileClass;
};
void PrintTo(const SessionFile& f, std::ostream* os) {
  *os << f.Name;
}

TReadOptions Session() {
  TReadOptions o;
  o.KeepUnknown = true;
  return o;
}

class NoOpSession : public testing::TestWithParam<SessionFile> {};

TEST_P(NoOpSession, SavesTheFileItRead) {
  const SessionFile& f = GetParam();
  auto form = NewSampleForm();
  ReadComponentText(*f.Text, form.get(), Session());
  EXPECT_EQ(FormClassName(form.get()), f.FileClass);
  const std::string saved = WriteComponentText(form.get());
  EXPECT_EQ(saved, *f.Text);
  // And the saved file opens to the same again.
  auto again = NewSampleForm();
  ReadComponentText(saved, again.get(), Session());
  EXPECT_EQ(WriteComponentText(again.get()), saved);
  EXPECT_EQ(again->ComponentCount(), form->ComponentCount());
}

INSTANTIATE_TEST_SUITE_P(Dialects, NoOpSession,
                         testing::Values(SessionFile{"Dfm", &kDelphiForm, "TForm1"},
                                         SessionFile{"Lfm", &kLazarusForm, "TForm2"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DesignSession, MakesStandInsAndSetsWhatItKnows) {
  auto form = NewSampleForm();
  ReadComponentText(kDelphiForm, form.get(), Session());
  EXPECT_EQ(form->Left(), 16);
  EXPECT_EQ(form->Caption(), "Caf\xE9 \xE2\x98\xBA and more");

  auto* panel = ObjectAs<TUnknownComponent>(form->FindComponent("Panel1"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->FileClassName(), "TPanel");
  EXPECT_EQ(panel->Parent(), form.get());
  auto* grid = ObjectAs<TUnknownComponent>(form->FindComponent("Grid1"));
  ASSERT_NE(grid, nullptr);
  const auto props = grid->PropertyTexts();
  ASSERT_EQ(props.size(), 5u);
  EXPECT_EQ(props[0].first, "ColWidths");
  EXPECT_EQ(props[0].second, CRLF("(\n      64\n      120)"));
  EXPECT_EQ(props[4].second, "1.5E+02");

  // A known component inside an unknown one is real and sits in its stand-in.
  auto* list = ObjectAs<TListView>(form->FindComponent("List1"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Parent(), panel);
  EXPECT_EQ(list->ViewStyle(), vsReport);
  ASSERT_EQ(list->Columns()->Count(), 2);
  EXPECT_EQ(list->Columns()->Items(0)->Caption(), "Nam\xE9");

  auto* thing = ObjectAs<TSampleThing>(form->FindComponent("Thing1"));
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->Count, 12);
  EXPECT_EQ(thing->Blob, "\xCA\xFE");
  thing->OnClick(thing);
  EXPECT_EQ(form->Clicks, 1);
  EXPECT_NE(ObjectAs<TUnknownComponent>(form->FindComponent("Button2")), nullptr);
}

// What a session changes is written anew; everything else keeps its text and place.
TEST(DesignSession, WritesWhatChangedAndKeepsTheRest) {
  auto form = NewSampleForm();
  ReadComponentText(kDelphiForm, form.get(), Session());
  auto* list = ObjectAs<TListView>(form->FindComponent("List1"));
  ASSERT_NE(list, nullptr);
  list->SetViewStyle(vsList);
  list->Columns()->Items(1)->SetCaption("Size");
  auto* thing = ObjectAs<TSampleThing>(form->FindComponent("Thing1"));
  thing->Count = 13;
  thing->Caption = "new";
  TObject::Free(form->FindComponent("Grid1"));
  auto* added = New<TSampleThing>(form.get());
  added->SetName("Thing9");
  added->Flag = true;

  std::string expected = kDelphiForm;
  auto replace = [&](const std::string& from, const std::string& to) {
    const std::size_t at = expected.find(CRLF(from));
    ASSERT_NE(at, std::string::npos) << from;
    expected.replace(at, CRLF(from).size(), CRLF(to));
  };
  replace("      ViewStyle = vsReport\n", "      ViewStyle = vsList\n");
  replace("        item\n          Width = 60\n",
          "        item\n          Width = 60\n          Caption = 'Size'\n");
  replace("    Count = 00012\n", "    Count = 13\n");
  replace("      CAFE}\n", "      CAFE}\n    Caption = 'new'\n");
  const std::size_t grid = expected.find(CRLF("  object Grid1"));
  const std::size_t label = expected.find(CRLF("  inherited Label1"));
  expected.erase(grid, label - grid);
  replace("      CAFE}\n    Caption = 'new'\n  end\n",
          "      CAFE}\n    Caption = 'new'\n  end\n  object Thing9: TSampleThing\n"
          "    Flag = True\n  end\n");
  EXPECT_EQ(WriteComponentText(form.get()), expected);
}

// A component freed in the session takes what was kept of it along: a new one of the same
// name and class starts afresh.
TEST(DesignSession, ForgetsAFreedComponentsKeptValues) {
  auto form = NewSampleForm();
  ReadComponentText(kDelphiForm, form.get(), Session());
  auto* panel = ObjectAs<TUnknownComponent>(form->FindComponent("Panel1"));
  TObject::Free(form->FindComponent("List1"));
  auto* list = New<TListView>(form.get());
  list->SetName("List1");
  list->SetParent(panel);
  const std::string text = WriteComponentText(form.get());
  EXPECT_THAT(text, testing::Not(HasSubstr("GridLines")));
  EXPECT_THAT(text, testing::Not(HasSubstr("List1Change")));
  EXPECT_THAT(text,
              HasSubstr(CRLF("    Anchors = [akLeft, akTop]\n    object List1: TListView\n")));
}

// A form whose class has a field for a component: the reader binds the field, and when the
// component is freed in the session the field lets go of it, so the writer reads no freed
// memory (it read the freed component's name through the field).
class TFieldForm : public TForm {
  DECLARE_CLASS(TFieldForm, TForm)

 public:
  TFieldForm() : TForm(nullptr, CreateNew) {}
  TListView* List1 = nullptr;
};
const TPropInfo kFieldFormProps[] = {
    Published<&TFieldForm::List1, &TFieldForm::List1>("List1"),
};
IMPLEMENT_CLASS_PROPS(TFieldForm, kFieldFormProps);

TEST(DesignSession, AFreedComponentLeavesTheFormsFieldEmpty) {
  const std::string text = CRLF(
      "object Form1: TFieldForm\n"
      "  object List1: TListView\n"
      "    Left = 8\n"
      "  end\n"
      "  object List2: TListView\n"
      "    Left = 16\n"
      "  end\n"
      "end\n");
  std::unique_ptr<TFieldForm, void (*)(TFieldForm*)> form(New<TFieldForm>(),
                                                          [](TFieldForm* f) { TObject::Free(f); });
  ReadComponentText(text, form.get(), Session());
  ASSERT_NE(form->List1, nullptr);
  EXPECT_EQ(form->List1, form->FindComponent("List1"));
  TObject::Free(form->List1);
  EXPECT_EQ(form->List1, nullptr);
  EXPECT_EQ(WriteComponentText(form.get()), CRLF("object Form1: TFieldForm\n"
                                                 "  object List2: TListView\n"
                                                 "    Left = 16\n"
                                                 "  end\n"
                                                 "end\n"));
}

// A collection given twice is read once; the second stays as read (it freed the items
// the first made, whose records the session still held).
TEST(DesignSession, ReadsACollectionOnce) {
  const std::string text = CRLF(
      "object Form1: TSampleForm\n"
      "  object Thing1: TSampleThing\n"
      "    Items = <\n"
      "      item\n"
      "        Caption = 'kept'\n"
      "      end>\n"
      "    Items = <\n"
      "      item\n"
      "      end>\n"
      "  end\n"
      "end\n");
  auto form = NewSampleForm();
  ReadComponentText(text, form.get(), Session());
  auto* thing = ObjectAs<TSampleThing>(form->FindComponent("Thing1"));
  ASSERT_EQ(thing->Items->Count(), 1);
  EXPECT_EQ(static_cast<TSampleItem*>(thing->Items->Items(0))->Caption, "kept");
  EXPECT_EQ(WriteComponentText(form.get()), text);
}

// Pictures of an older file (hex text in ImageData) stay as they were until the session
// changes them; then the bitmap strip takes their place.
TEST(DesignSession, KeepsOlderPicturesUntilTheyChange) {
  const std::string text = CRLF(
      "object Form1: TSampleForm\n"
      "  object Images: TImageList\n"
      "    Width = 1\n"
      "    Height = 1\n"
      "    ImageData = 'FF000000'\n"
      "  end\n"
      "end\n");
  auto form = NewSampleForm();
  ReadComponentText(text, form.get(), Session());
  EXPECT_EQ(WriteComponentText(form.get()), text);
  auto* images = ObjectAs<TImageList>(form->FindComponent("Images"));
  ASSERT_EQ(images->Count(), 1);
  images->AddFilled(0xFFFFFFFF);
  EXPECT_EQ(WriteComponentText(form.get()),
            CRLF("object Form1: TSampleForm\n"
                 "  object Images: TImageList\n"
                 "    Width = 1\n"
                 "    Height = 1\n"
                 "    Bitmap = {\n"
                 "      494C5331010000000100000002000000FF000000FFFFFFFF}\n"
                 "  end\n"
                 "end\n"));
}

// A value that follows from another (a font's Size from its Height) is written only where
// the file had it, and then as it is now, so it cannot undo a change of the other.
TEST(DesignSession, WritesAFollowingValueWhereTheFileHadIt) {
  const std::string text = CRLF(
      "object Form1: TSampleForm\n"
      "  Font.Height = -11\n"
      "  Font.Size = 8\n"
      "end\n");
  auto form = NewSampleForm();
  ReadComponentText(text, form.get(), Session());
  EXPECT_EQ(WriteComponentText(form.get()), text);
  form->Font()->SetHeight(-16);
  const std::string saved = WriteComponentText(form.get());
  EXPECT_THAT(saved, HasSubstr(CRLF("  Font.Height = -16\n  Font.Size = ")));
  auto again = NewSampleForm();
  ReadComponentText(saved, again.get(), Session());
  EXPECT_EQ(again->Font()->Height(), -16);
  auto fresh = NewSampleForm();
  fresh->Font()->SetHeight(-16);
  EXPECT_THAT(WriteComponentText(fresh.get()), testing::Not(HasSubstr("Font.Size")));
}

TEST(DesignSession, KeepsTheLineEndingsOfTheFile) {
  auto form = NewSampleForm();
  ReadComponentText(kLazarusForm, form.get(), Session());
  auto* added = New<TSampleThing>(form.get());
  added->SetName("Thing9");
  added->Count = 1;
  const std::string text = WriteComponentText(form.get());
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_THAT(text, HasSubstr("  object Thing9: TSampleThing\n    Count = 1\n  end\nend\n"));
}

TEST(DesignSession, StrictReadingStaysTheDefault) {
  auto form = NewSampleForm();
  try {
    ReadComponentText(kLazarusForm, form.get());
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_THAT(e.Message(), HasSubstr("line 1, column 1: Form2: the form file holds a TForm2"));
  }
  std::string known = kLazarusForm;
  known.replace(known.find("TForm2"), 6, "TSampleForm");
  try {
    ReadComponentText(known, form.get());
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_THAT(e.Message(),
                HasSubstr("line 5, column 3: Form2.Position: Property Position does not exist"));
  }
  try {
    ReadComponentText("object F: TSampleForm\n  object Memo1: TMemo\n  end\nend\n", form.get());
    FAIL() << "no error";
  } catch (const EClassNotFound& e) {
    EXPECT_THAT(e.Message(), HasSubstr("line 2, column 3: Class TMemo not found"));
  }
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_EQ(FormClassName(form.get()), "TSampleForm");
}

TEST(DesignSession, ABadFileIsStillAnErrorAndLeavesNothing) {
  auto form = NewSampleForm();
  std::string bad = kDelphiForm;
  bad.replace(bad.find("Ratio = 1.5E+02"), 15, "Ratio = 1.5E+02)");
  TReadOptions options = Session();
  options.FileName = "Unit1.dfm";
  try {
    ReadComponentText(bad, form.get(), options);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Unit1.dfm:42:20: property name expected but ')' found");
  }
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_EQ(FormClassName(form.get()), "TSampleForm");
}

}  // namespace
