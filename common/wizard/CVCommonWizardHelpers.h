// Unit CVCommonWizardHelpers: the wizard framework the IDE integrations build on — IDE
// queries and gallery categories, form-unit source generation, module creators and
// repository wizards.
#pragma once

#include <memory>
#include <string>

#include "rtl/classes.h"
#include "rtl/packages.h"
#include "toolsapi/toolsapi.h"

namespace CVCommonWizardHelpers {
// The unit's initialization and finalization, shared by every package that lists it.
PACKAGE_API extern TUnit Unit;
}  // namespace CVCommonWizardHelpers

// ---------------------------------------------------------------------------------------
// IDE queries and gallery categories. Each call asks BorlandIDEServices afresh; an empty
// BorlandIDEServices (outside an IDE) gives empty results and no action. A services object
// that lacks the interface asked for raises EIntfCastError.

// The first open module that is a project group, or empty.
PACKAGE_API IntfPtr<IOTAProjectGroup> GetCurrentProjectGroup();
// The active project of the open project group; empty when there is no group or the group
// holds no project.
PACKAGE_API IntfPtr<IOTAProject> GetCurrentProject();
// Adds a category under the IDE's "Borland.Delphi.New" (or "Borland.CBuilder.New")
// category. Empty, and nothing added, when that parent is not in the gallery. The caller
// keeps the reference and hands it to RemoveCategory to take the category out again.
PACKAGE_API IntfPtr<IOTAGalleryCategory> AddDelphiCategory(const std::string& idString,
                                                           const std::string& displayName);
PACKAGE_API IntfPtr<IOTAGalleryCategory> AddBuilderCategory(const std::string& idString,
                                                            const std::string& displayName);
// Deletes the category from the gallery; an empty reference does nothing. The caller's
// reference stays as it is.
PACKAGE_API void RemoveCategory(const IntfPtr<IOTAGalleryCategory>& category);
// True exactly when the current personality is "Delphi.Personality" (case-sensitive).
PACKAGE_API bool IsDelphiPersonality();

// ---------------------------------------------------------------------------------------
// Form-unit source generation

// The default used units of a Delphi form unit and the default header of a C++Builder one,
// in the order the creators add them.
PACKAGE_API extern const char* const DELPHI_USES_UNITS[8];
PACKAGE_API extern const char* const BUIDLER_INCLUDE[1];

// A file object with the identifiers a form unit's source is written from.
class PACKAGE_API TCommonOTAFile : public TOTAFile {
  DECLARE_CLASS(TCommonOTAFile, TOTAFile)

 public:
  using TOTAFile::TOTAFile;
  ~TCommonOTAFile() override;

  // Written after a "T" by the templates.
  std::string FAncestorIdent;
  // The form's name and that of its global variable.
  std::string FFormIdent;
  // The unit name.
  std::string FModuleIdent;
  // The used units or included headers, one per entry. Not owned: it belongs to the
  // creator that made this file object; null reads as an empty list.
  TStrings* FIncludeList = nullptr;
  // A counted reference to the owner of FIncludeList, so the list outlives every read of
  // this object even when the IDE releases the creator first.
  IntfPtr<IInterface> FIncludeListOwner;
};

// The generated source of a new form unit: the Delphi template when the current
// personality is Delphi, the C++Builder template otherwise, with the identifiers and the
// list filled in.
class PACKAGE_API TCommonOTAFileForm : public TCommonOTAFile {
  DECLARE_CLASS(TCommonOTAFileForm, TCommonOTAFile)

 public:
  using TCommonOTAFile::TCommonOTAFile;
  ~TCommonOTAFileForm() override;
  // Starts again from the template on every call, with the personality current then.
  std::string GetSource() override;
};

// ---------------------------------------------------------------------------------------
// Module creators

// The base of the creators that repository wizards hand to the IDE's module services.
// Make instances with New<T>() or through a class reference: InitializeCreator runs in the
// second construction phase, after the defaults are in FIncludeList.
class PACKAGE_API TCommonWizardModuleCreator
    : public TImplements<TInterfacedObject, IOTAModuleCreator> {
  DECLARE_CLASS(TCommonWizardModuleCreator, TInterfacedObject)

 public:
  // Sets the flags and loads the defaults of the current personality into FIncludeList.
  TCommonWizardModuleCreator();
  ~TCommonWizardModuleCreator() override;
  void AfterConstruction() override;

  // The subclass hook, run last in construction; empty here. Overrides call the inherited
  // one first, then set the fields.
  virtual void InitializeCreator();
  std::string GetCreatorType() override;
  bool GetExisting() override;
  std::string GetFileSystem() override;
  // The open group's active project; without a group, GetCurrentProject.
  IntfPtr<IOTAModule> GetOwner() override;
  bool GetUnnamed() override;
  std::string GetAncestorName() override;
  std::string GetImplFileName() override;
  std::string GetIntfFileName() override;
  std::string GetFormName() override;
  bool GetMainForm() override;
  bool GetShowForm() override;
  bool GetShowSource() override;
  IntfPtr<IOTAFile> NewFormFile(const std::string& formIdent,
                                const std::string& ancestorIdent) override;
  IntfPtr<IOTAFile> NewImplSource(const std::string& moduleIdent, const std::string& formIdent,
                                  const std::string& ancestorIdent) override;
  IntfPtr<IOTAFile> NewIntfSource(const std::string& moduleIdent, const std::string& formIdent,
                                  const std::string& ancestorIdent) override;
  void FormCreated(const IntfPtr<IOTAFormEditor>& formEditor) override;

  // IsDelphiPersonality, asked anew on every call.
  bool GetIsDelphi();
  // Append the defaults to FIncludeList, after emptying it when clear is true; entries
  // already present are added again.
  void LoadDefaultDelphiUsesStrings(bool clear);
  void LoadDefaultBuilderIncludeStrings(bool clear);

 protected:
  // The ancestor form class without its leading T.
  std::string FAncestorName;
  std::string FFormName;
  bool FMainForm = false;
  bool FShowForm = true;
  bool FShowSource = true;
  std::unique_ptr<TStringList> FIncludeList;
};

using TCommonWizardModuleCreatorClass = TClassRef<TCommonWizardModuleCreator>;

class PACKAGE_API TCommonWizardEmptyUnitCreator : public TCommonWizardModuleCreator {
  DECLARE_CLASS(TCommonWizardEmptyUnitCreator, TCommonWizardModuleCreator)

 public:
  ~TCommonWizardEmptyUnitCreator() override;
  std::string GetCreatorType() override;  // "Unit"
};

class PACKAGE_API TCommonWizardEmptyFormCreator : public TCommonWizardModuleCreator {
  DECLARE_CLASS(TCommonWizardEmptyFormCreator, TCommonWizardModuleCreator)

 public:
  ~TCommonWizardEmptyFormCreator() override;
  std::string GetCreatorType() override;  // "Form"
  // A TCommonOTAFileForm with the three identifiers, reading this creator's FIncludeList.
  IntfPtr<IOTAFile> NewImplSource(const std::string& moduleIdent, const std::string& formIdent,
                                  const std::string& ancestorIdent) override;
};

class PACKAGE_API TCommonWizardEmptyTextCreator : public TCommonWizardModuleCreator {
  DECLARE_CLASS(TCommonWizardEmptyTextCreator, TCommonWizardModuleCreator)

 public:
  ~TCommonWizardEmptyTextCreator() override;
  std::string GetCreatorType() override;  // "Text"
};

// ---------------------------------------------------------------------------------------
// Repository wizards

// The base of New Items wizards: every identity question is answered from a field that a
// subclass sets in InitializeWizard. Make instances with New<T>() or through a class
// reference, so that InitializeWizard reaches the subclass.
class PACKAGE_API TCommonWizardNotifierObject
    : public TNotifierImplements<TNotifierObject, IOTARepositoryWizard80, IOTAFormWizard> {
  DECLARE_CLASS(TCommonWizardNotifierObject, TNotifierObject)

 public:
  TCommonWizardNotifierObject();
  ~TCommonWizardNotifierObject() override;
  void AfterConstruction() override;

  virtual std::string GetGlpyhResourceID();
  // The subclass hook, run once in construction; empty here. Overrides call the inherited
  // one first, then set the fields.
  virtual void InitializeWizard();
  std::string GetIDString() override;
  std::string GetName() override;
  // Does nothing here.
  void Execute() override;
  std::string GetComment() override;
  std::string GetPage() override;
  IntfPtr<IOTAGalleryCategory> GetGalleryCategory() override;
  std::string GetPersonality() override = 0;

  // These four always answer the base behaviour.
  std::string GetAuthor() final;
  TWizardState GetState() final;
  // The icon named by GetGlpyhResourceID among the resources of CVCommonLibD10D itself,
  // whichever package declared the subclass; 0 when it has none of that name.
  HICON GetGlyph() final;
  // "dfm".
  std::string GetDesigner() final;

 protected:
  std::string FAuthor;
  std::string FName;
  std::string FComment;
  // The name of an icon resource.
  std::string FGlyphResourceID;
  std::string FPage;
  TWizardState FState;
  // The wizard's unique identifier.
  std::string FIDString;
  IntfPtr<IOTAGalleryCategory> FGalleryCategory;
};

// A wizard that makes a module through a creator class. Execute with no creator class
// beeps (500 Hz, 50 ms) and makes nothing.
class PACKAGE_API TCommonWizardModuleCreate : public TCommonWizardNotifierObject {
  DECLARE_CLASS(TCommonWizardModuleCreate, TCommonWizardNotifierObject)

 public:
  ~TCommonWizardModuleCreate() override;
  // Makes a creator of FCreatorClass and hands it to the IDE's module services, keeping no
  // reference. Without module services the creator is released unused.
  void Execute() override;

 protected:
  TCommonWizardModuleCreatorClass FCreatorClass;
};

class PACKAGE_API TCommonWizardDelphiForm : public TCommonWizardModuleCreate {
  DECLARE_CLASS(TCommonWizardDelphiForm, TCommonWizardModuleCreate)

 public:
  ~TCommonWizardDelphiForm() override;
  std::string GetPersonality() override;  // "Delphi.Personality"
};

class PACKAGE_API TCommonWizardBuilderForm : public TCommonWizardDelphiForm {
  DECLARE_CLASS(TCommonWizardBuilderForm, TCommonWizardDelphiForm)

 public:
  ~TCommonWizardBuilderForm() override;
  std::string GetPersonality() override;  // "CPlusPlusBuilder.Personality"
};
