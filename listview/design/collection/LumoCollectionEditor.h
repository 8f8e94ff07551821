// Unit LumoCollectionEditor: the collection editor — opening at most one editor window per
// collection, the registry of open windows, the collection property editor and the window.
#pragma once

#include <cstdint>

#include "LumoListviewD10/LumoCollection.h"
#include "LumoListviewD10/LumoListview.h"
#include "design/designintf.h"
#include "design/designwindows.h"
#include "design/propedit.h"
#include "rtl/packages.h"
#include "rtl/syncobjs.h"
#include "vcl/actnlist.h"
#include "vcl/comctrls.h"
#include "vcl/forms.h"
#include "vcl/imglist.h"
#include "vcl/menus.h"

// One open editor window. The references do not own: the window frees itself, the
// collection and list view belong to the designed form.
struct TEditorListEntry {
  TForm* Form;
  TLumoCollection* Collection;
  TCustomLumoListview* Listview;
};

// The registry of open editor windows, keyed by collection: at most one window per
// collection. Every operation holds the list's lock for its whole scan and calls no other
// operation of the registry meanwhile.
class PACKAGE_API TEditorList : public TObject {
  DECLARE_CLASS(TEditorList, TObject)

 public:
  TEditorList();
  // Frees the list and the entries still in it; the windows are not touched.
  ~TEditorList() override;

  void RegisterEditor(TForm* form, TLumoCollection* collection, TCustomLumoListview* listview);
  // True, with the window in form, when a window is open on the collection (the first
  // registered); otherwise false and form null.
  bool CollectionRegistered(TLumoCollection* collection, TForm*& form);
  // Removes every entry of this window and collection.
  void UnRegister(TForm* form, TLumoCollection* collection);
  // Hides and releases the window of every entry on the list view (of every entry when
  // allWindows), and removes those entries. The windows' close handling does not run.
  void ListviewDestroying(TCustomLumoListview* listview, bool allWindows);
  int Count();

  TThreadList<TEditorListEntry>* FEntries;
};

// The registry, from the unit's initialization to its finalization.
PACKAGE_API extern TEditorList* EditorList;

// Opens an editor window on the collection, or brings forward the one open on it. Opens
// nothing unless the designer's selection is exactly one list view or group, and nothing
// for a null collection.
PACKAGE_API void ShowLumoCollectionEditor(IDesigner* designer, TLumoCollection* collection);

// The Object Inspector's editor of TLumoCollection properties: an ellipsis that opens the
// collection's editor window.
class PACKAGE_API TLumoCollectionEditor : public TPropertyEditor {
  DECLARE_CLASS(TLumoCollectionEditor, TPropertyEditor)

 public:
  TLumoCollectionEditor() = default;
  ~TLumoCollectionEditor() override;
  void Edit() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
};

// The editor window: one row per item of FCollection, by display text. Its actions add,
// delete and move items; its selection becomes the designer's; the designer's
// notifications make it relabel, refill or close.
class PACKAGE_API TFormLumoCollectionEditor : public TDesignWindow {
  DECLARE_CLASS(TFormLumoCollectionEditor, TDesignWindow)

 public:
  explicit TFormLumoCollectionEditor(TComponent* owner = nullptr) : TDesignWindow(owner) {}
  ~TFormLumoCollectionEditor() override;

  void ItemDeleted(IDesigner* designer, TPersistent* item) override;
  void DesignerClosed(IDesigner* designer, bool goingDormant) override;
  void ItemsModified(IDesigner* designer) override;
  // The collection it edits.
  TPersistent* EditedObject() const override;

  // Refills the list from the collection; afterwards no row is selected.
  void Rebuild();
  // Follows a modification: relabels the rows in place when the count is unchanged,
  // refills otherwise, and repaints the owner list view.
  void Refresh();

  void FormClose(TObject* sender, TCloseAction& action);
  void ActionNewItemExecute(TObject* sender);
  void ActionDeleteItemExecute(TObject* sender);
  void ActionUpItemExecute(TObject* sender);
  void ActionDownItemExecute(TObject* sender);
  void ListView1Resize(TObject* sender);
  void ListView1Change(TObject* sender, TListItem* item, TItemChange change);
  void ListView1KeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  void ListView1KeyPress(TObject* sender, char& key);

  // The components of the form, set when the form file is read.
  TToolBar* ToolBar1 = nullptr;
  TToolButton* ToolButton6 = nullptr;
  TToolButton* ToolButton1 = nullptr;
  TToolButton* ToolButton2 = nullptr;
  TToolButton* ToolButton5 = nullptr;
  TToolButton* ToolButton3 = nullptr;
  TToolButton* ToolButton4 = nullptr;
  TListView* ListView1 = nullptr;
  TStatusBar* StatusBar1 = nullptr;
  TImageList* ImageList1 = nullptr;
  TActionList* ActionList1 = nullptr;
  TAction* ActionNewItem = nullptr;
  TAction* ActionDeleteItem = nullptr;
  TAction* ActionUpItem = nullptr;
  TAction* ActionDownItem = nullptr;
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* Add1 = nullptr;
  TMenuItem* Delete1 = nullptr;
  TMenuItem* N1 = nullptr;
  TMenuItem* MoveUp1 = nullptr;
  TMenuItem* MoveDown1 = nullptr;

  TLumoCollection* FCollection = nullptr;
  TCustomLumoListview* FListview = nullptr;
  bool FListUpdating = false;
  // The number of selected rows the status panel shows; -1 until the list first changes.
  int FShownSelCount = -1;

 protected:
  // Every time the window becomes visible its list is refilled.
  void DoShow() override;

 private:
  void InvalidateOwnerListview();
  // The list view or the designer is gone: close every window on the list view.
  void ListviewGone();
  // Hides and releases this window alone and drops its references.
  void Detach();
  // Up (step -1) and down (+1): exchanges the one selected item with its neighbour and
  // keeps it selected.
  void MoveSelectedItem(int step);
  // Refills the list and selects again the selected rows that still have an item.
  void RefillKeepingSelection();
};

namespace LumoCollectionEditor {
PACKAGE_API extern TUnit Unit;
}  // namespace LumoCollectionEditor
