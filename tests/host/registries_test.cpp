// The lookup rules of the host's registries, each on a small fixture of classes: which
// registration wins, what a missing class or an empty name means.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "loader/package_loader.h"
#include "registry/custom_modules.h"
#include "registry/palette.h"
#include "registry/property_categories.h"
#include "registry/registries.h"
#include "registry/wizards.h"
#include "rtl/classes.h"

namespace {

using host::PropertyCategoryRegistry;
using testing::ElementsAre;
using testing::IsEmpty;

// Checks the lookup and removal rules of the host's registries with registrations made by hand
// instead of by loaded packages. The small classes serve as keys: TControlB descends from
// TControlA while TOther is unrelated, which separates lookups that climb to an ancestor from
// those that must find nothing. TFakeWizard and TFakeCategory supply the wizard registry with
// chosen identifiers, personalities and categories. Holdings turns the contents of all the
// registries into lines of text, so that the last test can compare what is left after each
// DropPackage.
class TControlA : public TComponent {
  DECLARE_CLASS(TControlA, TComponent)
 public:
  TControlA() = default;
};
class TControlB : public TControlA {
  DECLARE_CLASS(TControlB, TControlA)
 public:
  TControlB() = default;
};
class TOther : public TComponent {
  DECLARE_CLASS(TOther, TComponent)
 public:
  TOther() = default;
};
// A module class that differs from TCustomModule, so that a replaced registration can be told from
// the first one.
class TModuleA : public TCustomModule {
  DECLARE_CLASS(TModuleA, TCustomModule)
 public:
  TModuleA() = default;
};
IMPLEMENT_CLASS(TControlA);
IMPLEMENT_CLASS(TControlB);
IMPLEMENT_CLASS(TOther);
IMPLEMENT_CLASS(TModuleA);

struct FilterCase {
  const char* Filter;
  const char* Name;
  bool Matches;
};
// The quotes keep an empty filter or name visible in the output.
void PrintTo(const FilterCase& c, std::ostream* os) {
  *os << "'" << c.Filter << "' " << (c.Matches ? "matches" : "misses") << " '" << c.Name << "'";
}

class CategoryFilter : public testing::TestWithParam<FilterCase> {};

TEST_P(CategoryFilter, MatchesTheWholeNameWithStarsAsAnyRun) {
  const auto& c = GetParam();
  EXPECT_EQ(PropertyCategoryRegistry::FilterMatches(c.Filter, c.Name), c.Matches)
      << c.Filter << " ~ " << c.Name;
}

// A star may take nothing, so "OnColumn*" matches "OnColumn", and letter case does not count. In
// "a*b*c" against "aXXbYYc" the stars take "XX" and "YY"; "aXXbYY" fails because the name has to
// end in c. "*ab" against "aab" needs a second try: the first a is followed by another a, so the
// star must take it and the match start again at the second.
INSTANTIATE_TEST_SUITE_P(
    Table, CategoryFilter,
    testing::Values(
        FilterCase{"OnColumn*", "OnColumnClick", true}, FilterCase{"OnColumn*", "OnColumn", true},
        FilterCase{"OnColumn*", "onCOLUMNresize", true},
        FilterCase{"OnColumn*", "OnItemClick", false}, FilterCase{"*Hint*", "Hint", true},
        FilterCase{"*Hint*", "ShowHint", true}, FilterCase{"*Hint*", "OnHintShow", true},
        FilterCase{"*Hint*", "Hin", false}, FilterCase{"Header*", "HeaderHeight", true},
        FilterCase{"Header*", "OnPaintHeader", false},
        FilterCase{"*Header*", "OnPaintHeaderBkGnd", true},
        FilterCase{"OnDblClick", "OnDblClick", true},
        FilterCase{"OnDblClick", "OnDblClicked", false}, FilterCase{"a*b*c", "aXXbYYc", true},
        FilterCase{"a*b*c", "aXXbYY", false}, FilterCase{"*ab", "aab", true},
        FilterCase{"*", "", true}, FilterCase{"", "", true}, FilterCase{"", "x", false}));

TEST(PropertyCategories, ClassScopeAndOrderOfFirstListing) {
  PropertyCategoryRegistry reg;
  reg.Register("Header", ClassOf<TControlA>(), {"*Header*"}, nullptr);
  reg.Register("Paint", ClassOf<TControlA>(), {"OnPaintHeaderBkGnd"}, nullptr);
  // Header is listed a second time to show that it keeps its first place, ahead of Paint.
  reg.Register("Header", ClassOf<TControlA>(), {"Header*"}, nullptr);
  // A null class makes the row apply to every class.
  reg.Register("Everywhere", nullptr, {"On*"}, nullptr);
  reg.Register("Others", ClassOf<TOther>(), {"*"}, nullptr);
  // A descendant is covered by its ancestor's rows; an unrelated class only by class-free
  // and its own rows; each category is named once.
  EXPECT_THAT(reg.CategoriesOf(ClassOf<TControlB>(), "OnPaintHeaderBkGnd"),
              ElementsAre("Header", "Paint", "Everywhere"));
  // Both Header rows match this name, through "*Header*" and "Header*", yet the category comes out
  // once.
  EXPECT_THAT(reg.CategoriesOf(ClassOf<TControlB>(), "HeaderHeight"), ElementsAre("Header"));
  EXPECT_THAT(reg.CategoriesOf(ClassOf<TOther>(), "OnPaintHeaderBkGnd"),
              ElementsAre("Everywhere", "Others"));
  // Rows reach down to descendants, not up: the "*" row of TOther would match any name, but
  // TComponent is its ancestor. The row for all classes does apply, but "On*" misses "Caption".
  EXPECT_THAT(reg.CategoriesOf(ClassOf<TComponent>(), "Caption"), IsEmpty());
}

TEST(Palette, PagesInFirstNamedOrderAndAClassOnlyOnce) {
  host::PaletteRegistry reg;
  reg.Register("Two", {ClassOf<TControlB>()}, nullptr);
  reg.Register("One", {ClassOf<TControlA>(), ClassOf<TOther>()}, nullptr);
  // Both classes already stand on page One, so this call adds nothing and Two keeps its single
  // component.
  reg.Register("Two", {ClassOf<TOther>(), ClassOf<TControlA>()}, nullptr);
  // Stops the test here on a wrong count, since the next lines index the pages.
  ASSERT_EQ(reg.Pages().size(), 2u);
  EXPECT_EQ(reg.Pages()[0].Name, "Two");
  EXPECT_EQ(reg.Pages()[0].Components.size(), 1u);
  EXPECT_EQ(reg.FindPage("One")->Components.size(), 2u);
  EXPECT_EQ(reg.Find(ClassOf<TOther>())->Bitmap, nullptr);  // not from a package
}

TEST(CustomModules, NearestRegisteredAncestorWinsAndLaterReplacesEqual) {
  host::CustomModuleRegistry reg;
  EXPECT_EQ(reg.Find(ClassOf<TControlB>()), nullptr);
  reg.Register(ClassOf<TControlA>(), TCustomModuleClass::Of<TCustomModule>(), nullptr);
  // Only TControlA is registered so far, so TControlB is answered through its ancestor.
  EXPECT_EQ(reg.Find(ClassOf<TControlB>())->ModuleClass.get(), ClassOf<TCustomModule>());
  reg.Register(ClassOf<TControlB>(), TCustomModuleClass::Of<TCustomModule>(), nullptr);
  reg.Register(ClassOf<TControlA>(), TCustomModuleClass::Of<TModuleA>(), nullptr);
  // The row of TControlA was registered last, yet TControlB still gets its own: nearness in the
  // class tree counts before the order of registration.
  EXPECT_EQ(reg.Find(ClassOf<TControlB>())->ComponentBaseClass, ClassOf<TControlB>());
  // For the same class the later registration wins, so TModuleA has taken the place of
  // TCustomModule.
  EXPECT_EQ(reg.Find(ClassOf<TControlA>())->ModuleClass.get(), ClassOf<TModuleA>());
  EXPECT_EQ(reg.Find(ClassOf<TOther>()), nullptr);
}

// A repository wizard with a settable personality and category.
class TFakeWizard : public TImplements<TInterfacedObject, IOTARepositoryWizard80> {
 public:
  // The category may be null; the wizard then lands in the group with an empty CategoryId.
  TFakeWizard(std::string id, std::string name, std::string personality,
              IntfPtr<IOTAGalleryCategory> category)
      : FId(std::move(id)),
        FName(std::move(name)),
        FPersonality(std::move(personality)),
        FCategory(std::move(category)) {}
  void AfterSave() override {}
  void BeforeSave() override {}
  void Destroyed() override {}
  void Modified() override {}
  std::string GetIDString() override { return FId; }
  std::string GetName() override { return FName; }
  TWizardState GetState() override { return {}; }
  // Does nothing, as the tests only look wizards up and never run them.
  void Execute() override {}
  std::string GetAuthor() override { return {}; }
  std::string GetComment() override { return {}; }
  std::string GetPage() override { return {}; }
  HICON GetGlyph() override { return nullptr; }
  std::string GetDesigner() override { return "dfm"; }
  IntfPtr<IOTAGalleryCategory> GetGalleryCategory() override { return FCategory; }
  // NewItems selects by this value, so it must equal the string passed there.
  std::string GetPersonality() override { return FPersonality; }

 private:
  std::string FId, FName, FPersonality;
  IntfPtr<IOTAGalleryCategory> FCategory;
};

// The display name is built from the identifier, "cat.a" giving "cat.a items", so a test can see
// that a group carries both values and does not mix them up.
class TFakeCategory : public TImplements<TInterfacedObject, IOTAGalleryCategory> {
 public:
  explicit TFakeCategory(std::string id) : FId(std::move(id)) {}
  std::string GetIDString() override { return FId; }
  std::string GetDisplayName() override { return FId + " items"; }
  IntfPtr<IOTAGalleryCategory> GetParent() override { return nullptr; }

 private:
  std::string FId;
};

TEST(Wizards, FindByIdentifierBeforeNameAndNewItemsByPersonalityAndCategory) {
  auto cat = AsIntf<IOTAGalleryCategory>(New<TFakeCategory>("cat.a"));
  host::WizardRegistry reg;
  auto add = [&](const char* id, const char* name, const char* personality,
                 IntfPtr<IOTAGalleryCategory> c) {
    reg.Register(AsIntf<IOTAWizard>(New<TFakeWizard>(id, name, personality, c)), nullptr);
  };
  // The name of this wizard is on purpose the identifier of the next one. A search that compared
  // identifier and name wizard by wizard would stop here when asked for "w.two".
  add("w.one", "w.two", "Delphi.Personality", cat);
  add("w.two", "Second", "Delphi.Personality", nullptr);
  add("w.three", "Third", "CPlusPlusBuilder.Personality", cat);
  add("w.four", "Fourth", "Delphi.Personality", cat);
  // A null wizard is ignored without an error, so the count below stays at four.
  reg.Register(nullptr, nullptr);
  EXPECT_EQ(reg.Registrations().size(), 4u);
  EXPECT_EQ(reg.Find("w.two")->GetName(), "Second");  // the identifier wins over a name
  EXPECT_EQ(reg.Find("Third")->GetIDString(), "w.three");
  EXPECT_FALSE(reg.Find("nothing"));

  // Three wizards have this personality: w.one and w.four share cat.a, and w.two has no category.
  // That makes two groups, in the order in which their first wizards were registered.
  const auto groups = reg.NewItems("Delphi.Personality");
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].CategoryId, "cat.a");
  EXPECT_EQ(groups[0].CategoryName, "cat.a items");
  ASSERT_EQ(groups[0].Wizards.size(), 2u);
  // w.four joins the group opened by w.one, although w.two was registered between them.
  EXPECT_EQ(groups[0].Wizards[1]->GetIDString(), "w.four");
  EXPECT_EQ(groups[1].CategoryId, "");
  EXPECT_EQ(reg.NewItems("CPlusPlusBuilder.Personality")[0].Wizards[0]->GetIDString(), "w.three");
}

// What each kind of registry holds, one line per entry, naming the package that made it.
std::vector<std::string> Holdings(const host::Registries& reg) {
  // A null package stands for the IDE itself. Otherwise the name is read through the pointer, so
  // the packages must still exist when Holdings is called.
  auto from = [](const host::LoadedPackage* p) { return p ? " from " + p->Name : " from IDE"; };
  std::vector<std::string> out;
  for (const auto& r : reg.PropertyEditors.Registrations())
    out.push_back("property editor" + from(r.Package));
  for (const auto& r : reg.ComponentEditors.Registrations())
    out.push_back("component editor" + from(r.Package));
  // The package is kept with each component and not with the page, since one page can hold
  // components of several packages.
  for (const auto& page : reg.Palette.Pages())
    for (const auto& e : page.Components) out.push_back("palette " + page.Name + from(e.Package));
  for (const auto& r : reg.CustomModules.Registrations())
    out.push_back("custom module" + from(r.Package));
  for (const auto& r : reg.Wizards.Registrations()) out.push_back("wizard" + from(r.Package));
  for (const auto& r : reg.PropertyCategories.Rows()) out.push_back("category" + from(r.Package));
  return out;
}

TEST(Registries, ForgettingAPackageDropsEveryKindOfItsRegistrationsAndNoOthers) {
  // Declared before the registries that are built on it, so it is also destroyed after them.
  host::PackageLoader loader;
  host::Registries reg(loader);
  host::LoadedPackage gone, kept;
  gone.Name = "Gone";
  kept.Name = "Kept";
  struct Maker {
    const host::LoadedPackage* Package;
    TClass Class;  // one class per maker: the palette takes a class once
    const char* Page;
  };
  // Each maker adds one entry to all six kinds of registry, which gives three entries per kind.
  // Gone and Kept share a page, so dropping one must leave the page to the other.
  for (const Maker& m :
       {Maker{&gone, ClassOf<TControlA>(), "Shared"}, Maker{&kept, ClassOf<TControlB>(), "Shared"},
        Maker{nullptr, ClassOf<TOther>(), "Own"}}) {
    reg.PropertyEditors.Register(&IntegerTypeInfo, m.Class, "", {}, m.Package);
    reg.ComponentEditors.Register(m.Class, {}, m.Package);
    reg.Palette.Register(m.Page, {m.Class}, m.Package);
    reg.CustomModules.Register(m.Class, TCustomModuleClass::Of<TCustomModule>(), m.Package);
    // Page serves as identifier and name, so Gone and Kept register wizards that look alike. The
    // one from Kept must survive the drop, so removal has to go by package and not by identifier.
    reg.Wizards.Register(AsIntf<IOTAWizard>(New<TFakeWizard>(m.Page, m.Page, "", nullptr)),
                         m.Package);
    reg.PropertyCategories.Register("Category", m.Class, {"*"}, m.Package);
  }
  reg.DropPackage(gone);
  // Two of three entries per kind remain, twelve lines in all, still in the order of registration.
  EXPECT_THAT(Holdings(reg),
              ElementsAre("property editor from Kept", "property editor from IDE",
                          "component editor from Kept", "component editor from IDE",
                          "palette Shared from Kept", "palette Own from IDE",
                          "custom module from Kept", "custom module from IDE", "wizard from Kept",
                          "wizard from IDE", "category from Kept", "category from IDE"));
  // Now only the entries with a null package are left, one per kind; dropping a package never
  // touches those.
  reg.DropPackage(kept);
  EXPECT_THAT(Holdings(reg), ElementsAre("property editor from IDE", "component editor from IDE",
                                         "palette Own from IDE", "custom module from IDE",
                                         "wizard from IDE", "category from IDE"));
  EXPECT_EQ(reg.Palette.FindPage("Shared"), nullptr);  // its last component went
}

}  // namespace
