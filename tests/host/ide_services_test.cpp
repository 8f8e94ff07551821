// The host's IDE services: the session at start, CreateModule asking a creator what the
// IDE asks and naming the new files, the gallery's category tree and the personality.
#include <gmock/gmock.h>

#include "support/gallery_log.h"
#include "wizard/wizard_test_support.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using wizard_test::IdeFixture;

// Set by RecordingCreator's constructor and cleared by its destructor. It is a single flag, not a
// count, so it tells the truth only while at most one RecordingCreator exists at a time.
bool gCreatorAlive = false;

// A file whose text says whether the creator that made it was alive when it was read.
class ProbeFile : public TImplements<TInterfacedObject, IOTAFile> {
 public:
  explicit ProbeFile(std::string name) : FName(std::move(name)) {}
  // The flag is read at the call, not when the file is made, so a host that kept the file and read
  // it after letting the creator go would get "form read dead" instead of "form read live".
  std::string GetSource() override { return FName + (gCreatorAlive ? " read live" : " read dead"); }
  TDateTime GetAge() override { return -1; }

 private:
  std::string FName;
};

// A module creator that records every call and answers from its fields.
class RecordingCreator : public TImplements<TInterfacedObject, IOTAModuleCreator> {
 public:
  RecordingCreator() { gCreatorAlive = true; }
  ~RecordingCreator() override { gCreatorAlive = false; }

  // Each answer goes through Answer, which logs the call by name, so the fields have to be set
  // before the creator is handed over.
  std::string GetCreatorType() override { return Answer("GetCreatorType", Type); }
  bool GetExisting() override { return Answer("GetExisting", false); }
  std::string GetFileSystem() override { return Answer("GetFileSystem", ""); }
  IntfPtr<IOTAModule> GetOwner() override { return Answer("GetOwner", Owner); }
  bool GetUnnamed() override { return Answer("GetUnnamed", true); }
  std::string GetAncestorName() override { return Answer("GetAncestorName", Ancestor); }
  std::string GetImplFileName() override { return Answer("GetImplFileName", ImplFile); }
  std::string GetIntfFileName() override { return Answer("GetIntfFileName", ""); }
  std::string GetFormName() override { return Answer("GetFormName", FormName); }
  bool GetMainForm() override { return Answer("GetMainForm", false); }
  bool GetShowForm() override { return Answer("GetShowForm", true); }
  bool GetShowSource() override { return Answer("GetShowSource", true); }
  IntfPtr<IOTAFile> NewFormFile(const std::string& form, const std::string& ancestor) override {
    // The arguments are logged with the call, which shows the names the host settled on: with
    // FormName and Ancestor left empty, the entry reads "NewFormFile Form1 Form".
    Note("NewFormFile " + form + " " + ancestor);
    return AsIntf<IOTAFile>(New<ProbeFile>("form"));
  }
  IntfPtr<IOTAFile> NewImplSource(const std::string& module, const std::string& form,
                                  const std::string& ancestor) override {
    Note("NewImplSource " + module + " " + form + " " + ancestor);
    return AsIntf<IOTAFile>(New<ProbeFile>("impl"));
  }
  IntfPtr<IOTAFile> NewIntfSource(const std::string& module, const std::string& form,
                                  const std::string& ancestor) override {
    Note("NewIntfSource " + module + " " + form + " " + ancestor);
    // The call is logged but no file is given, so the creation's IntfSource is expected to stay
    // without a value.
    return {};
  }
  void FormCreated(const IntfPtr<IOTAFormEditor>& editor) override {
    Note("FormCreated " + editor->GetFileName() + " " + editor->GetFormName());
  }

  // With these defaults the creator asks for a form and leaves every name empty, so the host has
  // to choose them.
  std::string Type = "Form";
  std::string Ancestor;
  std::string ImplFile;
  std::string FormName;
  IntfPtr<IOTAModule> Owner;
  std::vector<std::string> Calls;

 private:
  void Note(std::string call) { Calls.push_back(std::move(call)); }
  template <class T>
  T Answer(const char* call, T value) {
    // The entry is added before the value goes back, so Calls keeps the order of the host's
    // questions. T is deduced from the argument: a literal "" passes through as a pointer and
    // becomes a std::string only in the calling method's return.
    Note(call);
    return value;
  }
};

class CreateModule : public IdeFixture {
 protected:
  // Hands a new creator to the module services with no other reference than the IDE's,
  // as a wizard's Execute does.
  const host::ModuleCreation& Run(RecordingCreator* creator, std::vector<std::string>* calls) {
    // This reference keeps the creator alive while the second interface is fetched from it; once
    // handed holds it too, hold is dropped so that it cannot prolong the creator's life.
    IntfPtr<IOTAModuleCreator> hold = AsIntf<IOTAModuleCreator>(creator);
    IntfPtr<IOTAModuleServices> modules = As<IOTAModuleServices>(BorlandIDEServices);
    IntfPtr<IOTACreator> handed = As<IOTACreator>(hold);
    hold.reset();
    modules->CreateModule(handed);
    *calls = creator->Calls;
    // The last reference held here. The calls were copied out just before because the creator may
    // be destroyed at this point, and the raw pointer must not be used afterwards.
    handed.reset();
    // The newest record is the one for the creation just made. It is returned by reference, so
    // callers look at it before they run another creation.
    return services().modules().Creations().back();
  }
};

TEST_F(CreateModule, AsksAFormCreatorWhatTheIdeAsksAndReadsFilesWhileItLives) {
  auto* creator = New<RecordingCreator>();
  std::vector<std::string> calls;
  const host::ModuleCreation& made = Run(creator, &calls);
  EXPECT_FALSE(gCreatorAlive) << "the IDE released the creator at the end";
  // ElementsAre checks order as well as content: the general questions come first, then the names
  // and flags, then the three file requests, and FormCreated only when the files have been asked
  // for.
  EXPECT_THAT(
      calls, ElementsAre("GetCreatorType", "GetExisting", "GetFileSystem", "GetOwner", "GetUnnamed",
                         "GetAncestorName", "GetImplFileName", "GetIntfFileName", "GetFormName",
                         "GetMainForm", "GetShowForm", "GetShowSource", "NewFormFile Form1 Form",
                         "NewImplSource Unit1 Form1 Form", "NewIntfSource Unit1 Form1 Form",
                         "FormCreated Unit1.dfm Form1"));
  // Only the number of questions in the host's own record is compared here; their names and order
  // are checked on the creator's side.
  EXPECT_EQ(made.Asked.size(), calls.size());
  EXPECT_EQ(made.FormFile, "form read live");
  EXPECT_EQ(made.ImplSource, "impl read live");
  EXPECT_FALSE(made.IntfSource);
  EXPECT_EQ(made.FileName, "Unit1.pas");
  ASSERT_TRUE(made.Module);
  EXPECT_EQ(made.Module->GetFileName(), "Unit1.pas");
  // A new module is expected at the end of the list, behind those the session opened at start.
  const int count = services().modules().GetModuleCount();
  EXPECT_EQ(services().modules().GetModule(count - 1), made.Module);
}

TEST_F(CreateModule, NamesNewFilesWithTheNextFreeNumbers) {
  host::ModuleServices& modules = services().modules();
  struct Case {
    const char* Name;
    const char* Type;
    const char* ImplFile;
    const char* FormName;
    const char* Ancestor;
    const char* ExpectedFile;
    const char* ExpectedForm;
    const char* ExpectedAncestor;
  };
  // The rows build on each other, since the modules of earlier rows stay open. Unit1 to Unit3 go
  // to the first three rows, Main.pas uses up no number, and so the last row gets Unit4. Its form
  // is Form3, because only Form1 and Form2 are taken. That row also gives its type in lower case.
  const Case cases[] = {
      {"first form", "Form", "", "", "", "Unit1.pas", "Form1", "Form"},
      {"second form", "Form", "", "", "Panel", "Unit2.pas", "Form2", "Panel"},
      {"a unit takes no form", "Unit", "", "", "", "Unit3.pas", "", ""},
      {"a text file", "Text", "", "", "", "File1.txt", "", ""},
      {"given names are kept", "Form", "Main.pas", "MainForm", "", "Main.pas", "MainForm", "Form"},
      {"the form number skips given names", "form", "", "", "", "Unit4.pas", "Form3", "Form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Run gives up the creator at its end, so each row needs a new one.
    auto* creator = New<RecordingCreator>();
    creator->Type = c.Type;
    creator->ImplFile = c.ImplFile;
    creator->FormName = c.FormName;
    creator->Ancestor = c.Ancestor;
    std::vector<std::string> calls;
    const host::ModuleCreation& made = Run(creator, &calls);
    EXPECT_EQ(made.FileName, c.ExpectedFile);
    EXPECT_EQ(made.FormIdent, c.ExpectedForm);
    EXPECT_EQ(made.AncestorIdent, c.ExpectedAncestor);
    // A form file is expected exactly in the rows that expect a form name; the unit and the text
    // file have none.
    EXPECT_EQ(made.FormFile.has_value(), *c.ExpectedForm != '\0');
  }
  EXPECT_EQ(modules.NextFreeName("UNIT"), "UNIT5") << "names compare ignoring case";
  // Closing a module frees its names; the taken-names check refuses names of its own.
  modules.CloseModule(modules.Creations()[0].Module);
  // The first creation held both Unit1 and Form1. With Unit2 to Unit4 still open, getting Unit1
  // back shows that the lowest free number is taken, not the one after the highest.
  EXPECT_EQ(modules.NextFreeName("Unit"), "Unit1");
  EXPECT_EQ(modules.NextFreeName("Form"), "Form1");
  // The check adds to the names of open modules: Unit1 and Unit5 are refused by it, Unit2 to Unit4
  // are in use, and Unit6 is the first left.
  modules.SetNameTakenCheck(
      [](std::string_view name) { return name == "Unit1" || name == "Unit5"; });
  EXPECT_EQ(modules.NextFreeName("Unit"), "Unit6");
}

TEST_F(CreateModule, AddsTheModuleToTheOwningProjectAndNamesCppFilesForCppBuilder) {
  // Set before the creation, because the new file's extension follows the personality: Unit1.cpp
  // here, Unit1.pas in the tests above.
  SetPersonality("CPlusPlusBuilder.Personality");
  auto* creator = New<RecordingCreator>();
  creator->Type = "Unit";
  creator->Owner = IntfPtr<IOTAModule>(GetCurrentProject());
  std::vector<std::string> calls;
  const host::ModuleCreation& made = Run(creator, &calls);
  EXPECT_EQ(made.FileName, "Unit1.cpp");
  EXPECT_EQ(GetCurrentProject()->GetModuleCount(), 1);
}

TEST_F(CreateModule, RefusesANullCreatorAndMakesNothingOfAPlainCreator) {
  IntfPtr<IOTAModuleServices> modules = As<IOTAModuleServices>(BorlandIDEServices);
  EXPECT_THROW(modules->CreateModule(nullptr), EInvalidOperation);

  // Implements IOTACreator alone, so the host has only the five general questions to ask and no
  // way to request names or sources.
  class PlainCreator : public TImplements<TInterfacedObject, IOTACreator> {
   public:
    std::string GetCreatorType() override { return "Library"; }
    bool GetExisting() override { return false; }
    std::string GetFileSystem() override { return ""; }
    IntfPtr<IOTAModule> GetOwner() override { return {}; }
    bool GetUnnamed() override { return true; }
  };
  const int before = modules->GetModuleCount();
  EXPECT_FALSE(modules->CreateModule(AsIntf<IOTACreator>(New<PlainCreator>())));
  EXPECT_EQ(modules->GetModuleCount(), before);
  // Although no module came of it, the attempt is still recorded, with the questions asked up to
  // that point.
  EXPECT_THAT(
      services().modules().Creations().back().Asked,
      ElementsAre("GetCreatorType", "GetExisting", "GetFileSystem", "GetOwner", "GetUnnamed"));
}

// --- the session ---------------------------------------------------------------------------

TEST(IdeServicesSession, InstallsItselfForItsLifetimeAndStartsAsConfigured) {
  // The global must be empty beforehand, or the checks below could pass on a session left by
  // something else.
  ASSERT_FALSE(BorlandIDEServices);
  {
    host::Ide ide;
    ASSERT_TRUE(BorlandIDEServices);
    EXPECT_TRUE(Supports<IOTAModuleServices>(BorlandIDEServices));
    EXPECT_TRUE(Supports<IOTAGalleryCategoryManager>(BorlandIDEServices));
    EXPECT_TRUE(Supports<IOTAPersonalityServices>(BorlandIDEServices));
    host::ModuleServices& modules = ide.services().modules();
    ASSERT_EQ(modules.GetModuleCount(), 2);
    IntfPtr<IOTAProjectGroup> group = As<IOTAProjectGroup>(modules.GetModule(0));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetProjectCount(), 1);
    // The active project is converted to IOTAModule first, so that both sides are compared as the
    // same interface.
    EXPECT_EQ(IntfPtr<IOTAModule>(group->GetActiveProject()), modules.GetModule(1));
    EXPECT_EQ(As<IOTAPersonalityServices>(BorlandIDEServices)->GetCurrentPersonality(),
              "Delphi.Personality");
  }
  EXPECT_FALSE(BorlandIDEServices);
  // Built only after the first session has ended, as both install themselves in the same global.
  host::Ide builder(
      host::IdeSettings{.Personality = "CPlusPlusBuilder.Personality", .OpenProjectGroup = true});
  EXPECT_EQ(builder.services().modules().GetModule(1)->GetFileName(), "Project1.cbproj");
  EXPECT_FALSE(IsDelphiPersonality());
}

TEST(IdeServicesSession, ProjectGroupsAcceptOnlyTheirOwnProjectsAsActive) {
  IntfPtr<host::ProjectGroup> group(New<host::ProjectGroup>("G.groupproj"));
  IntfPtr<IOTAProject> a = AsIntf<IOTAProject>(New<host::Project>("A.dproj"));
  IntfPtr<IOTAProject> b = AsIntf<IOTAProject>(New<host::Project>("B.dproj"));
  group->AddProject(a);
  group->AddProject(b);
  // The first project added becomes active without being set.
  EXPECT_EQ(group->GetActiveProject(), a);
  group->SetActiveProject(b);
  EXPECT_EQ(group->GetActiveProject(), b);
  // With two projects the valid indexes are 0 and 1; one past the end gives null rather than an
  // exception.
  EXPECT_EQ(group->GetProject(2), nullptr);
  EXPECT_THROW(group->SetActiveProject(AsIntf<IOTAProject>(New<host::Project>("C.dproj"))),
               EInvalidOperation);
  // The refused call leaves the earlier choice in place.
  EXPECT_EQ(group->GetActiveProject(), b);
}

// --- the gallery ---------------------------------------------------------------------------

std::vector<std::string> Describe(const std::vector<host::GalleryNode>& tree) {
  std::vector<std::string> out;
  for (const host::GalleryNode& node : tree)
    out.push_back(std::string(2 * node.Depth, ' ') + node.IDString);
  return out;
}

TEST(Gallery, KeepsATreeAndTellsItsChanges) {
  IntfPtr<host::GalleryCategoryManager> gallery(New<host::GalleryCategoryManager>());
  // Attached after the two root categories exist, so they do not appear among its lines.
  test_support::GalleryLog log(*gallery);
  EXPECT_THAT(Describe(gallery->Tree()), ElementsAre("Borland.Delphi.New", "Borland.CBuilder.New"));
  IntfPtr<IOTAGalleryCategory> delphi = gallery->FindCategory("Borland.Delphi.New");
  IntfPtr<IOTAGalleryCategory> a = gallery->AddCategory(delphi, "a", "A", nullptr);
  IntfPtr<IOTAGalleryCategory> a1 = gallery->AddCategory(a, "a.1", "A1", nullptr);
  gallery->AddCategory(gallery->FindCategory("Borland.CBuilder.New"), "b", "B", nullptr);
  EXPECT_THAT(Describe(gallery->Tree()),
              ElementsAre("Borland.Delphi.New", "  a", "    a.1", "Borland.CBuilder.New", "  b"));
  EXPECT_EQ(gallery->FindCategory("a.1"), a1);
  EXPECT_FALSE(gallery->FindCategory("A.1")) << "identifiers compare exactly";

  gallery->DeleteCategory(a);
  EXPECT_THAT(Describe(gallery->Tree()),
              ElementsAre("Borland.Delphi.New", "Borland.CBuilder.New", "  b"));
  EXPECT_FALSE(gallery->FindCategory("a.1"));
  // The test's own reference keeps the deleted child alive, but it no longer points to a parent.
  EXPECT_FALSE(a1->GetParent());
  gallery->DeleteCategory(a);  // a second time: no longer in the tree, nothing happens

  // Each line holds the sign, the identifier and, after "<", the parent's identifier. Deleting a
  // tells of its child a.1 first, and both lines still name the parent.
  EXPECT_THAT(log.Lines(), ElementsAre("+a<Borland.Delphi.New", "+a.1<a", "+b<Borland.CBuilder.New",
                                       "-a.1<a", "-a<Borland.Delphi.New"));
}

TEST(Gallery, RefusesDuplicatesAndForeignOrDeletedParents) {
  IntfPtr<host::GalleryCategoryManager> gallery(New<host::GalleryCategoryManager>());
  IntfPtr<host::GalleryCategoryManager> other(New<host::GalleryCategoryManager>());
  IntfPtr<IOTAGalleryCategory> delphi = gallery->FindCategory("Borland.Delphi.New");
  IntfPtr<IOTAGalleryCategory> gone = gallery->AddCategory(delphi, "gone", "Gone", nullptr);
  gallery->DeleteCategory(gone);
  test_support::GalleryLog log(*gallery);
  // Identifiers are unique across the whole tree: this one belongs to another root, not to a
  // sibling under delphi.
  EXPECT_THROW(gallery->AddCategory(delphi, "Borland.CBuilder.New", "Dup", nullptr),
               EInvalidOperation);
  EXPECT_THROW(gallery->AddCategory(delphi, "", "Empty", nullptr), EInvalidOperation);
  // Both galleries have a category with this identifier, so the parent has to be recognised as an
  // object of this tree, not by its name.
  EXPECT_THROW(gallery->AddCategory(other->FindCategory("Borland.Delphi.New"), "x", "X", nullptr),
               EInvalidOperation);
  EXPECT_THROW(gallery->AddCategory(gone, "y", "Y", nullptr), EInvalidOperation);
  EXPECT_THAT(log.Lines(), testing::IsEmpty());
}

}  // namespace
