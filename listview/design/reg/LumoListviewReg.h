// Unit LumoListviewReg: registration of the list-view components with the IDE, the
// task-panel form wizards with their creator, and the package's two gallery categories.
// The component editor of the unit is declared in LumoListviewEditor.h.
#pragma once

#include "rtl/packages.h"
#include "toolsapi/toolsapi.h"
#include "wizard/CVCommonWizardHelpers.h"

// The New Items wizard of a new Delphi task-panel form.
class PACKAGE_API TLumoDelphiTaskFormWizard : public TCommonWizardDelphiForm {
  DECLARE_CLASS(TLumoDelphiTaskFormWizard, TCommonWizardDelphiForm)

 public:
  ~TLumoDelphiTaskFormWizard() override;
  void InitializeWizard() override;
};

// The New Items wizard of a new C++Builder task-panel form.
class PACKAGE_API TLumoBuilderTaskFormWizard : public TCommonWizardBuilderForm {
  DECLARE_CLASS(TLumoBuilderTaskFormWizard, TCommonWizardBuilderForm)

 public:
  ~TLumoBuilderTaskFormWizard() override;
  void InitializeWizard() override;
};

// Creates a form descending from TLumoTaskPanelForm, with the component library's unit
// (Delphi) or header (C++Builder) after the personality's defaults.
class PACKAGE_API TLumoTaskPanelCreator : public TCommonWizardEmptyFormCreator {
  DECLARE_CLASS(TLumoTaskPanelCreator, TCommonWizardEmptyFormCreator)

 public:
  ~TLumoTaskPanelCreator() override;
  void InitializeCreator() override;
};

// The unit's gallery categories, made at its initialization and removed at its
// finalization; empty when the IDE had no parent category for them.
PACKAGE_API extern IntfPtr<IOTAGalleryCategory> DelphiGalleryCategory;
PACKAGE_API extern IntfPtr<IOTAGalleryCategory> BuilderGalleryCategory;

namespace LumoListviewReg {
PACKAGE_API extern TUnit Unit;
// Announces everything the package offers; the IDE calls it once after loading.
PACKAGE_API void Register();
}  // namespace LumoListviewReg
