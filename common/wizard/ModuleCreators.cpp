// The module creators: what the IDE is told about a new unit, form or text file.
#include "wizard/CVCommonWizardHelpers.h"

IMPLEMENT_CLASS(TCommonWizardModuleCreator);

// The list is filled for the personality current at construction, whereas
// TCommonOTAFileForm::GetSource asks for the personality again when it runs.
TCommonWizardModuleCreator::TCommonWizardModuleCreator()
    : FIncludeList(std::make_unique<TStringList>()) {
  if (GetIsDelphi()) {
    LoadDefaultDelphiUsesStrings(true);
  } else {
    LoadDefaultBuilderIncludeStrings(true);
  }
}

// Frees FIncludeList. A file from the form creator's NewImplSource holds a counted reference to
// its creator, which keeps this from running while that file still needs the list.
TCommonWizardModuleCreator::~TCommonWizardModuleCreator() = default;

void TCommonWizardModuleCreator::AfterConstruction() {
  // The hook runs while the construction reference is still held, so a reference it takes
  // and drops cannot free the object; the inherited step then gives that reference back.
  InitializeCreator();
  inherited::AfterConstruction();
}

void TCommonWizardModuleCreator::InitializeCreator() {}
std::string TCommonWizardModuleCreator::GetCreatorType() {
  return {};
}
bool TCommonWizardModuleCreator::GetExisting() {
  return false;
}
std::string TCommonWizardModuleCreator::GetFileSystem() {
  return {};
}

IntfPtr<IOTAModule> TCommonWizardModuleCreator::GetOwner() {
  // A group answers its active project whatever its project count says.
  if (IntfPtr<IOTAProjectGroup> group = GetCurrentProjectGroup()) return group->GetActiveProject();
  // GetCurrentProject searches for a group again, so this normally comes back empty too.
  return GetCurrentProject();
}

bool TCommonWizardModuleCreator::GetUnnamed() {
  return true;
}
std::string TCommonWizardModuleCreator::GetAncestorName() {
  return FAncestorName;
}
std::string TCommonWizardModuleCreator::GetImplFileName() {
  return {};
}
std::string TCommonWizardModuleCreator::GetIntfFileName() {
  return {};
}
std::string TCommonWizardModuleCreator::GetFormName() {
  return FFormName;
}
bool TCommonWizardModuleCreator::GetMainForm() {
  return FMainForm;
}
bool TCommonWizardModuleCreator::GetShowForm() {
  return FShowForm;
}
bool TCommonWizardModuleCreator::GetShowSource() {
  return FShowSource;
}

// The base supplies no files: all three New methods return empty, and of the creators here only
// the form creator replaces one, NewImplSource.
IntfPtr<IOTAFile> TCommonWizardModuleCreator::NewFormFile(const std::string&, const std::string&) {
  return {};
}

IntfPtr<IOTAFile> TCommonWizardModuleCreator::NewImplSource(const std::string&, const std::string&,
                                                            const std::string&) {
  return {};
}

IntfPtr<IOTAFile> TCommonWizardModuleCreator::NewIntfSource(const std::string&, const std::string&,
                                                            const std::string&) {
  return {};
}

void TCommonWizardModuleCreator::FormCreated(const IntfPtr<IOTAFormEditor>&) {}

// False outside an IDE as well, which makes the constructor load the C++Builder header.
bool TCommonWizardModuleCreator::GetIsDelphi() {
  return IsDelphiPersonality();
}

// The constructor has already loaded defaults when InitializeCreator runs, so an override that
// passes false under Delphi goes from 8 entries to 16; passing true leaves 8.
void TCommonWizardModuleCreator::LoadDefaultDelphiUsesStrings(bool clear) {
  if (clear) FIncludeList->Clear();
  for (const char* unit : DELPHI_USES_UNITS) FIncludeList->Add(unit);
}

void TCommonWizardModuleCreator::LoadDefaultBuilderIncludeStrings(bool clear) {
  if (clear) FIncludeList->Clear();
  // Array order becomes list order, and the generated source writes its lines in that order.
  for (const char* header : BUIDLER_INCLUDE) FIncludeList->Add(header);
}

IMPLEMENT_CLASS(TCommonWizardEmptyUnitCreator);
TCommonWizardEmptyUnitCreator::~TCommonWizardEmptyUnitCreator() = default;
std::string TCommonWizardEmptyUnitCreator::GetCreatorType() {
  return "Unit";
}

IMPLEMENT_CLASS(TCommonWizardEmptyFormCreator);
TCommonWizardEmptyFormCreator::~TCommonWizardEmptyFormCreator() = default;
std::string TCommonWizardEmptyFormCreator::GetCreatorType() {
  return "Form";
}

// Only the identifiers and a borrowed list are stored here; the text itself is built later, when
// GetSource is called on the file.
IntfPtr<IOTAFile> TCommonWizardEmptyFormCreator::NewImplSource(const std::string& moduleIdent,
                                                               const std::string& formIdent,
                                                               const std::string& ancestorIdent) {
  // The age -1 says "no date"; the base's own text is never read, GetSource being replaced.
  auto* file = New<TCommonOTAFileForm>(std::string(), -1.0);
  // Taking the counted reference before the fields are filled means the file is released if one of
  // the string copies throws.
  IntfPtr<IOTAFile> result = AsIntf<IOTAFile>(file);
  file->FModuleIdent = moduleIdent;
  file->FFormIdent = formIdent;
  file->FAncestorIdent = ancestorIdent;
  // The list is shared, not copied, so entries changed after this call still show up in a later
  // GetSource.
  file->FIncludeList = FIncludeList.get();
  // Must accompany the raw pointer above, which would dangle once the creator was gone. The
  // creator keeps no reference to the file, so no cycle arises.
  file->FIncludeListOwner = AsIntf<IInterface>(this);
  return result;
}

IMPLEMENT_CLASS(TCommonWizardEmptyTextCreator);
TCommonWizardEmptyTextCreator::~TCommonWizardEmptyTextCreator() = default;
// Only the type differs from the base; the source methods still return empty.
std::string TCommonWizardEmptyTextCreator::GetCreatorType() {
  return "Text";
}
