/*
 * Chooses the collection to edit by the component's runtime class and passes it, with the
 * designer, to the collection editor.
 */
#include "reg/LumoListviewEditor.h"

#include "LumoListviewD10/LumoListview.h"
#include "collection/LumoCollectionEditor.h"
#include "rtl/resources.h"

IMPLEMENT_CLASS(TLumoListviewEditor);

TLumoListviewEditor::~TLumoListviewEditor() = default;

void TLumoListviewEditor::Edit() {
  TComponent* component = Component();
  TLumoCollection* collection = nullptr;
  // The first match wins; a component of no listed class leaves the collection null, which opens
  // nothing.
  if (auto* panelBand = ObjectAs<TLumoTaskPanelBand>(component))
    collection = panelBand->FItems;
  else if (auto* taskBand = ObjectAs<TLumoTaskBand>(component))
    collection = taskBand->FItems;
  else if (auto* listview = ObjectAs<TLumoListview>(component))
    collection = listview->FGroupSettings->FGroups;
  ShowLumoCollectionEditor(GetDesigner(), collection);
}
