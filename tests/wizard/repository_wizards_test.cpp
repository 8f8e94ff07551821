// The repository wizards: identity answers through every wizard interface, the
// personalities, Execute with and without a creator class or module services, and the
// icon they load from the framework library.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include "wizard_test_support.h"

namespace {

using testing::ElementsAre;
using wizard_test::IdeFixture;
using wizard_test::kBin;
using wizard_test::ReadFixture;

// Evidence that creators are released. The count is shared by the whole test process, so a test
// that reads it sets it back to zero first.
int gCreatorsDestroyed = 0;

// Stands in for the ordinary empty unit creator, adding only a count when it is destroyed.
class TCountedUnitCreator : public TCommonWizardEmptyUnitCreator {
  DECLARE_CLASS(TCountedUnitCreator, TCommonWizardEmptyUnitCreator)

 public:
  ~TCountedUnitCreator() override { ++gCreatorsDestroyed; }
};
IMPLEMENT_CLASS(TCountedUnitCreator);

// Sets nothing in its hook.
class TBareWizard : public TCommonWizardDelphiForm {
  DECLARE_CLASS(TBareWizard, TCommonWizardDelphiForm)
};
IMPLEMENT_CLASS(TBareWizard);

// The base class with only the personality supplied.
class TNotifierOnlyWizard : public TCommonWizardNotifierObject {
  DECLARE_CLASS(TNotifierOnlyWizard, TCommonWizardNotifierObject)

 public:
  std::string GetPersonality() override { return "Delphi.Personality"; }
};
IMPLEMENT_CLASS(TNotifierOnlyWizard);

// Fills its identity the way a package's wizard does.
template <class Base>
class TFilledWizard : public Base {
 public:
  // The base hook runs first so that the values assigned here win over any it sets. The fields
  // need `this->` because Base is a template parameter, and an unqualified name would not be
  // looked up in it.
  void InitializeWizard() override {
    Base::InitializeWizard();
    this->FIDString = "test.wizard";
    this->FName = "Test Wizard";
    this->FAuthor = "Tester";
    this->FComment = "Makes a test";
    this->FPage = "New";
    this->FGlyphResourceID = "MAINICON";
    this->FState = TWizardState{wsEnabled};
    this->FGalleryCategory = Category;
    this->FCreatorClass = CreatorClass;
  }
  // New<T>() is called without arguments, so tests pass these two values in through statics, set
  // before the wizard is made. Each Base has its own pair: setting the Delphi one leaves the
  // Builder one untouched.
  static inline IntfPtr<IOTAGalleryCategory> Category;
  static inline TCommonWizardModuleCreatorClass CreatorClass;
};

// The class declaration names the Delphi form wizard as the ancestor and leaves out the template
// level between them.
class TFilledDelphiWizard : public TFilledWizard<TCommonWizardDelphiForm> {
  DECLARE_CLASS(TFilledDelphiWizard, TCommonWizardDelphiForm)
};
IMPLEMENT_CLASS(TFilledDelphiWizard);
class TFilledBuilderWizard : public TFilledWizard<TCommonWizardBuilderForm> {
  DECLARE_CLASS(TFilledBuilderWizard, TCommonWizardBuilderForm)
};
IMPLEMENT_CLASS(TFilledBuilderWizard);

// Hands the wizard out as an interface, so tests reach it the way the IDE would and convert to the
// older interfaces from there.
template <class T>
IntfPtr<IOTARepositoryWizard80> MakeWizard() {
  return AsIntf<IOTARepositoryWizard80>(New<T>());
}

class RepositoryWizards : public IdeFixture {
 protected:
  // The statics outlive a test, so they are cleared here even when an assertion ended it early.
  // This body runs before the IdeFixture base is destroyed, so the category is let go while the
  // IDE still exists.
  ~RepositoryWizards() override {
    TFilledWizard<TCommonWizardDelphiForm>::Category.reset();
    TFilledWizard<TCommonWizardBuilderForm>::Category.reset();
    TFilledWizard<TCommonWizardDelphiForm>::CreatorClass = nullptr;
    TFilledWizard<TCommonWizardBuilderForm>::CreatorClass = nullptr;
  }
  std::vector<host::DesktopEvent> Beeps() {
    return ide().desktop().EventsOf(host::DesktopEvent::Beep);
  }
  // Tests compare the returned handles directly, which relies on repeated loads of one name giving
  // the same handle.
  HICON CommonIcon(const char* name) { return LoadIconA(common().Module, name); }
};

TEST_F(RepositoryWizards, WithNothingSetAnswerEmptyThroughEveryInterface) {
  IntfPtr<IOTARepositoryWizard80> wizard = MakeWizard<TBareWizard>();
  EXPECT_EQ(wizard->GetIDString(), "");
  EXPECT_EQ(wizard->GetName(), "");
  EXPECT_EQ(wizard->GetAuthor(), "");
  EXPECT_EQ(wizard->GetComment(), "");
  EXPECT_EQ(wizard->GetPage(), "");
  EXPECT_TRUE(wizard->GetState().Empty());
  EXPECT_FALSE(wizard->GetGalleryCategory());
  // The designer and the personality come from the form wizard class itself, so they answer even
  // though the hook set nothing.
  EXPECT_EQ(wizard->GetDesigner(), "dfm");
  EXPECT_EQ(wizard->GetGlyph(), nullptr);
  EXPECT_EQ(wizard->GetPersonality(), "Delphi.Personality");
  EXPECT_TRUE(Supports<IOTANotifier>(wizard));
  EXPECT_TRUE(Supports<IOTAWizard>(wizard));
  EXPECT_TRUE(Supports<IOTARepositoryWizard>(wizard));
  EXPECT_TRUE(Supports<IOTARepositoryWizard60>(wizard));
  EXPECT_TRUE(Supports<IOTAFormWizard>(wizard));
}

TEST_F(RepositoryWizards, AnswerTheFieldsTheirHookSets) {
  IntfPtr<IOTAGalleryCategory> category = AddDelphiCategory("test.category", "Tests");
  // Both instantiations need the category, and both before the wizards in the table below are
  // created.
  TFilledWizard<TCommonWizardDelphiForm>::Category = category;
  TFilledWizard<TCommonWizardBuilderForm>::Category = category;
  const std::pair<IntfPtr<IOTARepositoryWizard80>, const char*> cases[] = {
      {MakeWizard<TFilledDelphiWizard>(), "Delphi.Personality"},
      {MakeWizard<TFilledBuilderWizard>(), "CPlusPlusBuilder.Personality"},
  };
  for (const auto& [wizard, personality] : cases) {
    SCOPED_TRACE(personality);
    EXPECT_EQ(wizard->GetPersonality(), personality);
    // The identity is read through IOTAWizard and the gallery details through IOTAFormWizard, so a
    // conversion that reached the wrong object would show up here.
    IntfPtr<IOTAWizard> plain = As<IOTAWizard>(wizard);
    EXPECT_EQ(plain->GetIDString(), "test.wizard");
    EXPECT_EQ(plain->GetName(), "Test Wizard");
    EXPECT_EQ(plain->GetState(), TWizardState{wsEnabled});
    IntfPtr<IOTAFormWizard> form = As<IOTAFormWizard>(wizard);
    EXPECT_EQ(form->GetAuthor(), "Tester");
    EXPECT_EQ(form->GetComment(), "Makes a test");
    EXPECT_EQ(form->GetPage(), "New");
    EXPECT_EQ(form->GetGlyph(), CommonIcon("MAINICON"));
    EXPECT_EQ(wizard->GetGalleryCategory(), category);
  }
  // Checked at compile time: the state set has to occupy exactly one byte.
  static_assert(sizeof(TWizardState) == 1);
}

TEST_F(RepositoryWizards, WithoutACreatorClassBeepOnceAndAskNothing) {
  IntfPtr<IOTAWizard> wizard = MakeWizard<TFilledDelphiWizard>();
  wizard->Execute();
  const auto beeps = Beeps();
  ASSERT_EQ(beeps.size(), 1u);
  EXPECT_EQ(beeps[0].Frequency, 500u);
  EXPECT_EQ(beeps[0].Duration, 50u);
  EXPECT_TRUE(services().modules().Creations().empty());
}

TEST_F(RepositoryWizards, TheBaseExecuteDoesNothing) {
  // This class overrides only the personality, so Execute is the inherited one. Unlike the form
  // wizard without a creator class, it does not even beep.
  IntfPtr<IOTAWizard> wizard = MakeWizard<TNotifierOnlyWizard>();
  wizard->Execute();
  EXPECT_TRUE(Beeps().empty());
  EXPECT_TRUE(services().modules().Creations().empty());
}

TEST_F(RepositoryWizards, HandTheIdeANewCreatorOnEveryExecute) {
  gCreatorsDestroyed = 0;
  TFilledWizard<TCommonWizardDelphiForm>::CreatorClass =
      TCommonWizardModuleCreatorClass::Of<TCountedUnitCreator>();
  IntfPtr<IOTAWizard> wizard = MakeWizard<TFilledDelphiWizard>();
  wizard->Execute();
  wizard->Execute();
  const auto& made = services().modules().Creations();
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].CreatorType, "Unit");
  // The first module is still open during the second Execute, so the names move on from Unit1 to
  // Unit2.
  EXPECT_EQ(made[0].FileName, "Unit1.pas");
  EXPECT_EQ(made[1].FileName, "Unit2.pas");
  // The IDE let go of each creator once the module was made; the wizard kept none.
  EXPECT_EQ(gCreatorsDestroyed, 2);
  EXPECT_TRUE(Beeps().empty());
}

TEST_F(RepositoryWizards, FormWizardsMakeModulesWithTheGeneratedSource) {
  const std::pair<const char*, const char*> cases[] = {
      {"Delphi.Personality", "delphi_default.pas"},
      {"CPlusPlusBuilder.Personality", "builder_default.cpp"},
  };
  // The same Delphi wizard serves both cases. Only the IDE's current personality changes, and that
  // decides whether Pascal or C++ source is generated.
  TFilledWizard<TCommonWizardDelphiForm>::CreatorClass =
      TCommonWizardModuleCreatorClass::Of<TCommonWizardEmptyFormCreator>();
  for (const auto& [personality, fixture] : cases) {
    SCOPED_TRACE(personality);
    SetPersonality(personality);
    IntfPtr<IOTAWizard> wizard = MakeWizard<TFilledDelphiWizard>();
    wizard->Execute();
    const host::ModuleCreation& made = services().modules().Creations().back();
    // Stops the test before the next line dereferences a source that was never supplied.
    ASSERT_TRUE(made.ImplSource);
    EXPECT_EQ(*made.ImplSource, ReadFixture(fixture));
    EXPECT_EQ(made.Owner, IntfPtr<IOTAModule>(GetCurrentProject()));
    // Closing the module frees Unit1 and Form1 for the next run.
    services().modules().CloseModule(made.Module);
  }
}

// A plain TEST without the fixture, so no IDE is created; the first assertion confirms that no
// services are present.
TEST(RepositoryWizardsOutsideAnIde, ReleaseTheCreatorWhenThereAreNoModuleServices) {
  ASSERT_FALSE(BorlandIDEServices);
  gCreatorsDestroyed = 0;
  TFilledWizard<TCommonWizardDelphiForm>::CreatorClass =
      TCommonWizardModuleCreatorClass::Of<TCountedUnitCreator>();
  MakeWizard<TFilledDelphiWizard>()->Execute();
  // No fixture destructor runs here, so the static has to be cleared by hand or later tests would
  // inherit the creator class.
  TFilledWizard<TCommonWizardDelphiForm>::CreatorClass = nullptr;
  EXPECT_EQ(gCreatorsDestroyed, 1);
}

// --- icons ---------------------------------------------------------------------------------

class WizardGlyphs : public RepositoryWizards {
 protected:
  // The base constructor has already started the IDE and loaded the framework package, so ide() is
  // usable in this initializer.
  WizardGlyphs()
      : FFixture(ide().packages().Load(host::Ide::PackageFile(kBin, "WizardGlyphFixture"))) {}

  // Finds the package's factory by name at run time. Nothing checks the cast, so Make has to match
  // the exported function's signature. A missing export throws, which fails the test with a clear
  // message instead of calling a null pointer.
  IntfPtr<IOTARepositoryWizard> FixtureWizard(const char* kind) {
    using Make = IOTAWizard* (*)(const char*);
    auto make = reinterpret_cast<Make>(dlsym(FFixture.Handle, "MakeFixtureWizard"));
    if (!make) throw std::runtime_error("fixture package exports no MakeFixtureWizard");
    IntfPtr<IOTAWizard> wizard = IntfPtr<IOTAWizard>::Attach(make(kind));
    return As<IOTARepositoryWizard>(wizard);
  }

  // Refers to a record obtained from the IDE's package list; the IDE belongs to a base class and
  // so outlives this member.
  const host::LoadedPackage& FFixture;
};

TEST_F(WizardGlyphs, ComeFromTheFrameworkLibrarysOwnResources) {
  // These three checks give the null result below its meaning: FIXTUREICON does exist, but in the
  // fixture package and not in the framework library.
  ASSERT_NE(CommonIcon("MAINICON"), nullptr);
  ASSERT_NE(LoadIconA(FFixture.Module, "FIXTUREICON"), nullptr);
  ASSERT_EQ(CommonIcon("FIXTUREICON"), nullptr);

  // A subclass declared in another package names an icon only that package holds.
  EXPECT_EQ(FixtureWizard("icon")->GetGlyph(), nullptr);
  // Its override of the lookup still loads from the framework library.
  EXPECT_EQ(FixtureWizard("main")->GetGlyph(), CommonIcon("MAINICON"));
}

TEST_F(WizardGlyphs, FollowTheNameTheWizardGives) {
  // Supplies the icon name by overriding the lookup instead of setting the field in the hook. The
  // method's spelling has to match the base class, or `override` will not compile.
  class TNamed : public TCommonWizardDelphiForm {
   public:
    explicit TNamed(std::string name) : FIcon(std::move(name)) {}
    std::string GetGlpyhResourceID() override { return FIcon; }
    std::string FIcon;
  };
  // The last name is held by the fixture package, which is loaded at this point, and still yields
  // no icon.
  const std::pair<const char*, HICON> cases[] = {
      {"MAINICON", CommonIcon("MAINICON")},
      {"mainicon", CommonIcon("MAINICON")},  // resource names ignore letter case
      {"", nullptr},
      {"NOSUCHICON", nullptr},
      {"FIXTUREICON", nullptr},
  };
  for (const auto& [name, icon] : cases) {
    IntfPtr<IOTARepositoryWizard> wizard = AsIntf<IOTARepositoryWizard>(New<TNamed>(name));
    // The name is quoted in the failure message so that the empty one remains visible.
    EXPECT_EQ(wizard->GetGlyph(), icon) << '"' << name << '"';
  }
}

}  // namespace
