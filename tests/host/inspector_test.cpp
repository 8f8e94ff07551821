// The host's property-editor registry (which registration wins) and its Object Inspector
// (which properties a selection shows, the platform's default editors and their rules).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "CVCommonLibD10/CVCommonTypes.h"
#include "ide.h"
#include "rtl/sysutils.h"
#include "support/designed_form.h"
#include "vcl/graphics.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

// --- classes the registrations name -----------------------------------------------------

class TBase : public TComponent {
  DECLARE_CLASS(TBase, TComponent)
 public:
  using TComponent::TComponent;
  TBase() = default;
  int Size = 0;
  // Unsigned here and a signed int in TOther, so a selection of both classes shares the name Count
  // but not its type.
  unsigned Count = 0;
  bool Visible = false;
  std::string Caption;
  // Has an integer type of its own, so an editor can be registered for image indexes without
  // touching plain integers such as Size.
  TCommonImageIndexInteger ImageIndex = 0;
};
// Publishes nothing itself. It stands between TBase and TLeaf so that a registration can be scoped
// to a class that covers TLeaf but not TBase.
class TMid : public TBase {
  DECLARE_CLASS(TMid, TBase)
 public:
  using TBase::TBase;
  TMid() = default;
};
// Two levels below TBase and without a property table, so what the inspector shows for it comes
// from TBase's table.
class TLeaf : public TMid {
  DECLARE_CLASS(TLeaf, TMid)
 public:
  using TMid::TMid;
  TLeaf() = default;
};
// Shares Size and Caption with TBase; its Count has another type.
class TOther : public TComponent {
  DECLARE_CLASS(TOther, TComponent)
 public:
  using TComponent::TComponent;
  TOther() = default;
  int Size = 0;
  std::string Caption;
  // Same name as TBase::Count with another type; the inspector must not treat the two as one
  // property.
  int Count = 0;
};
// Holds a font of its own, as a control does.
class TFontHolder : public TComponent {
  DECLARE_CLASS(TFontHolder, TComponent)
 public:
  using TComponent::TComponent;
  TFontHolder() = default;
  // The holder owns its font, so each object in a selection has a separate one and an edit has to
  // reach them all.
  ~TFontHolder() override { delete Font; }
  TFont* Font = new TFont;
  int Size = 0;
};
// Serves through its type info alone, as the type of a property holding an object; the lookup
// cases name it without creating an instance.
class TThingA : public TPersistent {
  DECLARE_CLASS(TThingA, TPersistent)
};
class TThingB : public TThingA {
  DECLARE_CLASS(TThingB, TThingA)
};

// The order of the entries is the order in which the inspector lists them, and the tests compare
// against it. constinit makes the compiler reject a table that would need code to run at startup,
// so it is complete before any dynamic initialiser can read it.
constinit const TPropInfo kBaseProps[] = {
    Published<&TBase::Size, &TBase::Size>("Size"),
    Published<&TBase::Count, &TBase::Count>("Count"),
    Published<&TBase::Visible, &TBase::Visible>("Visible"),
    Published<&TBase::Caption, &TBase::Caption>("Caption"),
    PublishedImageIndex<&TBase::ImageIndex, &TBase::ImageIndex>("ImageIndex"),
};
// Caption comes before Size, the reverse of TBase's table, so the order of a mixed selection's
// rows tells which object's order was taken.
constinit const TPropInfo kOtherProps[] = {
    Published<&TOther::Caption, &TOther::Caption>("Caption"),
    Published<&TOther::Size, &TOther::Size>("Size"),
    Published<&TOther::Count, &TOther::Count>("Count"),
};
IMPLEMENT_CLASS_PROPS(TBase, kBaseProps);
IMPLEMENT_CLASS(TMid);
IMPLEMENT_CLASS(TLeaf);
IMPLEMENT_CLASS_PROPS(TOther, kOtherProps);
// Size follows Font so that the expanded rows of Font can be seen to stand between the two.
constinit const TPropInfo kFontHolderProps[] = {
    Published<&TFontHolder::Font>("Font"),
    Published<&TFontHolder::Size, &TFontHolder::Size>("Size"),
};
IMPLEMENT_CLASS_PROPS(TFontHolder, kFontHolderProps);
// A font name editor as a package would register one.
class TFontNameEditor : public TStringProperty {
  DECLARE_CLASS(TFontNameEditor, TStringProperty)
};
IMPLEMENT_CLASS(TFontNameEditor);
IMPLEMENT_CLASS(TThingA);
IMPLEMENT_CLASS(TThingB);

// Editors that only show which registration was picked.
#define TEST_EDITOR(Name)                 \
  class Name : public TIntegerProperty {  \
    DECLARE_CLASS(Name, TIntegerProperty) \
  };                                      \
  IMPLEMENT_CLASS(Name)
// The two editors behave alike and differ in class name, which is what the lookup cases compare.
TEST_EDITOR(TEditor1);
TEST_EDITOR(TEditor2);

// An editor that serves one object only, and counts its ellipsis.
class TSingleEditor : public TIntegerProperty {
  DECLARE_CLASS(TSingleEditor, TIntegerProperty)
 public:
  // Static because the tests never hold the editor object themselves. The count outlasts a test,
  // so it is reset before use.
  static inline int Edits = 0;
  // paMultiSelect is left out, so the property disappears when several objects are selected.
  // paReadOnly makes SetValue refuse any text, while paDialog still allows Edit.
  TPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
  void Edit() override { ++Edits; }
};
IMPLEMENT_CLASS(TSingleEditor);

// --- the registry's rule ----------------------------------------------------------------

struct Reg {
  // One call of Register. A null cls stands for any component class, an empty name for any
  // property name, and a null editor hides the property.
  PTypeInfo type;
  TClass cls;
  const char* name;
  TPropertyEditorClass editor;
};
struct LookupCase {
  const char* name;
  // Registered in this order, which matters: between registrations of equal scope the later one
  // wins.
  std::vector<Reg> registrations;
  PTypeInfo type;
  TClass cls;
  const char* property;
  const char* expected;  // the editor class's name; "" when the property is hidden
};
void PrintTo(const LookupCase& c, std::ostream* os) {
  *os << c.name;
}

const PTypeInfo kInt = &IntegerTypeInfo;
// A different type info from kInt although both describe integers; a registration for one does not
// apply to the other.
const PTypeInfo kIdx = &TCommonImageIndexIntegerTypeInfo;
const PTypeInfo kThingA = ClassTypeInfoOf<TThingA>();
const PTypeInfo kThingB = ClassTypeInfoOf<TThingB>();
const TPropertyEditorClass kE1 = TPropertyEditorClass::Of<TEditor1>();
const TPropertyEditorClass kE2 = TPropertyEditorClass::Of<TEditor2>();

// Builds a registry of its own for each case, so neither the default packages nor an earlier case
// can influence the pick.
class RegistryLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(RegistryLookup, PicksTheWinningRegistration) {
  host::PropertyEditorRegistry registry;
  for (const Reg& r : GetParam().registrations)
    registry.Register(r.type, r.cls, r.name, r.editor, nullptr);
  // Registrations that lose must still be kept. If one were merged or dropped on entry, the lookup
  // below could give the right answer for the wrong reason.
  ASSERT_EQ(registry.Registrations().size(), GetParam().registrations.size());
  TPropertyEditorClass got =
      registry.EditorClassFor(GetParam().type, GetParam().cls, GetParam().property);
  // A hidden property gives a null editor class, written here as an empty string. That keeps it
  // apart from a property without a registration, which gives the default editor's name.
  EXPECT_EQ(got ? std::string(got.get()->Name) : std::string(), GetParam().expected);
}

// A narrower scope beats a later registration, and order decides only between equals. For a TLeaf,
// an editor for TMid wins over one for TBase whichever is registered first, as two of the cases
// show by swapping them. A property's class type works the same way: an editor for TThingA also
// serves a TThingB property, but gives way to one registered for TThingB itself.
INSTANTIATE_TEST_SUITE_P(
    Table, RegistryLookup,
    testing::Values(
        LookupCase{
            "NoneGivesTheKindsDefault", {}, kInt, ClassOf<TBase>(), "Size", "TIntegerProperty"},
        LookupCase{"LaterOfEqualScopeWins",
                   {{kInt, nullptr, "", kE1}, {kInt, nullptr, "", kE2}},
                   kInt,
                   ClassOf<TLeaf>(),
                   "Size",
                   "TEditor2"},
        LookupCase{"EarlierClassScopedBeatsLaterAnyClass",
                   {{kInt, ClassOf<TBase>(), "", kE1}, {kInt, nullptr, "", kE2}},
                   kInt,
                   ClassOf<TLeaf>(),
                   "Size",
                   "TEditor1"},
        LookupCase{"EarlierNamedBeatsLaterAnyName",
                   {{kInt, nullptr, "Size", kE1}, {kInt, nullptr, "", kE2}},
                   kInt,
                   ClassOf<TBase>(),
                   "Size",
                   "TEditor1"},
        LookupCase{"NameIgnoresCase",
                   {{kInt, nullptr, "size", kE1}},
                   kInt,
                   ClassOf<TBase>(),
                   "SIZE",
                   "TEditor1"},
        LookupCase{"OtherNameDoesNotApply",
                   {{kInt, nullptr, "Width", kE1}},
                   kInt,
                   ClassOf<TBase>(),
                   "Size",
                   "TIntegerProperty"},
        LookupCase{"ClassAppliesToDescendants",
                   {{kInt, ClassOf<TMid>(), "", kE1}},
                   kInt,
                   ClassOf<TLeaf>(),
                   "Size",
                   "TEditor1"},
        LookupCase{"ClassDoesNotApplyToAncestors",
                   {{kInt, ClassOf<TMid>(), "", kE1}},
                   kInt,
                   ClassOf<TBase>(),
                   "Size",
                   "TIntegerProperty"},
        LookupCase{"EarlierDescendantClassBeatsLaterAncestor",
                   {{kInt, ClassOf<TMid>(), "", kE1}, {kInt, ClassOf<TBase>(), "", kE2}},
                   kInt,
                   ClassOf<TLeaf>(),
                   "Size",
                   "TEditor1"},
        LookupCase{"LaterDescendantClassWins",
                   {{kInt, ClassOf<TBase>(), "", kE2}, {kInt, ClassOf<TMid>(), "", kE1}},
                   kInt,
                   ClassOf<TLeaf>(),
                   "Size",
                   "TEditor1"},
        LookupCase{"TypeMustMatch",
                   {{kIdx, nullptr, "", kE1}},
                   kInt,
                   ClassOf<TBase>(),
                   "Size",
                   "TIntegerProperty"},
        LookupCase{"OwnTypeOfAnInteger",
                   {{kIdx, nullptr, "", kE1}},
                   kIdx,
                   ClassOf<TBase>(),
                   "ImageIndex",
                   "TEditor1"},
        LookupCase{"ClassTypeCoversDescendantTypes",
                   {{kThingA, nullptr, "", kE1}},
                   kThingB,
                   ClassOf<TBase>(),
                   "Thing",
                   "TEditor1"},
        LookupCase{"ExactClassTypeBeatsLaterAncestorType",
                   {{kThingB, nullptr, "", kE1}, {kThingA, nullptr, "", kE2}},
                   kThingB,
                   ClassOf<TBase>(),
                   "Thing",
                   "TEditor1"},
        LookupCase{"NoEditorHides",
                   {{kInt, nullptr, "Size", nullptr}},
                   kInt,
                   ClassOf<TBase>(),
                   "Size",
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Registry, KeepsRegistrationsInOrderAndRefusesAMissingType) {
  host::PropertyEditorRegistry registry;
  registry.Register(kIdx, nullptr, "", kE1, nullptr);
  registry.Register(kInt, ClassOf<TBase>(), "Size", kE2, nullptr);
  ASSERT_EQ(registry.Registrations().size(), 2u);
  EXPECT_EQ(registry.Registrations()[0].EditorClass, kE1);
  EXPECT_EQ(registry.Registrations()[1].ComponentClass, ClassOf<TBase>());
  EXPECT_EQ(registry.Registrations()[1].PropertyName, "Size");
  EXPECT_EQ(registry.Registrations()[0].Package, nullptr);  // not made by a package
  // A registration without a type could match nothing, so it throws. The size check after it shows
  // that the refused call left the list as it was.
  EXPECT_THROW(registry.Register(nullptr, nullptr, "", kE1, nullptr), EInvalidOperation);
  EXPECT_EQ(registry.Registrations().size(), 2u);
}

// Packages add their editors while they load; the registry notes the package with each one, so
// that unloading can take out exactly those.
TEST(Registry, UnloadingAPackageDropsWhatItRegistered) {
  host::Ide ide;
  ide.LoadDefaultPackages(IDE_BIN_DIR);
  // Called after loading has finished, so it belongs to no package and must survive the unload.
  RegisterPropertyEditor(kInt, ClassOf<TBase>(), "Size", kE1);
  // Held by reference across UnloadAll, so the checks at the end see the registry's current list
  // and not a copy from before.
  const auto& regs = ide.registries().PropertyEditors.Registrations();
  // Guards the loop below, which would pass without checking anything if no package had registered
  // an editor.
  ASSERT_TRUE(std::any_of(regs.begin(), regs.end(), [](const auto& r) { return r.Package; }));
  for (const auto& r : regs)
    if (r.Package) {
      // The stored pointer must be the very package that the IDE finds under that name, not merely
      // one with an equal name.
      EXPECT_EQ(r.Package, ide.packages().Find(r.Package->Name));
    }
  ide.packages().UnloadAll();
  ASSERT_EQ(regs.size(), 1u);
  EXPECT_EQ(regs[0].EditorClass, kE1);
  EXPECT_EQ(regs[0].Package, nullptr);
}

// --- the inspector ----------------------------------------------------------------------

class InspectorTest : public testing::Test {
 protected:
  // Members are destroyed in reverse order, so the form goes before the IDE. Detaching the
  // designer here, while both still exist, keeps the inspector from pointing at a designer that is
  // gone.
  void TearDown() override { ide.inspector().SetDesigner(nullptr); }
  std::vector<std::string> Names() { return ide.inspector().PropertyNames(); }

  // Must be declared before form, which is constructed from it; root in turn is read from form.
  // Reordering these members would use one before it is constructed.
  host::Ide ide;
  testsupport::DesignedForm form{ide};
  // Owner of the components the tests create with new, which is why no test deletes them.
  TComponent* root = form.Root;
};

TEST_F(InspectorTest, ShowsThePropertiesCommonToTheSelection) {
  auto* a = new TBase(root);
  auto* leaf = new TLeaf(root);
  auto* other = new TOther(root);
  form.Select({});
  EXPECT_THAT(Names(), IsEmpty());
  form.Select({a});
  EXPECT_THAT(Names(), ElementsAre("Size", "Count", "Visible", "Caption", "ImageIndex"));
  form.Select({a, leaf});
  EXPECT_THAT(Names(), ElementsAre("Size", "Count", "Visible", "Caption", "ImageIndex"));
  // Count differs in type; the first object's order stands.
  form.Select({a, other});
  // Visible and ImageIndex are missing from TOther, and Count is unsigned in one class and signed
  // in the other, so two of TBase's five properties remain.
  EXPECT_THAT(Names(), ElementsAre("Size", "Caption"));
  form.Select({other, a});
  EXPECT_THAT(Names(), ElementsAre("Caption", "Size"));
  // Both objects have a Count, yet a property left out of the rows cannot be read by name either.
  EXPECT_THROW(ide.inspector().Value("Count"), EPropertyError);
}

// Objects of several classes in turn: each one is read and set through its own class's
// property, wherever it stands in the selection.
TEST_F(InspectorTest, ASelectionOfClassesInTurnReachesEachObjectThroughItsOwnClass) {
  auto* a = new TBase(root);
  auto* other = new TOther(root);
  auto* leaf = new TLeaf(root);
  auto* other2 = new TOther(root);
  auto* b = new TBase(root);
  form.Select({a, other, leaf, other2, b});
  EXPECT_THAT(Names(), ElementsAre("Size", "Caption"));
  ide.inspector().SetValue("Size", "7");
  ide.inspector().SetValue("Caption", "Same");
  // The cast gives the braced list a single element type; with a TLeaf* among TBase* the loop
  // would not compile.
  for (TBase* x : {a, static_cast<TBase*>(leaf), b}) {
    EXPECT_EQ(x->Size, 7);
    EXPECT_EQ(x->Caption, "Same");
    // Was never set. The two classes lay out their members differently, so a write through the
    // other class's property could land in a neighbouring member such as this one.
    EXPECT_EQ(x->Count, 0u);
  }
  for (TOther* x : {other, other2}) {
    EXPECT_EQ(x->Size, 7);
    EXPECT_EQ(x->Caption, "Same");
    EXPECT_EQ(x->Count, 0);
  }
  EXPECT_EQ(ide.inspector().Value("Size"), "7");
  // Changed behind the inspector's back, so the next Value has to read the objects again rather
  // than repeat the text it was given.
  other2->Size = 3;  // one of the second class differs: the values are not one
  EXPECT_EQ(ide.inspector().Value("Size"), "");
  EXPECT_EQ(ide.inspector().Value("Caption"), "Same");
}

TEST_F(InspectorTest, LeavesOutHiddenPropertiesAndSingleObjectEditorsOnSeveralObjects) {
  auto* a = new TBase(root);
  auto* b = new TBase(root);
  // Narrower than the default for integers, so it takes over Size on TBase and its descendants.
  RegisterPropertyEditor(kInt, ClassOf<TBase>(), "Size", TPropertyEditorClass::Of<TSingleEditor>());
  // A null editor for any class and any name hides all unsigned properties, which for TBase means
  // Count.
  RegisterPropertyEditor(&CardinalTypeInfo, nullptr, "", nullptr);
  form.Select({a});
  EXPECT_THAT(Names(), ElementsAre("Size", "Visible", "Caption", "ImageIndex"));
  form.Select({a, b});
  // Size is gone as well now: its editor does not declare that it can serve several objects.
  EXPECT_THAT(Names(), ElementsAre("Visible", "Caption", "ImageIndex"));

  form.Select({a});
  TSingleEditor::Edits = 0;
  // Typed in lower case on purpose: property names are matched without regard to case.
  ide.inspector().Edit("size");
  EXPECT_EQ(TSingleEditor::Edits, 1);
  try {
    // Uses try and catch instead of EXPECT_THROW because the wording of the message is part of
    // what is checked.
    ide.inspector().SetValue("Size", "3");
    ADD_FAILURE() << "a read-only property took a value";
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.Message(), "Property Size is read-only");
  }
  try {
    ide.inspector().Value("Nope");
    ADD_FAILURE() << "an unknown property gave a value";
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.Message(), "Property Nope not found");
  }
}

TEST_F(InspectorTest, DefaultEditorsShowAndTakeValues) {
  auto* a = new TBase(root);
  a->SetName("Alpha");
  a->Size = -4;
  // Above the signed 32-bit maximum of 2147483647. An editor that read it as signed would show
  // -294967296.
  a->Count = 4000000000u;
  a->Caption = "hello";
  form.Select({a});
  using Shown = std::pair<std::string, std::string>;  // editor class, value
  std::map<std::string, Shown> rows;
  for (const auto& r : ide.inspector().Rows()) rows[r.Name] = {r.EditorClass, r.Value};
  EXPECT_EQ(rows["Size"], Shown("TIntegerProperty", "-4"));
  EXPECT_EQ(rows["Count"], Shown("TIntegerProperty", "4000000000"));
  EXPECT_EQ(rows["Visible"], Shown("TEnumProperty", "False"));
  EXPECT_EQ(rows["Caption"], Shown("TStringProperty", "hello"));
  EXPECT_THAT(ide.inspector().Values("Visible"), ElementsAre("False", "True"));
  // Enum names are taken in any case, though the value is shown as True; a word that is not one of
  // the names is refused below.
  ide.inspector().SetValue("Visible", "true");
  EXPECT_TRUE(a->Visible);
  EXPECT_THROW(ide.inspector().SetValue("Visible", "maybe"), EPropertyError);
  ide.inspector().SetValue("Caption", "world");
  EXPECT_EQ(a->Caption, "world");
}

struct IntegerCase {
  const char* property;
  const char* text;
  // 64 bits wide so that it can hold both the lowest signed value, -2147483648, and the highest
  // unsigned one, 4294967295.
  std::int64_t stored;  // when no error
  const char* error;    // nullptr: accepted
};
void PrintTo(const IntegerCase& c, std::ostream* os) {
  *os << c.property << " '" << c.text << "'";
}

// Takes the parameter through WithParamInterface because InspectorTest already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class IntegerRules : public InspectorTest, public testing::WithParamInterface<IntegerCase> {};

TEST_P(IntegerRules, SetValueChecksTextAndRange) {
  auto* a = new TBase(root);
  // Both properties start at 7, a value no accepted case stores, so a stored value and an
  // untouched one cannot be confused.
  a->Size = 7;
  a->Count = 7;
  form.Select({a});
  const IntegerCase& c = GetParam();
  auto read = [&] {
    return std::string(c.property) == "Size" ? std::int64_t{a->Size} : std::int64_t{a->Count};
  };
  if (!c.error) {
    ide.inspector().SetValue(c.property, c.text);
    EXPECT_EQ(read(), c.stored);
    // One accepted value marks the form modified exactly once.
    EXPECT_EQ(form.ModifiedCount(), 1);
    return;
  }
  try {
    ide.inspector().SetValue(c.property, c.text);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), c.error);
  }
  // A refused value must leave no trace: the old number stands and the form does not count as
  // modified.
  EXPECT_EQ(read(), 7);
  EXPECT_EQ(form.ModifiedCount(), 0);
}

// Leading blanks are accepted but trailing ones are not, and a dollar sign starts a hex number, so
// $FF gives 255. Text and range fail separately: 2147483648 is a readable number outside Size's
// range and gets the range message, while the twenty-digit number does not fit even 64 bits and is
// reported as no valid integer. The range follows the property's type, so -1 is fine as an int but
// not for Count.
INSTANTIATE_TEST_SUITE_P(
    Table, IntegerRules,
    testing::Values(IntegerCase{"Size", "12", 12, nullptr},
                    IntegerCase{"Size", "  -7", -7, nullptr},
                    IntegerCase{"Size", "$FF", 255, nullptr},
                    IntegerCase{"Size", "-2147483648", -2147483648LL, nullptr},
                    IntegerCase{"Size", "x1", 0, "'x1' is not a valid integer value"},
                    IntegerCase{"Size", "12 ", 0, "'12 ' is not a valid integer value"},
                    IntegerCase{"Size", "2147483648", 0,
                                "Value must be between -2147483648 and 2147483647"},
                    IntegerCase{"Size", "99999999999999999999", 0,
                                "'99999999999999999999' is not a valid integer value"},
                    IntegerCase{"Count", "4294967295", 4294967295LL, nullptr},
                    IntegerCase{"Count", "-1", 0, "Value must be between 0 and 4294967295"}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so the typed text cannot be
      // used. The index keeps them unique: the first case becomes Size_0_Stored and the last
      // Count_9_Refused.
      return std::string(info.param.property) + "_" + std::to_string(info.index) +
             (info.param.error ? "_Refused" : "_Stored");
    });

// Colours by name: a named colour shows and is typed by its name, any other as "$" and
// eight hex digits; the drop-down lists the named colours.
struct ColorCase {
  const char* text;
  TColor stored;      // when accepted
  // Null marks a text that must be refused; stored is then not looked at.
  const char* shown;  // the value shown after
};
void PrintTo(const ColorCase& c, std::ostream* os) {
  *os << "'" << c.text << "'";
}

class ColorRules : public InspectorTest, public testing::WithParamInterface<ColorCase> {};

TEST_P(ColorRules, NamesShowAndAreTaken) {
  auto* f = ObjectAs<TCustomForm>(root);
  ASSERT_NE(f, nullptr);
  // No accepted case ends in this colour, so a value that was not taken shows up. Setting it on
  // the form directly does not count as a modification, which the refused cases rely on.
  f->SetColor(clBtnFace);
  form.Select({root});
  const ColorCase& c = GetParam();
  EXPECT_EQ(ide.inspector().Value("Color"), "clBtnFace");
  if (!c.shown) {
    EXPECT_THROW(ide.inspector().SetValue("Color", c.text), EPropertyError);
    EXPECT_EQ(f->Color(), clBtnFace);
    EXPECT_EQ(form.ModifiedCount(), 0);
    return;
  }
  ide.inspector().SetValue("Color", c.text);
  EXPECT_EQ(f->Color(), c.stored);
  EXPECT_EQ(ide.inspector().Value("Color"), c.shown);
}

// What is shown depends on the stored colour, not on how it was typed: 255 is $000000FF, the value
// of clRed, and so shows as clRed, and CLWINDOW comes back in its usual spelling. System colours
// work alike, $FF000005 being clWindow. $00FF8000 has no name and stays in hex. An unknown name,
// bad hex digits and empty text are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ColorRules,
    testing::Values(ColorCase{"clRed", clRed, "clRed"}, ColorCase{"CLWINDOW", clWindow, "clWindow"},
                    ColorCase{"$00FF8000", 0xFF8000, "$00FF8000"}, ColorCase{"255", clRed, "clRed"},
                    ColorCase{"$FF000005", clWindow, "clWindow"}, ColorCase{"clNope", 0, nullptr},
                    ColorCase{"$GG", 0, nullptr}, ColorCase{"", 0, nullptr}));

TEST_F(InspectorTest, ColoursDropDownListsTheNamedColours) {
  form.Select({root});
  const std::vector<std::string> values = ide.inspector().Values("Color");
  EXPECT_THAT(values, Contains("clBtnFace"));
  EXPECT_THAT(values, Contains("clWhite"));
  EXPECT_EQ(values.front(), "clBlack");
}

// Sub-properties over several objects: the values' properties with the editors registered
// for the value's class; a set member shows where every object agrees and is set into each
// object's own set, its other members kept.
TEST_F(InspectorTest, SubPropertiesSpanTheSelectionAndASetMemberKeepsTheOthers) {
  auto* a = new TFontHolder(root);
  auto* b = new TFontHolder(root);
  // Bold is in both sets, underline in one and italic in neither, which covers the three ways a
  // member can show: True, empty and False.
  a->Font->SetStyle({fsBold});
  b->Font->SetStyle({fsBold, fsUnderline});
  // Scoped to TFont, the class that holds Name, and not to the selected component's class.
  RegisterPropertyEditor(&AnsiStringTypeInfo, ClassOf<TFont>(), "Name",
                         TPropertyEditorClass::Of<TFontNameEditor>());
  form.Select({a, b});
  // Opening a nested path opens its parents too; without that the Font.Style rows would not be
  // listed.
  ide.inspector().Expand("Font.Style");                             // Font with it
  std::map<std::string, std::pair<std::string, std::string>> rows;  // editor class, value
  std::map<std::string, int> depths;
  for (const auto& r : ide.inspector().Rows()) {
    rows[r.Name] = {r.EditorClass, r.Value};
    depths[r.Name] = r.Depth;
  }
  EXPECT_EQ(rows["Font"].second, "");  // two fonts
  // The fonts are two objects, but their names agree, so the sub-property has a value although
  // Font itself shows none.
  EXPECT_EQ(rows["Font.Name"],
            std::make_pair(std::string("TFontNameEditor"), std::string("Tahoma")));
  EXPECT_EQ(rows["Font.Style"].second, "");
  EXPECT_EQ(rows["Font.Style.fsBold"].second, "True");
  EXPECT_EQ(rows["Font.Style.fsUnderline"].second, "");
  EXPECT_EQ(rows["Font.Style.fsItalic"],
            std::make_pair(std::string("TSetElementProperty"), std::string("False")));
  // Depth counts the steps below the top: Font is 0, Font.Style is 1 and its members are 2.
  EXPECT_EQ(depths["Font.Style.fsItalic"], 2);

  // Taken as a baseline so that the check below measures the one edit alone.
  const int modified = form.ModifiedCount();
  ide.inspector().SetValue("font.style.fsItalic", "TRUE");
  // Italic is added to each font's own set. Writing one resulting set into both would have given
  // b's underline to a, or taken it from b.
  EXPECT_EQ(a->Font->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(b->Font->Style(), (TFontStyles{fsBold, fsUnderline, fsItalic}));
  // Two objects changed, but it is one edit and is reported once.
  EXPECT_EQ(form.ModifiedCount(), modified + 1);
  ide.inspector().SetValue("Font.Style.fsBold", "False");
  EXPECT_EQ(a->Font->Style(), (TFontStyles{fsItalic}));
  EXPECT_EQ(b->Font->Style(), (TFontStyles{fsUnderline, fsItalic}));
  EXPECT_THROW(ide.inspector().SetValue("Font.Style.fsBold", "yes"), EPropertyError);
  EXPECT_EQ(a->Font->Style(), (TFontStyles{fsItalic}));
  // An integer has no sub-properties, so there is nothing to expand.
  EXPECT_THROW(ide.inspector().Expand("Size"), EPropertyError);
  EXPECT_THROW(ide.inspector().Value("Font.Nope"), EPropertyError);

  // Expanded rows stay so by path; collapsing Font collapses Font.Style too.
  form.Select({a});
  // Lists the top-level properties alone, even while Font is expanded; Rows is what includes the
  // expanded ones.
  EXPECT_THAT(ide.inspector().PropertyNames(), ElementsAre("Font", "Size"));
  ide.inspector().Collapse("Font");
  ide.inspector().Expand("Font");
  std::vector<std::string> names;
  for (const auto& r : ide.inspector().Rows()) names.push_back(r.Name);
  // Font.Quality directly after Font.Style shows that Style came back closed; had it stayed open,
  // its members would stand between the two.
  EXPECT_THAT(names, ElementsAre("Font", "Font.Charset", "Font.Color", "Font.Height", "Font.Name",
                                 "Font.Orientation", "Font.Pitch", "Font.Size", "Font.Style",
                                 "Font.Quality", "Size"));
}

}  // namespace
