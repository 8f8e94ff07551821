// The IDE's own collection editor: the window that lists the items of a collection by
// display name, adds, deletes and moves them, and keeps its selection in step with the
// designer's (so the inspector edits the selected items). The ellipsis of every collection
// property that no package registers an editor for opens it (TCollectionProperty).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "design/designwindows.h"
#include "design/propedit.h"
#include "rtl/collections.h"
#include "vcl/actnlist.h"
#include "vcl/comctrls.h"
#include "vcl/imglist.h"

namespace host {

class TCollectionEditor : public TDesignWindow {
  DECLARE_CLASS(TCollectionEditor, TDesignWindow)

 public:
  // A window made in code (it has no form file): tool bar, list and actions, hidden.
  explicit TCollectionEditor(TComponent* owner = nullptr);
  ~TCollectionEditor() override;

  // The collection edited (null once it went), the object that holds it as a property and
  // that property's name.
  TCollection* Collection() const noexcept { return FCollection; }
  TPersistent* Holder() const noexcept { return FHolder; }
  const std::string& PropertyName() const noexcept { return FPropertyName; }
  void Edit(IDesigner* designer, TPersistent* holder, TCollection* collection,
            const std::string& propertyName);

  TPersistent* EditedObject() const override { return FCollection; }
  void ItemDeleted(IDesigner* designer, TPersistent* item) override;
  void ItemsModified(IDesigner* designer) override;
  void SelectionChanged(IDesigner* designer, IDesignerSelections* selection) override;
  void DesignerClosed(IDesigner* designer, bool goingDormant) override;

  TToolBar* ToolBar1 = nullptr;
  TListView* ListView1 = nullptr;
  TImageList* ImageList1 = nullptr;
  TActionList* ActionList1 = nullptr;
  TAction* ActionNewItem = nullptr;
  TAction* ActionDeleteItem = nullptr;
  TAction* ActionUpItem = nullptr;
  TAction* ActionDownItem = nullptr;

 protected:
  void DoShow() override;

 private:
  void FormClose(TObject* sender, TCloseAction& action);
  void AddExecute(TObject* sender);
  void DeleteExecute(TObject* sender);
  void UpExecute(TObject* sender);
  void DownExecute(TObject* sender);
  void ListChange(TObject* sender, TListItem* item, TItemChange change);
  void ListKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);

  // Refills the rows from the collection and selects the rows given (none: no row).
  void Rebuild(const std::vector<int>& selected = {});
  std::vector<int> SelectedRows() const;
  // Hands the designer the items of the selected rows (the collection when none is).
  void SelectInDesigner();
  void Move(int step);
  void UpdateActions();
  // The collection or what holds it went: the window closes without touching either.
  void Detach();

  TCollection* FCollection = nullptr;
  TPersistent* FHolder = nullptr;
  std::string FPropertyName;
  bool FUpdating = false;  // the rows change by the window's own doing
};

// Opens the IDE's collection editor on the collection that holder publishes as
// propertyName, or brings forward the one already open on it.
void ShowCollectionEditor(IDesigner* designer, TPersistent* holder, TCollection* collection,
                          const std::string& propertyName);

// The inspector's editor of collection properties no package registers one for: the value
// "(TListColumns)", read-only as text, an ellipsis that opens the collection editor.
class TCollectionProperty : public TPropertyEditor {
  DECLARE_CLASS(TCollectionProperty, TPropertyEditor)

 public:
  TCollectionProperty() = default;
  ~TCollectionProperty() override;
  void Edit() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
};

}  // namespace host
