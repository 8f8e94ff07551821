// The run-time library core: interfaces and their casts, virtual construction, published
// properties, string conversion and replacement, and the unit counters.
#include <gtest/gtest.h>

#include <ostream>

#include "rtl/classes.h"
#include "rtl/packages.h"
#include "rtl/resources.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"

namespace {

// Each interface names its parent and its own identifier. Queries compare identifiers and follow
// the parents, so every identifier in this group must be different.
struct IShape : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{11111111-2222-3333-4444-555555555555}")
  virtual int Sides() = 0;
};
// Its parent is IShape, so a class that lists only ISquare also answers a query for IShape.
struct ISquare : IShape {
  DECLARE_INTERFACE_ID(IShape, "{11111111-2222-3333-4444-666666666666}")
  virtual int Edge() = 0;
};
struct INamed : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{11111111-2222-3333-4444-777777777777}")
  virtual std::string Title() = 0;
};
// No class here implements it, which makes it the target for casts that must fail.
struct IUnrelated : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{11111111-2222-3333-4444-888888888888}")
};

// Counts destructor runs, since a destroyed object cannot be asked. Reset it before use, as it
// outlives a single test.
int gDestroyed = 0;

// Implements two separate interface branches in one object, so a cast from IShape to INamed has to
// go through the object and cannot follow parents alone.
class TSquare : public TImplements<TInterfacedObject, ISquare, INamed> {
  DECLARE_CLASS(TSquare, TInterfacedObject)
 public:
  ~TSquare() override { ++gDestroyed; }
  int Sides() override { return 4; }
  int Edge() override { return 2; }
  std::string Title() override { return "square"; }
};
IMPLEMENT_CLASS(TSquare);

TEST(Interfaces, QueryWalksParentsAndCountsReferences) {
  gDestroyed = 0;
  {
    TSquare* object = New<TSquare>();
    EXPECT_EQ(object->RefCount(), 0);  // constructed, not yet referenced
    IntfPtr<ISquare> sq = AsIntf<ISquare>(object);
    // The reference must point at the ISquare part of the object, not merely at the object's own
    // address.
    EXPECT_EQ(sq.get(), static_cast<ISquare*>(object));
    EXPECT_EQ(object->RefCount(), 1);
    IntfPtr<IShape> shape;
    // On success Supports fills shape, which then holds a reference of its own.
    ASSERT_TRUE(Supports(sq, shape));
    EXPECT_EQ(shape->Sides(), 4);
    // Crosses from one branch to the other: IShape and INamed share only IInterface.
    IntfPtr<INamed> named = As<INamed>(shape);
    EXPECT_EQ(named->Title(), "square");
    IntfPtr<IInterface> unknown = As<IInterface>(named);
    EXPECT_TRUE(unknown);
    // The four are sq, shape, named and unknown.
    EXPECT_EQ(object->RefCount(), 4);  // one per reference held
    {
      IntfPtr<IShape> copy = shape;
      EXPECT_EQ(object->RefCount(), 5);
    }
    EXPECT_EQ(object->RefCount(), 4);
    EXPECT_FALSE(Supports<IUnrelated>(sq));
    // The same missing interface is a plain false from Supports but an exception from As.
    EXPECT_THROW(As<IUnrelated>(sq), EIntfCastError);
    EXPECT_EQ(gDestroyed, 0);
  }
  // Leaving the block released all four references. A count of 0 would mean one was kept by a
  // failed query, and 2 a double release.
  EXPECT_EQ(gDestroyed, 1);
}

// With no object to ask, As returns an empty reference and does not throw, unlike a cast on an
// object that lacks the interface.
TEST(Interfaces, EmptyReferenceCastsToEmpty) {
  IntfPtr<IShape> none;
  EXPECT_FALSE(As<INamed>(none));
  EXPECT_FALSE(Supports<INamed>(none));
}

// --- virtual construction -------------------------------------------------------------

class TBase : public TObject {
  DECLARE_CLASS(TBase, TObject)
 public:
  // Called once the object is complete, so the virtual call reaches the override of the most
  // derived class. From the constructor of TBase it would stop at TBase::Hook.
  void AfterConstruction() override { Hook(); }
  virtual void Hook() { Trail += "base;"; }
  std::string Trail;
};
class TDerived : public TBase {
  DECLARE_CLASS(TDerived, TBase)
 public:
  void Hook() override {
    // The base part runs first, which gives the order base, then derived in Trail.
    inherited::Hook();
    Trail += "derived;";
  }
};
// Has a metaclass like the others, but its pure method means no object of it can be built.
class TAbstract : public TBase {
  DECLARE_CLASS(TAbstract, TBase)
 public:
  virtual void Pure() = 0;
};
IMPLEMENT_CLASS(TBase);
IMPLEMENT_CLASS(TDerived);
IMPLEMENT_CLASS(TAbstract);

TEST(Metaclasses, ClassReferenceConstructsTheSubclassAndReachesItsHook) {
  // The static type is TBase while the class held is TDerived; Create must follow the class held.
  TClassRef<TBase> ref = TClassRef<TBase>::Of<TDerived>();
  // Create returns a plain pointer that the caller has to free.
  std::unique_ptr<TBase> obj(ref.Create());
  EXPECT_EQ(obj->ClassName(), "TDerived");
  EXPECT_EQ(obj->Trail, "base;derived;");
  EXPECT_TRUE(obj->InheritsFrom(ClassOf<TBase>()));
  // Inheritance is tested in one direction: a base class does not inherit from its subclass.
  EXPECT_FALSE(ClassOf<TBase>()->InheritsFrom(ClassOf<TDerived>()));
  EXPECT_EQ(ClassOf<TDerived>()->Info.Kind, tkClass);
  // The type information leads back to the very class it was taken from.
  EXPECT_EQ(ClassOf<TDerived>()->Info.Data.ClassType, ClassOf<TDerived>());
}

TEST(Metaclasses, AbstractClassAndWrongClassAreErrors) {
  // The class is known only at run time here, so the compiler cannot reject the call and it must
  // end in an exception.
  EXPECT_THROW(ClassOf<TAbstract>()->Create(), EAbstractError);
  // The reference checks the class when it is made, before any Create: TBase is not a TDerived.
  EXPECT_THROW(TClassRef<TDerived>(ClassOf<TBase>()), EInvalidCast);
}

// --- published properties -------------------------------------------------------------

enum TShade { shLight, shDark };
}  // namespace
// The unnamed namespace is closed before this line and opened again after it, so the macro expands
// at global scope. The names stand in the order of the enum's values: "shDark" is 1.
DECLARE_ENUM_TYPEINFO(TShade, "shLight", "shDark");
namespace {

class TWidget : public TComponent {
  DECLARE_CLASS(TWidget, TComponent)
 public:
  using TComponent::TComponent;
  TWidget() = default;
  int Size = 3;
  TShade Shade = shLight;
  std::string Caption;
  // A plain pointer to another widget; TWidget declares no destructor that would free it.
  TWidget* Buddy = nullptr;
  int Double() const { return Size * 2; }
};
class TBigWidget : public TWidget {
  DECLARE_CLASS(TBigWidget, TWidget)
 public:
  TBigWidget() = default;
  std::string Tag;
};
// constinit makes the compiler reject the table if it would need code at start-up, so it is filled
// before any dynamic initialisation can read it. Double is given a getter only, which makes it
// read-only.
constinit const TPropInfo kWidgetProps[] = {
    Published<&TWidget::Size, &TWidget::Size>("Size"),
    Published<&TWidget::Shade, &TWidget::Shade>("Shade"),
    Published<&TWidget::Caption, &TWidget::Caption>("Caption"),
    Published<&TWidget::Buddy, &TWidget::Buddy>("Buddy"),
    Published<&TWidget::Double>("Double"),
};
// Holds only what TBigWidget adds; the inherited properties are found through its parent class.
constinit const TPropInfo kBigProps[] = {Published<&TBigWidget::Tag, &TBigWidget::Tag>("Tag")};
IMPLEMENT_CLASS_PROPS(TWidget, kWidgetProps);
IMPLEMENT_CLASS_PROPS(TBigWidget, kBigProps);

TEST(TypeInfo, PropertyListPutsInheritedFirstAndReadsAndWrites) {
  auto props = GetPropList(ClassOf<TBigWidget>());
  std::vector<std::string> names;
  for (auto* p : props) names.push_back(p->Name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Size", "Shade", "Caption", "Buddy", "Double", "Tag"}));

  TBigWidget w, other;
  // The lookup ignores case and finds a property that TWidget published, although it is asked of
  // TBigWidget.
  SetOrdProp(&w, GetPropInfo(ClassOf<TBigWidget>(), "size"), 7);
  EXPECT_EQ(w.Size, 7);
  // Computed from the Size just written: 7 * 2.
  EXPECT_EQ(GetOrdProp(&w, GetPropInfo(ClassOf<TBigWidget>(), "Double")), 14);
  EXPECT_THROW(SetOrdProp(&w, GetPropInfo(ClassOf<TBigWidget>(), "Double"), 1), EPropertyError);
  PPropInfo shade = GetPropInfo(ClassOf<TWidget>(), "Shade");
  EXPECT_EQ(shade->PropType->Kind, tkEnumeration);
  EXPECT_EQ(GetEnumValue(shade->PropType, "SHDARK"), 1);
  EXPECT_EQ(GetEnumName(shade->PropType, 0), "shLight");
  PPropInfo buddy = GetPropInfo(ClassOf<TWidget>(), "Buddy");
  EXPECT_EQ(GetTypeData(buddy->PropType)->ClassType, ClassOf<TWidget>());
  SetObjectProp(&w, buddy, &other);
  EXPECT_EQ(GetObjectProp(&w, buddy), &other);
  // The third argument is the class the object must have; other is a TBigWidget, so it passes.
  EXPECT_EQ(GetObjectProp(&w, buddy, ClassOf<TBigWidget>()), &other);
  TComponent plain;
  // A TComponent is not a TWidget. Storing it would leave a pointer of the wrong type in Buddy, so
  // the setter has to check the class.
  EXPECT_THROW(SetObjectProp(&w, buddy, &plain), EPropertyError);
  EXPECT_THROW(GetStrProp(&w, buddy), EPropertyError);
}

TEST(Components, OwnerFreesOwnedAndNamesAreChecked) {
  auto* owner = new TComponent();
  // Passing the owner to the constructor hands the widget over to it; the test never frees a or b
  // itself.
  auto* a = new TWidget(owner);
  a->SetName("Button1");
  auto* b = new TWidget(owner);
  // Names under one owner must differ by more than case.
  EXPECT_THROW(b->SetName("button1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  // Still finds a, so the refused name did not end up on b in its place.
  EXPECT_EQ(owner->FindComponent("BUTTON1"), a);
  EXPECT_EQ(TPersistentAccess::GetOwner(a), owner);
  TObject::Free(owner);  // frees a and b; the sanitizer build sees a leak otherwise
}

// An owner's published field named like a component it owns (as a form's fields are) lets
// go of the component when it leaves the owner, freed or removed; a field that holds
// another component of that name is left alone.
TEST(Components, AnOwnersFieldLetsGoOfTheComponentThatLeaves) {
  // The owner is a TWidget because the field to be cleared, Buddy, must be published by the owner
  // and match the component's name.
  auto* owner = new TWidget();
  auto* buddy = new TWidget(owner);
  buddy->SetName("Buddy");
  owner->Buddy = buddy;
  TObject::Free(buddy);
  EXPECT_EQ(owner->Buddy, nullptr);

  auto* removed = new TWidget(owner);
  removed->SetName("Buddy");
  owner->Buddy = removed;
  // The component leaves its owner but stays alive, so from here the test has to free it.
  owner->RemoveComponent(removed);
  EXPECT_EQ(owner->Buddy, nullptr);

  auto* namesake = new TWidget(owner);
  namesake->SetName("Buddy");
  // The field now points to the widget removed above, while the component that owner owns under
  // the name Buddy is another one. Clearing by name alone would wipe a pointer that does not
  // belong to the leaving component.
  owner->Buddy = removed;
  TObject::Free(namesake);
  EXPECT_EQ(owner->Buddy, removed);
  // Cleared by hand: removed has no owner any more, so nothing would reset the field when it is
  // freed.
  owner->Buddy = nullptr;
  TObject::Free(removed);
  TObject::Free(owner);
}

// --- strings --------------------------------------------------------------------------

struct ReplaceCase {
  const char* text;
  const char* pattern;
  const char* replacement;
  TReplaceFlags flags;
  const char* expected;
};
// Shows the inputs and flags in a failure message; the expected text is printed by the comparison
// itself.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
  *os << "'" << c.text << "' '" << c.pattern << "' to '" << c.replacement << "'"
      << (c.flags.Contains(rfReplaceAll) ? " all" : " first")
      << (c.flags.Contains(rfIgnoreCase) ? " ignoring case" : "");
}

class StringReplaceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(StringReplaceTest, Replaces) {
  const auto& c = GetParam();
  EXPECT_EQ(StringReplace(c.text, c.pattern, c.replacement, c.flags), c.expected);
}

// Without rfIgnoreCase "%form" matches neither "%Form" nor "%FORM", and an empty pattern leaves
// the text as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, StringReplaceTest,
    testing::Values(ReplaceCase{"aXbXc", "X", "-", {}, "a-bXc"},
                    ReplaceCase{"aXbXc", "X", "-", {rfReplaceAll}, "a-b-c"},
                    ReplaceCase{"a%Form b%FORM", "%form", "F", {rfReplaceAll}, "a%Form b%FORM"},
                    ReplaceCase{
                        "a%Form b%FORM", "%form", "F", {rfReplaceAll, rfIgnoreCase}, "aF bF"},
                    // The replacement is not searched again.
                    ReplaceCase{"%X", "%X", "%X%X", {rfReplaceAll}, "%X%X"},
                    ReplaceCase{"abc", "", "z", {rfReplaceAll}, "abc"},
                    ReplaceCase{"", "a", "z", {rfReplaceAll}, ""}));

// When ok is false, value is not looked at and its 0 means nothing.
struct IntCase {
  const char* text;
  bool ok;
  int value;
};
void PrintTo(const IntCase& c, std::ostream* os) {
  *os << "'" << c.text << "'";
}

class StrToIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ConvertsOrRejects) {
  const auto& c = GetParam();
  if (c.ok) {
    EXPECT_EQ(StrToInt(c.text), c.value);
  } else {
    EXPECT_THROW(StrToInt(c.text), EConvertError);
    // Every text that StrToInt rejects must make StrToIntDef return the default it was given.
    EXPECT_EQ(StrToIntDef(c.text, -1), -1);
  }
}

// Leading blanks are accepted, trailing ones are not, and both "$" and "0x" introduce hexadecimal.
// The smallest int is written as a subtraction because 2147483648 does not fit an int. The same
// number without the sign is one above the largest int and must be rejected.
INSTANTIATE_TEST_SUITE_P(Table, StrToIntTest,
                         testing::Values(IntCase{"5", true, 5}, IntCase{"-1", true, -1},
                                         IntCase{"  +12", true, 12}, IntCase{"$1F", true, 31},
                                         IntCase{"0x10", true, 16},
                                         IntCase{"-2147483648", true, -2147483647 - 1},
                                         IntCase{"2147483648", false, 0}, IntCase{"", false, 0},
                                         IntCase{"x", false, 0}, IntCase{"12 ", false, 0},
                                         IntCase{"1.5", false, 0}, IntCase{"-", false, 0}));

// U+00E9 fits one byte and keeps its value, 0xE9; U+4E2D does not and becomes a question mark.
TEST(Strings, WideToAnsiKeepsLatin1AndMarksTheRest) {
  EXPECT_EQ(WideToAnsi(u"Item \u00e9\u4e2d"), "Item \xe9?");
  EXPECT_EQ(AnsiToWide("A\xe9"), u"A\u00e9");
}

// --- unit counters --------------------------------------------------------------------

std::vector<std::string> gTrail;
// Records each report as "+" for an initialization or "-" for a finalization, followed by the
// unit's name.
void Trace(const char* unit, bool init) {
  gTrail.push_back(std::string(init ? "+" : "-") + unit);
}
void Throwing() {
  throw Exception("broken unit");
}

TEST(Units, SharedUnitRunsOnceAndAFailingInitializationUndoesTheRest) {
  // A and B have no functions to run, so only the counters and the trace show what happened to
  // them.
  TUnit a{"A", nullptr, nullptr}, b{"B", nullptr, nullptr}, bad{"Bad", &Throwing, nullptr};
  TUnit* first[] = {&a, &b};
  TUnit* second[] = {&b, &bad};
  gTrail.clear();
  SetUnitTraceHook(&Trace);
  // Brings A and B to a count of 1, with one "+" entry each.
  InitializePackageUnits({2, first});
  // B rises to 2 without a new entry, then Bad throws, and B falls back to 1. Nothing about B is
  // traced, because its count never reached 0.
  EXPECT_THROW(InitializePackageUnits({2, second}), Exception);
  EXPECT_EQ(b.Count(), 1);  // the second table's share of B was given back
  // Runs the table backwards, so B goes before A. Both counts reach 0 here.
  FinalizePackageUnits({2, first});
  // The hook is global, so it is taken off before other code can add to gTrail.
  SetUnitTraceHook(nullptr);
  // Bad leaves no entry: its initialization never completed, so there was nothing to finalize
  // either.
  EXPECT_EQ(gTrail, (std::vector<std::string>{"+A", "+B", "-B", "-A"}));
}

}  // namespace
