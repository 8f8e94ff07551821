// The designer's side of the design-time interfaces: the designer of one form under
// design and the selection lists it takes and gives. The host implements IDesigner; the
// packages call it.
#pragma once

#include "rtl/classes.h"
#include "rtl/system.h"

class TComponent;
class TPersistent;

// A list of persistent objects, as the designer's selection is given and taken.
struct IDesignerSelections : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{7ED7BF30-E349-11D3-AB4A-00C04FB17A72}")
  virtual int Add(TPersistent* item) = 0;
  virtual bool Equals(IDesignerSelections* list) = 0;
  virtual TPersistent* Get(int index) = 0;
  virtual int GetCount() = 0;
};

// Something the designer can hand the focus back to when a modal edit ends.
struct IActivatable : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{F00AA4BD-3459-43E9-ACB2-97DBD1663AFF}")
  virtual void Activate() = 0;
};

// The designer of one form (the root component) under design.
struct IDesigner : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{93F3FCBC-968E-45A9-9641-609E8FB3AC60}")
  // The form's contents changed: the IDE marks the form modified and tells every design
  // window (ItemsModified).
  virtual void Modified() = 0;
  virtual TComponent* GetRoot() = 0;
  // Fills list with the current selection, in selection order.
  virtual void GetSelections(IDesignerSelections* list) = 0;
  // Makes the objects of list the selection; a null list empties it.
  virtual void SetSelections(IDesignerSelections* list) = 0;
  // Makes instance the only selected object.
  virtual void SelectComponent(TPersistent* instance) = 0;
  // Empties the selection.
  virtual void ClearSelection() = 0;
  // Hands a key typed in another window to the designer's own editing; the focus goes back
  // to returnWindow when that edit ends.
  virtual void ModalEdit(char editKey, IActivatable* returnWindow) = 0;
  // Whether the persistent belongs to the form this designer edits.
  virtual bool IsComponentOfRoot(TPersistent* instance) = 0;
};
