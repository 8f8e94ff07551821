// Design windows: forms of the IDE that follow the designers. A design window receives
// every design notification from its creation to its destruction and is tied to one
// designer (its Designer) whose modal edits return to it.
#pragma once

#include <cstdint>

#include "design/designintf.h"
#include "vcl/forms.h"

class PLATFORM_API TDesignWindow : public TForm, public IDesignNotification, public IActivatable {
  DECLARE_CLASS(TDesignWindow, TForm)

 public:
  explicit TDesignWindow(TComponent* owner = nullptr) : TForm(owner) {}
  TDesignWindow(TComponent* owner, TCreateNew tag) : TForm(owner, tag) {}
  ~TDesignWindow() override;
  // Registers for design notifications once the form is read.
  void AfterConstruction() override;
  // Unregisters before anything of the window goes.
  void BeforeDestruction() override;

  IDesigner* Designer() const noexcept { return FDesigner.get(); }
  void SetDesigner(IDesigner* designer) { FDesigner = designer; }
  // The object of the designer's form the window edits (a collection, a component), for the
  // IDE to tell its windows apart; null when it edits none of its own or has let it go.
  virtual TPersistent* EditedObject() const { return nullptr; }

  // The notifications; the base handles none of them. ItemDeleted comes for every item a
  // collection frees, so a window's call to it costs nothing.
  void ItemDeleted(IDesigner*, TPersistent*) override {}
  void ItemInserted(IDesigner* designer, TPersistent* item) override;
  void ItemsModified(IDesigner* designer) override;
  void SelectionChanged(IDesigner* designer, IDesignerSelections* selection) override;
  void DesignerOpened(IDesigner* designer, bool resurrecting) override;
  void DesignerClosed(IDesigner* designer, bool goingDormant) override;

  // A modal edit ended: the window comes back to the front.
  void Activate() override;

  // The window is a component, freed by its owner or the message loop, not by counted
  // references: these do not count.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override { return -1; }
  std::int32_t _Release() override { return -1; }

 private:
  IntfPtr<IDesigner> FDesigner;
  bool FRegistered = false;
};
