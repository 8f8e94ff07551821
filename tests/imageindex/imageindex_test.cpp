// The image-index property editor as the IDE uses it: the real CVCommonLibD10D loaded by
// the host, its editor made by the host's inspector for a designer's selection, and what it
// lists, stores, measures and draws on a recording canvas.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>

#include "CVCommonLibD10/CVCommonTypes.h"
#include "editors/CVCommonImageIndexProperty.h"
#include "ide.h"
#include "rtl/sysutils.h"
#include "support/designed_form.h"
#include "vcl/imglist.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The directory is fixed at build time by a macro; SetUp loads the default packages from it for
// each test.
const std::filesystem::path kBin = IDE_BIN_DIR;

// --- fixture classes --------------------------------------------------------------------

// Publishes an image index and nothing that holds an image list.
class TPlainItem : public TComponent {
  DECLARE_CLASS(TPlainItem, TComponent)
 public:
  using TComponent::TComponent;
  TPlainItem() = default;
  // The type, not the property's name, is what the package's editor is registered for. The start
  // value -1 names no picture.
  TCommonImageIndexInteger ImageIndex = -1;
  // A plain int beside the image index, used to show that ordinary integers keep their own editor.
  int Tag = 0;
};

// Publishes an image list after an integer and another component reference.
class THolder : public TPlainItem {
  DECLARE_CLASS(THolder, TPlainItem)
 public:
  using TPlainItem::TPlainItem;
  THolder() = default;
  // Published ahead of Images, so a search that stopped at the first component reference would end
  // here and miss the list.
  TComponent* Buddy = nullptr;
  TImageList* Images = nullptr;
};

// Two image-list properties; the first published one counts.
class TTwoLists : public TPlainItem {
  DECLARE_CLASS(TTwoLists, TPlainItem)
 public:
  using TPlainItem::TPlainItem;
  TTwoLists() = default;
  // Declared with the base class TCustomImageList, so the search has to accept that type as well
  // as TImageList.
  TCustomImageList* First = nullptr;
  TImageList* Second = nullptr;
};

// A persistent that is not a component: its owner comes only through GetOwner.
class TOwnedThing : public TPersistent {
  DECLARE_CLASS(TOwnedThing, TPersistent)
 public:
  TCommonImageIndexInteger ImageIndex = 0;
  TPersistent* OwnerObject = nullptr;

 protected:
  TPersistent* GetOwner() override { return OwnerObject; }
};

constinit const TPropInfo kPlainProps[] = {
    PublishedImageIndex<&TPlainItem::ImageIndex, &TPlainItem::ImageIndex>("ImageIndex"),
    Published<&TPlainItem::Tag, &TPlainItem::Tag>("Tag"),
};
// The table holds what THolder adds; ImageIndex and Tag come from the ancestor's table. The order
// of entries is the published order, which puts Buddy before Images.
constinit const TPropInfo kHolderProps[] = {
    Published<&THolder::Buddy, &THolder::Buddy>("Buddy"),
    Published<&THolder::Images, &THolder::Images>("Images"),
};
// First must stay ahead of Second here: the FirstOfTwo cases below depend on this order.
constinit const TPropInfo kTwoListsProps[] = {
    Published<&TTwoLists::First, &TTwoLists::First>("First"),
    Published<&TTwoLists::Second, &TTwoLists::Second>("Second"),
};
constinit const TPropInfo kOwnedThingProps[] = {
    PublishedImageIndex<&TOwnedThing::ImageIndex, &TOwnedThing::ImageIndex>("ImageIndex"),
};
IMPLEMENT_CLASS_PROPS(TPlainItem, kPlainProps);
IMPLEMENT_CLASS_PROPS(THolder, kHolderProps);
IMPLEMENT_CLASS_PROPS(TTwoLists, kTwoListsProps);
IMPLEMENT_CLASS_PROPS(TOwnedThing, kOwnedThingProps);

// An image list whose painting fails.
class TBrokenImageList : public TImageList {
  DECLARE_CLASS(TBrokenImageList, TImageList)
 public:
  using TImageList::TImageList;
  TBrokenImageList() = default;

 protected:
  // Throws in place of painting, so a test can see what an editor still draws after the failure
  // and whether the exception gets through.
  void DoDraw(int, TCanvas*, int, int, int, bool) override {
    throw EInvalidOperation("image list cannot paint");
  }
};
IMPLEMENT_CLASS(TBrokenImageList);

// --- the fixture ------------------------------------------------------------------------

class ImageIndexEditor : public testing::Test {
 protected:
  // Loading the packages registers the property editors, so it has to happen before a test asks
  // the inspector for one.
  void SetUp() override { ide.LoadDefaultPackages(kBin); }
  // Members are destroyed in reverse order, the form before the IDE. The inspector therefore lets
  // go of the designer here, while the form still exists.
  void TearDown() override { ide.inspector().SetDesigner(nullptr); }

  // Makes a square-sized list owned by the form's root unless another owner is given. Picture i is
  // filled with 0xFF000000 + i, so no two pictures of a list are alike. A count of 0 gives an
  // empty list, which is not the same as having no list.
  TImageList* List(int count, int size = 16, TComponent* owner = nullptr) {
    auto* list = new TImageList(owner ? owner : root);
    list->SetWidth(size);
    list->SetHeight(size);
    for (int i = 0; i < count; ++i) list->AddFilled(0xFF000000u + static_cast<std::uint32_t>(i));
    return list;
  }
  // Passing null gives an object that publishes an image-list property with nothing in it, a case
  // the owner walk treats differently from an object without such a property.
  THolder* Holder(TImageList* images, TComponent* owner = nullptr) {
    auto* h = new THolder(owner ? owner : root);
    h->Images = images;
    return h;
  }
  TPlainItem* Plain(TComponent* owner = nullptr) { return new TPlainItem(owner ? owner : root); }

  void Select(const std::vector<TPersistent*>& objects) { form.Select(objects); }

  // Makes a new editor for the current selection on each call, so Select has to come first. The
  // caller must hold the returned pointer for as long as it uses the editor.
  IntfPtr<TPropertyEditor> Editor() { return ide.inspector().MakeEditor("ImageIndex"); }
  // Gives the concrete class behind the interface so that tests can call its methods directly. The
  // raw pointer adds no reference; the interface pointer passed in is what keeps the editor alive.
  TCommonImageIndexProperty* Cast(const IntfPtr<TPropertyEditor>& e) {
    auto* p = ObjectAs<TCommonImageIndexProperty>(e.get());
    EXPECT_NE(p, nullptr);
    return p;
  }
  TCustomImageList* SelectionList() {
    // Held in a local so that the editor lives until GetImageList has returned.
    IntfPtr<TPropertyEditor> e = Editor();
    return Cast(e)->GetImageList();
  }

  // The order of these three members matters: the form is built on the IDE, and root is read from
  // the finished form.
  host::Ide ide;
  testsupport::DesignedForm form{ide};
  TComponent* root = form.Root;
};

TEST_F(ImageIndexEditor, InspectorUsesThePackagesEditorWithItsAttributes) {
  // The list-view package registers the common package's class for every image index.
  const auto* reg = ide.registries().PropertyEditors.Find(&TCommonImageIndexIntegerTypeInfo,
                                                          ClassOf<THolder>(), "ImageIndex");
  // Fatal on failure, because the lines below read through the pointer.
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg->EditorClass, TPropertyEditorClass::Of<TCommonImageIndexProperty>());
  ASSERT_NE(reg->Package, nullptr);
  EXPECT_EQ(reg->Package->Name, "LumoListviewD10D");
  Select({Holder(List(3))});
  IntfPtr<TPropertyEditor> e = Editor();
  EXPECT_EQ(e->ClassName(), "TCommonImageIndexProperty");
  EXPECT_EQ(ide.inspector().Attributes("ImageIndex").Value(), 137);
  // The inspector's custom drawing of rows and of drop-down entries rests on these two interfaces,
  // so the editor has to answer for both.
  EXPECT_TRUE(Supports<ICustomPropertyDrawing>(e));
  EXPECT_TRUE(Supports<ICustomPropertyListDrawing>(e));
  // A plain integer of the same object keeps the platform's integer editor.
  auto rows = ide.inspector().Rows();
  std::map<std::string, std::string> editors;
  // Keyed by property name, so the checks below do not depend on the order of the rows.
  for (const auto& r : rows) editors[r.Name] = r.EditorClass;
  EXPECT_EQ(editors["ImageIndex"], "TCommonImageIndexProperty");
  EXPECT_EQ(editors["Tag"], "TIntegerProperty");
  EXPECT_EQ(editors["Images"], "TComponentProperty");
}

// --- finding the image list ------------------------------------------------------------

// One level of an owner chain, from the selected object up.
enum Level { kPlain, kThing, kHolderA, kHolderB, kHolderEmpty, kTwoFirstA, kTwoFirstEmpty };
struct WalkCase {
  const char* name;
  std::vector<Level> chain;  // chain[0] is selected, chain[i + 1] owns chain[i]
  char expected;             // 'A', 'B' or 0 for none
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// bytes of the struct.
void PrintTo(const WalkCase& c, std::ostream* os) {
  *os << c.name;
}

class OwnerWalk : public ImageIndexEditor, public testing::WithParamInterface<WalkCase> {};

// The search goes from the selected object up through its owners and ends at the first one that
// publishes an image-list property, even when that property is null. Null there means no list, not
// a reason to look further up.
TEST_P(OwnerWalk, NearestDeclaringObjectDecides) {
  // The lists differ in length, 3 against 2, so the number of values offered also tells which one
  // was found.
  TImageList* a = List(3);
  TImageList* b = List(2);
  const auto& chain = GetParam().chain;
  // Built from the top down, so each level has its owner when it is made.
  TComponent* owner = root;
  TPersistent* selected = nullptr;
  // A persistent that is not a component has no owning component to free it, so the test holds it
  // itself.
  std::unique_ptr<TOwnedThing> thing;
  // Walks the chain from its last element to its first. For {kPlain, kHolderA} the holder is made
  // under root first, then the plain item under the holder, and the plain item ends up selected.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // Stays null for kThing, which cannot own components; that case sets the selection itself and
    // leaves the owner unchanged.
    TComponent* made = nullptr;
    switch (*it) {
      case kPlain:
        made = Plain(owner);
        break;
      case kHolderA:
        made = Holder(a, owner);
        break;
      case kHolderB:
        made = Holder(b, owner);
        break;
      case kHolderEmpty:
        made = Holder(nullptr, owner);
        break;
      case kTwoFirstA:
      case kTwoFirstEmpty: {
        auto* two = new TTwoLists(owner);
        two->First = *it == kTwoFirstA ? a : nullptr;
        // Set in both cases, so a search that went on past an empty First would find list B and
        // fail the test.
        two->Second = b;
        made = two;
        break;
      }
      case kThing:
        // The loop runs backwards, so chain[0] is the last step; this check holds exactly there.
        ASSERT_EQ(it + 1, chain.rend()) << "a non-component can only be the selected object";
        thing = std::make_unique<TOwnedThing>();
        thing->OwnerObject = owner;
        selected = thing.get();
        break;
    }
    if (made) {
      owner = made;
      selected = made;
    }
  }
  Select({selected});
  TCustomImageList* expected = GetParam().expected == 'A'   ? a
                               : GetParam().expected == 'B' ? b
                                                            : nullptr;
  EXPECT_EQ(SelectionList(), expected);
  // The drop-down must agree with the list found: three values for A, two for B and none without a
  // list.
  EXPECT_EQ(ide.inspector().Values("ImageIndex").size(), expected ? expected->Count() : 0u);
}

// Each name becomes part of a test name, so it has to be unique and made of letters and digits. In
// EmptyOwnPropertyStops list A is one owner up and would be found if a null property did not end
// the walk.
INSTANTIATE_TEST_SUITE_P(
    Table, OwnerWalk,
    testing::Values(WalkCase{"OwnList", {kHolderA, kHolderB}, 'A'},
                    WalkCase{"OwnersList", {kPlain, kHolderA}, 'A'},
                    WalkCase{"NearestOwnerOfSeveral", {kPlain, kPlain, kHolderB, kHolderA}, 'B'},
                    WalkCase{"EmptyOwnPropertyStops", {kHolderEmpty, kHolderA}, 0},
                    WalkCase{"EmptyOwnerPropertyStops", {kPlain, kHolderEmpty, kHolderA}, 0},
                    WalkCase{"NoListAnywhere", {kPlain, kPlain}, 0},
                    WalkCase{"FirstOfTwoProperties", {kTwoFirstA}, 'A'},
                    WalkCase{"FirstOfTwoEvenWhenEmpty", {kTwoFirstEmpty, kHolderA}, 0},
                    WalkCase{"OwnerThroughGetOwner", {kThing, kPlain, kHolderB}, 'B'}),
    [](const auto& info) { return std::string(info.param.name); });

// The string describes a selection in order: "-AA" is a plain item followed by two holders of list
// A.
struct SelectionCase {
  const char* name;
  std::string yields;  // per selected object: 'A', 'B' or '-' for none
  char expected;
};
void PrintTo(const SelectionCase& c, std::ostream* os) {
  *os << c.name;
}

class SelectionAgreement : public ImageIndexEditor,
                           public testing::WithParamInterface<SelectionCase> {};

// Order matters. Objects without a list are passed over until one has a list, so "-AA" gives A;
// after that, an object with no list or another one leaves the selection without any, so "A-" and
// "AB" give none.
TEST_P(SelectionAgreement, AllObjectsThatHaveAListMustShareIt) {
  TImageList* a = List(3);
  TImageList* b = List(2);
  std::vector<TPersistent*> selection;
  for (char c : GetParam().yields)
    selection.push_back(c == 'A'   ? Holder(a)
                        : c == 'B' ? Holder(b)
                                   : static_cast<TComponent*>(Plain()));
  Select(selection);
  TCustomImageList* expected = GetParam().expected == 'A' ? a : nullptr;
  EXPECT_EQ(SelectionList(), expected);
  // A is the one list a case can expect here, hence the fixed count of three.
  EXPECT_EQ(ide.inspector().Values("ImageIndex").size(), expected ? 3u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, SelectionAgreement,
                         testing::Values(SelectionCase{"NoneThenSame", "-AA", 'A'},
                                         SelectionCase{"ListThenNone", "A-", 0},
                                         SelectionCase{"TwoLists", "AB", 0},
                                         SelectionCase{"SameList", "AA", 'A'},
                                         SelectionCase{"NoLists", "--", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A descendant's ExtractImageList is what every operation uses.
class TFixedListProperty : public TCommonImageIndexProperty {
  DECLARE_CLASS(TFixedListProperty, TCommonImageIndexProperty)
 public:
  // Static because the inspector creates the editor from its class, which leaves the test no
  // instance to configure. It has to be set before the editor is used.
  static inline TCustomImageList* Fixed = nullptr;
  // Ignores the object it is asked about and reports the question as settled, so neither the
  // selection's own list nor its owners count.
  bool ExtractImageList(TPersistent*, TCustomImageList*& imageList) override {
    imageList = Fixed;
    return true;
  }
};
IMPLEMENT_CLASS(TFixedListProperty);

TEST_F(ImageIndexEditor, DescendantExtractImageListChangesEveryOperation) {
  TFixedListProperty::Fixed = List(2, 8);
  // Registered after the packages and for THolder's ImageIndex in particular, this editor is used
  // in place of the package's.
  RegisterPropertyEditor(&TCommonImageIndexIntegerTypeInfo, ClassOf<THolder>(), "ImageIndex",
                         TPropertyEditorClass::Of<TFixedListProperty>());
  // The holder's own list has five pictures, so two values in the drop-down can come from nowhere
  // but the fixed list.
  Select({Holder(List(5))});
  EXPECT_EQ(Editor()->ClassName(), "TFixedListProperty");
  EXPECT_THAT(ide.inspector().Values("ImageIndex"), ElementsAre("0", "1"));
  TCanvas canvas;
  // The last argument is the selected entry; -1 selects none.
  auto entries = ide.inspector().DrawDropDown("ImageIndex", &canvas, 0, 0, 50, -1);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Rect.Height(), 17);  // the fixed list's 8 + 4, raised to 17
}

// --- values -----------------------------------------------------------------------------

TEST_F(ImageIndexEditor, ValuesAreTheIndexesOfTheList) {
  THolder* h = Holder(List(3));
  Select({h});
  EXPECT_THAT(ide.inspector().Values("ImageIndex"), ElementsAre("0", "1", "2"));
  h->Images = nullptr;  // nothing cached: the next query sees the change
  EXPECT_THAT(ide.inspector().Values("ImageIndex"), IsEmpty());
  // A list without pictures offers the same as no list: nothing to choose.
  h->Images = List(0);
  EXPECT_THAT(ide.inspector().Values("ImageIndex"), IsEmpty());
}

// The inspector shows blank text when the selected objects disagree, while the editor itself still
// answers with the first object's value. Drawing code that asks the editor alone would show "2"
// for a selection that holds 2 and -1.
TEST_F(ImageIndexEditor, ValueTextAndDisagreeingSelection) {
  THolder* x = Holder(List(3));
  THolder* y = Holder(x->Images);
  x->ImageIndex = 2;
  y->ImageIndex = -1;
  Select({x});
  EXPECT_EQ(ide.inspector().Value("ImageIndex"), "2");
  Select({y});
  EXPECT_EQ(ide.inspector().Value("ImageIndex"), "-1");
  Select({x, y});
  EXPECT_EQ(ide.inspector().Value("ImageIndex"), "");
  EXPECT_EQ(Editor()->GetValue(), "2");  // the first object's value
}

struct SetCase {
  const char* text;
  std::int64_t stored;  // expected in every selected object
};

// The text is not checked against the list: 5 is stored although there are three pictures, and -1
// is stored as it stands. A leading blank is allowed, and "$10" is Pascal hexadecimal for 16.
TEST_F(ImageIndexEditor, SetValueStoresAnyIntegerIntoEverySelectedObject) {
  TImageList* list = List(3);
  THolder* x = Holder(list);
  THolder* y = Holder(list);
  Select({x, y});
  const SetCase cases[] = {{"5", 5}, {"-1", -1}, {"0", 0}, {" 2", 2}, {"$10", 16}};
  int modified = form.ModifiedCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ide.inspector().SetValue("ImageIndex", c.text);
    EXPECT_EQ(x->ImageIndex, c.stored);
    EXPECT_EQ(y->ImageIndex, c.stored);
    // One edit counts as one modification, however many objects it writes to.
    EXPECT_EQ(form.ModifiedCount(), ++modified);
  }
}

struct BadTextCase {
  const char* text;
  const char* message;
};

TEST_F(ImageIndexEditor, TextThatIsNotANumberReachesTheInspectorAsTheIntegerEditorsError) {
  THolder* x = Holder(List(3));
  // A start value other than 0, so a failed conversion that stored a zero would be noticed.
  x->ImageIndex = 1;
  Select({x});
  const int modified = form.ModifiedCount();
  // The last text is a well-formed number too large for 32 bits, so it fails the range check and
  // not the conversion, with a different message.
  const BadTextCase cases[] = {
      {"abc", "'abc' is not a valid integer value"},
      {"", "'' is not a valid integer value"},
      {"1.5", "'1.5' is not a valid integer value"},
      {"99999999999", "Value must be between -2147483648 and 2147483647"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ide.inspector().SetValue("ImageIndex", c.text);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(x->ImageIndex, 1);
  }
  // The loop above catches the base class; these two lines pin the exact types, one for text that
  // is no number and one for a number out of range.
  EXPECT_THROW(ide.inspector().SetValue("ImageIndex", "abc"), EConvertError);
  EXPECT_THROW(ide.inspector().SetValue("ImageIndex", "99999999999"), EPropertyError);
  // None of the refused edits may mark the form as modified.
  EXPECT_EQ(form.ModifiedCount(), modified);
}

// --- measuring --------------------------------------------------------------------------

TEST_F(ImageIndexEditor, MeasuresEntries) {
  THolder* h = Holder(nullptr);
  Select({h});
  TCanvas canvas;
  // The expected sizes below are built on this text height, so a different font metric should stop
  // the test here.
  ASSERT_EQ(canvas.TextHeight("M"), 13);
  struct HeightCase {
    std::optional<int> imageHeight;
    int incoming;
    int expected;
  };
  // The incoming height is replaced, not added to. With a list the result is picture height + 4,
  // but at least text height + 4: 8 gives 12, raised to 17; 16 gives 20; 32 gives 36. Without a
  // list it is 20.
  for (const HeightCase& c : {HeightCase{std::nullopt, 5, 20}, HeightCase{8, 99, 17},
                              HeightCase{16, 0, 20}, HeightCase{32, 13, 36}}) {
    SCOPED_TRACE(c.imageHeight.value_or(-1));
    h->Images = c.imageHeight ? List(1, *c.imageHeight) : nullptr;
    int height = c.incoming;
    IntfPtr<TPropertyEditor> e = Editor();
    Cast(e)->ListMeasureHeight("0", &canvas, height);
    EXPECT_EQ(height, c.expected);
  }
  // The width grows by the text height of 13 and is at least 17: 0 gives 17 and 100 gives 113. The
  // list left from the loop is 32 pixels wide and does not enter into it.
  for (auto [incoming, expected] : {std::pair{0, 17}, std::pair{100, 113}}) {
    int width = incoming;
    IntfPtr<TPropertyEditor> e = Editor();
    Cast(e)->ListMeasureWidth("anything", &canvas, width);
    EXPECT_EQ(width, expected);
  }
  EXPECT_TRUE(canvas.Calls().empty());
}

// --- drawing ----------------------------------------------------------------------------

std::vector<TCanvasCall> After(const TCanvas& canvas, std::size_t from) {
  // Returns a copy, so the result outlives a later ClearCalls. The start index must not exceed the
  // number of recorded calls.
  return {canvas.Calls().begin() + static_cast<std::ptrdiff_t>(from), canvas.Calls().end()};
}

TEST_F(ImageIndexEditor, ListDrawValueDrawsCellPictureAndShiftedText) {
  TImageList* list = List(3);
  Select({Holder(list)});
  TCanvas canvas;
  // Pen and brush get different colours so that a pen switched to the brush colour, and switched
  // back, shows in the recorded calls.
  canvas.Pen()->SetColor(clRed);
  canvas.Brush()->SetColor(clYellow);
  IntfPtr<TPropertyEditor> e = Editor();
  Cast(e)->ListDrawValue("2", &canvas, Rect(10, 20, 110, 40), false);

  const auto& calls = canvas.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Op, TCanvasOp::Rectangle);
  // The picture's cell is 16 + 4 = 20 wide, from 10 to 30, and as high as the entry. The picture
  // sits 2 pixels in, and the text takes what is left from 30 on.
  EXPECT_EQ(calls[0].Rect, Rect(10, 20, 30, 40));
  EXPECT_EQ(calls[0].PenColor, clYellow);  // no visible border
  EXPECT_EQ(calls[0].BrushColor, clYellow);
  EXPECT_EQ(calls[1].Op, TCanvasOp::Image);
  EXPECT_EQ(calls[1].Source, list);
  EXPECT_EQ(calls[1].Pos, Point(12, 22));
  EXPECT_EQ(calls[1].Index, 2);
  EXPECT_EQ(calls[1].Overlay, 0);
  EXPECT_TRUE(calls[1].Enabled);
  EXPECT_EQ(calls[2].Op, TCanvasOp::TextRect);
  EXPECT_EQ(calls[2].Rect, Rect(30, 20, 110, 40));
  EXPECT_EQ(calls[2].Text, "2");
  EXPECT_EQ(calls[2].PenColor, clRed);  // colours put back before the text
  EXPECT_EQ(canvas.Pen()->Color(), clRed);
  EXPECT_EQ(canvas.Brush()->Color(), clYellow);
}

TEST_F(ImageIndexEditor, ListDrawValueWithoutPictureDrawsTextOverTheWholeRect) {
  THolder* h = Holder(List(3));
  Select({h});
  struct Case {
    const char* text;
    bool withList;
  };
  // Four ways to have no picture: text that is no number, a negative index, no list, and empty
  // text. In each the text gets the whole rectangle, with no cell and no indent.
  for (const Case& c : {Case{"x", true}, Case{"-1", true}, Case{"1", false}, Case{"", true}}) {
    SCOPED_TRACE(c.text);
    h->Images = c.withList ? List(3) : nullptr;
    TCanvas canvas;
    IntfPtr<TPropertyEditor> e = Editor();
    Cast(e)->ListDrawValue(c.text, &canvas, Rect(10, 20, 110, 40), true);
    ASSERT_EQ(canvas.Calls().size(), 1u);
    EXPECT_EQ(canvas.Calls()[0].Op, TCanvasOp::TextRect);
    EXPECT_EQ(canvas.Calls()[0].Rect, Rect(10, 20, 110, 40));
    EXPECT_EQ(canvas.Calls()[0].Text, c.text);
  }
}

TEST_F(ImageIndexEditor, IndexBeyondTheListStillGetsTheCellAndShiftedText) {
  Select({Holder(List(3))});
  TCanvas canvas;
  IntfPtr<TPropertyEditor> e = Editor();
  // Index 7 is past the three pictures, yet it is a valid number and a list exists, so the cell is
  // drawn and the text moves right by 16 + 4 = 20. Just the image call is absent.
  Cast(e)->ListDrawValue("7", &canvas, Rect(0, 0, 100, 20), false);
  std::vector<TCanvasOp> ops;
  for (const auto& c : canvas.Calls()) ops.push_back(c.Op);
  EXPECT_THAT(ops, ElementsAre(TCanvasOp::Rectangle, TCanvasOp::TextRect));
  EXPECT_EQ(canvas.Calls()[1].Rect.Left, 20);
}

TEST_F(ImageIndexEditor, PaintFailureStillDrawsTheTextAndReachesTheInspector) {
  auto* broken = new TBrokenImageList(root);
  broken->AddFilled(0xFF0000FFu);
  THolder* h = Holder(nullptr);
  h->Images = broken;
  // The drop-down would reach the failing picture anyway, but the row needs an index that names
  // one.
  h->ImageIndex = 0;
  Select({h});
  TCanvas canvas;
  canvas.Pen()->SetColor(clRed);
  const std::size_t before = canvas.Calls().size();
  // The exception has to arrive, and the text has to be drawn before it does: the editor finishes
  // the entry even though the picture failed.
  EXPECT_THROW(ide.inspector().DrawDropDown("ImageIndex", &canvas, 0, 0, 80, 0), EInvalidOperation);
  auto calls = After(canvas, before);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().Op, TCanvasOp::TextRect);
  EXPECT_EQ(calls.back().Text, "0");
  // The text keeps its place beside the picture's cell, 16 + 4, although the picture could not be
  // painted.
  EXPECT_EQ(calls.back().Rect.Left, 20);

  canvas.ClearCalls();
  // The same rule on the other path, where the value cell of a row is drawn instead of a drop-down
  // entry.
  EXPECT_THROW(ide.inspector().DrawRow("ImageIndex", &canvas, Rect(0, 0, 80, 18),
                                       Rect(80, 0, 200, 18), false),
               EInvalidOperation);
  ASSERT_FALSE(canvas.Calls().empty());
  EXPECT_EQ(canvas.Calls().back().Op, TCanvasOp::TextRect);
  EXPECT_EQ(canvas.Calls().back().Text, "0");
}

struct RowCase {
  const char* name;
  int imageHeight;  // 0: no image list
  bool differ;
  bool picture;
};
void PrintTo(const RowCase& c, std::ostream* os) {
  *os << c.name;
}

class RowPaint : public ImageIndexEditor, public testing::WithParamInterface<RowCase> {};

// The value cell shows a picture when the objects agree and the list fits the 18-pixel row: a
// height of 16 is drawn, 17 is not. Otherwise the default drawing puts the text alone into the
// cell.
TEST_P(RowPaint, PictureOnlyForAnAgreedValueAndASmallList) {
  const RowCase& c = GetParam();
  TImageList* list = c.imageHeight ? List(3, c.imageHeight) : nullptr;
  THolder* x = Holder(list);
  THolder* y = Holder(list);
  x->ImageIndex = 1;
  y->ImageIndex = c.differ ? 2 : 1;
  Select({x, y});
  TCanvas canvas;
  const TRect name = Rect(0, 0, 80, 18);
  const TRect value = Rect(80, 0, 200, 18);
  ide.inspector().DrawRow("ImageIndex", &canvas, name, value, false);

  // The name cell: the inspector's fill, then the default name text.
  const auto& calls = canvas.Calls();
  // Two fills, the name text and at least one call for the value; the indexing below relies on
  // them.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[1].Op, TCanvasOp::TextRect);
  EXPECT_EQ(calls[1].Text, "ImageIndex");
  EXPECT_EQ(calls[1].Pos, Point(2, 1));
  // Calls 0 to 2 are the name cell's fill, its text and the value cell's fill, so the editor's own
  // drawing starts at 3.
  auto valueCalls = After(canvas, 3);  // after the value cell's fill
  std::vector<TCanvasOp> ops;
  for (const auto& call : valueCalls) ops.push_back(call.Op);
  if (c.picture) {
    EXPECT_THAT(ops, ElementsAre(TCanvasOp::Rectangle, TCanvasOp::Image, TCanvasOp::TextRect));
    EXPECT_EQ(valueCalls[1].Pos, Point(82, 2));
    EXPECT_EQ(valueCalls[1].Index, 1);
    // The text starts after the picture's cell: 80 + 16 + 4 = 100 for the larger list and 80 + 8 +
    // 4 = 92 for the smaller.
    EXPECT_EQ(valueCalls[2].Rect, Rect(80 + c.imageHeight + 4, 0, 200, 18));
    EXPECT_EQ(valueCalls[2].Text, "1");
  } else {
    EXPECT_THAT(ops, ElementsAre(TCanvasOp::TextRect));
    EXPECT_EQ(valueCalls[0].Pos, Point(81, 1));
    // Objects that disagree show blank text here, not the first object's value.
    EXPECT_EQ(valueCalls[0].Text, c.differ ? "" : "1");
  }
}

// The table feeds each TEST_P of RowPaint, including the one that follows it, so a new case must
// hold for both.
INSTANTIATE_TEST_SUITE_P(Table, RowPaint,
                         testing::Values(RowCase{"Picture16", 16, false, true},
                                         RowCase{"Picture8", 8, false, true},
                                         RowCase{"ValuesDiffer", 16, true, false},
                                         RowCase{"NoList", 0, false, false},
                                         RowCase{"ListTooTall", 17, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// PropDrawValue hands its entry drawing the selected flag set, whatever flag the row has:
// the value text is highlighted exactly when the row shows a picture.
TEST_P(RowPaint, TheValueIsDrawnAsASelectedEntryWhateverTheRowsFlag) {
  const RowCase& c = GetParam();
  TImageList* list = c.imageHeight ? List(3, c.imageHeight) : nullptr;
  THolder* x = Holder(list);
  THolder* y = Holder(list);
  x->ImageIndex = 1;
  y->ImageIndex = c.differ ? 2 : 1;
  Select({x, y});
  for (const bool rowSelected : {false, true}) {
    SCOPED_TRACE(rowSelected ? "row selected" : "row not selected");
    // A new canvas for each pass, so that the value's calls start at index 3 again and the colours
    // are back at their defaults.
    TCanvas canvas;
    ide.inspector().DrawRow("ImageIndex", &canvas, Rect(0, 0, 80, 18), Rect(80, 0, 200, 18),
                            rowSelected);
    auto valueCalls = After(canvas, 3);  // after the value cell's fill
    ASSERT_FALSE(valueCalls.empty());
    const TCanvasCall& text = valueCalls.back();
    EXPECT_EQ(text.Op, TCanvasOp::TextRect);
    EXPECT_EQ(text.BrushColor, c.picture ? clHighlight : clWindow);
    EXPECT_EQ(text.FontColor, c.picture ? clHighlightText : clWindowText);
    // The picture's cell keeps the value cell's background.
    if (c.picture) {
      EXPECT_EQ(valueCalls[0].BrushColor, clWindow);
    }
  }
}

// ListDrawValue hands the selected flag on as it came in, with a picture or without.
struct FlagCase {
  const char* name;
  const char* text;
  bool withList;
  bool selected;
};
void PrintTo(const FlagCase& c, std::ostream* os) {
  *os << c.name;
}

class EntryFlag : public ImageIndexEditor, public testing::WithParamInterface<FlagCase> {};

// The highlight belongs to the text alone. The cell and the picture are drawn first on the
// caller's background, and the caller's colours are back once the entry is done.
TEST_P(EntryFlag, TheTextIsHighlightedExactlyWhenTheEntryIsSelected) {
  const FlagCase& c = GetParam();
  Select({Holder(c.withList ? List(3) : nullptr)});
  TCanvas canvas;
  canvas.Brush()->SetColor(clWindow);
  canvas.Font()->SetColor(clWindowText);
  IntfPtr<TPropertyEditor> e = Editor();
  Cast(e)->ListDrawValue(c.text, &canvas, Rect(0, 0, 100, 20), c.selected);
  const auto& calls = canvas.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().Op, TCanvasOp::TextRect);
  EXPECT_EQ(calls.back().BrushColor, c.selected ? clHighlight : clWindow);
  EXPECT_EQ(calls.back().FontColor, c.selected ? clHighlightText : clWindowText);
  // Stops before the last call, which is the text checked above. Entries without a picture have
  // just that one call, so the loop does nothing for them.
  for (std::size_t i = 0; i + 1 < calls.size(); ++i)
    EXPECT_EQ(calls[i].BrushColor, clWindow) << CanvasOpName(calls[i].Op);
  EXPECT_EQ(canvas.Brush()->Color(), clWindow);
  EXPECT_EQ(canvas.Font()->Color(), clWindowText);
}

INSTANTIATE_TEST_SUITE_P(Table, EntryFlag,
                         testing::Values(FlagCase{"PictureSelected", "2", true, true},
                                         FlagCase{"PictureNotSelected", "2", true, false},
                                         FlagCase{"TextOnlySelected", "x", true, true},
                                         FlagCase{"TextOnlyNotSelected", "x", true, false},
                                         FlagCase{"NoListSelected", "1", false, true},
                                         FlagCase{"NoListNotSelected", "1", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageIndexEditor, DropDownStacksMeasuredEntriesAndHighlightsTheSelectedOne) {
  TImageList* list = List(3);
  Select({Holder(list)});
  TCanvas canvas;
  // Entries start at (5, 50), are 40 wide, and entry 1 is the selected one.
  auto entries = ide.inspector().DrawDropDown("ImageIndex", &canvas, 5, 50, 40, 1);
  ASSERT_EQ(entries.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[static_cast<std::size_t>(i)].Value, IntToStr(i));
    // Each entry is as high as it was measured, 16 + 4 = 20, and starts where the one before ends:
    // entry 1 covers 70 to 90.
    EXPECT_EQ(entries[static_cast<std::size_t>(i)].Rect, Rect(5, 50 + 20 * i, 45, 70 + 20 * i));
  }
  // Counts the pictures and serves as the index of the entry the next picture belongs to, since
  // entries are drawn from top to bottom.
  int images = 0;
  for (const auto& call : canvas.Calls()) {
    if (call.Op != TCanvasOp::Image) continue;
    EXPECT_EQ(call.Pos, Point(7, 52 + 20 * images));
    // Here the selected entry's picture does lie on the highlight: the brush already has that
    // colour when the editor starts on the entry, and the picture's cell keeps the background it
    // is given.
    EXPECT_EQ(call.BrushColor, images == 1 ? clHighlight : clWindow);
    ++images;
  }
  EXPECT_EQ(images, 3);
}

}  // namespace
