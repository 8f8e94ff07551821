// The module creators: their answers and default lists per personality, the subclass
// hook, the owner they report, and their lifetime as counted objects.
#include <gmock/gmock.h>

#include "wizard_test_support.h"

namespace {

using testing::ElementsAreArray;
using wizard_test::Entries;
using wizard_test::IdeFixture;
using wizard_test::kBuilderDefaults;
using wizard_test::kDelphiDefaults;
using wizard_test::ReadFixture;

using wizard_test::kBuilder;
using wizard_test::kDelphi;

// Kept outside the class because it is read after the object is gone. Other tests destroy such
// creators too, so a test that counts must set it to 0 first.
int gDestroyed = 0;

// Appends to the defaults and sets every field, as a subclass does in its hook; reports its
// destruction.
class TCustomFormCreator : public TCommonWizardEmptyFormCreator {
  DECLARE_CLASS(TCustomFormCreator, TCommonWizardEmptyFormCreator)

 public:
  ~TCustomFormCreator() override { ++gDestroyed; }
  void InitializeCreator() override {
    inherited::InitializeCreator();
    // A copy taken before the hook changes anything, so a test can tell that the defaults were
    // loaded before the hook ran.
    ListAtHook = Entries(*FIncludeList);
    // These values are the opposite of what an untouched creator answers (empty names, not the
    // main form, form and source shown), so a field that is ignored shows up.
    FAncestorName = "Panel";
    FFormName = "Dialog";
    FMainForm = true;
    FShowForm = false;
    FShowSource = false;
    // Adds to the defaults instead of replacing them. The personality can already be asked for
    // here, which lets the hook choose between a unit name and a header name.
    FIncludeList->Add(GetIsDelphi() ? "Extra" : "Extra.hpp");
  }
  TStringList& List() { return *FIncludeList; }
  std::vector<std::string> ListAtHook;
};
IMPLEMENT_CLASS(TCustomFormCreator);

// Gives the tests the protected list of a base-class creator.
class TOpenCreator : public TCommonWizardModuleCreator {
  DECLARE_CLASS(TOpenCreator, TCommonWizardModuleCreator)

 public:
  TStringList& List() { return *FIncludeList; }
};
IMPLEMENT_CLASS(TOpenCreator);

// Creates the object through its class reference and returns it counted. With no other reference
// taken, the creator is freed when the caller drops this one.
IntfPtr<IOTAModuleCreator> Make(TCommonWizardModuleCreatorClass creatorClass) {
  return AsIntf<IOTAModuleCreator>(creatorClass.Create());
}

// MakesSource tells whether NewImplSource returns a file or an empty reference.
struct CreatorCase {
  TCommonWizardModuleCreatorClass Class;
  const char* CreatorType;
  bool MakesSource;
};

const CreatorCase kCreators[] = {
    {TCommonWizardModuleCreatorClass::Of<TCommonWizardModuleCreator>(), "", false},
    {TCommonWizardModuleCreatorClass::Of<TCommonWizardEmptyUnitCreator>(), "Unit", false},
    {TCommonWizardModuleCreatorClass::Of<TCommonWizardEmptyFormCreator>(), "Form", true},
    {TCommonWizardModuleCreatorClass::Of<TCommonWizardEmptyTextCreator>(), "Text", false},
};

using ModuleCreators = IdeFixture;

TEST_F(ModuleCreators, AnswerTheirDefaults) {
  for (const CreatorCase& c : kCreators) {
    SCOPED_TRACE(c.Class.get()->Name);
    IntfPtr<IOTAModuleCreator> creator = Make(c.Class);
    EXPECT_EQ(creator->GetCreatorType(), c.CreatorType);
    EXPECT_FALSE(creator->GetExisting());
    EXPECT_EQ(creator->GetFileSystem(), "");
    EXPECT_TRUE(creator->GetUnnamed());
    EXPECT_EQ(creator->GetAncestorName(), "");
    EXPECT_EQ(creator->GetImplFileName(), "");
    EXPECT_EQ(creator->GetIntfFileName(), "");
    EXPECT_EQ(creator->GetFormName(), "");
    EXPECT_FALSE(creator->GetMainForm());
    EXPECT_TRUE(creator->GetShowForm());
    EXPECT_TRUE(creator->GetShowSource());
    EXPECT_FALSE(creator->NewFormFile("Form1", "Form"));
    EXPECT_FALSE(creator->NewIntfSource("Unit1", "Form1", "Form"));
    IntfPtr<IOTAFile> impl = creator->NewImplSource("Unit1", "Form1", "Form");
    EXPECT_EQ(static_cast<bool>(impl), c.MakesSource);
    if (impl) {
      // No personality is set here, so this also depends on the fixture starting with Delphi,
      // whose source the creator then gives.
      EXPECT_EQ(impl->GetSource(), ReadFixture("delphi_default.pas"));
    }
    // Both creator interfaces reach the same object.
    IntfPtr<IOTACreator> plain = As<IOTACreator>(creator);
    EXPECT_EQ(plain->GetCreatorType(), c.CreatorType);
  }
}

TEST_F(ModuleCreators, LoadTheDefaultsOfThePersonalityCurrentAtConstruction) {
  const std::pair<const char*, const std::vector<std::string>*> cases[] = {
      {kDelphi, &kDelphiDefaults}, {kBuilder, &kBuilderDefaults}};
  for (const auto& [personality, defaults] : cases) {
    SCOPED_TRACE(personality);
    SetPersonality(personality);
    TOpenCreator* creator = New<TOpenCreator>();
    // Holds the creator for as long as the raw pointer is used; the pointer is needed for members
    // that the interface does not offer.
    IntfPtr<IOTACreator> hold = AsIntf<IOTACreator>(creator);
    EXPECT_THAT(Entries(creator->List()), ElementsAreArray(*defaults));
    // Changing the personality later changes GetIsDelphi but not the list.
    const bool delphi = personality == std::string(kDelphi);
    EXPECT_EQ(creator->GetIsDelphi(), delphi);
    // Switches to the other personality after construction. GetIsDelphi asks anew and changes its
    // answer, while the list was filled once and stays.
    SetPersonality(delphi ? kBuilder : kDelphi);
    EXPECT_EQ(creator->GetIsDelphi(), !delphi);
    EXPECT_THAT(Entries(creator->List()), ElementsAreArray(*defaults));
  }
}

TEST_F(ModuleCreators, LoadingDefaultsAppendsOrReplaces) {
  TOpenCreator* creator = New<TOpenCreator>();
  IntfPtr<IOTACreator> hold = AsIntf<IOTACreator>(creator);
  creator->LoadDefaultDelphiUsesStrings(false);
  // The creator starts with the 8 Delphi units, and passing false appends the same 8 again without
  // dropping duplicates. That makes 16, with index 8 the first entry of the second copy.
  EXPECT_EQ(creator->List().Count(), 16);
  EXPECT_EQ(creator->List()[8], "Windows");
  creator->LoadDefaultDelphiUsesStrings(true);
  EXPECT_THAT(Entries(creator->List()), ElementsAreArray(kDelphiDefaults));
  creator->LoadDefaultBuilderIncludeStrings(false);
  // The 8 Delphi units left by the previous step plus the one C++Builder header make 9, the header
  // at index 8. The next call, with true, clears them all first.
  EXPECT_EQ(creator->List().Count(), 9);
  EXPECT_EQ(creator->List()[8], "vcl.h");
  creator->LoadDefaultBuilderIncludeStrings(true);
  EXPECT_THAT(Entries(creator->List()), ElementsAreArray(kBuilderDefaults));
}

TEST_F(ModuleCreators, HookFindsTheDefaultsAndItsFieldsAreAnswered) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {{kDelphi, kDelphiDefaults},
                                                                    {kBuilder, kBuilderDefaults}};
  for (const auto& [personality, defaults] : cases) {
    SCOPED_TRACE(personality);
    SetPersonality(personality);
    // The cast is valid because the class reference names exactly this class; it gives access to
    // ListAtHook and List.
    TCustomFormCreator* creator = static_cast<TCustomFormCreator*>(
        TCommonWizardModuleCreatorClass::Of<TCustomFormCreator>().Create());
    IntfPtr<IOTAModuleCreator> intf = AsIntf<IOTAModuleCreator>(creator);
    EXPECT_THAT(creator->ListAtHook, ElementsAreArray(defaults));
    std::vector<std::string> expected = defaults;
    // One side is turned into a std::string so that the text is compared and not the two pointers.
    expected.push_back(personality == std::string(kDelphi) ? "Extra" : "Extra.hpp");
    EXPECT_THAT(Entries(creator->List()), ElementsAreArray(expected));
    EXPECT_EQ(intf->GetCreatorType(), "Form");
    EXPECT_EQ(intf->GetAncestorName(), "Panel");
    EXPECT_EQ(intf->GetFormName(), "Dialog");
    EXPECT_TRUE(intf->GetMainForm());
    EXPECT_FALSE(intf->GetShowForm());
    EXPECT_FALSE(intf->GetShowSource());
  }
}

TEST_F(ModuleCreators, OwnerIsTheGroupsActiveProject) {
  IntfPtr<IOTACreator> creator =
      Make(TCommonWizardModuleCreatorClass::Of<TCommonWizardModuleCreator>());
  ASSERT_TRUE(creator->GetOwner());
  // The project is converted to its module interface first, so that both sides of the comparison
  // have the same type.
  EXPECT_EQ(creator->GetOwner(), IntfPtr<IOTAModule>(GetCurrentProject()));

  host::ModuleServices& modules = services().modules();
  modules.CloseAll();
  // The same creator now has no owner: it looks the project up when asked and does not remember
  // the one from its construction.
  EXPECT_FALSE(creator->GetOwner());

  // A group reporting no projects still answers its active project.
  class EmptyGroup : public TImplements<TInterfacedObject, IOTAProjectGroup> {
   public:
    explicit EmptyGroup(IntfPtr<IOTAProject> active) : FActive(active) {}
    std::string GetFileName() override { return "Empty.groupproj"; }
    int GetProjectCount() override { return 0; }
    IntfPtr<IOTAProject> GetProject(int) override { return {}; }
    IntfPtr<IOTAProject> GetActiveProject() override { return FActive; }
    void SetActiveProject(const IntfPtr<IOTAProject>&) override {}

   private:
    IntfPtr<IOTAProject> FActive;
  };
  IntfPtr<IOTAProject> lone = AsIntf<IOTAProject>(New<host::Project>("Lone.dproj"));
  modules.OpenModule(AsIntf<IOTAModule>(New<EmptyGroup>(lone)));
  // GetOwner takes the group's active project without looking at the count, whereas
  // GetCurrentProject returns empty for a count of 0. Replacing one by the other would change the
  // owner in this case.
  EXPECT_EQ(creator->GetOwner(), IntfPtr<IOTAModule>(lone));
  EXPECT_FALSE(GetCurrentProject());
}

TEST_F(ModuleCreators, AreFreedWithTheirLastReferenceAndTheirSourceOutlivesThem) {
  // Clears what earlier tests counted, so the numbers below belong to this creator alone.
  gDestroyed = 0;
  IntfPtr<IOTAFile> file;
  {
    IntfPtr<IOTAModuleCreator> creator =
        Make(TCommonWizardModuleCreatorClass::Of<TCustomFormCreator>());
    // The file is kept outside the block, while the test's reference to the creator ends with it.
    // From then on only the file can keep the creator alive.
    file = creator->NewImplSource("Unit1", "Form1", "Panel");
  }
  // The file object still reads the creator's list after the IDE released the creator.
  EXPECT_EQ(gDestroyed, 0);
  const std::string source = file->GetSource();
  // "Extra" was added by the hook and is still the last entry, so the list was read intact after
  // the creator's reference was dropped.
  EXPECT_NE(source.find("  Graphics,\r\n  Extra;\r\n"), std::string::npos);
  file.reset();
  // Exactly one destruction: releasing the file released the creator with it, which shows that the
  // two do not hold each other in a cycle.
  EXPECT_EQ(gDestroyed, 1);
}

TEST_F(ModuleCreators, TheFormSourceIsANewFileReadingTheCreatorsOwnList) {
  SetPersonality(kDelphi);
  auto* creator = static_cast<TCustomFormCreator*>(
      TCommonWizardModuleCreatorClass::Of<TCustomFormCreator>().Create());
  IntfPtr<IOTAModuleCreator> hold = AsIntf<IOTAModuleCreator>(creator);
  IntfPtr<IOTAFile> file = creator->NewImplSource("Unit1", "Form1", "Panel");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->GetAge(), -1.0);  // no date: a file that does not exist yet
  // Not a copy: what the creator's list holds when the source is asked for goes in.
  creator->List().Add("Later");
  // "Extra" was last and would have ended with the semicolon; now it has a comma and "Later"
  // closes the clause.
  EXPECT_THAT(file->GetSource(), testing::HasSubstr("  Extra,\r\n  Later;\r\n"));
  creator->List().Clear();
  creator->List().Add("Only");
  // The expected text runs from the "uses" line straight to the single entry, so a default left in
  // front of it would fail.
  EXPECT_THAT(file->GetSource(),
              testing::HasSubstr("uses" + std::string(62, ' ') + "\r\n  Only;\r\n"));
}

TEST(ModuleCreatorsOutsideAnIde, UseBuilderDefaultsAndHaveNoOwner) {
  ASSERT_FALSE(BorlandIDEServices);
  TOpenCreator* creator = New<TOpenCreator>();
  IntfPtr<IOTACreator> hold = AsIntf<IOTACreator>(creator);
  // Without services the personality query answers "not Delphi", so construction loads the one
  // C++Builder header instead of failing.
  EXPECT_THAT(Entries(creator->List()), ElementsAreArray(kBuilderDefaults));
  EXPECT_FALSE(creator->GetOwner());
}

}  // namespace
