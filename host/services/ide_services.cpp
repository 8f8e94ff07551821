/*
 * Implements the IDE services that package code asks for through BorlandIDEServices: open modules,
 * the gallery's category tree and the current personality. IdeServices builds the three service
 * objects, puts them behind one ServicesObject and installs that globally until it is destroyed.
 * The largest path is ModuleServices::CreateModule, which questions a creator, chooses names,
 * collects the sources it supplies and keeps the answers as a ModuleCreation record. Those records
 * and the list of open modules together decide which names are still free. File names are handled
 * as text here; no file is read from or written to disk.
 */
#include "services/ide_services.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "ide.h"
#include "rtl/sysutils.h"

namespace host {

// --- modules ---------------------------------------------------------------------------

Module::Module(std::string fileName) : FFileName(std::move(fileName)) {}
Module::~Module() = default;
std::string Module::GetFileName() {
  return FFileName;
}
// Drops the directory and the last extension only: src/Unit1.pas gives Unit1, and a.b.pas gives
// a.b.
std::string Module::Ident() const {
  return std::filesystem::path(FFileName).stem().string();
}

Project::Project(std::string fileName) : FFileName(std::move(fileName)) {}
Project::~Project() = default;
std::string Project::GetFileName() {
  return FFileName;
}
int Project::GetModuleCount() {
  return static_cast<int>(FFiles.size());
}

ProjectGroup::ProjectGroup(std::string fileName) : FFileName(std::move(fileName)) {}
ProjectGroup::~ProjectGroup() = default;
std::string ProjectGroup::GetFileName() {
  return FFileName;
}
int ProjectGroup::GetProjectCount() {
  return static_cast<int>(FProjects.size());
}

// An index out of range gives an empty pointer instead of an exception, as GetModule does too.
IntfPtr<IOTAProject> ProjectGroup::GetProject(int index) {
  if (index < 0 || index >= GetProjectCount()) return {};
  return FProjects[static_cast<std::size_t>(index)];
}

IntfPtr<IOTAProject> ProjectGroup::GetActiveProject() {
  return FActive;
}

// An empty project is accepted and leaves the group without an active one. Any other must already
// be in the group, and the check comes first, so a refused call leaves the active project as it
// was.
void ProjectGroup::SetActiveProject(const IntfPtr<IOTAProject>& project) {
  if (project && std::find(FProjects.begin(), FProjects.end(), project) == FProjects.end())
    throw EInvalidOperation("SetActiveProject: the project is not in group " + FFileName);
  FActive = project;
}

// The first project becomes the active one; later ones leave the choice alone unless it has been
// cleared.
void ProjectGroup::AddProject(const IntfPtr<IOTAProject>& project) {
  if (!project) throw EInvalidOperation("AddProject: no project");
  FProjects.push_back(project);
  if (!FActive) FActive = project;
}

namespace {

// The stem of a module's file name, which is its unit name.
std::string FileIdent(const std::string& fileName) {
  return std::filesystem::path(fileName).stem().string();
}

// The host's own form editor, handed to FormCreated.
class FormEditor : public TImplements<TInterfacedObject, IOTAFormEditor> {
 public:
  FormEditor(std::string fileName, std::string formName)
      : FFileName(std::move(fileName)), FFormName(std::move(formName)) {}
  std::string GetFileName() override { return FFileName; }
  std::string GetFormName() override { return FFormName; }

 private:
  std::string FFileName;
  std::string FFormName;
};

// Reads a file object the creator supplied, right away: its text may depend on the
// creator, which is alive now.
std::optional<std::string> ReadFile(const IntfPtr<IOTAFile>& file) {
  // No file object and a file object with empty text stay distinct: the first gives nullopt, the
  // second an empty string.
  if (!file) return std::nullopt;
  return file->GetSource();
}

}  // namespace

ModuleServices::ModuleServices(IntfPtr<IOTAPersonalityServices> personality)
    : FPersonality(std::move(personality)) {}
ModuleServices::~ModuleServices() = default;

int ModuleServices::GetModuleCount() {
  return static_cast<int>(FModules.size());
}

IntfPtr<IOTAModule> ModuleServices::GetModule(int index) {
  if (index < 0 || index >= GetModuleCount()) return {};
  return FModules[static_cast<std::size_t>(index)];
}

// Modules are appended, so an index passed to GetModule follows the order of opening and shifts
// when an earlier module is closed.
void ModuleServices::OpenModule(const IntfPtr<IOTAModule>& module) {
  if (!module) throw EInvalidOperation("OpenModule: no module");
  FModules.push_back(module);
}

// A module that is not open is ignored. Its creation record stays in FCreations, which is why
// NameInUse checks whether a recorded module is still open.
void ModuleServices::CloseModule(const IntfPtr<IOTAModule>& module) {
  std::erase(FModules, module);
}

// Empties the list of open modules alone; the creation records and FProjects are left as they are.
void ModuleServices::CloseAll() {
  FModules.clear();
}

IntfPtr<ProjectGroup> ModuleServices::OpenProjectGroup(const std::string& groupFile,
                                                       const std::string& projectFile) {
  IntfPtr<ProjectGroup> group(New<ProjectGroup>(groupFile));
  IntfPtr<Project> project(New<Project>(projectFile));
  // Kept as the concrete Project, since CreateModule later compares owners with it and calls
  // AddFile on it.
  FProjects.push_back(project);
  group->AddProject(IntfPtr<IOTAProject>(project.get()));
  // The group comes first in the list, then its project, as a fresh session shows them.
  OpenModule(IntfPtr<IOTAModule>(group.get()));
  OpenModule(IntfPtr<IOTAModule>(project.get()));
  return group;
}

// A name is taken by the stem of an open module's file, by the form of an open module made here,
// or by the FNameTaken callback when one is set. With Unit1.cpp and its Form1 open, both unit1 and
// FORM1 are in use, as the first two tests ignore case. Projects and groups are in the same list,
// so their stems count as well.
bool ModuleServices::NameInUse(std::string_view name) const {
  for (const IntfPtr<IOTAModule>& module : FModules) {
    if (SameText(FileIdent(module->GetFileName()), name)) return true;
  }
  for (const ModuleCreation& made : FCreations) {
    // A module made here that is still open also holds its form's name.
    if (!made.Module || std::find(FModules.begin(), FModules.end(), made.Module) == FModules.end())
      continue;
    if (!made.FormIdent.empty() && SameText(made.FormIdent, name)) return true;
  }
  return FNameTaken && FNameTaken(name);
}

// Counts from 1 on each call and so fills gaps: with Unit1 and Unit3 open the next is Unit2. The
// name is not reserved; until a module with it is opened, another call returns the same one.
std::string ModuleServices::NextFreeName(std::string_view prefix) const {
  for (int n = 1;; ++n) {
    std::string name = std::string(prefix) + IntToStr(n);
    if (!NameInUse(name)) return name;
  }
}

// Works in a fixed order: the questions, the names, the files, opening the module, then
// FormCreated. The answers gather in the local record made, which enters FCreations only at the
// end, so an exception from the creator leaves no record.
IntfPtr<IOTAModule> ModuleServices::CreateModule(const IntfPtr<IOTACreator>& creatorRef) {
  if (!creatorRef) throw EInvalidOperation("CreateModule: no creator");
  // Held to the end: every file object is read while the creator is alive.
  const IntfPtr<IOTACreator> creator = creatorRef;
  ModuleCreation made;
  // Called just before each question, so Asked lists the operations in the order the creator
  // received them.
  auto ask = [&made](const char* operation) { made.Asked.emplace_back(operation); };

  // What every creator is asked, in the IDE's order.
  ask("GetCreatorType");
  made.CreatorType = creator->GetCreatorType();
  ask("GetExisting");
  made.Existing = creator->GetExisting();
  ask("GetFileSystem");
  made.FileSystem = creator->GetFileSystem();
  ask("GetOwner");
  made.Owner = creator->GetOwner();
  ask("GetUnnamed");
  made.Unnamed = creator->GetUnnamed();

  IntfPtr<IOTAModuleCreator> moduleCreator;
  if (!Supports(creator, moduleCreator)) {
    // Project and project-group creators are not modules of this service.
    FCreations.push_back(std::move(made));
    return {};
  }
  made.IsModuleCreator = true;
  ask("GetAncestorName");
  made.AncestorName = moduleCreator->GetAncestorName();
  ask("GetImplFileName");
  made.ImplFileName = moduleCreator->GetImplFileName();
  ask("GetIntfFileName");
  made.IntfFileName = moduleCreator->GetIntfFileName();
  ask("GetFormName");
  made.FormName = moduleCreator->GetFormName();
  ask("GetMainForm");
  made.MainForm = moduleCreator->GetMainForm();
  ask("GetShowForm");
  made.ShowForm = moduleCreator->GetShowForm();
  ask("GetShowSource");
  made.ShowSource = moduleCreator->GetShowSource();

  // The kind of module: "Form" and "Text" (any letter case); every other creator type,
  // the empty one included, makes a unit.
  const bool isForm = SameText(made.CreatorType, "Form");
  const bool isText = SameText(made.CreatorType, "Text");
  // Without a personality service this is false and a new unit gets the .cpp extension.
  const bool delphi = FPersonality && FPersonality->GetCurrentPersonality() == kDelphiPersonality;

  // Naming: a given implementation file names the module after its stem; otherwise the
  // next free "Unit<n>" ("File<n>" for text). A form takes the creator's form name or the
  // next free "Form<n>", and the creator's ancestor or else "Form". Units and text files
  // pass empty form and ancestor identifiers.
  const std::string nextUnit = std::exchange(FNextUnit, {});
  const std::string nextForm = std::exchange(FNextForm, {});
  // A file name src/Main.cpp from the creator gives the identifier Main. With none given, no
  // preset and Unit1 open, a unit becomes Unit2. Only the numbered names are checked against those
  // in use.
  made.ModuleIdent = !made.ImplFileName.empty() ? FileIdent(made.ImplFileName)
                     : !nextUnit.empty()        ? nextUnit
                                                : NextFreeName(isText ? "File" : "Unit");
  if (isForm) {
    made.FormIdent = !made.FormName.empty() ? made.FormName
                     : !nextForm.empty()    ? nextForm
                                            : NextFreeName("Form");
    made.AncestorIdent = !made.AncestorName.empty() ? made.AncestorName : "Form";
  }
  // The creator's file name is kept whole, directory included; otherwise the identifier gets the
  // extension of its kind, such as Unit2.pas under the Delphi personality.
  made.FileName = !made.ImplFileName.empty() ? made.ImplFileName
                  : isText                   ? made.ModuleIdent + ".txt"
                  : delphi                   ? made.ModuleIdent + ".pas"
                                             : made.ModuleIdent + ".cpp";

  // The files: the form file for forms only, then the implementation and the interface.
  if (isForm) {
    // The identifiers must be final by this point, because the creator writes them into the
    // sources it returns.
    ask("NewFormFile");
    made.FormFile = ReadFile(moduleCreator->NewFormFile(made.FormIdent, made.AncestorIdent));
  }
  ask("NewImplSource");
  made.ImplSource =
      ReadFile(moduleCreator->NewImplSource(made.ModuleIdent, made.FormIdent, made.AncestorIdent));
  ask("NewIntfSource");
  made.IntfSource =
      ReadFile(moduleCreator->NewIntfSource(made.ModuleIdent, made.FormIdent, made.AncestorIdent));

  IntfPtr<Module> module(New<Module>(made.FileName));
  module->SetFormName(made.FormIdent);
  // The record needs the module itself: NameInUse compares it with the open modules to see whether
  // the form's name is still held.
  made.Module = IntfPtr<IOTAModule>(module.get());
  // Opened before FormCreated is called, so a creator that looks through the module list at that
  // moment finds its new module there.
  OpenModule(made.Module);
  // A module owned by one of the projects opened here joins that project.
  for (const IntfPtr<Project>& project : FProjects) {
    // Both sides are compared as IOTAModule pointers, since an object with several bases can have
    // a different address for each. A creator without an owner matches no project.
    if (made.Owner.get() == static_cast<IOTAModule*>(project.get()))
      project->AddFile(made.FileName);
  }
  if (isForm) {
    ask("FormCreated");
    // The form file lies beside the module and differs in its extension only: src/Main.cpp gives
    // src/Main.dfm.
    const std::string dfm = std::filesystem::path(made.FileName).replace_extension(".dfm").string();
    moduleCreator->FormCreated(AsIntf<IOTAFormEditor>(New<FormEditor>(dfm, made.FormIdent)));
  }
  // Copied, not moved, because made.Module is still needed for the return value.
  FCreations.push_back(made);
  return made.Module;
}

// --- gallery categories ----------------------------------------------------------------

GalleryCategory::GalleryCategory(std::string idString, std::string displayName, HICON icon)
    : FIDString(std::move(idString)), FDisplayName(std::move(displayName)), FIcon(icon) {}
GalleryCategory::~GalleryCategory() = default;
std::string GalleryCategory::GetIDString() {
  return FIDString;
}
std::string GalleryCategory::GetDisplayName() {
  return FDisplayName;
}

// Empty for a root, and for a category that has left the tree, as Detach clears the parent.
IntfPtr<IOTAGalleryCategory> GalleryCategory::GetParent() {
  return IntfPtr<IOTAGalleryCategory>(static_cast<IOTAGalleryCategory*>(FParent));
}

// Both roots go in before SetChangeObserver can be called, so no observer hears of them.
GalleryCategoryManager::GalleryCategoryManager() {
  AddCategory(nullptr, kDelphiNewCategory, "Delphi New Items", nullptr);
  AddCategory(nullptr, kBuilderNewCategory, "C++Builder New Items", nullptr);
}

GalleryCategoryManager::~GalleryCategoryManager() {
  // Categories still held by someone must not point at parents freed with the tree.
  for (IntfPtr<GalleryCategory>& root : FRoots) Detach(*root);
}

// Searches depth first, testing a node before its children and its children before the next
// sibling, and stops at the first match. The pointer returned is borrowed from the tree.
GalleryCategory* GalleryCategoryManager::FindIn(
    const std::vector<IntfPtr<GalleryCategory>>& level,
    const std::function<bool(GalleryCategory&)>& match) {
  for (const IntfPtr<GalleryCategory>& node : level) {
    if (match(*node)) return node.get();
    if (GalleryCategory* found = FindIn(node->FChildren, match)) return found;
  }
  return nullptr;
}

// A category that was deleted, or that belongs to another manager, gives null even when its
// identifier equals one in the tree.
GalleryCategory* GalleryCategoryManager::Locate(const IOTAGalleryCategory* category) const {
  if (!category) return nullptr;
  // Identity: the category is ours when it is the very object of a node in the tree.
  return FindIn(FRoots, [category](GalleryCategory& node) {
    return static_cast<const IOTAGalleryCategory*>(&node) == category;
  });
}

// Looks through all levels and compares the identifier exactly, letter case included, unlike the
// names of modules.
IntfPtr<IOTAGalleryCategory> GalleryCategoryManager::FindCategory(const std::string& idString) {
  GalleryCategory* found =
      FindIn(FRoots, [&idString](GalleryCategory& node) { return node.FIDString == idString; });
  return IntfPtr<IOTAGalleryCategory>(static_cast<IOTAGalleryCategory*>(found));
}

// All checks come before the first change, so a refused call leaves the tree as it was. The
// identifier must be unique in the whole gallery, not just under its parent, because FindCategory
// looks it up without a path.
IntfPtr<IOTAGalleryCategory> GalleryCategoryManager::AddCategory(
    const IntfPtr<IOTAGalleryCategory>& parent, const std::string& idString,
    const std::string& displayName, HICON icon) {
  GalleryCategory* parentNode = nullptr;
  if (parent) {
    parentNode = Locate(parent.get());
    if (!parentNode)
      throw EInvalidOperation("AddCategory: the parent of '" + idString +
                              "' is not in the gallery");
  }
  if (idString.empty()) throw EInvalidOperation("AddCategory: empty category identifier");
  if (FindCategory(idString))
    throw EInvalidOperation("AddCategory: category '" + idString + "' is already in the gallery");

  IntfPtr<GalleryCategory> node(New<GalleryCategory>(idString, displayName, icon));
  // The link upward is a plain pointer while the parent's list holds the child by reference; two
  // counted links would keep each other alive. Detach must therefore clear it before the parent
  // can go.
  node->FParent = parentNode;
  node->FInTree = true;
  (parentNode ? parentNode->FChildren : FRoots).push_back(node);
  // Told after the insertion, so an observer that reads the tree finds the new category in it.
  Changed(GalleryChange::Added, *node);
  return IntfPtr<IOTAGalleryCategory>(static_cast<IOTAGalleryCategory*>(node.get()));
}

// Takes a whole subtree apart from the leaves up. The children are detached before the list is
// cleared, since clearing may free them, and one that is still held elsewhere ends with no parent
// and no children. The entry in the parent's own list is left to the caller.
void GalleryCategoryManager::Detach(GalleryCategory& category) {
  for (IntfPtr<GalleryCategory>& child : category.FChildren) Detach(*child);
  category.FChildren.clear();
  category.FParent = nullptr;
  category.FInTree = false;
}

// A category that is not in the tree, or an empty pointer, is ignored. Otherwise the node leaves
// its level first, then the observer is told, and only then are the links cut.
void GalleryCategoryManager::DeleteCategory(const IntfPtr<IOTAGalleryCategory>& category) {
  GalleryCategory* node = Locate(category.get());
  if (!node) return;
  // Keeps the node alive while it leaves its parent's list.
  const IntfPtr<GalleryCategory> keep(node);
  auto& level = node->FParent ? node->FParent->FChildren : FRoots;
  std::erase(level, keep);
  // Reports children before their parent: deleting a root A with child B and grandchild C tells C,
  // B, A. It has to run before Detach, because Changed reads each parent's identifier through
  // FParent.
  std::function<void(GalleryCategory&)> tell = [&](GalleryCategory& c) {
    for (IntfPtr<GalleryCategory>& child : c.FChildren) tell(*child);
    Changed(GalleryChange::Deleted, c);
  };
  if (FObserver) tell(*node);
  Detach(*node);
}

// Returns the observer that was set before, so a caller can put it back when done. An empty one
// turns the notices off.
GalleryCategoryManager::ChangeObserver GalleryCategoryManager::SetChangeObserver(
    ChangeObserver observer) {
  return std::exchange(FObserver, std::move(observer));
}

// A root is reported with an empty parent identifier.
void GalleryCategoryManager::Changed(GalleryChange::Kind what,
                                     const GalleryCategory& category) const {
  if (FObserver)
    FObserver({what, category.FIDString, category.FParent ? category.FParent->FIDString : ""});
}

// Lists a node directly before its children, with depth 0 for the roots: A with child B, followed
// by C, gives (0, A), (1, B), (0, C). Order and depth are enough to rebuild the tree.
std::vector<GalleryNode> GalleryCategoryManager::Tree() const {
  std::vector<GalleryNode> out;
  // A std::function, because the lambda calls itself through this name.
  std::function<void(const std::vector<IntfPtr<GalleryCategory>>&, int)> walk =
      [&](const std::vector<IntfPtr<GalleryCategory>>& level, int depth) {
        for (const IntfPtr<GalleryCategory>& node : level) {
          out.push_back({depth, node->FIDString, node->FDisplayName});
          walk(node->FChildren, depth + 1);
        }
      };
  walk(FRoots, 0);
  return out;
}

// --- personalities ---------------------------------------------------------------------

PersonalityServices::PersonalityServices(std::string current) : FCurrent(std::move(current)) {}
PersonalityServices::~PersonalityServices() = default;
std::string PersonalityServices::GetCurrentPersonality() {
  return FCurrent;
}

// --- the services object ---------------------------------------------------------------

namespace {

// What BorlandIDEServices points at: each service interface is answered by the service
// object that implements it.
class ServicesObject : public TImplements<TInterfacedObject, IBorlandIDEServices> {
 public:
  ServicesObject(IntfPtr<IOTAModuleServices> modules, IntfPtr<IOTAGalleryCategoryManager> gallery,
                 IntfPtr<IOTAPersonalityServices> personalities)
      : FModules(std::move(modules)),
        FGallery(std::move(gallery)),
        FPersonalities(std::move(personalities)) {}

  // The three services are separate objects, so the caller receives the service itself and further
  // queries on it go there, not back to this object. Other identifiers are left to the base class.
  bool GetInterface(const TGUID& iid, void** obj) override {
    if (iid == IOTAModuleServices::IID) return Hand(FModules, obj);
    if (iid == IOTAGalleryCategoryManager::IID) return Hand(FGallery, obj);
    if (iid == IOTAPersonalityServices::IID) return Hand(FPersonalities, obj);
    return TImplements::GetInterface(iid, obj);
  }

 private:
  template <class I>
  static bool Hand(const IntfPtr<I>& service, void** obj) {
    // The caller gets a counted reference of its own, as is usual for interface queries, and
    // releases it when done. The service must not be null, which holds because IdeServices passes
    // in three objects it has just made.
    service->_AddRef();
    *obj = service.get();
    return true;
  }

  IntfPtr<IOTAModuleServices> FModules;
  IntfPtr<IOTAGalleryCategoryManager> FGallery;
  IntfPtr<IOTAPersonalityServices> FPersonalities;
};

}  // namespace

// FModules is built from FPersonalities, and members are initialised in the order of their
// declaration, so FPersonalities has to be declared before it.
IdeServices::IdeServices(const IdeSettings& settings)
    : FPersonalities(New<PersonalityServices>(settings.Personality)),
      FModules(New<ModuleServices>(IntfPtr<IOTAPersonalityServices>(FPersonalities.get()))),
      FGallery(New<GalleryCategoryManager>()) {
  // With this setting the session starts with a group and one project already open, so package
  // code finds an active project; without it the module list starts empty.
  if (settings.OpenProjectGroup) {
    const bool delphi = settings.Personality == kDelphiPersonality;
    FModules->OpenProjectGroup("ProjectGroup1.groupproj",
                               delphi ? "Project1.dproj" : "Project1.cbproj");
  }
  FServices = AsIntf<IBorlandIDEServices>(
      New<ServicesObject>(IntfPtr<IOTAModuleServices>(FModules.get()),
                          IntfPtr<IOTAGalleryCategoryManager>(FGallery.get()),
                          IntfPtr<IOTAPersonalityServices>(FPersonalities.get())));
  // Installed last, when all services are ready to answer, and the services object that was there
  // before is kept for the destructor.
  FPrevious = SetBorlandIDEServices(FServices);
}

IdeServices::~IdeServices() {
  // Puts the earlier services back only while these are still the installed ones; if others have
  // been installed since, they stay.
  if (BorlandIDEServices == FServices) {
    SetBorlandIDEServices(FPrevious);
  }
}

}  // namespace host
