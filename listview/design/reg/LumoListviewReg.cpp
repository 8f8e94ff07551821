// The unit's gallery categories and the package's Register procedure.
#include "reg/LumoListviewReg.h"

#include <array>

#include "CVCommonLibD10/CVCommonTypes.h"
#include "LumoListviewD10/LumoListview.h"
#include "LumoListviewD10/LumoTaskPanelForm.h"
#include "collection/LumoCollectionEditor.h"
#include "design/designeditors.h"
#include "design/propedit.h"
#include "design/registration.h"
#include "editors/CVCommonImageIndexProperty.h"
#include "reg/LumoListviewEditor.h"

constinit IntfPtr<IOTAGalleryCategory> DelphiGalleryCategory;
constinit IntfPtr<IOTAGalleryCategory> BuilderGalleryCategory;

namespace {

// A unit whose initialization fails is not finalized, so a failing C++Builder add takes
// the Delphi category out again before the error passes on.
void InitializeUnit() {
  DelphiGalleryCategory =
      AddDelphiCategory("corvantis.delphi.lumolistview", "LumoListview for Delphi");
  try {
    BuilderGalleryCategory =
        AddBuilderCategory("corvantis.builder.lumolistview", "LumoListview for C++ Builder");
  } catch (...) {
    try {
      RemoveCategory(DelphiGalleryCategory);
    } catch (...) {
      // The failed add is the error that is reported.
    }
    DelphiGalleryCategory.reset();
    throw;
  }
}

// The reverse of the initialization: the C++Builder category goes first.
void FinalizeUnit() {
  RemoveCategory(BuilderGalleryCategory);
  RemoveCategory(DelphiGalleryCategory);
  DelphiGalleryCategory.reset();
  BuilderGalleryCategory.reset();
}

// The property categories of the list views. A null category is the IDE's own input
// category, whose name comes from the IDE's resources when Register runs.
struct CategoryRow {
  const char* Category;
  std::array<const char*, 3> Filters;
};

constexpr CategoryRow kCategoryRows[] = {
    {"Column Objects", {"OnColumn*"}},
    {"Item Objects", {"OnItem*"}},
    {"Group Objects", {"OnGroup*"}},
    {"Hint", {"*Hint*"}},
    {"OLE Drag Drop", {"*OLE*", "OnGetDragImage"}},
    {"OLE Drag Drop", {"*PaintInfo*"}},
    {"Clipboard", {"*Clipboard*"}},
    {"Header", {"*Header*"}},
    {"Paint and Drawing", {"OnAfterPaint", "OnPaintHeaderBkGnd", "OnPaintBkGnd"}},
    {"Header", {"Header*"}},
    {"View", {"OnViewChange"}},
    {nullptr, {"OnDblClick"}},
    {"Auto", {"OnAuto*"}},
    {"Incremental Search", {"*Incremental*"}},
    {"ContextMenu", {"OnContextMenu*"}},
};

template <class Wizard>
void RegisterWizard() {
  RegisterPackageWizard(AsIntf<IOTAWizard>(New<Wizard>()).get());
}

}  // namespace

namespace LumoListviewReg {

constinit TUnit Unit{"LumoListviewReg", &InitializeUnit, &FinalizeUnit};

void Register() {
  RegisterComponents("CorVantis", {ClassOf<TLumoListview>(), ClassOf<TLumoTaskBand>(),
                                   ClassOf<TLumoScrollButton>(), ClassOf<TLumoTaskPanelBand>()});
  RegisterPropertyEditor(TypeInfo<TLumoCollection*>(), nullptr, "",
                         TPropertyEditorClass::Of<TLumoCollectionEditor>());
  for (TClass cls :
       {ClassOf<TLumoListview>(), ClassOf<TLumoTaskPanelBand>(), ClassOf<TLumoTaskBand>()})
    RegisterComponentEditor(cls, TComponentEditorClass::Of<TLumoListviewEditor>());
  RegisterCustomModule(ClassOf<TLumoTaskPanelForm>(), TCustomModuleClass::Of<TCustomModule>());
  RegisterWizard<TLumoDelphiTaskFormWizard>();
  RegisterWizard<TLumoBuilderTaskFormWizard>();
  RegisterPropertyEditor(&TCommonImageIndexIntegerTypeInfo, nullptr, "",
                         TPropertyEditorClass::Of<TCommonImageIndexProperty>());
  for (const CategoryRow& row : kCategoryRows) {
    std::vector<std::string> filters;
    for (const char* f : row.Filters)
      if (f) filters.emplace_back(f);
    RegisterPropertiesInCategory(row.Category ? row.Category : LoadResString(&sInputCategoryName),
                                 ClassOf<TCustomLumoListview>(), filters);
  }
}

}  // namespace LumoListviewReg
