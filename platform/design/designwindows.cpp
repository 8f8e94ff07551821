/*
 * Keeps a design window on the notification list from the end of its construction to the start of
 * its destruction, with empty handlers for descendants to override.
 */
#include "design/designwindows.h"

#include "rtl/resources.h"

IMPLEMENT_CLASS(TDesignWindow);

TDesignWindow::~TDesignWindow() {
  if (FRegistered) UnregisterDesignNotification(this);
}

void TDesignWindow::AfterConstruction() {
  TForm::AfterConstruction();
  RegisterDesignNotification(this);
  // Set last, so a failure above leaves nothing to undo.
  FRegistered = true;
}

void TDesignWindow::BeforeDestruction() {
  // Leaves the list before the form's own teardown, so no notification reaches a window being
  // destroyed.
  if (FRegistered) UnregisterDesignNotification(this);
  FRegistered = false;
  TForm::BeforeDestruction();
}

void TDesignWindow::ItemInserted(IDesigner*, TPersistent*) {}
void TDesignWindow::ItemsModified(IDesigner*) {}
void TDesignWindow::SelectionChanged(IDesigner*, IDesignerSelections*) {}
void TDesignWindow::DesignerOpened(IDesigner*, bool) {}
void TDesignWindow::DesignerClosed(IDesigner*, bool) {}

void TDesignWindow::Activate() {
  Show();
  SetForegroundWindow(Handle());
}

HRESULT TDesignWindow::QueryInterface(const TGUID& iid, void** obj) {
  *obj = nullptr;
  if (iid == IInterface::IID || iid == IDesignNotification::IID)
    *obj = static_cast<IDesignNotification*>(this);
  else if (iid == IActivatable::IID)
    *obj = static_cast<IActivatable*>(this);
  return *obj ? S_OK : E_NOINTERFACE;
}
