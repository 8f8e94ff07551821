// The task-panel form wizards and their creator.
#include "reg/LumoListviewReg.h"

IMPLEMENT_CLASS(TLumoDelphiTaskFormWizard);
IMPLEMENT_CLASS(TLumoBuilderTaskFormWizard);
IMPLEMENT_CLASS(TLumoTaskPanelCreator);

namespace {
constexpr const char* kAuthor = "Corvantis";
constexpr const char* kComment = "Creates a task band panel for the LumoTaskPanelBand component";
}  // namespace

TLumoDelphiTaskFormWizard::~TLumoDelphiTaskFormWizard() = default;

void TLumoDelphiTaskFormWizard::InitializeWizard() {
  // The inherited step runs first, so the values assigned below stand over any it sets.
  inherited::InitializeWizard();
  FName = "LumoListview TaskPanel";
  FAuthor = kAuthor;
  FComment = kComment;
  FGlyphResourceID = "";
  FPage = "New";
  FIDString = "corvantis.lumo.delphi.task.form";
  FState = {};
  // Both wizards name this one creator, which tells Delphi from C++Builder itself when it runs.
  FCreatorClass = TCommonWizardModuleCreatorClass::Of<TLumoTaskPanelCreator>();
  // Read at this moment, so the unit's initialization must already have made the category; it may
  // be empty.
  FGalleryCategory = DelphiGalleryCategory;
}

TLumoBuilderTaskFormWizard::~TLumoBuilderTaskFormWizard() = default;

void TLumoBuilderTaskFormWizard::InitializeWizard() {
  inherited::InitializeWizard();
  FName = "LumoTaskPanel C++Builder Form";
  FAuthor = kAuthor;
  FComment = kComment;
  FGlyphResourceID = "";
  FPage = "";
  FIDString = "corvantis.lumo.builder.task.form";
  FState = {};
  FCreatorClass = TCommonWizardModuleCreatorClass::Of<TLumoTaskPanelCreator>();
  FGalleryCategory = BuilderGalleryCategory;
}

TLumoTaskPanelCreator::~TLumoTaskPanelCreator() = default;

void TLumoTaskPanelCreator::InitializeCreator() {
  inherited::InitializeCreator();
  // The name is given without the leading T of the class TLumoTaskPanelForm.
  FAncestorName = "LumoTaskPanelForm";
  // A Delphi form gets the bare unit name, a C++Builder form the same name with .hpp.
  FIncludeList->Add(GetIsDelphi() ? "LumoTaskPanelForm" : "LumoTaskPanelForm.hpp");
}
