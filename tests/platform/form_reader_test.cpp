// The form reader: components by class name, properties through the published tables,
// references resolved after reading, events bound to the root's methods by name, and a
// clear error for anything it does not know.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "rtl/resources.h"
#include "vcl/comctrls.h"
#include "vcl/forms.h"
#include "vcl/streaming.h"

namespace {

// Feeds form text to ReadComponentText with a ready-made form as its root, then looks at what that
// form owns, holds and calls. TReaderForm is that root: the reader fills its List field and binds
// events to its two handlers through the tables after the class, and the handlers only count, so a
// test can tell that a bound event arrived. NewForm makes the root and frees it. Texts that must
// fail are checked for the error's kind and message, and for a form left empty. The last two tests
// leave form text aside and try the class registry and the lookup of a form's own resource.
class TReaderForm : public TForm {
  DECLARE_CLASS(TReaderForm, TForm)

 public:
  // CreateNew makes the form without looking for a resource of its class. This class has none, so
  // the plain way would throw as it does for TNoFileForm at the end.
  TReaderForm() : TForm(nullptr, CreateNew) {}
  void ListChanged(TObject*, TListItem*, TItemChange) { ++Changes; }
  void Clicked(TObject*) { ++Clicks; }
  TListView* List = nullptr;
  int Changes = 0;
  int Clicks = 0;
};

// The field serves as both getter and setter. The name must match the component's name in the
// text, since that is how the reader comes to store the list view in the field.
const TPropInfo kReaderFormProps[] = {
    Published<&TReaderForm::List, &TReaderForm::List>("List"),
};
// The names are what an event property gives in the text. An entry also carries its handler's
// signature, which is how OnChange = Clicked can be refused as a TNotifyEvent where a
// TLVChangeEvent is needed.
const TMethodEntry kReaderFormMethods[] = {
    PublishedMethod<&TReaderForm::ListChanged>("ListChanged"),
    PublishedMethod<&TReaderForm::Clicked>("Clicked"),
};
IMPLEMENT_CLASS_PROPS_METHODS(TReaderForm, kReaderFormProps, kReaderFormMethods);

// The form must end through TObject::Free, not a plain delete, so the pointer carries its own
// deleter. The lambda captures nothing and so converts to the function pointer in the type.
std::unique_ptr<TReaderForm, void (*)(TReaderForm*)> NewForm() {
  return {New<TReaderForm>(), [](TReaderForm* f) { TObject::Free(f); }};
}

TEST(FormReader, BuildsComponentsSetsPropertiesAndBindsEvents) {
  auto form = NewForm();
  // The order in the text matters: Bar names Pictures before Pictures exists, and List is aligned
  // before its columns are read. The form's 300 by 200 leaves a client area of 292 by 166 inside
  // the frame (8 across, 34 down). The tool bar gives no height and takes 29 at the top, so List
  // must span from 29 to 166.
  ReadComponentText(R"(object Editor: TReaderForm
  Width = 300
  Height = 200
  Caption = 'It''s a '#65'B' +
    'C'
  Color = clWindow
  Font.Name = 'Tahoma'
  Font.Height = -13
  object Bar: TToolBar
    Images = Pictures
    object Button: TToolButton
      Left = 5
      Style = tbsSeparator
      OnClick = Clicked
    end
  end
  object List: TListView
    Align = alClient
    ViewStyle = vsReport
    MultiSelect = True
    Columns = <
      item
        Caption = 'One'
        Width = 40
      end
      item
        Width = 60
      end>
    OnChange = ListChanged
  end
  object Pictures: TImageList
    Width = 2
    Height = 1
    ImageData = 'FF000000FFFFFFFF'
  end
end
)",
                    form.get());
  EXPECT_EQ(form->Name(), "Editor");
  // Quoted pieces, character codes and '+' join into one string: a doubled quote gives one quote,
  // #65 gives A, then B, and C comes from the next line.
  EXPECT_EQ(form->Caption(), "It's a ABC");
  EXPECT_EQ(form->Color(), clWindow);
  EXPECT_EQ(form->Font()->Name(), "Tahoma");
  EXPECT_EQ(form->Font()->Height(), -13);
  // Filled by the reader through the published List entry; nothing in the test assigns it. The
  // lines below dereference it, so a null has to stop the test here.
  ASSERT_NE(form->List, nullptr);
  EXPECT_EQ(form->List->Owner(), form.get());
  EXPECT_EQ(form->List->Parent(), form.get());
  EXPECT_EQ(form->List->ViewStyle(), vsReport);
  ASSERT_EQ(form->List->Columns()->Count(), 2);
  EXPECT_EQ(form->List->Columns()->Items(0)->Caption(), "One");
  EXPECT_EQ(form->List->Columns()->Items(1)->Width(), 60);
  // Aligned once read: the form's client area below the tool bar.
  EXPECT_EQ(form->List->BoundsRect(), Rect(0, 29, 292, 166));

  auto* bar = ObjectAs<TToolBar>(form->FindComponent("Bar"));
  auto* pictures = ObjectAs<TImageList>(form->FindComponent("Pictures"));
  ASSERT_TRUE(bar && pictures);
  EXPECT_EQ(bar->Images(), pictures);  // named before it was read
  EXPECT_EQ(pictures->Count(), 1);
  // Found from the form although it is nested in Bar: the root owns components at any depth, while
  // Parent follows the nesting.
  auto* button = ObjectAs<TToolButton>(form->FindComponent("Button"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Parent(), bar);
  EXPECT_TRUE(button->IsSeparator());
  // Called directly, as a click would call it, to show that the name in the text became a working
  // call on this form.
  button->OnClick(button);
  EXPECT_EQ(form->Clicks, 1);
  // Changes counts from the form's construction, so the total of 1 also shows that reading the
  // list view fired nothing.
  form->List->Items()->Add()->SetCaption("x");
  EXPECT_EQ(form->Changes, 1);
}

// An identifier is looked up among the property's enum values, a minus sign is part of the number,
// and $10 is hex for 16.
TEST(FormReader, SetsAndStringListsAndNumbersByKind) {
  auto form = NewForm();
  ReadComponentText(
      "object F: TReaderForm\n  FormStyle = fsStayOnTop\n  Left = -12\n"
      "  Top = $10\nend\n",
      form.get());
  EXPECT_EQ(form->FormStyle(), fsStayOnTop);
  EXPECT_EQ(form->Left(), -12);
  EXPECT_EQ(form->Top(), 16);
}

// Sizes at the ends of the integer range lay out without overflowing (the sum of two heights
// wrapped, and a control below them went to the top).
TEST(FormReader, LaysOutSizesAtTheEndsOfTheRange) {
  auto form = NewForm();
  ReadComponentText(
      "object F: TReaderForm\n  Height = 2147483647\n"
      "  object A: TToolBar\n    Align = alTop\n    Height = 2147483647\n  end\n"
      "  object B: TToolBar\n    Align = alTop\n    Height = 2147483647\n  end\n"
      "  object C: TToolBar\n    Align = alLeft\n    Width = -2147483648\n  end\n"
      "end\n",
      form.get());
  // Two heights of 2147483647 add up to 4294967294, which is -2 in 32 bits. The sum has to stop at
  // the largest int instead, which puts C at that top with no height left for it.
  auto* c = ObjectAs<TToolBar>(form->FindComponent("C"));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Top(), 2147483647);
  EXPECT_EQ(c->Height(), 0);
}

// A control of negative size takes no room where it is aligned: a tool bar at the bottom
// with a negative height sat below the form's edge, and the file it saved read back to
// another place.
TEST(FormReader, ANegativeSizeTakesNoRoomWhereItIsAligned) {
  auto form = NewForm();
  ReadComponentText(
      "object F: TReaderForm\n  Height = 200\n"
      "  object B: TToolBar\n    Align = alBottom\n    Height = -687994376\n  end\n"
      "  object R: TToolBar\n    Align = alRight\n    Width = -5\n  end\n"
      "end\n",
      form.get());
  // The height of 200 leaves a client height of 166, so B sits at 166 with height 0. Taking R's -5
  // as it stands would put its left edge 5 past the client width.
  auto* b = ObjectAs<TToolBar>(form->FindComponent("B"));
  auto* r = ObjectAs<TToolBar>(form->FindComponent("R"));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(b->Height(), 0);
  EXPECT_EQ(b->Top(), form->ClientHeight());
  EXPECT_EQ(r->Width(), 0);
  EXPECT_EQ(r->Left(), form->ClientWidth());
}

// One text the reader must refuse. ClassError picks the exception expected: EClassNotFound when
// true, EReadError when false.
struct BadForm {
  const char* Name;
  const char* Text;
  const char* Message;  // a part of the error text
  bool ClassError;
};
// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const BadForm& c, std::ostream* os) {
  *os << c.Name;
}

class FormReaderErrors : public testing::TestWithParam<BadForm> {};

// An exception of another type leaves both handlers and fails the test.
TEST_P(FormReaderErrors, NameWhatIsWrongAndLeaveNothingBehind) {
  const BadForm& c = GetParam();
  auto form = NewForm();
  try {
    ReadComponentText(c.Text, form.get());
    // FAIL returns from the test, so the checks for leftovers run only once an error was caught.
    FAIL() << "no error";
  } catch (const EClassNotFound& e) {
    EXPECT_TRUE(c.ClassError);
    EXPECT_THAT(e.Message(), testing::HasSubstr(c.Message));
  } catch (const EReadError& e) {
    EXPECT_FALSE(c.ClassError);
    EXPECT_THAT(e.Message(), testing::HasSubstr(c.Message));
  }
  // Some cases fail late: DuplicateName has already made its first List, and a bad reference can
  // show only when the component it names is looked up. What was made by then must go again, both
  // as owned components and as child controls.
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_EQ(form->ControlCount(), 0);
  // The flag marks a component still being read. It has to be cleared on the way out of an error
  // too, or the form would go on behaving as half loaded.
  EXPECT_FALSE(form->ComponentState().Contains(csLoading));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormReaderErrors,
    testing::Values(
        BadForm{"UnknownClass", "object F: TReaderForm\n object X: TNoSuchThing\n end\nend\n",
                "Class TNoSuchThing not found", true},
        BadForm{"UnknownProperty",
                "object F: TReaderForm\n object List: TListView\n  Colour = 1\n end\nend\n",
                "at line 3, column 3: List.Colour: Property Colour does not exist", false},
        BadForm{"UnknownNestedProperty", "object F: TReaderForm\n Font.Face = 'x'\nend\n",
                "Property Face does not exist", false},
        BadForm{"UnknownMethod",
                "object F: TReaderForm\n object List: TListView\n  OnChange = ListChangd\n "
                "end\nend\n",
                "Method ListChangd not found", false},
        BadForm{"MethodOfAnotherSignature",
                "object F: TReaderForm\n object List: TListView\n  OnChange = Clicked\n "
                "end\nend\n",
                "Method Clicked is a TNotifyEvent, not a TLVChangeEvent", false},
        BadForm{"UnknownComponentReference",
                "object F: TReaderForm\n object List: TListView\n  PopupMenu = Menu9\n "
                "end\nend\n",
                "Component Menu9 not found", false},
        BadForm{"ReferenceOfTheWrongClass",
                "object F: TReaderForm\n object List: TListView\n end\n object Bar: TToolBar\n "
                " Images = List\n end\nend\n",
                "TListView is not a TCustomImageList", false},
        BadForm{"UnknownEnumValue",
                "object F: TReaderForm\n object List: TListView\n  ViewStyle = vsGrid\n "
                "end\nend\n",
                "Invalid property value vsGrid", false},
        BadForm{"UnknownColour", "object F: TReaderForm\n Color = clPlaid\nend\n",
                "Invalid property value clPlaid", false},
        BadForm{"StringForANumber", "object F: TReaderForm\n Width = 'wide'\nend\n",
                "a string for a non-string property", false},
        BadForm{"BadPictures",
                "object F: TReaderForm\n object P: TImageList\n  ImageData = 'zz'\n end\nend\n",
                "P.ImageData: Invalid image data", false},
        BadForm{"AnotherRootClass", "object F: TToolBar\nend\n", "not a TReaderForm", false},
        BadForm{"MissingEnd", "object F: TReaderForm\n Width = 3\n", "'end' expected", false},
        BadForm{"ControlInANonControl",
                "object F: TReaderForm\n object P: TImageList\n  object List: TListView\n  "
                "end\n end\nend\n",
                "P is not a windowed control", false},
        BadForm{"CharacterCodeBeyondInt", "object F: TReaderForm\n Caption = #2147483648\nend\n",
                "line 2, column 12: character code #2147483648 is out of range", false},
        BadForm{"CharacterCodeBeyondInt64",
                "object F: TReaderForm\n Caption = #99999999999999999999999\nend\n",
                "is out of range", false},
        BadForm{"NumberBeyondInt64", "object F: TReaderForm\n Left = 99999999999999999999\nend\n",
                "is not a valid number", false},
        BadForm{"NumberBeyondItsProperty", "object F: TReaderForm\n Left = 4294967296\nend\n",
                "out of range", false},
        BadForm{"HexBeyondInt64", "object F: TReaderForm\n Left = $FFFFFFFFFFFFFFFFF\nend\n",
                "is not a valid number", false},
        BadForm{"HexBeyondInt64Max", "object F: TReaderForm\n Left = $8000000000000000\nend\n",
                "'$8000000000000000' is not a valid number", false},
        BadForm{"CollectionGivenTwice",
                "object F: TReaderForm\n object List: TListView\n  Columns = <\n   item\n   end>\n"
                "  Columns = <>\n end\nend\n",
                "line 6, column 3: List.Columns: The collection is given twice", false},
        BadForm{"ControlCharacter", "object F: TReaderForm\n Left = \x1b\nend\n",
                "line 2, column 9: property value expected but character #27 found", false},
        BadForm{"OddBinaryData", "object F: TReaderForm\n Left = {0A0}\nend\n",
                "line 2, column 9: binary data with an odd number of hex digits", false},
        BadForm{"BinaryForANumber", "object F: TReaderForm\n Left = {0A}\nend\n",
                "F.Left: Invalid property value: binary data for a property that holds none",
                false},
        BadForm{"UnclosedSet", "object F: TReaderForm\n FormStyle = [a\nend\n",
                "line 3, column 1: ']' expected but 'end' found", false},
        BadForm{"UnclosedCollection",
                "object F: TReaderForm\n object List: TListView\n  Columns = <\n   item\n",
                "line 5, column 1: 'end' expected but end of file found", false},
        BadForm{"NestingOfLists",
                "object F: TReaderForm\n Caption = ((((((((((((((((((((((((((((((((((((((((("
                "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
                "(((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((\n",
                "nested deeper than 256 levels", false},
        BadForm{"DuplicateName",
                "object F: TReaderForm\n object List: TListView\n end\n object List: TToolBar\n "
                "end\nend\n",
                "A component named List already exists", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Nesting is refused past the documented depth with a read error, long before the stack
// would run out (50,000 levels overflowed it).
TEST(FormReader, RefusesNestingDeeperThanTheLimit) {
  // The limit itself must still be read, and one level more must not. The root does not count as a
  // level, so the loop counts only the tool bars inside it.
  for (const int depth : {kMaxFormNesting, kMaxFormNesting + 1, 50000}) {
    std::string text = "object F: TReaderForm\n";
    // Numbered names keep the duplicate name error from coming before the nesting one.
    for (int i = 0; i < depth; ++i) text += "object B" + std::to_string(i) + ": TToolBar\n";
    for (int i = 0; i < depth; ++i) text += "end\n";
    text += "end\n";
    auto form = NewForm();
    if (depth <= kMaxFormNesting) {
      ReadComponentText(text, form.get());
      // However deep they sit, all the tool bars belong to the root, so its count equals the
      // depth.
      EXPECT_EQ(form->ComponentCount(), depth);
      continue;
    }
    // The inner handler checks the message and throws again, because EXPECT_THROW must still see
    // the exception to check its type.
    EXPECT_THROW(
        try { ReadComponentText(text, form.get()); } catch (const EReadError& e) {
          EXPECT_THAT(e.Message(), testing::HasSubstr("nested deeper than"));
          throw;
        },
        EReadError);
    EXPECT_EQ(form->ComponentCount(), 0);
  }
}

// Declaring a class does not register it: GetClass gives null for an unknown name, FindClass
// throws. Lookup ignores case. Unregistering by module takes TReaderForm out again and leaves
// TListView, so the registry ends as this test found it and other tests are not affected.
TEST(FormReader, ClassesComeAndGoWithTheirRegistration) {
  EXPECT_EQ(GetClass("TReaderForm"), nullptr);
  RegisterClass(ClassOf<TReaderForm>());
  EXPECT_EQ(FindClass("treaderform"), ClassOf<TReaderForm>());
  UnRegisterModuleClasses(HInstance());
  EXPECT_THROW(FindClass("TReaderForm"), EClassNotFound);
  EXPECT_EQ(GetClass("TListView"), ClassOf<TListView>());
}

// Does not pass CreateNew as TReaderForm does, so constructing it looks for a form resource.
class TNoFileForm : public TForm {
  DECLARE_CLASS(TNoFileForm, TForm)
};
IMPLEMENT_CLASS(TNoFileForm);

TEST(FormReader, AFormClassWithoutItsFormFileIsAnError) {
  try {
    // New is expected to throw, so Free is normally not reached; it releases the form if
    // construction succeeds, before FAIL reports that. The resource is looked up by the class name
    // in capitals.
    TObject::Free(New<TNoFileForm>());
    FAIL() << "no error";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(e.Message(), "Resource TNOFILEFORM not found");
  }
  TForm* plain = New<TForm>(nullptr);  // TForm itself needs none
  TObject::Free(plain);
}

}  // namespace
