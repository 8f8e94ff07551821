// The repository wizards: identity answered from fields, and the module-making Execute.
#include "rtl/resources.h"
#include "wizard/CVCommonWizardHelpers.h"

IMPLEMENT_CLASS(TCommonWizardNotifierObject);

TCommonWizardNotifierObject::TCommonWizardNotifierObject() = default;
TCommonWizardNotifierObject::~TCommonWizardNotifierObject() = default;

void TCommonWizardNotifierObject::AfterConstruction() {
  // As for the creators: the hook runs under the construction reference.
  InitializeWizard();
  inherited::AfterConstruction();
}

std::string TCommonWizardNotifierObject::GetGlpyhResourceID() {
  return FGlyphResourceID;
}
void TCommonWizardNotifierObject::InitializeWizard() {}
std::string TCommonWizardNotifierObject::GetIDString() {
  return FIDString;
}
std::string TCommonWizardNotifierObject::GetName() {
  return FName;
}
void TCommonWizardNotifierObject::Execute() {}
std::string TCommonWizardNotifierObject::GetComment() {
  return FComment;
}
std::string TCommonWizardNotifierObject::GetPage() {
  return FPage;
}

IntfPtr<IOTAGalleryCategory> TCommonWizardNotifierObject::GetGalleryCategory() {
  return FGalleryCategory;
}

std::string TCommonWizardNotifierObject::GetAuthor() {
  return FAuthor;
}
TWizardState TCommonWizardNotifierObject::GetState() {
  return FState;
}

HICON TCommonWizardNotifierObject::GetGlyph() {
  // HInstance() is this library's own handle: the code runs here even when the wizard's
  // class lives in another package.
  const std::string name = GetGlpyhResourceID();
  return LoadIconA(HInstance(), name.c_str());
}

std::string TCommonWizardNotifierObject::GetDesigner() {
  return "dfm";
}

IMPLEMENT_CLASS(TCommonWizardModuleCreate);
TCommonWizardModuleCreate::~TCommonWizardModuleCreate() = default;

void TCommonWizardModuleCreate::Execute() {
  if (!FCreatorClass) {
    Beep(500, 50);
    return;
  }
  // The creator is made before the services are asked for; the reference held here is
  // dropped on every way out, so without services (or when the IDE throws) it is freed.
  IntfPtr<IOTACreator> creator = AsIntf<IOTACreator>(FCreatorClass.Create());
  IntfPtr<IOTAModuleServices> services = As<IOTAModuleServices>(BorlandIDEServices);
  if (services) services->CreateModule(creator);
}

IMPLEMENT_CLASS(TCommonWizardDelphiForm);
TCommonWizardDelphiForm::~TCommonWizardDelphiForm() = default;
std::string TCommonWizardDelphiForm::GetPersonality() {
  return kDelphiPersonality;
}

IMPLEMENT_CLASS(TCommonWizardBuilderForm);
TCommonWizardBuilderForm::~TCommonWizardBuilderForm() = default;
std::string TCommonWizardBuilderForm::GetPersonality() {
  return kBuilderPersonality;
}
