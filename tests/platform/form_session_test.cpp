// Design sessions: any user's form opens and nothing of it is lost. Unknown classes become
// stand-ins, unknown properties, events and references stay as read, and saving writes
// every value the session did not change with its own text, in both dialects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>

#include "form_test_classes.h"
#include "rtl/sysutils.h"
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
  TFormDocument doc;
  ReadComponentText(*f.Text, form.get(), Session(), doc);
  EXPECT_EQ(doc.FileClassName(), f.FileClass);
  const std::string saved = WriteComponentText(form.get(), doc);
  EXPECT_EQ(saved, *f.Text);
  // And the saved file opens to the same again.
  auto again = NewSampleForm();
  TFormDocument againDoc;
  ReadComponentText(saved, again.get(), Session(), againDoc);
  EXPECT_EQ(WriteComponentText(again.get(), againDoc), saved);
  EXPECT_EQ(again->ComponentCount(), form->ComponentCount());
}

INSTANTIATE_TEST_SUITE_P(Dialects, NoOpSession,
                         testing::Values(SessionFile{"Dfm", &kDelphiForm, "TForm1"},
                                         SessionFile{"Lfm", &kLazarusForm, "TForm2"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DesignSession, MakesStandInsAndSetsWhatItKnows) {
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(kDelphiForm, form.get(), Session(), doc);
  EXPECT_EQ(form->Left(), 16);
  EXPECT_EQ(form->Caption(), "Caf\xC3\xA9 \xE2\x98\xBA and more");  // #233 is U+00E9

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
  EXPECT_EQ(list->Columns()->Items(0)->Caption(),
            "Nam\xC3\xA9");  // a code-page byte read as its character

  auto* thing = ObjectAs<TSampleThing>(form->FindComponent("Thing1"));
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->Count, 12);
  EXPECT_EQ(thing->Blob, "\xCA\xFE");
  thing->OnClick(thing);
  EXPECT_EQ(form->Clicks, 1);
  // The frame owns what it holds.
  EXPECT_EQ(form->FindComponent("Button2"), nullptr);
  EXPECT_NE(ObjectAs<TUnknownComponent>(form->FindComponent("Frame11")->FindComponent("Button2")),
            nullptr);
}

// What a session changes is written anew; everything else keeps its text and place.
TEST(DesignSession, WritesWhatChangedAndKeepsTheRest) {
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(kDelphiForm, form.get(), Session(), doc);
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
  // What the session set goes in the published order among what the file has.
  replace("        item\n          Width = 60\n",
          "        item\n          Caption = 'Size'\n          Width = 60\n");
  replace("    Count = 00012\n", "    Count = 13\n");
  replace("    Options = [soThree,soOne]\n",
          "    Options = [soThree,soOne]\n    Caption = 'new'\n");
  const std::size_t grid = expected.find(CRLF("  object Grid1"));
  const std::size_t label = expected.find(CRLF("  inherited Label1"));
  expected.erase(grid, label - grid);
  replace("      CAFE}\n  end\n",
          "      CAFE}\n  end\n  object Thing9: TSampleThing\n"
          "    Flag = True\n  end\n");
  EXPECT_EQ(WriteComponentText(form.get(), doc), expected);
}

// A component freed in the session takes what was kept of it along: a new one of the same
// name and class starts afresh.
TEST(DesignSession, ForgetsAFreedComponentsKeptValues) {
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(kDelphiForm, form.get(), Session(), doc);
  auto* panel = ObjectAs<TUnknownComponent>(form->FindComponent("Panel1"));
  TObject::Free(form->FindComponent("List1"));
  auto* list = New<TListView>(form.get());
  list->SetName("List1");
  list->SetParent(panel);
  const std::string text = WriteComponentText(form.get(), doc);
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
  TFormDocument doc;
  ReadComponentText(text, form.get(), Session(), doc);
  ASSERT_NE(form->List1, nullptr);
  EXPECT_EQ(form->List1, form->FindComponent("List1"));
  TObject::Free(form->List1);
  EXPECT_EQ(form->List1, nullptr);
  EXPECT_EQ(WriteComponentText(form.get(), doc), CRLF("object Form1: TFieldForm\n"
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
  TFormDocument doc;
  ReadComponentText(text, form.get(), Session(), doc);
  auto* thing = ObjectAs<TSampleThing>(form->FindComponent("Thing1"));
  ASSERT_EQ(thing->Items->Count(), 1);
  EXPECT_EQ(static_cast<TSampleItem*>(thing->Items->Items(0))->Caption, "kept");
  EXPECT_EQ(WriteComponentText(form.get(), doc), text);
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
  TFormDocument doc;
  ReadComponentText(text, form.get(), Session(), doc);
  EXPECT_EQ(WriteComponentText(form.get(), doc), text);
  auto* images = ObjectAs<TImageList>(form->FindComponent("Images"));
  ASSERT_EQ(images->Count(), 1);
  images->AddFilled(0xFFFFFFFF);
  EXPECT_EQ(WriteComponentText(form.get(), doc),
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
  TFormDocument doc;
  ReadComponentText(text, form.get(), Session(), doc);
  EXPECT_EQ(WriteComponentText(form.get(), doc), text);
  form->Font()->SetHeight(-16);
  const std::string saved = WriteComponentText(form.get(), doc);
  EXPECT_THAT(saved, HasSubstr(CRLF("  Font.Height = -16\n  Font.Size = ")));
  auto again = NewSampleForm();
  TFormDocument againDoc;
  ReadComponentText(saved, again.get(), Session(), againDoc);
  EXPECT_EQ(again->Font()->Height(), -16);
  auto fresh = NewSampleForm();
  fresh->Font()->SetHeight(-16);
  EXPECT_THAT(WriteComponentText(fresh.get()), testing::Not(HasSubstr("Font.Size")));
}

TEST(DesignSession, KeepsTheLineEndingsOfTheFile) {
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(kLazarusForm, form.get(), Session(), doc);
  auto* added = New<TSampleThing>(form.get());
  added->SetName("Thing9");
  added->Count = 1;
  const std::string text = WriteComponentText(form.get(), doc);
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
}

TEST(DesignSession, ABadFileIsStillAnErrorAndLeavesNothing) {
  auto form = NewSampleForm();
  std::string bad = kDelphiForm;
  bad.replace(bad.find("Ratio = 1.5E+02"), 15, "Ratio = 1.5E+02)");
  TReadOptions options = Session();
  options.FileName = "Unit1.dfm";
  TFormDocument doc;
  try {
    ReadComponentText(bad, form.get(), options, doc);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Unit1.dfm:42:20: property name expected but ')' found");
  }
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_EQ(doc.Root(), nullptr);
  EXPECT_EQ(doc.FileClassName(), "");
}

// The document is the session's: it serves the root it was read into, a later read
// replaces it, and it empties when its root goes.
TEST(DesignSession, TheDocumentBelongsToTheRootItWasReadInto) {
  const std::string first = "object Form2: TForm2\n  Caption = 'one'\n  Left = 00007\nend\n";
  const std::string second = "object Form3: TForm3\n  Left = $10\nend\n";
  const std::string anew = CRLF("object Form2: TSampleForm\n  Left = 7\n  Caption = 'one'\nend\n");
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(first, form.get(), Session(), doc);
  EXPECT_EQ(doc.Root(), form.get());
  EXPECT_EQ(doc.FileClassName(), "TForm2");

  // Another root read strictly, or written with this document, is written anew.
  auto other = NewSampleForm();
  ReadComponentText("object Other: TSampleForm\n  Left = 00007\nend\n", other.get());
  EXPECT_EQ(WriteComponentText(other.get(), doc),
            CRLF("object Other: TSampleForm\n  Left = 7\nend\n"));
  EXPECT_EQ(WriteComponentText(form.get()), anew);

  // Moved, as a session holding it by value may be, it still serves its root.
  TFormDocument held = std::move(doc);
  EXPECT_EQ(WriteComponentText(form.get(), held), first);

  auto again = NewSampleForm();
  ReadComponentText(second, again.get(), Session(), held);
  EXPECT_EQ(held.FileClassName(), "TForm3");
  EXPECT_EQ(WriteComponentText(again.get(), held), second);
  EXPECT_EQ(WriteComponentText(form.get(), held), anew);

  again.reset();
  EXPECT_EQ(held.Root(), nullptr);
  EXPECT_EQ(held.FileClassName(), "");
  // A document outliving its root, and a root outliving its document, are both safe.
  TFormDocument last;
  ReadComponentText(first, form.get(), Session(), last);
  last.Clear();
  EXPECT_EQ(WriteComponentText(form.get(), last), anew);
}

// --- frames: an inline frame owns what it holds, and its `inherited X` names its own X

// A component by its owners' names from the form down: "Frame21.Panel1".
TComponent* Owned(TComponent* root, std::string_view path) {
  TComponent* c = root;
  while (c && !path.empty()) {
    const std::size_t dot = path.find('.');
    c = c->FindComponent(path.substr(0, dot));
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return c;
}

struct FramePlace {
  const char* Path;              // by owners' names
  const char* Parent = nullptr;  // the control it sits in, when it is one
  bool Missing = false;          // no component has that path
};
struct FrameShape {
  const char* Name;
  std::string Text;
  std::vector<FramePlace> Places;
};
void PrintTo(const FrameShape& s, std::ostream* os) {
  *os << s.Name;
}

const FrameShape kFrameShapes[] = {
    {"FormThenFrame",
     CRLF("object Form1: TForm1\n"
          "  Caption = 'A'\n"
          "  object Panel1: TPanel\n"
          "    Width = 10\n"
          "    object Frame11: TFrame1\n"
          "      Width = 20\n"
          "    end\n"
          "  end\n"
          "  inline Frame21: TFrame2\n"
          "    Left = 5\n"
          "    inherited Panel1: TPanel\n"
          "      Width = 30\n"
          "    end\n"
          "  end\n"
          "end\n"),
     {{"Panel1", "Form1"},
      {"Panel1.Frame11", nullptr, true},
      {"Frame11", "Panel1"},
      {"Frame21", "Form1"},
      {"Frame21.Panel1", "Frame21"}}},
    {"FrameThenForm",
     CRLF("object Form1: TForm1\n"
          "  inline Frame21: TFrame2\n"
          "    inherited Label1: TLabel\n"
          "      Caption = 'in frame'\n"
          "    end\n"
          "  end\n"
          "  object Label1: TLabel\n"
          "    Caption = 'on form'\n"
          "  end\n"
          "end\n"),
     {{"Frame21.Label1", "Frame21"}, {"Label1", "Form1"}}},
    {"TwoFramesOneInnerName",
     CRLF("object Form1: TForm1\n"
          "  inline FrameA: TFrame2\n"
          "    inherited Panel1: TPanel\n"
          "      Width = 1\n"
          "    end\n"
          "  end\n"
          "  inline FrameB: TFrame2\n"
          "    Top = 50\n"
          "    inherited Panel1: TPanel\n"
          "      Width = 2\n"
          "    end\n"
          "  end\n"
          "end\n"),
     {{"FrameA.Panel1", "FrameA"}, {"FrameB.Panel1", "FrameB"}}},
    {"FormsXHoldsTheFrame",
     CRLF("object Form1: TForm1\n"
          "  object Panel1: TPanel\n"
          "    Width = 10\n"
          "    inline Frame11: TFrame1\n"
          "      inherited Panel1: TPanel\n"
          "        Width = 40\n"
          "        inherited Button1: TButton\n"
          "          Caption = 'in'\n"
          "        end\n"
          "      end\n"
          "    end\n"
          "  end\n"
          "end\n"),
     {{"Panel1", "Form1"},
      {"Frame11", "Panel1"},
      {"Frame11.Panel1", "Frame11"},
      {"Frame11.Button1", "Panel1"}}},
    // Known classes in a frame, one of them named like a component of the form, and
    // references from the frame to what it holds.
    {"KnownComponentsInAFrame",
     CRLF("object Form1: TForm1\n"
          "  object Thing1: TSampleThing\n"
          "    Count = 1\n"
          "  end\n"
          "  inline Frame21: TFrame2 [1]\n"
          "    Tag = 4\n"
          "    inherited Thing1: TSampleThing\n"
          "      Count = 2\n"
          "      Buddy = Thing2\n"
          "    end\n"
          "    inherited Thing2: TSampleThing\n"
          "      Caption = 'second'\n"
          "    end\n"
          "  end\n"
          "  object Thing3: TSampleThing\n"
          "    Buddy = Thing1\n"
          "  end\n"
          "end\n"),
     {{"Thing1", nullptr}, {"Frame21.Thing1", nullptr}, {"Frame21.Thing2", nullptr}}},
};

class FrameSession : public testing::TestWithParam<FrameShape> {};

TEST_P(FrameSession, OpensAndSavesEveryBlockWhereItStood) {
  const FrameShape& shape = GetParam();
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(shape.Text, form.get(), Session(), doc);
  for (const FramePlace& p : shape.Places) {
    TComponent* c = Owned(form.get(), p.Path);
    if (p.Missing) {
      EXPECT_EQ(c, nullptr) << p.Path;
      continue;
    }
    ASSERT_NE(c, nullptr) << p.Path;
    if (p.Parent) {
      auto* control = ObjectAs<TControl>(c);
      ASSERT_NE(control, nullptr) << p.Path;
      ASSERT_NE(control->Parent(), nullptr) << p.Path;
      EXPECT_EQ(control->Parent()->Name(), p.Parent) << p.Path;
    }
  }
  EXPECT_EQ(WriteComponentText(form.get(), doc), shape.Text);
  auto again = NewSampleForm();
  TFormDocument againDoc;
  ReadComponentText(shape.Text, again.get(), Session(), againDoc);
  EXPECT_EQ(WriteComponentText(again.get(), againDoc), shape.Text);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FrameSession, testing::ValuesIn(kFrameShapes),
                         [](const auto& info) { return std::string(info.param.Name); });

// An edit of a component a frame holds is written in the frame's block; the form's
// component of the same name stays as read, and references still name the frame's.
TEST(Frames, WritesAFramesComponentInItsBlock) {
  const FrameShape& shape = kFrameShapes[4];
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(shape.Text, form.get(), Session(), doc);
  auto* inner = ObjectAs<TSampleThing>(Owned(form.get(), "Frame21.Thing1"));
  auto* second = ObjectAs<TSampleThing>(Owned(form.get(), "Frame21.Thing2"));
  auto* outer = ObjectAs<TSampleThing>(Owned(form.get(), "Thing1"));
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, outer);
  EXPECT_EQ(inner->Count, 2);
  EXPECT_EQ(outer->Count, 1);
  EXPECT_EQ(inner->Buddy, second);
  EXPECT_EQ(ObjectAs<TSampleThing>(Owned(form.get(), "Thing3"))->Buddy, outer);

  inner->Count = 7;
  std::string expected = shape.Text;
  const std::string from = CRLF("      Count = 2\n");
  expected.replace(expected.find(from), from.size(), CRLF("      Count = 7\n"));
  EXPECT_EQ(WriteComponentText(form.get(), doc), expected);

  // A frame's component that goes takes only its own block along.
  inner->Buddy = nullptr;
  TObject::Free(second);
  std::string without = expected;
  const std::string block =
      CRLF("    inherited Thing2: TSampleThing\n      Caption = 'second'\n    end\n");
  without.erase(without.find(block), block.size());
  const std::string buddy = CRLF("      Buddy = Thing2\n");
  without.erase(without.find(buddy), buddy.size());
  EXPECT_EQ(WriteComponentText(form.get(), doc), without);
}

// Strictly read, an `inherited X` a frame does not hold is an error naming X.
TEST(Frames, StrictReadingWantsTheFramesOwnComponent) {
  auto form = NewSampleForm();
  try {
    ReadComponentText(CRLF("object Form1: TSampleForm\n"
                           "  object Thing1: TSampleThing\n"
                           "  end\n"
                           "  inline Frame1: TSampleThing\n"
                           "    inherited Thing1: TSampleThing\n"
                           "    end\n"
                           "  end\n"
                           "end\n"),
                      form.get());
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_THAT(e.Message(), HasSubstr("line 5, column 5: no inherited component Thing1"));
  }
  EXPECT_EQ(form->ComponentCount(), 0);
}

}  // namespace

namespace {

// --- what an untouched save keeps: the layout of known collections and child indexes

struct KeptLayout {
  const char* Name;
  std::string Text;
};
void PrintTo(const KeptLayout& k, std::ostream* os) {
  *os << k.Name;
}

const KeptLayout kKeptLayouts[] = {
    {"BlanksAfterTheOpeningAndItemEnds", CRLF("object Form1: TSampleForm\n"
                                              "  object List1: TListView\n"
                                              "    Columns = <  \n"
                                              "      item \n"
                                              "        Caption = 'A'\n"
                                              "      end  \n"
                                              "      item\n"
                                              "        Width = 60\n"
                                              "      end> \n"
                                              "  end\n"
                                              "end\n")},
    {"ClosingOnALineOfItsOwn",
     "object Form1: TSampleForm\n"
     "  object List1: TListView\n"
     "    Columns = <\n"
     "      item\n"
     "        Caption = 'A'\n"
     "      end\n"
     "      item\n"
     "        Width = 60\n"
     "      end\n"
     "    >\n"
     "  end\n"
     "end\n"},
    {"ChildIndexWithoutABlank", CRLF("object Form1: TSampleForm\n"
                                     "  inherited Label1: TLabel[0]\n"
                                     "    Caption = 'Hi'\n"
                                     "  end\n"
                                     "  object List1: TListView [1]\n"
                                     "  end\n"
                                     "end\n")},
};

class KeptLayoutSession : public testing::TestWithParam<KeptLayout> {};

TEST_P(KeptLayoutSession, SavesUntouchedTextByteForByte) {
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(GetParam().Text, form.get(), Session(), doc);
  EXPECT_EQ(WriteComponentText(form.get(), doc), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeptLayoutSession, testing::ValuesIn(kKeptLayouts),
                         [](const auto& info) { return std::string(info.param.Name); });

// An item the session adds or changes is written the IDE's way; the others keep theirs.
TEST(KeptLayout, AnAddedItemIsWrittenAnewAndTheRestKeepTheirText) {
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(kKeptLayouts[1].Text, form.get(), Session(), doc);
  auto* list = ObjectAs<TListView>(form->FindComponent("List1"));
  ASSERT_NE(list, nullptr);
  list->Columns()->Add()->SetCaption("C");
  EXPECT_EQ(WriteComponentText(form.get(), doc),
            "object Form1: TSampleForm\n"
            "  object List1: TListView\n"
            "    Columns = <\n"
            "      item\n"
            "        Caption = 'A'\n"
            "      end\n"
            "      item\n"
            "        Width = 60\n"
            "      end\n"
            "      item\n"
            "        Caption = 'C'\n"
            "      end>\n"
            "  end\n"
            "end\n");
}

}  // namespace

namespace {

// A control the session drops is written with its place and size, even where they are a
// fresh control's own; a property it sets goes among the file's in published order.
TEST(SessionEdits, ADroppedControlIsWrittenWithItsPlaceAndSize) {
  const std::string text = CRLF(
      "object Form1: TSampleForm\n"
      "  object Thing1: TSampleThing\n"
      "    Count = 1\n"
      "    OnClick = Clicked\n"
      "  end\n"
      "end\n");
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(text, form.get(), Session(), doc);
  auto* list = New<TListView>(form.get());
  list->SetName("ListView1");
  list->SetParent(form.get());
  auto* fresh = New<TListView>();
  list->SetBounds(8, 16, fresh->Width(), fresh->Height());
  const std::string size = "    Width = " + IntToStr(fresh->Width()) +
                           "\n    Height = " + IntToStr(fresh->Height()) + "\n";
  TObject::Free(fresh);
  auto* thing = ObjectAs<TSampleThing>(form->FindComponent("Thing1"));
  thing->Title = "set";
  thing->Flag = true;
  EXPECT_EQ(WriteComponentText(form.get(), doc), CRLF("object Form1: TSampleForm\n"
                                                      "  object Thing1: TSampleThing\n"
                                                      "    Count = 1\n"
                                                      "    Flag = True\n"
                                                      "    Title = 'set'\n"
                                                      "    OnClick = Clicked\n"
                                                      "  end\n"
                                                      "  object ListView1: TListView\n"
                                                      "    Left = 8\n"
                                                      "    Top = 16\n" +
                                                      size +
                                                      "  end\n"
                                                      "end\n"));
}

}  // namespace

namespace {

// --- text outside ASCII, in the dialect of the file

struct DialectCase {
  const char* Name;
  const char* FileName;
  std::string Text;     // Thing1's Caption is 'Gr'#252'e'
  const char* Written;  // its line once the session sets it to "Größe ☺"
};
void PrintTo(const DialectCase& c, std::ostream* os) {
  *os << c.Name;
}

std::string ThingForm(const std::string& title, bool crlf) {
  const std::string text =
      "object Form1: TSampleForm\n"
      "  object Thing1: TSampleThing\n"
      "    Caption = 'Gr'#252'e'\n" +
      title +
      "  end\n"
      "end\n";
  return crlf ? CRLF(text) : text;
}

const DialectCase kDialectCases[] = {
    {"DfmWithCodes", "Unit1.dfm", ThingForm("    Title = 'T'#246'ne'\n", true),
     "    Caption = 'Gr'#246#223'e '#9786\r\n"},
    {"DfmStoringCodePageBytes", "Unit1.dfm", ThingForm("    Title = 'caf\xE9'\n", true),
     "    Caption = 'Gr\xF6\xDF"
     "e '#9786\r\n"},
    {"DfmStoringUtf8", "Unit1.dfm", ThingForm("    Title = 'caf\xC3\xA9'\n", true),
     "    Caption = 'Gr\xC3\xB6\xC3\x9F"
     "e \xE2\x98\xBA'\r\n"},
    {"Lfm", "unit1.lfm", ThingForm("    Title = 'x'\n", false),
     "    Caption = 'Gr\xC3\xB6\xC3\x9F"
     "e \xE2\x98\xBA'\n"},
};

class DialectSession : public testing::TestWithParam<DialectCase> {};

TEST_P(DialectSession, KeepsWhatItReadAndWritesNewTextAsTheFileDoes) {
  const DialectCase& c = GetParam();
  auto form = NewSampleForm();
  TFormDocument doc;
  TReadOptions options = Session();
  options.FileName = c.FileName;
  ReadComponentText(c.Text, form.get(), options, doc);
  auto* thing = ObjectAs<TSampleThing>(form->FindComponent("Thing1"));
  ASSERT_NE(thing, nullptr);
  // #252 is ü in the IDE's files; the free Pascal IDE's codes are bytes.
  EXPECT_EQ(thing->Caption, std::string_view(c.FileName).ends_with(".lfm") ? "Gr\xFC"
                                                                             "e"
                                                                           : "Gr\xC3\xBC"
                                                                             "e");
  EXPECT_EQ(WriteComponentText(form.get(), doc), c.Text);

  thing->Caption =
      "Gr\xC3\xB6\xC3\x9F"
      "e \xE2\x98\xBA";
  const std::string saved = WriteComponentText(form.get(), doc);
  std::string expected = c.Text;
  const std::string eol = c.Text.find('\r') == std::string::npos ? "\n" : "\r\n";
  const std::string line = "    Caption = 'Gr'#252'e'" + eol;
  expected.replace(expected.find(line), line.size(), c.Written);
  EXPECT_EQ(saved, expected);
  auto again = NewSampleForm();
  TFormDocument againDoc;
  ReadComponentText(saved, again.get(), options, againDoc);
  EXPECT_EQ(ObjectAs<TSampleThing>(again->FindComponent("Thing1"))->Caption, thing->Caption);
}

INSTANTIATE_TEST_SUITE_P(Dialects, DialectSession, testing::ValuesIn(kDialectCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A wide string property takes the file's text character by character.
TEST(DialectSession, AWideStringTakesTheCharactersOfTheText) {
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(CRLF("object Form1: TSampleForm\n"
                         "  object Thing1: TSampleThing\n"
                         "    Hint = 'Gr'#252'e'\n"
                         "  end\n"
                         "end\n"),
                    form.get(), Session(), doc);
  auto* thing = ObjectAs<TSampleThing>(form->FindComponent("Thing1"));
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->Hint, u"Gr\u00FCe");
  thing->Hint = u"\u00E9t\u00E9";
  EXPECT_THAT(WriteComponentText(form.get(), doc), HasSubstr(CRLF("    Hint = #233't'#233\n")));
}

}  // namespace

namespace {

// Read strictly and written anew, a frame is still written as one, so what it holds
// reads back into it and not onto the form.
TEST(Frames, AFrameWrittenAnewStaysAFrame) {
  const std::string text = CRLF(
      "object Form1: TSampleForm\n"
      "  inline Frame1: TSampleThing\n"
      "    object Thing1: TSampleThing\n"
      "      Count = 1\n"
      "    end\n"
      "  end\n"
      "  object Thing1: TSampleThing\n"
      "    Count = 2\n"
      "  end\n"
      "end\n");
  auto form = NewSampleForm();
  ReadComponentText(text, form.get());
  EXPECT_EQ(WriteComponentText(form.get()), text);
}

}  // namespace

namespace {

// Two blocks for one component of one owner: the second would be lost on saving, so the
// session refuses the file, naming the place.
TEST(Frames, ASecondBlockForOneComponentIsRefused) {
  auto form = NewSampleForm();
  TFormDocument doc;
  try {
    ReadComponentText(CRLF("object Form1: TSampleForm\n"
                           "  inline Frame1: TFrame1\n"
                           "    inherited Thing1: TSampleThing\n"
                           "    end\n"
                           "    inherited Thing1: TSampleThing\n"
                           "      Count = 2\n"
                           "    end\n"
                           "  end\n"
                           "end\n"),
                      form.get(), Session(), doc);
    FAIL() << "no error";
  } catch (const EReadError& e) {
    EXPECT_THAT(e.Message(),
                HasSubstr("line 5, column 5: A component named Thing1 is given twice"));
  }
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_EQ(doc.Root(), nullptr);
}

// Raw bytes the code page has no character for are read as the control characters of their
// value, and stay so through a save.
TEST(DialectSession, ABytesTheCodePageLeavesOutStaysThroughASave) {
  const std::string text = CRLF(
      "object Form1: TSampleForm\n"
      "  object Thing1: TSampleThing\n"
      "    Caption = 'a\x8D"
      "b'\n"
      "  end\n"
      "end\n");
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(text, form.get(), Session(), doc);
  auto* thing = ObjectAs<TSampleThing>(form->FindComponent("Thing1"));
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->Caption,
            "a\xC2\x8D"
            "b");
  EXPECT_EQ(WriteComponentText(form.get(), doc), text);
  thing->Caption += "c";
  EXPECT_THAT(WriteComponentText(form.get(), doc), HasSubstr("    Caption = 'a\x8D"
                                                             "bc'\r\n"));
  EXPECT_THAT(WriteComponentText(form.get()), HasSubstr("    Caption = 'a'#141'bc'\r\n"));
}

// A session tells a value it changed from one it left by what it kept of each value read: a
// change in any byte of a string, or in any bit of a number, is written, and the rest of the
// file stays as read. The cases change the last byte of strings around eight-byte
// boundaries, and numbers in their low and high halves only.
struct ChangedValue {
  const char* Name;
  const char* Read;  // the property's line as the file has it
  void (*Change)(TSampleThing*);
  const char* Written;  // and as the session writes it after the change (none: the default)
};

void PrintTo(const ChangedValue& c, std::ostream* os) {
  *os << c.Name;
}

const ChangedValue kChangedValues[] = {
    // Back to the default: the line goes.
    {"EmptyString", "    Caption = 'x'\n", [](TSampleThing* t) { t->Caption.clear(); }, ""},
    {"TwoBytes", "    Caption = 'ab'\n", [](TSampleThing* t) { t->Caption[0] = 'b'; },
     "    Caption = 'bb'\n"},
    {"ThreeBytesInTheMiddle", "    Caption = 'abc'\n", [](TSampleThing* t) { t->Caption[1] = 'x'; },
     "    Caption = 'axc'\n"},
    {"FiveBytesInTheMiddle", "    Caption = 'abcde'\n",
     [](TSampleThing* t) { t->Caption[2] = 'x'; }, "    Caption = 'abxde'\n"},
    {"TwelveBytesInTheTail", "    Caption = 'abcdefghijkl'\n",
     [](TSampleThing* t) { t->Caption[9] = 'x'; }, "    Caption = 'abcdefghixkl'\n"},
    {"SwappedHalves", "    Caption = 'abcdefgh'\n",
     [](TSampleThing* t) { t->Caption = "efghabcd"; }, "    Caption = 'efghabcd'\n"},
    {"SevenBytes", "    Caption = 'abcdefg'\n", [](TSampleThing* t) { t->Caption[6] = 'h'; },
     "    Caption = 'abcdefh'\n"},
    {"EightBytes", "    Caption = 'abcdefgh'\n", [](TSampleThing* t) { t->Caption[7] = 'i'; },
     "    Caption = 'abcdefgi'\n"},
    {"NineBytes", "    Caption = 'abcdefghi'\n", [](TSampleThing* t) { t->Caption[8] = 'j'; },
     "    Caption = 'abcdefghj'\n"},
    {"SixteenBytes", "    Caption = 'abcdefghijklmnop'\n",
     [](TSampleThing* t) { t->Caption[15] = 'q'; }, "    Caption = 'abcdefghijklmnoq'\n"},
    {"ATrailingNul", "    Caption = 'abcdefgh'\n", [](TSampleThing* t) { t->Caption += '\0'; },
     "    Caption = 'abcdefgh'#0\n"},
    {"AWideString", "    Hint = 'Item 12345'\n", [](TSampleThing* t) { t->Hint.back() = u'6'; },
     "    Hint = 'Item 12346'\n"},
    {"LowBit", "    Count = 2\n", [](TSampleThing* t) { t->Count = 3; }, "    Count = 3\n"},
    {"SecondByte", "    Count = 1\n", [](TSampleThing* t) { t->Count = 257; }, "    Count = 257\n"},
    {"Negated", "    Count = 1\n", [](TSampleThing* t) { t->Count = -1; }, "    Count = -1\n"},
    {"HighHalf", "    Big = 4294967296\n", [](TSampleThing* t) { t->Big = 8589934592; },
     "    Big = 8589934592\n"},
    {"TopBit", "    Big = 1\n",
     [](TSampleThing* t) { t->Big = std::numeric_limits<std::int64_t>::min() + 1; },
     "    Big = -9223372036854775807\n"},
};

class ChangedValueSession : public testing::TestWithParam<ChangedValue> {};

TEST_P(ChangedValueSession, WritesTheChangeAndKeepsTheRest) {
  const ChangedValue& c = GetParam();
  auto file = [&](const char* line) {
    return CRLF(std::string("object Form1: TSampleForm\n  object Thing1: TSampleThing\n") +
                "    Modes = [soTwo,soOne]\n" + line + "    Title = 'Kept'#33\n  end\nend\n");
  };
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(file(c.Read), form.get(), Session(), doc);
  auto* thing = ObjectAs<TSampleThing>(form->FindComponent("Thing1"));
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(WriteComponentText(form.get(), doc), file(c.Read));
  c.Change(thing);
  EXPECT_EQ(WriteComponentText(form.get(), doc), file(c.Written));
}

INSTANTIATE_TEST_SUITE_P(Values, ChangedValueSession, testing::ValuesIn(kChangedValues),
                         [](const testing::TestParamInfo<ChangedValue>& i) {
                           return std::string(i.param.Name);
                         });

}  // namespace
