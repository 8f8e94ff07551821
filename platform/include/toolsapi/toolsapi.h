// The Open Tools interfaces of the IDE: the services object BorlandIDEServices with the
// module, gallery and personality services it offers, the wizard and creator interfaces the
// packages implement, and the notifier and file base classes they derive from. The host
// implements the services and installs them; the packages only call them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rtl/system.h"
#include "winapi/windows.h"

// Dates of the IDE: days since 1899-12-30; -1 stands for "no date".
using TDateTime = double;

// ---------------------------------------------------------------------------------------
// Notifiers and wizards

struct PLATFORM_API IOTANotifier : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A301}")
  virtual void AfterSave() = 0;
  virtual void BeforeSave() = 0;
  virtual void Destroyed() = 0;
  virtual void Modified() = 0;
};

enum TWizardStateFlag : std::uint8_t { wsEnabled, wsChecked };
// The wizard's state as the IDE shows it: one byte.
using TWizardState = TSet<TWizardStateFlag, std::uint8_t>;

struct PLATFORM_API IOTAWizard : IOTANotifier {
  DECLARE_INTERFACE_ID(IOTANotifier, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A302}")
  // Unique among all wizards of the IDE.
  virtual std::string GetIDString() = 0;
  virtual std::string GetName() = 0;
  virtual TWizardState GetState() = 0;
  // Runs the wizard; the New Items dialog calls it when the user picks the entry.
  virtual void Execute() = 0;
};

struct IOTAGalleryCategory;

struct PLATFORM_API IOTARepositoryWizard : IOTAWizard {
  DECLARE_INTERFACE_ID(IOTAWizard, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A303}")
  virtual std::string GetAuthor() = 0;
  virtual std::string GetComment() = 0;
  virtual std::string GetPage() = 0;
  // The entry's icon, or 0 for the IDE's default icon.
  virtual HICON GetGlyph() = 0;
};

struct PLATFORM_API IOTARepositoryWizard60 : IOTARepositoryWizard {
  DECLARE_INTERFACE_ID(IOTARepositoryWizard, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A304}")
  // The form designer the wizard's forms need ("dfm").
  virtual std::string GetDesigner() = 0;
};

struct PLATFORM_API IOTARepositoryWizard80 : IOTARepositoryWizard60 {
  DECLARE_INTERFACE_ID(IOTARepositoryWizard60, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A305}")
  // The gallery category the entry is listed in, or empty.
  virtual IntfPtr<IOTAGalleryCategory> GetGalleryCategory() = 0;
  // The personality whose projects the entry is for.
  virtual std::string GetPersonality() = 0;
};

// Marks a repository wizard that makes a form.
struct PLATFORM_API IOTAFormWizard : IOTARepositoryWizard {
  DECLARE_INTERFACE_ID(IOTARepositoryWizard, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A306}")
};

// ---------------------------------------------------------------------------------------
// Modules, projects and project groups

struct PLATFORM_API IOTAModule : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A310}")
  virtual std::string GetFileName() = 0;
};

struct PLATFORM_API IOTAProject : IOTAModule {
  DECLARE_INTERFACE_ID(IOTAModule, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A311}")
  // The number of modules the project holds besides itself.
  virtual int GetModuleCount() = 0;
};

struct PLATFORM_API IOTAProjectGroup : IOTAModule {
  DECLARE_INTERFACE_ID(IOTAModule, "{F17A7BCB-E07D-11D1-AB0B-00C04FB16FB3}")
  virtual int GetProjectCount() = 0;
  // The project at index (0-based); empty outside 0 .. GetProjectCount() - 1.
  virtual IntfPtr<IOTAProject> GetProject(int index) = 0;
  // The project the IDE builds and runs, which may be empty.
  virtual IntfPtr<IOTAProject> GetActiveProject() = 0;
  virtual void SetActiveProject(const IntfPtr<IOTAProject>& project) = 0;
};

// The text of one file of a new module, as a creator supplies it.
struct PLATFORM_API IOTAFile : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{6E2AD9B0-F7F0-11D1-AB26-00C04FB16FB3}")
  virtual std::string GetSource() = 0;
  virtual TDateTime GetAge() = 0;
};

// The designer side of a form the IDE has just created.
struct PLATFORM_API IOTAFormEditor : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A312}")
  virtual std::string GetFileName() = 0;
  virtual std::string GetFormName() = 0;
};

// What the IDE asks of the object that describes a module to create.
struct PLATFORM_API IOTACreator : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A313}")
  // "Unit", "Form", "Text" for the module creators.
  virtual std::string GetCreatorType() = 0;
  virtual bool GetExisting() = 0;
  virtual std::string GetFileSystem() = 0;
  // The module (project) the new module is added to, or empty.
  virtual IntfPtr<IOTAModule> GetOwner() = 0;
  // True: the IDE chooses the names and asks for a file name on the first save.
  virtual bool GetUnnamed() = 0;
};

struct PLATFORM_API IOTAModuleCreator : IOTACreator {
  DECLARE_INTERFACE_ID(IOTACreator, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A314}")
  virtual std::string GetAncestorName() = 0;
  virtual std::string GetImplFileName() = 0;
  virtual std::string GetIntfFileName() = 0;
  virtual std::string GetFormName() = 0;
  virtual bool GetMainForm() = 0;
  virtual bool GetShowForm() = 0;
  virtual bool GetShowSource() = 0;
  // Each answers the file's text, or empty for the IDE's own default.
  virtual IntfPtr<IOTAFile> NewFormFile(const std::string& formIdent,
                                        const std::string& ancestorIdent) = 0;
  virtual IntfPtr<IOTAFile> NewImplSource(const std::string& moduleIdent,
                                          const std::string& formIdent,
                                          const std::string& ancestorIdent) = 0;
  virtual IntfPtr<IOTAFile> NewIntfSource(const std::string& moduleIdent,
                                          const std::string& formIdent,
                                          const std::string& ancestorIdent) = 0;
  virtual void FormCreated(const IntfPtr<IOTAFormEditor>& formEditor) = 0;
};

// ---------------------------------------------------------------------------------------
// The services

// The services object itself: it offers the service interfaces below through QueryInterface.
struct PLATFORM_API IBorlandIDEServices : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A320}")
};

struct PLATFORM_API IOTAModuleServices : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{55A5E848-27FB-4880-8E7C-7F05A9802482}")
  virtual int GetModuleCount() = 0;
  // The open module at index (0-based); empty outside 0 .. GetModuleCount() - 1.
  virtual IntfPtr<IOTAModule> GetModule(int index) = 0;
  // Makes a new module from what the creator answers, or empty when none was made.
  virtual IntfPtr<IOTAModule> CreateModule(const IntfPtr<IOTACreator>& creator) = 0;
};

struct PLATFORM_API IOTAGalleryCategory : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{8C4A21E0-5D3B-4F7A-9B61-2E0C7D94A321}")
  virtual std::string GetIDString() = 0;
  virtual std::string GetDisplayName() = 0;
  // The category this one is listed under, or empty at the top of the tree.
  virtual IntfPtr<IOTAGalleryCategory> GetParent() = 0;
};

struct PLATFORM_API IOTAGalleryCategoryManager : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{5FAFFE12-E1A4-4286-94F9-A025B3C0BF41}")
  // The category with that identifier anywhere in the tree, or empty.
  virtual IntfPtr<IOTAGalleryCategory> FindCategory(const std::string& idString) = 0;
  virtual IntfPtr<IOTAGalleryCategory> AddCategory(const IntfPtr<IOTAGalleryCategory>& parent,
                                                   const std::string& idString,
                                                   const std::string& displayName, HICON icon) = 0;
  // Takes the category, and the categories under it, out of the tree.
  virtual void DeleteCategory(const IntfPtr<IOTAGalleryCategory>& category) = 0;
};

struct PLATFORM_API IOTAPersonalityServices : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{F66FB6B3-24DC-4BC0-8A6B-4159B527A1FC}")
  // The identifier of the IDE's current personality, e.g. kDelphiPersonality.
  virtual std::string GetCurrentPersonality() = 0;
};

// The IDE's identifiers, compared byte for byte: its two personalities, and its two New
// gallery categories, the parents of the categories packages add for each personality.
inline constexpr const char* kDelphiPersonality = "Delphi.Personality";
inline constexpr const char* kBuilderPersonality = "CPlusPlusBuilder.Personality";
inline constexpr const char* kDelphiNewCategory = "Borland.Delphi.New";
inline constexpr const char* kBuilderNewCategory = "Borland.CBuilder.New";

// The IDE's services object: empty outside a running IDE. Query it for a service with
// As<I>(BorlandIDEServices), which gives empty when it is empty.
PLATFORM_API extern const IntfPtr<IBorlandIDEServices>& BorlandIDEServices;

// Installs the services object (the host does this once at start and empties it at the
// end); returns the one installed before.
PLATFORM_API IntfPtr<IBorlandIDEServices> SetBorlandIDEServices(
    IntfPtr<IBorlandIDEServices> services);

// ---------------------------------------------------------------------------------------
// Wizard registration

// Hands a wizard to the IDE, which keeps a reference of its own. Without an IDE (no hook
// installed) the call only drops the reference it took, so a wizard nobody else holds is
// freed.
PLATFORM_API void RegisterPackageWizard(IOTAWizard* wizard);

using TRegisterPackageWizardHook = std::function<void(IntfPtr<IOTAWizard>)>;
// Installs the host's handler of RegisterPackageWizard (empty: none); returns the old one.
PLATFORM_API TRegisterPackageWizardHook
SetRegisterPackageWizardHook(TRegisterPackageWizardHook hook);

// ---------------------------------------------------------------------------------------
// Base classes

// A reference-counted notifier whose four notifications do nothing.
class PLATFORM_API TNotifierObject : public TImplements<TInterfacedObject, IOTANotifier> {
  DECLARE_CLASS(TNotifierObject, TInterfacedObject)

 public:
  ~TNotifierObject() override;
  void AfterSave() override;
  void BeforeSave() override;
  void Destroyed() override;
  void Modified() override;
};

// Adds interfaces that extend IOTANotifier to a TNotifierObject descendant. Every added
// interface carries the four notifications again; here they are routed to Base's methods
// once, so a class lists its interfaces and writes only its own operations:
//   class TMyWizard : public TNotifierImplements<TNotifierObject, IOTAWizard> { ... };
template <class Base, class... Ifcs>
class TNotifierImplements : public TImplements<Base, Ifcs...> {
 public:
  using TImplements<Base, Ifcs...>::TImplements;

  void AfterSave() override { Base::AfterSave(); }
  void BeforeSave() override { Base::BeforeSave(); }
  void Destroyed() override { Base::Destroyed(); }
  void Modified() override { Base::Modified(); }
};

// A file text kept as given: a source and its age.
class PLATFORM_API TOTAFile : public TImplements<TInterfacedObject, IOTAFile> {
  DECLARE_CLASS(TOTAFile, TInterfacedObject)

 public:
  TOTAFile(std::string source, TDateTime age);
  ~TOTAFile() override;
  std::string GetSource() override;
  TDateTime GetAge() override;

 private:
  std::string FSource;
  TDateTime FAge;
};
