// The IDE queries and gallery-category routines: what they find in the IDE's module list,
// how they add and remove categories, and what they do outside an IDE.
#include <gmock/gmock.h>

#include <cstdint>

#include "support/gallery_log.h"
#include "wizard_test_support.h"

namespace {

using testing::ElementsAre;
using wizard_test::IdeFixture;

// A project group that reports a fixed project count and records whether it was asked
// for its active project.
class CountingGroup : public TImplements<TInterfacedObject, IOTAProjectGroup> {
 public:
  // The count and the active project are set independently, so a group can claim to have no
  // projects and still have an active one to give.
  CountingGroup(int count, IntfPtr<IOTAProject> active) : FCount(count), FActive(active) {}
  std::string GetFileName() override { return "Counting.groupproj"; }
  int GetProjectCount() override { return FCount; }
  IntfPtr<IOTAProject> GetProject(int) override { return FActive; }
  IntfPtr<IOTAProject> GetActiveProject() override {
    // Stays set once the question was asked; nothing resets it, so a test needs a new group to
    // look again.
    ActiveAsked = true;
    return FActive;
  }
  void SetActiveProject(const IntfPtr<IOTAProject>& project) override { FActive = project; }
  bool ActiveAsked = false;

 private:
  int FCount;
  IntfPtr<IOTAProject> FActive;
};

TEST(IdeQueriesOutsideAnIde, AnswerEmptyAndDoNothing) {
  // The remaining checks mean something only with no services installed, so a test that installs
  // its own must put the earlier ones back.
  ASSERT_FALSE(BorlandIDEServices);
  EXPECT_FALSE(GetCurrentProjectGroup());
  EXPECT_FALSE(GetCurrentProject());
  // Without an IDE the answer is "not Delphi" rather than an error, which sends callers that
  // choose by it down the C++Builder path.
  EXPECT_FALSE(IsDelphiPersonality());
  EXPECT_FALSE(AddDelphiCategory("a.delphi", "A"));
  EXPECT_FALSE(AddBuilderCategory("a.builder", "A"));
  EXPECT_NO_THROW(RemoveCategory(nullptr));
}

// A services object that offers none of the services: the query error reaches the caller.
TEST(IdeQueriesOutsideAnIde, ServicesWithoutTheInterfaceRaiseTheCastError) {
  class Bare : public TImplements<TInterfacedObject, IBorlandIDEServices> {};
  // Keeps the services that were installed so the last line can restore them. The throwing calls
  // sit inside EXPECT_THROW, which catches the error, so the restoring line is still reached.
  IntfPtr<IBorlandIDEServices> previous =
      SetBorlandIDEServices(AsIntf<IBorlandIDEServices>(New<Bare>()));
  EXPECT_THROW(GetCurrentProjectGroup(), EIntfCastError);
  EXPECT_THROW(GetCurrentProject(), EIntfCastError);
  EXPECT_THROW(IsDelphiPersonality(), EIntfCastError);
  EXPECT_THROW(AddDelphiCategory("x", "X"), EIntfCastError);
  // Even an empty reference raises the error here: the manager is asked for before the reference
  // is looked at. With no services at all the same call does nothing.
  EXPECT_THROW(RemoveCategory(nullptr), EIntfCastError);
  SetBorlandIDEServices(previous);
}

using CurrentProject = IdeFixture;

TEST_F(CurrentProject, IsTheActiveProjectOfTheFreshSessionsGroup) {
  IntfPtr<IOTAProjectGroup> group = GetCurrentProjectGroup();
  ASSERT_TRUE(group);
  EXPECT_EQ(group->GetFileName(), "ProjectGroup1.groupproj");
  IntfPtr<IOTAProject> project = GetCurrentProject();
  ASSERT_TRUE(project);
  // Compares the references themselves, so a different project with the same file name would not
  // pass.
  EXPECT_EQ(project, group->GetActiveProject());
  EXPECT_EQ(project->GetFileName(), "Project1.dproj");
}

TEST_F(CurrentProject, IsTheFirstModuleThatIsAGroup) {
  host::ModuleServices& modules = services().modules();
  // Closes the group the session started with, which would otherwise be found before the ones
  // opened below.
  modules.CloseAll();
  EXPECT_FALSE(GetCurrentProjectGroup());
  EXPECT_FALSE(GetCurrentProject());

  // A module that is no group comes first, so the search has to pass over it instead of just
  // taking the first module.
  modules.OpenModule(AsIntf<IOTAModule>(New<host::Module>("Unit9.pas")));
  IntfPtr<host::ProjectGroup> second = modules.OpenProjectGroup("Second.groupproj", "P2.dproj");
  modules.OpenProjectGroup("Third.groupproj", "P3.dproj");
  IntfPtr<IOTAProjectGroup> found = GetCurrentProjectGroup();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetFileName(), "Second.groupproj");
  // The project must come from the group that was found: P2 from the second file, not P3 from the
  // group opened last.
  EXPECT_EQ(GetCurrentProject()->GetFileName(), "P2.dproj");
}

TEST_F(CurrentProject, IsEmptyForAGroupWithoutProjectsWhichIsNotAskedForItsActiveOne) {
  services().modules().CloseAll();
  // The group has an active project to offer, so an empty answer can come only from its count of 0
  // and not from there being nothing to return.
  auto* group = New<CountingGroup>(0, AsIntf<IOTAProject>(New<host::Project>("Ghost.dproj")));
  // The raw pointer is read again after the query, so the test relies on the module list keeping
  // the group alive.
  services().modules().OpenModule(AsIntf<IOTAModule>(group));
  EXPECT_FALSE(GetCurrentProject());
  // The count has to be checked before the active project is asked for; the flag tells this from
  // asking first and throwing the answer away.
  EXPECT_FALSE(group->ActiveAsked);
}

// The setting goes in through the base constructor, so the session starts without a group. This is
// a different state from one whose modules were opened and then closed.
class NoGroupAtStart : public IdeFixture {
 protected:
  NoGroupAtStart() : IdeFixture(host::IdeSettings{.OpenProjectGroup = false}) {}
};

TEST_F(NoGroupAtStart, GivesNoGroupAndNoProject) {
  EXPECT_EQ(services().modules().GetModuleCount(), 0);
  EXPECT_FALSE(GetCurrentProjectGroup());
  EXPECT_FALSE(GetCurrentProject());
}

// --- gallery categories ------------------------------------------------------------------

using GalleryCategories = IdeFixture;

// Add is the routine under test, held as a function pointer so one test body serves both
// personalities. Parent is the category it must add to; OtherParent is the one it must leave
// alone.
struct CategoryCase {
  const char* Name;
  IntfPtr<IOTAGalleryCategory> (*Add)(const std::string&, const std::string&);
  const char* Parent;
  const char* OtherParent;
};

const CategoryCase kCategoryCases[] = {
    {"Delphi", &AddDelphiCategory, "Borland.Delphi.New", "Borland.CBuilder.New"},
    {"Builder", &AddBuilderCategory, "Borland.CBuilder.New", "Borland.Delphi.New"},
};

TEST_F(GalleryCategories, AreAddedUnderThePersonalitysNewCategoryAndRemovedAgain) {
  // One log spans both rows, so the final comparison sees the changes of the two personalities in
  // order and would show an extra one.
  test_support::GalleryLog log(services().gallery());
  for (const CategoryCase& c : kCategoryCases) {
    SCOPED_TRACE(c.Name);
    IntfPtr<IOTAGalleryCategory> added = c.Add("my.category", "My Category");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetIDString(), "my.category");
    EXPECT_EQ(added->GetDisplayName(), "My Category");
    ASSERT_TRUE(added->GetParent());
    EXPECT_EQ(added->GetParent()->GetIDString(), c.Parent);
    EXPECT_EQ(services().gallery().FindCategory("my.category"), added);

    RemoveCategory(added);
    EXPECT_FALSE(services().gallery().FindCategory("my.category"));
    EXPECT_TRUE(added) << "the caller's reference stays";
    // Removal takes the category out of the tree and cuts its link to the parent, even though the
    // object lives on through this reference.
    EXPECT_FALSE(added->GetParent());
  }
  // The deletion lines still name the parent, although the category itself no longer has one
  // afterwards.
  EXPECT_THAT(
      log.Lines(),
      ElementsAre("+my.category<Borland.Delphi.New", "-my.category<Borland.Delphi.New",
                  "+my.category<Borland.CBuilder.New", "-my.category<Borland.CBuilder.New"));
}

TEST_F(GalleryCategories, AreNotAddedWhenThePersonalitysNewCategoryIsMissing) {
  for (const CategoryCase& c : kCategoryCases) {
    SCOPED_TRACE(c.Name);
    IntfPtr<IOTAGalleryCategoryManager> manager =
        As<IOTAGalleryCategoryManager>(BorlandIDEServices);
    // Deletes the parent before the log starts, so the log below holds only what the routine under
    // test does.
    manager->DeleteCategory(manager->FindCategory(c.Parent));
    test_support::GalleryLog log(services().gallery());
    // There is no fallback to the top of the tree or to the other personality's category: the
    // routine returns empty and the gallery reports no change.
    EXPECT_FALSE(c.Add("orphan", "Orphan"));
    EXPECT_THAT(log.Lines(), testing::IsEmpty());
    // The other personality's parent is still there and still takes categories.
    EXPECT_TRUE(manager->FindCategory(c.OtherParent));
    // Puts the deleted parent back at the top of the tree. The second row needs it, because its
    // OtherParent is the category the first row removed. The lookup goes by id, so the display
    // name may differ.
    manager->AddCategory(nullptr, c.Parent, "restored", nullptr);
  }
}

TEST_F(GalleryCategories, RemovingAnEmptyReferenceDoesNothing) {
  // A copy, not a reference, so the size compared later is the one from before the call.
  const auto tree = services().gallery().Tree();
  EXPECT_NO_THROW(RemoveCategory(nullptr));
  EXPECT_EQ(services().gallery().Tree().size(), tree.size());
}

// A gallery manager that records what it is asked. It knows the two New categories; the
// categories it adds are fakes that no tree holds.
class RecordingGallery : public TImplements<TInterfacedObject, IOTAGalleryCategoryManager> {
 public:
  std::vector<std::string> Calls;

  IntfPtr<IOTAGalleryCategory> FindCategory(const std::string& id) override {
    Calls.push_back("find " + id);
    // The condition covers both comparisons, as "or" binds tighter than the question mark. An
    // unknown id gives an empty reference, but the call has been recorded by then.
    return id == "Borland.Delphi.New" || id == "Borland.CBuilder.New" ? Category(id) : nullptr;
  }
  IntfPtr<IOTAGalleryCategory> AddCategory(const IntfPtr<IOTAGalleryCategory>& parent,
                                           const std::string& id, const std::string& name,
                                           HICON icon) override {
    // Writes the icon handle as a number, so a null handle reads "icon 0", and names a missing
    // parent instead of calling through it.
    Calls.push_back("add " + id + " \"" + name + "\" under " +
                    (parent ? parent->GetIDString() : "(none)") + " icon " +
                    std::to_string(reinterpret_cast<std::uintptr_t>(icon)));
    return Category(id);
  }
  void DeleteCategory(const IntfPtr<IOTAGalleryCategory>& category) override {
    // An empty reference would leave "delete (empty)" in the list, so a needless call cannot go
    // unnoticed.
    Calls.push_back("delete " + (category ? category->GetIDString() : "(empty)"));
  }

 private:
  // A new fake is made for each answer, so two lookups of one id give different objects and must
  // be compared by id. The parent is not kept; it appears only in the recorded call.
  class Fake : public TImplements<TInterfacedObject, IOTAGalleryCategory> {
   public:
    explicit Fake(std::string id) : FId(std::move(id)) {}
    std::string GetIDString() override { return FId; }
    std::string GetDisplayName() override { return FId; }
    IntfPtr<IOTAGalleryCategory> GetParent() override { return nullptr; }

   private:
    std::string FId;
  };
  static IntfPtr<IOTAGalleryCategory> Category(const std::string& id) {
    return AsIntf<IOTAGalleryCategory>(New<Fake>(id));
  }
};

// A services object that offers only the recording gallery.
class GalleryOnly : public TImplements<TInterfacedObject, IBorlandIDEServices> {
 public:
  // Shares ownership of the gallery with the test, which can therefore read the calls after these
  // services have been replaced.
  explicit GalleryOnly(IntfPtr<RecordingGallery> gallery) : FGallery(std::move(gallery)) {}
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == IOTAGalleryCategoryManager::IID) {
      // The pointer handed out carries a reference that the receiver will release, so one is added
      // first. The cast that follows picks the interface's own address, which a void pointer could
      // not adjust later.
      FGallery->_AddRef();
      *obj = static_cast<IOTAGalleryCategoryManager*>(FGallery.get());
      return true;
    }
    // Other interfaces go through the usual lookup, so the object still answers as
    // IBorlandIDEServices, which installing it depends on.
    return TImplements::GetInterface(iid, obj);
  }

 private:
  IntfPtr<RecordingGallery> FGallery;
};

TEST(GalleryRoutines, AskTheManagerForTheParentThenAddWithIconZeroAndDeleteOnlyAReference) {
  IntfPtr<RecordingGallery> gallery(New<RecordingGallery>());
  const IntfPtr<IBorlandIDEServices> previous =
      SetBorlandIDEServices(AsIntf<IBorlandIDEServices>(New<GalleryOnly>(gallery)));
  IntfPtr<IOTAGalleryCategory> delphi = AddDelphiCategory("d.id", "D name");
  IntfPtr<IOTAGalleryCategory> builder = AddBuilderCategory("b.id", "B name");
  RemoveCategory(nullptr);
  RemoveCategory(builder);
  // Restored before the checks, so a failing comparison leaves no fake services behind for later
  // tests.
  SetBorlandIDEServices(previous);
  // The full sequence is compared: one lookup before each addition, and a single deletion. The
  // call with an empty reference left no entry, so it never reached the manager.
  EXPECT_THAT(
      gallery->Calls,
      ElementsAre("find Borland.Delphi.New", "add d.id \"D name\" under Borland.Delphi.New icon 0",
                  "find Borland.CBuilder.New",
                  "add b.id \"B name\" under Borland.CBuilder.New icon 0", "delete b.id"));
}

// --- personality -----------------------------------------------------------------------

using Personality = IdeFixture;

TEST_F(Personality, IsDelphiOnlyForTheExactIdentifier) {
  // The near misses differ in letter case or by one trailing blank, so neither ignoring case nor
  // trimming would pass.
  const std::pair<const char*, bool> cases[] = {
      {"Delphi.Personality", true},
      {"delphi.personality", false},
      {"DELPHI.PERSONALITY", false},
      {"Delphi.Personality ", false},
      {"CPlusPlusBuilder.Personality", false},
      {"", false},
  };
  for (const auto& [personality, delphi] : cases) {
    SetPersonality(personality);
    // The quotes in the message make the trailing blank and the empty identifier visible when a
    // row fails.
    EXPECT_EQ(IsDelphiPersonality(), delphi) << '"' << personality << '"';
  }
}

}  // namespace
