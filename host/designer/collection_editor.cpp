/*
 * Shows a collection's items in a tool window where they can be added, deleted, moved and
 * selected, and supplies the property editor that opens it. Edit binds the window to a designer
 * and a collection, and DoShow fills the list. Commands change the collection, report Modified,
 * rebuild the rows and pass the selection on. Selection travels both ways between list and
 * designer, and FUpdating keeps one direction from setting off the other. Row numbers serve as
 * item indexes, so list and collection must stay in step.
 */
#include "designer/collection_editor.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "winapi/windows.h"

namespace host {

namespace {

// The shapes in Glyph use coordinates worked out for 16 pixels, so changing this alone does not
// scale them.
constexpr int kGlyph = 16;

// The tool bar's pictures, 16 x 16: add (a green plus), delete (a red cross), up and down
// (blue triangles).
std::array<std::uint32_t, kGlyph * kGlyph> Glyph(int which) {
  // Starts all zero, so pixels outside the shape keep alpha 0.
  std::array<std::uint32_t, kGlyph * kGlyph> px{};
  for (int y = 0; y < kGlyph; ++y)
    for (int x = 0; x < kGlyph; ++x) {
      bool on = false;
      std::uint32_t colour = 0;
      switch (which) {
        case 0:
          // Two bars, each two pixels thick and running from 3 to 12, cross at the centre.
          on = (x >= 7 && x <= 8 && y >= 3 && y <= 12) || (y >= 7 && y <= 8 && x >= 3 && x <= 12);
          colour = 0xFF1E8C2D;
          break;
        case 1:
          on = x >= 3 && x <= 12 && y >= 3 && y <= 12 &&
               (std::abs(x - y) <= 1 || std::abs(x + y - 15) <= 1);
          colour = 0xFFC0282D;
          break;
        case 2:
          // Doubling x centres the shape between columns 7 and 8. Row 4 allows a distance of 1, so
          // columns 7 and 8; row 11 allows 15, the full width.
          on = y >= 4 && y <= 11 && std::abs(2 * x - 15) <= 2 * (y - 4) + 1;
          colour = 0xFF1F5FBF;
          break;
        default:
          // The same triangle mirrored: 16 pixels wide at row 4, two at row 11.
          on = y >= 4 && y <= 11 && std::abs(2 * x - 15) <= 2 * (11 - y) + 1;
          colour = 0xFF1F5FBF;
          break;
      }
      if (on) px[static_cast<std::size_t>(y * kGlyph + x)] = colour;
    }
  return px;
}

// The name of what holds the collection, as the caption names it.
std::string HolderName(TPersistent* holder) {
  if (auto* c = ObjectAs<TComponent>(holder)) return c->Name();
  return holder ? holder->GetNamePath() : std::string();
}

// Walks up the owners starting with inner itself, so an object holds itself; a null inner gives
// false.
bool Holds(TPersistent* outer, TPersistent* inner) {
  for (TPersistent* p = inner; p; p = TPersistentAccess::GetOwner(p))
    if (p == outer) return true;
  return false;
}

}  // namespace

IMPLEMENT_CLASS(TCollectionEditor);

// The order matters: images before the actions that index them, actions before their buttons, and
// UpdateActions last because it needs the list and the actions.
TCollectionEditor::TCollectionEditor(TComponent* owner) : TDesignWindow(owner, CreateNew) {
  SetBounds(300, 200, 260, 320);
  SetBorderStyle(bsSizeable);
  SetFormStyle(fsStayOnTop);
  OnClose = TCloseEvent::Bind<&TCollectionEditor::FormClose>(this);

  ImageList1 = New<TImageList>(this);
  ImageList1->SetName("ImageList1");
  for (int i = 0; i < 4; ++i) ImageList1->Add(Glyph(i));

  ActionList1 = New<TActionList>(this);
  ActionList1->SetName("ActionList1");
  ActionList1->SetImages(ImageList1);
  struct ActionRow {
    // A reference to the member pointer, so the loop over the table fills the window's own fields.
    TAction*& Slot;
    const char* Name;
    const char* Caption;
  };
  const ActionRow actions[] = {
      {ActionNewItem, "ActionNewItem", "Add New (Ins)"},
      {ActionDeleteItem, "ActionDeleteItem", "Delete Selected (Del)"},
      {ActionUpItem, "ActionUpItem", "Move Selected Up"},
      {ActionDownItem, "ActionDownItem", "Move Selected Down"},
  };
  int image = 0;
  for (const ActionRow& a : actions) {
    a.Slot = New<TAction>(this);
    a.Slot->SetName(a.Name);
    a.Slot->SetCaption(a.Caption);
    // Image numbers follow the table's order, which must match the cases of Glyph: 0 add, 1
    // delete, 2 up, 3 down.
    a.Slot->SetImageIndex(image++);
    a.Slot->SetActionList(ActionList1);
  }
  ActionNewItem->OnExecute = TNotifyEvent::Bind<&TCollectionEditor::AddExecute>(this);
  ActionDeleteItem->OnExecute = TNotifyEvent::Bind<&TCollectionEditor::DeleteExecute>(this);
  ActionUpItem->OnExecute = TNotifyEvent::Bind<&TCollectionEditor::UpExecute>(this);
  ActionDownItem->OnExecute = TNotifyEvent::Bind<&TCollectionEditor::DownExecute>(this);

  ToolBar1 = New<TToolBar>(this);
  ToolBar1->SetName("ToolBar1");
  ToolBar1->SetParent(this);
  ToolBar1->SetFlat(true);
  ToolBar1->SetImages(ImageList1);
  ToolBar1->SetBounds(0, 0, ClientWidth(), 24);
  int left = 0;
  int n = 0;
  // The null entry becomes the separator between the two groups.
  TAction* const buttons[] = {ActionNewItem, ActionDeleteItem, nullptr, ActionUpItem,
                              ActionDownItem};
  for (TAction* action : buttons) {
    auto* button = New<TToolButton>(this);
    button->SetName("ToolButton" + IntToStr(++n));
    button->SetParent(ToolBar1);
    if (action) {
      button->SetAction(action);
      button->SetBounds(left, 0, 23, 22);
    } else {
      button->SetStyle(tbsSeparator);
      button->SetBounds(left, 0, 8, 22);
    }
    left += button->Width();
  }

  ListView1 = New<TListView>(this);
  ListView1->SetName("ListView1");
  ListView1->SetParent(this);
  ListView1->SetBounds(0, 24, ClientWidth(), ClientHeight() - 24);
  ListView1->SetAlign(alClient);
  ListView1->SetViewStyle(vsReport);
  ListView1->SetMultiSelect(true);
  ListView1->SetReadOnly(true);
  // Keeps the selected rows visible while the focus is in another window, such as the form.
  ListView1->SetHideSelection(false);
  ListView1->SetShowColumnHeaders(false);
  ListView1->SetRowSelect(true);
  ListView1->Columns()->Add()->SetWidth(ListView1->ClientWidth() - 2);
  ListView1->OnChange = TLVChangeEvent::Bind<&TCollectionEditor::ListChange>(this);
  ListView1->OnKeyDown = TKeyEvent::Bind<&TCollectionEditor::ListKeyDown>(this);
  UpdateActions();
}

TCollectionEditor::~TCollectionEditor() = default;

// Must run before the window is shown, since DoShow reads the collection set here. A holder
// StatusBar1 with property Panels gives the caption "Editing StatusBar1.Panels".
void TCollectionEditor::Edit(IDesigner* designer, TPersistent* holder, TCollection* collection,
                             const std::string& propertyName) {
  SetDesigner(designer);
  FHolder = holder;
  FCollection = collection;
  FPropertyName = propertyName;
  SetCaption("Editing " + HolderName(holder) + "." + propertyName);
}

void TCollectionEditor::DoShow() {
  TDesignWindow::DoShow();
  Rebuild();
}

// The rows come out in ascending order; DeleteExecute and Move rely on front being the lowest and
// back the highest.
std::vector<int> TCollectionEditor::SelectedRows() const {
  std::vector<int> rows;
  TListItems* items = ListView1->Items();
  for (int i = 0; i < items->Count(); ++i)
    if (items->Item(i)->Selected()) rows.push_back(i);
  return rows;
}

// Refills the list from the collection and selects the given rows again, dropping those out of
// range. FUpdating is set meanwhile so that ListChange does not send the passing selection states
// to the designer; callers that want it told call SelectInDesigner afterwards.
void TCollectionEditor::Rebuild(const std::vector<int>& selected) {
  FUpdating = true;
  try {
    TListItems* rows = ListView1->Items();
    rows->BeginUpdate();
    rows->Clear();
    const int count = FCollection ? FCollection->Count() : 0;
    for (int i = 0; i < count; ++i)
      rows->Add()->SetCaption(FCollection->Items(i)->GetDisplayName());
    rows->EndUpdate();
    std::vector<int> keep;
    for (int row : selected)
      if (row >= 0 && row < count) keep.push_back(row);
    if (!keep.empty()) ListView1->SelectRows(keep);
  } catch (...) {
    // Left set, the flag would stop selection passing in either direction from then on.
    FUpdating = false;
    throw;
  }
  FUpdating = false;
  UpdateActions();
}

// Up and Down stay enabled even at the ends of the list; Move does nothing there.
void TCollectionEditor::UpdateActions() {
  const bool any = ListView1->SelCount() > 0;
  ActionDeleteItem->SetEnabled(any);
  ActionUpItem->SetEnabled(any);
  ActionDownItem->SetEnabled(any);
}

void TCollectionEditor::SelectInDesigner() {
  if (!Designer() || !FCollection) return;
  const std::vector<int> rows = SelectedRows();
  // With no row selected the collection itself is selected, so the designer does not keep showing
  // an item.
  if (rows.empty()) {
    Designer()->SelectComponent(FCollection);
    return;
  }
  IntfPtr<IDesignerSelections> list = CreateSelectionList();
  for (int row : rows)
    if (row < FCollection->Count()) list->Add(FCollection->Items(row));
  Designer()->SetSelections(list.get());
}

void TCollectionEditor::ListChange(TObject*, TListItem*, TItemChange change) {
  // The list can still report changes while the window is being destroyed, when the actions may no
  // longer be usable.
  if (ComponentState().Contains(csDestroying)) return;
  UpdateActions();
  // Only a change of state can alter the selection, and only one not caused by the window's own
  // update is passed on.
  if (change == ctState && !FUpdating) SelectInDesigner();
}

void TCollectionEditor::ListKeyDown(TObject*, std::uint16_t& key, TShiftState) {
  // The keys call the handlers directly, so Delete checks its action first. Setting key to 0 marks
  // it as handled.
  if (key == VK_DELETE && ActionDeleteItem->Enabled()) {
    DeleteExecute(this);
    key = 0;
  } else if (key == VK_INSERT) {
    AddExecute(this);
    key = 0;
  }
}

void TCollectionEditor::AddExecute(TObject*) {
  if (!FCollection) return;
  FCollection->Add();
  if (Designer()) Designer()->Modified();
  // A new item is last: with three items before, row 3 is selected.
  Rebuild({FCollection->Count() - 1});
  SelectInDesigner();
}

void TCollectionEditor::DeleteExecute(TObject*) {
  if (!FCollection) return;
  // Copied before the designer's selection changes, because a SelectionChanged in answer would
  // clear the list's selection.
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  // The items leave the designer's selection before they are freed.
  if (Designer()) Designer()->SelectComponent(FCollection);
  // Deletes from the highest index down, so the remaining indexes stay valid. Going upwards, rows
  // 1 and 3 would remove the items first at 1 and 4.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (*it < FCollection->Count()) FCollection->Delete(*it);
  if (Designer()) Designer()->Modified();
  // Selects the row that took the first deleted place, or the last one: deleting rows 3 and 4 of
  // five gives min(3, 2) = 2. An emptied collection gives -1, which Rebuild drops.
  Rebuild({std::min(rows.front(), FCollection->Count() - 1)});
  SelectInDesigner();
}

void TCollectionEditor::UpExecute(TObject*) {
  Move(-1);
}

void TCollectionEditor::DownExecute(TObject*) {
  Move(+1);
}

// Moves every selected item one place up (-1) or down (+1), as a block; nothing moves when
// the block already touches that end.
void TCollectionEditor::Move(int step) {
  if (!FCollection) return;
  std::vector<int> rows = SelectedRows();
  const int count = FCollection->Count();
  // A selected row beyond the collection means the list is out of step, so nothing is moved.
  if (rows.empty() || rows.back() >= count) return;
  if ((step < 0 && rows.front() == 0) || (step > 0 && rows.back() == count - 1)) return;
  // Items are held by pointer because their indexes shift as soon as the first one moves.
  std::vector<TCollectionItem*> items;
  for (int row : rows) items.push_back(FCollection->Items(row));
  // Moving down starts with the lowest item on screen. For B and C in A B C D, moving B first
  // gives A C B D, and moving C then restores the old order.
  if (step > 0) std::reverse(items.begin(), items.end());
  for (TCollectionItem* item : items) item->SetIndex(item->Index() + step);
  for (int& row : rows) row += step;
  if (Designer()) Designer()->Modified();
  Rebuild(rows);
  SelectInDesigner();
}

void TCollectionEditor::ItemsModified(IDesigner* designer) {
  if (designer != Designer() || !FCollection) return;
  TListItems* rows = ListView1->Items();
  // A different count calls for new rows; with equal counts just the captions are refreshed, which
  // leaves the selection alone.
  if (rows->Count() != FCollection->Count()) {
    Rebuild(SelectedRows());
    return;
  }
  FUpdating = true;
  for (int i = 0; i < rows->Count(); ++i)
    rows->Item(i)->SetCaption(FCollection->Items(i)->GetDisplayName());
  FUpdating = false;
}

// The designer's selection shown in the list: the rows of the selected items of this
// collection, none when the selection holds none of them.
void TCollectionEditor::SelectionChanged(IDesigner* designer, IDesignerSelections* selection) {
  if (FUpdating || designer != Designer() || !FCollection || !selection) return;
  std::vector<int> rows;
  for (int i = 0; i < selection->GetCount(); ++i) {
    auto* item = ObjectAs<TCollectionItem>(selection->Get(i));
    if (item && item->Collection() == FCollection) rows.push_back(item->Index());
  }
  // Sorted and without duplicates, the rows can be compared with SelectedRows: 3, 1, 3 becomes 1,
  // 3.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Ends the round trip when the designer reports back the selection that this list has just sent.
  if (rows == SelectedRows()) return;
  FUpdating = true;
  try {
    if (rows.empty())
      ListView1->ClearSelection();
    else
      ListView1->SelectRows(rows);
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
  UpdateActions();
}

// The fields are cleared first so that handlers run by Hide find no collection. Release puts off
// the destruction, as this runs inside calls made on the window itself.
void TCollectionEditor::Detach() {
  FCollection = nullptr;
  FHolder = nullptr;
  Hide();
  Release();
}

void TCollectionEditor::ItemDeleted(IDesigner* designer, TPersistent* item) {
  TDesignWindow::ItemDeleted(designer, item);
  // Matches the collection or anything that owns it, directly or further up. Deleting one of the
  // listed items does not close the window.
  if (designer == Designer() && FCollection && item && Holds(item, FCollection)) Detach();
}

void TCollectionEditor::DesignerClosed(IDesigner* designer, bool goingDormant) {
  TDesignWindow::DesignerClosed(designer, goingDormant);
  if (designer == Designer()) Detach();
}

// Closing the window hands the selection back to what holds the collection when it showed
// the window's items.
void TCollectionEditor::FormClose(TObject*, TCloseAction& action) {
  // Set before the early returns, so the window is freed however the rest turns out.
  action = caFree;
  if (!Designer() || !FCollection) return;
  IntfPtr<IDesignerSelections> list = CreateSelectionList();
  Designer()->GetSelections(list.get());
  bool ours = false;
  // True for the collection, its items and whatever they own; a selection elsewhere is left as it
  // is.
  for (int i = 0; !ours && i < list->GetCount(); ++i) ours = Holds(FCollection, list->Get(i));
  if (!ours) return;
  // The holder may be no component, for instance an item of an outer collection, so the loop
  // climbs to the nearest owner that is one.
  TPersistent* back = FHolder;
  while (back && !ObjectIs<TComponent>(back)) back = TPersistentAccess::GetOwner(back);
  Designer()->SelectComponent(back);
}

void ShowCollectionEditor(IDesigner* designer, TPersistent* holder, TCollection* collection,
                          const std::string& propertyName) {
  if (!designer || !collection) return;
  for (int i = 0; Application && i < Application->ComponentCount(); ++i) {
    auto* open = ObjectAs<TCollectionEditor>(Application->Components(i));
    // A released window stays among the Application's components until it is freed, so it is
    // passed over and a new one is made.
    if (open && open->Collection() == collection && !open->Releasing()) {
      open->Show();
      SetForegroundWindow(open->Handle());
      return;
    }
  }
  // Owned by Application, which is what lets the search above find it next time.
  auto* window = New<TCollectionEditor>(Application);
  window->Edit(designer, holder, collection, propertyName);
  window->Show();
}

// --- the property editor -----------------------------------------------------------------

IMPLEMENT_CLASS(TCollectionProperty);

TCollectionProperty::~TCollectionProperty() = default;

// The cast gives null when the value is not a collection, and then ShowCollectionEditor does
// nothing.
void TCollectionProperty::Edit() {
  ShowCollectionEditor(Designer().get(), GetComponent(0), ObjectAs<TCollection>(GetObjValue()),
                       GetName());
}

// The value cannot be typed; the dialog attribute offers the button that leads to Edit.
TPropertyAttributes TCollectionProperty::GetAttributes() {
  return TPropertyAttributes{paDialog, paReadOnly, paVCL};
}

// Shows the class name of the value, such as "(TCollection)", and an empty string when there is no
// object.
std::string TCollectionProperty::GetValue() {
  TObject* obj = GetObjValue();
  if (!obj) return {};
  std::string value = "(";
  value += obj->ClassName();
  value += ')';
  return value;
}

}  // namespace host
