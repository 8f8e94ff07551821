/*
 * Lists the items of a collection in a design-time window and lets the user add, delete, move and
 * select them. The property editor's Edit leads to ShowLumoCollectionEditor, which raises the
 * window already registered for the collection or creates and registers a new one. Row i of the
 * window stands for item i: edits change the collection first and then refill the rows, while row
 * selections are passed on to the designer. FListUpdating keeps the window's own refills from
 * being taken for user selections. A window must leave EditorList before it is freed, because the
 * registry holds plain pointers.
 */
#include "collection/LumoCollectionEditor.h"

#include <algorithm>
#include <vector>

#include "rtl/resources.h"
#include "rtl/sysutils.h"
#include "winapi/windows.h"

// Null until InitializeUnit runs and again once FinalizeUnit has taken the registry, so its users
// test it first.
TEditorList* EditorList = nullptr;

// --- the registry ----------------------------------------------------------------------

IMPLEMENT_CLASS(TEditorList);

// The registry owns the locked list and the entries in it, but not the forms, collections or list
// views they point to.
TEditorList::TEditorList() : FEntries(new TThreadList<TEditorListEntry>()) {}

TEditorList::~TEditorList() {
  {
    // The inner block ends the lock before FEntries is deleted; otherwise the lock would be
    // released on a list that no longer exists.
    TThreadList<TEditorListEntry>::Locked list(*FEntries);
    for (TEditorListEntry* e : *list) delete e;
    list->clear();
  }
  delete FEntries;
}

// Does not look for an existing entry: ShowLumoCollectionEditor asks CollectionRegistered first,
// which keeps it to one window per collection.
void TEditorList::RegisterEditor(TForm* form, TLumoCollection* collection,
                                 TCustomLumoListview* listview) {
  TThreadList<TEditorListEntry>::Locked list(*FEntries);
  auto* entry = new TEditorListEntry{form, collection, listview};
  try {
    list->push_back(entry);
  } catch (...) {
    // The list did not take the entry, so nothing else would free it.
    delete entry;
    throw;
  }
}

// The form is cleared before the search, so a caller that gets false also gets null.
bool TEditorList::CollectionRegistered(TLumoCollection* collection, TForm*& form) {
  form = nullptr;
  TThreadList<TEditorListEntry>::Locked list(*FEntries);
  for (TEditorListEntry* e : *list)
    if (e->Collection == collection) {
      form = e->Form;
      return true;
    }
  return false;
}

// Removes the entries that match both form and collection, and does nothing when there are none,
// so a repeated call does no harm. Running from the end keeps an erase from shifting entries not
// yet visited.
void TEditorList::UnRegister(TForm* form, TLumoCollection* collection) {
  TThreadList<TEditorListEntry>::Locked list(*FEntries);
  for (std::size_t i = list->size(); i-- > 0;) {
    TEditorListEntry* e = (*list)[i];
    if (e->Form == form && e->Collection == collection) {
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
      delete e;
    }
  }
}

// Closes the windows of one list view, or all of them when allWindows is set, in which case
// listview is ignored. Without allWindows, a null listview would match every window whose
// collection has no list view; ListviewGone therefore sends such a window through Detach.
void TEditorList::ListviewDestroying(TCustomLumoListview* listview, bool allWindows) {
  TThreadList<TEditorListEntry>::Locked list(*FEntries);
  for (std::size_t i = list->size(); i-- > 0;) {
    TEditorListEntry* e = (*list)[i];
    if (allWindows || e->Listview == listview) {
      // The entry goes first, so a window that fails to hide is not left registered.
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
      // Taken out before the entry is deleted, because the form is still needed for the two calls
      // after it.
      TForm* form = e->Form;
      delete e;
      form->Hide();
      form->Release();
    }
  }
}

int TEditorList::Count() {
  TThreadList<TEditorListEntry>::Locked list(*FEntries);
  return static_cast<int>(list->size());
}

// --- opening ---------------------------------------------------------------------------

void ShowLumoCollectionEditor(IDesigner* designer, TLumoCollection* collection) {
  // Without the registry a window could not be found again or closed with its list view, so none
  // is opened.
  if (!designer || !collection || !EditorList) return;
  IntfPtr<IDesignerSelections> selection = AsIntf<IDesignerSelections>(New<TDesignerSelections>());
  designer->GetSelections(selection.get());
  // The window opens only while exactly one object is selected and that object is a list view or a
  // group, since the list view to register is worked out from it.
  if (selection->GetCount() != 1) return;
  TPersistent* selected = selection->Get(0);
  if (!ObjectIs<TCustomLumoListview>(selected) && !ObjectIs<TLumoGroup>(selected)) return;

  // A second request for the same collection brings its window forward instead of opening another.
  TForm* open = nullptr;
  if (EditorList->CollectionRegistered(collection, open)) {
    open->Show();
    SetForegroundWindow(open->Handle());
    return;
  }

  // The collection, designer and list view are set before Show, because DoShow fills the rows from
  // FCollection.
  auto* window = New<TFormLumoCollectionEditor>(Application);
  window->SetFormStyle(fsStayOnTop);
  window->FCollection = collection;
  window->SetDesigner(designer);
  // Anything that is not a list view must be a group here, as the test above let only these two
  // through; that is what makes the static_cast valid.
  auto* listview = ObjectAs<TCustomLumoListview>(selected);
  if (!listview) listview = static_cast<TLumoGroup*>(selected)->GetOwnerListview();
  window->FListview = listview;
  EditorList->RegisterEditor(window, collection, listview);
  window->Show();
}

// --- the property editor ---------------------------------------------------------------

IMPLEMENT_CLASS(TLumoCollectionEditor);

TLumoCollectionEditor::~TLumoCollectionEditor() = default;

// Only the first selected component counts. A property value that is no TLumoCollection becomes
// null, and ShowLumoCollectionEditor then returns without a window.
void TLumoCollectionEditor::Edit() {
  auto* collection = ObjectAs<TLumoCollection>(GetObjectProp(GetComponent(0), GetPropInfo()));
  ShowLumoCollectionEditor(Designer().get(), collection);
}

// paDialog gives the property a button in the inspector that calls Edit, and paReadOnly keeps the
// text of GetValue from being typed over.
TPropertyAttributes TLumoCollectionEditor::GetAttributes() {
  return TPropertyAttributes{paDialog, paReadOnly, paVCL};
}

// A fixed text, whatever the collection holds, so the inspector shows the same for an empty and a
// full one.
std::string TLumoCollectionEditor::GetValue() {
  return "TLumoCollection";
}

// --- the window ------------------------------------------------------------------------

namespace {
using TEditor = TFormLumoCollectionEditor;

// VCL form streaming fills published fields by component name, so each string has to match the
// name in the form's resource, not just the member beside it.
const TPropInfo kEditorFields[] = {
    Published<&TEditor::ToolBar1, &TEditor::ToolBar1>("ToolBar1"),
    Published<&TEditor::ToolButton6, &TEditor::ToolButton6>("ToolButton6"),
    Published<&TEditor::ToolButton1, &TEditor::ToolButton1>("ToolButton1"),
    Published<&TEditor::ToolButton2, &TEditor::ToolButton2>("ToolButton2"),
    Published<&TEditor::ToolButton5, &TEditor::ToolButton5>("ToolButton5"),
    Published<&TEditor::ToolButton3, &TEditor::ToolButton3>("ToolButton3"),
    Published<&TEditor::ToolButton4, &TEditor::ToolButton4>("ToolButton4"),
    Published<&TEditor::ListView1, &TEditor::ListView1>("ListView1"),
    Published<&TEditor::StatusBar1, &TEditor::StatusBar1>("StatusBar1"),
    Published<&TEditor::ImageList1, &TEditor::ImageList1>("ImageList1"),
    Published<&TEditor::ActionList1, &TEditor::ActionList1>("ActionList1"),
    Published<&TEditor::ActionNewItem, &TEditor::ActionNewItem>("ActionNewItem"),
    Published<&TEditor::ActionDeleteItem, &TEditor::ActionDeleteItem>("ActionDeleteItem"),
    Published<&TEditor::ActionUpItem, &TEditor::ActionUpItem>("ActionUpItem"),
    Published<&TEditor::ActionDownItem, &TEditor::ActionDownItem>("ActionDownItem"),
    Published<&TEditor::PopupMenu1, &TEditor::PopupMenu1>("PopupMenu1"),
    Published<&TEditor::Add1, &TEditor::Add1>("Add1"),
    Published<&TEditor::Delete1, &TEditor::Delete1>("Delete1"),
    Published<&TEditor::N1, &TEditor::N1>("N1"),
    Published<&TEditor::MoveUp1, &TEditor::MoveUp1>("MoveUp1"),
    Published<&TEditor::MoveDown1, &TEditor::MoveDown1>("MoveDown1"),
};

// Event handlers are looked up by these names when the form is streamed, so a renamed handler
// needs the same name in the form's resource.
const TMethodEntry kEditorMethods[] = {
    PublishedMethod<&TEditor::FormClose>("FormClose"),
    PublishedMethod<&TEditor::ActionNewItemExecute>("ActionNewItemExecute"),
    PublishedMethod<&TEditor::ActionDeleteItemExecute>("ActionDeleteItemExecute"),
    PublishedMethod<&TEditor::ActionUpItemExecute>("ActionUpItemExecute"),
    PublishedMethod<&TEditor::ActionDownItemExecute>("ActionDownItemExecute"),
    PublishedMethod<&TEditor::ListView1Resize>("ListView1Resize"),
    PublishedMethod<&TEditor::ListView1Change>("ListView1Change"),
    PublishedMethod<&TEditor::ListView1KeyDown>("ListView1KeyDown"),
    PublishedMethod<&TEditor::ListView1KeyPress>("ListView1KeyPress"),
};

// Sets the re-entrance guard and opens the list's update bracket; both close on every
// way out.
class TListUpdate {
 public:
  // The flag goes up before BeginUpdate, so notifications from the first change on already find it
  // set.
  TListUpdate(bool& updating, TListItems* items) : FUpdating(updating), FItems(items) {
    FUpdating = true;
    FItems->BeginUpdate();
  }
  // The list's update ends while the flag is still set, so notifications raised by EndUpdate are
  // not taken for user selections. The flag is then cleared, not restored, so these brackets must
  // not be nested.
  ~TListUpdate() {
    FItems->EndUpdate();
    FUpdating = false;
  }
  TListUpdate(const TListUpdate&) = delete;
  TListUpdate& operator=(const TListUpdate&) = delete;

 private:
  bool& FUpdating;
  TListItems* FItems;
};

// Runs body, then finish on every way out: when body raises, finish runs and the exception
// passes on. Unlike a guard's destructor, finish may raise itself.
template <class Body, class Finish>
void TryFinally(Body&& body, Finish&& finish) {
  // When finish raises after body did, its exception replaces the one from body.
  try {
    body();
  } catch (...) {
    finish();
    throw;
  }
  // Stands outside the try, so a finish that raises here is not run a second time by the handler.
  finish();
}

// Captions the row with the item's display text.
void ShowItem(TListItem* row, TLumoCollection* collection, int index) {
  // One index serves both sides, so it must be valid in the collection and belong to the row
  // passed in. ListsByCaption decides between the wide caption and the ANSI display text.
  TLumoCollectionItem* item = collection->GetItem(index);
  if (item->ListsByCaption())
    row->SetCaptionWide(item->Caption());
  else
    row->SetCaption(item->GetDisplayTextAnsi());
}
}  // namespace

IMPLEMENT_CLASS_PROPS_METHODS(TFormLumoCollectionEditor, kEditorFields, kEditorMethods);

TFormLumoCollectionEditor::~TFormLumoCollectionEditor() = default;

// Leaves one row per item and no row selected. A caller that wants a selection has to set it
// afterwards, as the delete and move actions do.
void TFormLumoCollectionEditor::Rebuild() {
  TListUpdate update(FListUpdating, ListView1->Items());
  TListItems* rows = ListView1->Items();
  // A window that lost its collection shows nothing rather than reading a freed one.
  if (!FCollection) {
    rows->Clear();
    return;
  }
  // Every row unselected and one row per item, each captioned with its item's text: the
  // rows already there are kept and only a caption that differs is written (and notified).
  ListView1->ClearSelection();
  const int count = FCollection->GetCount();
  // Surplus rows go first, and kept is read after that. With 5 rows and 3 items, 3 rows are
  // rewritten and none added; with 2 rows and 4 items, 2 are rewritten and rows 2 and 3 added.
  rows->Truncate(count);
  const int kept = rows->Count();
  for (int i = 0; i < kept; ++i) ShowItem(rows->Item(i), FCollection, i);
  for (int i = kept; i < count; ++i) ShowItem(rows->Add(), FCollection, i);
}

void TFormLumoCollectionEditor::Refresh() {
  if (!FCollection) return;
  TListItems* rows = ListView1->Items();
  // With equal counts only the captions are rewritten and the selection stays. Otherwise Rebuild
  // runs, outside the bracket because it opens its own, and the selection is lost.
  if (FCollection->GetCount() == rows->Count()) {
    TListUpdate update(FListUpdating, rows);
    for (int i = 0; i < rows->Count(); ++i) ShowItem(rows->Item(i), FCollection, i);
  } else {
    Rebuild();
  }
  InvalidateOwnerListview();
}

void TFormLumoCollectionEditor::InvalidateOwnerListview() {
  if (!FCollection) return;
  if (TCustomLumoListview* owner = FCollection->GetOwnerListview())
    InvalidateRect(owner->Handle(), nullptr, true);
}

void TFormLumoCollectionEditor::DoShow() {
  TDesignWindow::DoShow();
  Rebuild();
}

TPersistent* TFormLumoCollectionEditor::EditedObject() const {
  return FCollection;
}

// Whichever designer reports the change, the rows are read again from the collection.
void TFormLumoCollectionEditor::ItemsModified(IDesigner*) {
  Refresh();
}

void TFormLumoCollectionEditor::ListviewGone() {
  // A collection outside any list view has this window alone to close (once).
  if (!FListview) {
    if (FCollection) Detach();
    return;
  }
  // This closes all windows registered for the list view, this one included. Release only
  // schedules the destruction, so the fields can still be written afterwards; clearing them turns
  // later events and a second call into no-ops.
  if (EditorList) EditorList->ListviewDestroying(FListview, false);
  FListview = nullptr;
  FCollection = nullptr;
}

void TFormLumoCollectionEditor::Detach() {
  // Must come before FCollection is cleared, since the registry finds the entry by form and
  // collection together. Other windows of the same list view stay open.
  if (EditorList) EditorList->UnRegister(this, FCollection);
  FListview = nullptr;
  FCollection = nullptr;
  Hide();
  Release();
}

void TFormLumoCollectionEditor::DesignerClosed(IDesigner* designer, bool goingDormant) {
  TDesignWindow::DesignerClosed(designer, goingDormant);
  // The null test matters: a null designer would otherwise equal the Designer() of a window that
  // has none.
  if (designer && designer == Designer()) ListviewGone();
}

void TFormLumoCollectionEditor::ItemDeleted(IDesigner* designer, TPersistent* item) {
  TDesignWindow::ItemDeleted(designer, item);
  // A null item must stop here, or it would equal a null FListview in the next test and close the
  // window.
  if (!item || !FCollection) return;
  if (item == FListview) {
    ListviewGone();
    return;
  }
  // An item of the collection itself holds nothing of it (the usual case, once for every
  // item a deletion frees). A group (or any other object) that holds the collection goes:
  // the collection goes with it, so this window closes as it would with its list view.
  if (TPersistentAccess::GetOwner(item) == FCollection) return;
  // Climbs from the collection through its owners and closes the window if the deleted object is
  // one of them. For a collection owned by a group, deleting that group matches at the first step.
  // The list view ends the climb, as it was handled above.
  for (TPersistent* p = TPersistentAccess::GetOwner(FCollection); p && p != FListview;
       p = TPersistentAccess::GetOwner(p))
    if (p == item) {
      Detach();
      return;
    }
}

// The window leaves the registry before caFree lets the VCL free it; otherwise
// CollectionRegistered would hand out a dead form the next time the collection is opened. The
// designer's selection is cleared as well, since it may have come from this window.
void TFormLumoCollectionEditor::FormClose(TObject*, TCloseAction& action) {
  if (Designer()) Designer()->ClearSelection();
  if (EditorList) EditorList->UnRegister(this, FCollection);
  action = caFree;
}

void TFormLumoCollectionEditor::ActionNewItemExecute(TObject*) {
  if (!FCollection) return;
  // BeginChanges must be matched by EndChanges even when Add raises, hence TryFinally. The rows
  // are refilled on that path too, so they show what the collection really holds.
  FCollection->BeginChanges(false);
  TryFinally([this] { FCollection->Add(nullptr); },
             [this] {
               FCollection->EndChanges(true);
               Rebuild();
               InvalidateOwnerListview();
             });
}

void TFormLumoCollectionEditor::ActionDeleteItemExecute(TObject*) {
  if (!FCollection) return;
  // The designer lets go of its selection before any of the selected items are deleted.
  if (Designer()) Designer()->SetSelections(nullptr);
  int position = -1;
  FCollection->BeginChanges(true);
  TryFinally(
      [this, &position] {
        // Remembers the first selected row before anything is deleted; it stays -1 when no row is
        // selected.
        if (TListItem* first = ListView1->Selected()) position = first->Index();
        TListItems* rows = ListView1->Items();
        // Deleting from the end keeps the lower row numbers equal to their item numbers. With rows
        // 1 and 3 selected, item 3 goes first and item 1 is still item 1.
        for (int i = rows->Count() - 1; i >= 0; --i)
          if (rows->Item(i)->Selected()) FCollection->Delete(i);
      },
      [this, &position] {
        FCollection->EndChanges(false);
        Rebuild();
        TListItems* rows = ListView1->Items();
        // Selects the row that moved into the gap, or the last one when the end was deleted: with
        // row 4 of 5 deleted, min(4, 3) selects row 3. This happens outside the update bracket, so
        // the designer learns of the new selection.
        if (position >= 0 && rows->Count() > 0)
          rows->Item(std::min(position, rows->Count() - 1))->SetSelected(true);
      });
}

void TFormLumoCollectionEditor::ActionUpItemExecute(TObject*) {
  MoveSelectedItem(-1);
}

void TFormLumoCollectionEditor::ActionDownItemExecute(TObject*) {
  MoveSelectedItem(+1);
}

// Needs exactly one selected row and does nothing at either end: moving row 0 up gives to = -1.
// Rebuild drops the selection, so the moved item is selected again at its new place and can be
// moved further.
void TFormLumoCollectionEditor::MoveSelectedItem(int step) {
  if (!FCollection || ListView1->SelCount() != 1) return;
  const int from = ListView1->Selected()->Index();
  const int to = from + step;
  if (to < 0 || to >= ListView1->Items()->Count()) return;
  FCollection->Exchange(from, to);
  Rebuild();
  ListView1->Items()->Item(to)->SetSelected(true);
}

// Keeps positions, not items: with rows 1 and 3 selected and only 3 items left, row 1 alone is
// selected again.
void TFormLumoCollectionEditor::RefillKeepingSelection() {
  TListItems* rows = ListView1->Items();
  std::vector<int> selected;
  for (int i = 0; i < rows->Count(); ++i)
    if (rows->Item(i)->Selected()) selected.push_back(i);
  Rebuild();
  // Rebuild has closed its own bracket and cleared the flag, so a new one is needed to keep the
  // restored selection from reaching the designer.
  TListUpdate update(FListUpdating, rows);
  for (int i : selected)
    if (i < rows->Count()) rows->Item(i)->SetSelected(true);
}

void TFormLumoCollectionEditor::ListView1Resize(TObject*) {
  // There may be no column to size, in which case the resize is ignored.
  if (ListView1->Columns()->Count() > 0)
    ListView1->Columns()->Items(0)->SetWidth(ListView1->ClientWidth() - 2);
}

void TFormLumoCollectionEditor::ListView1Change(TObject*, TListItem*, TItemChange change) {
  if (ComponentState().Contains(csDestroying)) return;
  // Only a state change outside the window's own refills is passed to the designer. During a
  // refill the handler still runs on, so the status text and the actions stay right.
  const bool feedback = change == ctState && !FListUpdating && FCollection && Designer();
  // The collection changed before its ItemsModified arrived: the rows no longer stand for
  // the items, so refill first and hand the designer only items that exist.
  if (feedback && ListView1->Items()->Count() != FCollection->GetCount()) RefillKeepingSelection();
  // Read after a possible refill, which can leave fewer rows selected than before.
  const int selected = ListView1->SelCount();
  if (selected != FShownSelCount) {
    StatusBar1->Panels()->Items(0)->SetText("Selected: " + IntToStr(selected));
    FShownSelCount = selected;
  }
  if (feedback) {
    // With no row selected the designer shows the collection itself; with one, its item; with
    // more, a list of them. Row numbers can be used as item numbers because the counts were
    // matched above.
    if (selected == 0) {
      Designer()->SelectComponent(FCollection);
    } else if (selected == 1) {
      Designer()->SelectComponent(FCollection->GetItem(ListView1->Selected()->Index()));
    } else {
      IntfPtr<IDesignerSelections> list = AsIntf<IDesignerSelections>(New<TDesignerSelections>());
      TListItems* rows = ListView1->Items();
      for (int i = 0; i < rows->Count(); ++i)
        if (rows->Item(i)->Selected()) list->Add(FCollection->GetItem(i));
      Designer()->SetSelections(list.get());
    }
  }
  // The move actions are enabled for several rows as well; MoveSelectedItem itself ignores
  // anything but a single one.
  const bool any = selected > 0;
  ActionDeleteItem->SetEnabled(any);
  ActionUpItem->SetEnabled(any);
  ActionDownItem->SetEnabled(any);
}

void TFormLumoCollectionEditor::ListView1KeyDown(TObject*, std::uint16_t& key, TShiftState) {
  // Calls the handler directly, so the action's enabled state plays no part; with no row selected
  // nothing is deleted.
  if (key == VK_DELETE) ActionDeleteItemExecute(this);
}

void TFormLumoCollectionEditor::ListView1KeyPress(TObject*, char& key) {
  // Hands the typed character to the designer for editing in the inspector and passes this window
  // as the one to return to.
  if (Designer()) Designer()->ModalEdit(key, static_cast<IActivatable*>(this));
}

// --- the unit --------------------------------------------------------------------------

namespace {
void InitializeUnit() {
  EditorList = new TEditorList();
}

// Windows still open are hidden and released (the IDE frees them before the package's
// code goes) and every entry is freed with the registry.
void FinalizeUnit() {
  // The global is emptied first, so a handler that runs while the windows are being hidden finds
  // null and leaves the registry alone.
  TEditorList* list = std::exchange(EditorList, nullptr);
  if (!list) return;
  try {
    list->ListviewDestroying(nullptr, true);
  } catch (...) {
    // A window that fails to hide must not leak the registry: it is freed with its remaining
    // entries, and the exception passes on.
    delete list;
    throw;
  }
  delete list;
}
}  // namespace

namespace LumoCollectionEditor {
constinit TUnit Unit{"LumoCollectionEditor", &InitializeUnit, &FinalizeUnit};
}  // namespace LumoCollectionEditor
