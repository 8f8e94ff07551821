// The IDE's services installed as BorlandIDEServices: module services (open modules,
// project groups, creating modules from creators), the New Items gallery's category tree
// and the personality services. The packages reach them only through the Open Tools
// interfaces; the host and the tests use the classes here directly.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/system.h"
#include "toolsapi/toolsapi.h"

namespace host {

struct IdeSettings;

// ---------------------------------------------------------------------------------------
// Modules

// A module the IDE has open: a source file (unit, form or text), a project or a group.
class Module : public TImplements<TInterfacedObject, IOTAModule> {
 public:
  explicit Module(std::string fileName);
  ~Module() override;
  std::string GetFileName() override;
  // The file name without folder and extension: the unit name of a source module.
  std::string Ident() const;
  // The form the module holds, or empty.
  const std::string& FormName() const noexcept { return FFormName; }
  void SetFormName(std::string name) { FFormName = std::move(name); }

 private:
  std::string FFileName;
  std::string FFormName;
};

class Project : public TImplements<TInterfacedObject, IOTAProject> {
 public:
  explicit Project(std::string fileName);
  ~Project() override;
  std::string GetFileName() override;
  int GetModuleCount() override;
  // The file names of the modules added to the project, in order.
  const std::vector<std::string>& Files() const noexcept { return FFiles; }
  void AddFile(std::string fileName) { FFiles.push_back(std::move(fileName)); }

 private:
  std::string FFileName;
  std::vector<std::string> FFiles;
};

class ProjectGroup : public TImplements<TInterfacedObject, IOTAProjectGroup> {
 public:
  explicit ProjectGroup(std::string fileName);
  ~ProjectGroup() override;
  std::string GetFileName() override;
  int GetProjectCount() override;
  IntfPtr<IOTAProject> GetProject(int index) override;
  IntfPtr<IOTAProject> GetActiveProject() override;
  // The project must be one of the group's (EInvalidOperation otherwise); empty clears it.
  void SetActiveProject(const IntfPtr<IOTAProject>& project) override;
  // Adds a project; the first one added becomes the active project.
  void AddProject(const IntfPtr<IOTAProject>& project);

 private:
  std::string FFileName;
  std::vector<IntfPtr<IOTAProject>> FProjects;
  IntfPtr<IOTAProject> FActive;
};

// What CreateModule asked a creator and what it was answered, and the module it made.
struct ModuleCreation {
  // The creator's operations in the order they were called.
  std::vector<std::string> Asked;
  std::string CreatorType;
  bool Existing = false;
  std::string FileSystem;
  IntfPtr<IOTAModule> Owner;
  bool Unnamed = false;
  // The rest is asked only of an IOTAModuleCreator.
  bool IsModuleCreator = false;
  std::string AncestorName;
  std::string ImplFileName;
  std::string IntfFileName;
  std::string FormName;
  bool MainForm = false;
  bool ShowForm = false;
  bool ShowSource = false;
  // The identifiers the IDE passed to the creator's file operations.
  std::string ModuleIdent;
  std::string FormIdent;
  std::string AncestorIdent;
  // The texts of the files the creator supplied; none when it answered empty or was not
  // asked.
  std::optional<std::string> FormFile;
  std::optional<std::string> ImplSource;
  std::optional<std::string> IntfSource;
  // The new module (empty when none was made) and its file name.
  IntfPtr<IOTAModule> Module;
  std::string FileName;
};

class ModuleServices : public TImplements<TInterfacedObject, IOTAModuleServices> {
 public:
  // personality: asked for the current personality when a new file is named.
  explicit ModuleServices(IntfPtr<IOTAPersonalityServices> personality);
  ~ModuleServices() override;

  int GetModuleCount() override;
  IntfPtr<IOTAModule> GetModule(int index) override;
  // Asks the creator what the IDE asks, makes and opens the new module, adds it to the
  // owning project and tells a form creator FormCreated. A null creator is an
  // EInvalidOperation; a creator that is not an IOTAModuleCreator makes nothing (empty).
  IntfPtr<IOTAModule> CreateModule(const IntfPtr<IOTACreator>& creator) override;

  // Opens a module of any implementation at the end of the list.
  void OpenModule(const IntfPtr<IOTAModule>& module);
  // Closes the module (nothing when it is not open).
  void CloseModule(const IntfPtr<IOTAModule>& module);
  void CloseAll();
  // Opens a new project group holding one new project, which becomes its active project.
  IntfPtr<ProjectGroup> OpenProjectGroup(const std::string& groupFile,
                                         const std::string& projectFile);

  // Every CreateModule call so far, in order.
  const std::vector<ModuleCreation>& Creations() const noexcept { return FCreations; }

  // The IDE's naming of new files: prefix followed by the smallest number from 1 up that
  // no open module uses as unit or form name and that the taken-names check does not
  // refuse. Names compare ignoring letter case, as identifiers and file names do.
  std::string NextFreeName(std::string_view prefix) const;
  // An extra test of names in use (for example files of a project folder); empty: none.
  using NameTakenCheck = std::function<bool(std::string_view name)>;
  void SetNameTakenCheck(NameTakenCheck check) { FNameTaken = std::move(check); }
  // Names the next CreateModule gives its new unit and form instead of the next free
  // ones (an empty name: the next free one); they apply once.
  void SetNextNames(std::string unit, std::string form) {
    FNextUnit = std::move(unit);
    FNextForm = std::move(form);
  }

 private:
  bool NameInUse(std::string_view name) const;

  IntfPtr<IOTAPersonalityServices> FPersonality;
  std::vector<IntfPtr<IOTAModule>> FModules;
  // The projects opened here, which take the modules they own.
  std::vector<IntfPtr<Project>> FProjects;
  std::vector<ModuleCreation> FCreations;
  NameTakenCheck FNameTaken;
  std::string FNextUnit;
  std::string FNextForm;
};

// ---------------------------------------------------------------------------------------
// Gallery categories

class GalleryCategory : public TImplements<TInterfacedObject, IOTAGalleryCategory> {
 public:
  GalleryCategory(std::string idString, std::string displayName, HICON icon);
  ~GalleryCategory() override;
  std::string GetIDString() override;
  std::string GetDisplayName() override;
  IntfPtr<IOTAGalleryCategory> GetParent() override;

  HICON Icon() const noexcept { return FIcon; }
  // False once the category has been deleted from the tree (its holders may keep it).
  bool InTree() const noexcept { return FInTree; }

 private:
  friend class GalleryCategoryManager;
  std::string FIDString;
  std::string FDisplayName;
  HICON FIcon;
  // Not counted: a parent holds its children, never the other way round. Cleared when
  // the category leaves the tree.
  GalleryCategory* FParent = nullptr;
  std::vector<IntfPtr<GalleryCategory>> FChildren;
  bool FInTree = false;
};

struct GalleryChange {
  enum Kind { Added, Deleted } What;
  std::string IDString;
  std::string ParentIDString;  // empty at the top of the tree
};

struct GalleryNode {
  int Depth;  // 0 at the top of the tree
  std::string IDString;
  std::string DisplayName;
};

// The New Items gallery's category tree. At start it holds the IDE's kDelphiNewCategory
// and kBuilderNewCategory at its top.
class GalleryCategoryManager : public TImplements<TInterfacedObject, IOTAGalleryCategoryManager> {
 public:
  GalleryCategoryManager();
  ~GalleryCategoryManager() override;

  // Depth first, parents before children, in the order of addition: the first category
  // whose identifier equals idString byte for byte.
  IntfPtr<IOTAGalleryCategory> FindCategory(const std::string& idString) override;
  // Adds under parent (empty: at the top). EInvalidOperation when parent is not in this
  // tree or the identifier is empty or already in the tree.
  IntfPtr<IOTAGalleryCategory> AddCategory(const IntfPtr<IOTAGalleryCategory>& parent,
                                           const std::string& idString,
                                           const std::string& displayName, HICON icon) override;
  // Takes the category and everything under it out of the tree; empty, or a category not
  // in this tree, does nothing.
  void DeleteCategory(const IntfPtr<IOTAGalleryCategory>& category) override;

  // Told of every addition and deletion after it happened (a deleted subtree: children
  // first). The tree keeps no record of its changes; whoever wants one observes.
  using ChangeObserver = std::function<void(const GalleryChange&)>;
  // Installs the observer (empty: none); returns the one installed before.
  ChangeObserver SetChangeObserver(ChangeObserver observer);
  // The tree as it stands, depth first.
  std::vector<GalleryNode> Tree() const;

 private:
  static GalleryCategory* FindIn(const std::vector<IntfPtr<GalleryCategory>>& level,
                                 const std::function<bool(GalleryCategory&)>& match);
  GalleryCategory* Locate(const IOTAGalleryCategory* category) const;
  void Detach(GalleryCategory& category);

  void Changed(GalleryChange::Kind what, const GalleryCategory& category) const;

  std::vector<IntfPtr<GalleryCategory>> FRoots;
  ChangeObserver FObserver;
};

// ---------------------------------------------------------------------------------------
// Personalities

class PersonalityServices : public TImplements<TInterfacedObject, IOTAPersonalityServices> {
 public:
  explicit PersonalityServices(std::string current);
  ~PersonalityServices() override;
  std::string GetCurrentPersonality() override;
  void SetCurrentPersonality(std::string personality) { FCurrent = std::move(personality); }

 private:
  std::string FCurrent;
};

// ---------------------------------------------------------------------------------------

// Owns the services and installs them as BorlandIDEServices for its lifetime. The object
// installed answers IOTAModuleServices, IOTAGalleryCategoryManager and
// IOTAPersonalityServices with the three service objects below.
class IdeServices {
 public:
  explicit IdeServices(const IdeSettings& settings);
  // Puts back whatever was installed before, if this one is still installed.
  ~IdeServices();
  IdeServices(const IdeServices&) = delete;
  IdeServices& operator=(const IdeServices&) = delete;

  ModuleServices& modules() noexcept { return *FModules; }
  GalleryCategoryManager& gallery() noexcept { return *FGallery; }
  PersonalityServices& personalities() noexcept { return *FPersonalities; }
  const IntfPtr<IBorlandIDEServices>& Services() const noexcept { return FServices; }

 private:
  IntfPtr<PersonalityServices> FPersonalities;
  IntfPtr<ModuleServices> FModules;
  IntfPtr<GalleryCategoryManager> FGallery;
  IntfPtr<IBorlandIDEServices> FServices;
  IntfPtr<IBorlandIDEServices> FPrevious;
};

}  // namespace host
