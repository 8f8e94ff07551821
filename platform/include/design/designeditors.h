// Component editors: what the form designer does when a component is double-clicked
// (Edit) and which commands it adds to the component's context menu (verbs), and the
// registration that picks an editor class for a component class.
#pragma once

#include <functional>
#include <string>

#include "design/designintf.h"
#include "rtl/classes.h"
#include "rtl/system.h"

struct IComponentEditor : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{ABBE7252-C5C7-4B7E-A7B2-BF9EE0D3B1C6}")
  virtual void Edit() = 0;
  virtual void ExecuteVerb(int index) = 0;
  virtual std::string GetVerb(int index) = 0;
  virtual int GetVerbCount() = 0;
  virtual TComponent* GetComponent() = 0;
  virtual IDesigner* GetDesigner() = 0;
};

// The base of every component editor: one component under one designer. Reference
// counted; the designer makes one per double-click or menu and releases it.
class PLATFORM_API TComponentEditor : public TImplements<TInterfacedObject, IComponentEditor> {
  DECLARE_CLASS(TComponentEditor, TInterfacedObject)

 public:
  TComponentEditor() = default;
  ~TComponentEditor() override;

  // The base does nothing on a double-click and has no verbs.
  void Edit() override;
  // EListError: the base has no verbs to execute.
  void ExecuteVerb(int index) override;
  std::string GetVerb(int index) override;
  int GetVerbCount() override;

  TComponent* Component() const noexcept { return FComponent; }
  TComponent* GetComponent() override { return FComponent; }
  IDesigner* GetDesigner() override { return FDesigner.get(); }

 private:
  friend IntfPtr<IComponentEditor> CreateComponentEditor(TClassRef<TComponentEditor>, TComponent*,
                                                         IDesigner*);
  TComponent* FComponent = nullptr;
  IntfPtr<IDesigner> FDesigner;
};

// The editor a component gets when none is registered for its class.
class PLATFORM_API TDefaultEditor : public TComponentEditor {
  DECLARE_CLASS(TDefaultEditor, TComponentEditor)

 public:
  TDefaultEditor() = default;
  ~TDefaultEditor() override;
};

using TComponentEditorClass = TClassRef<TComponentEditor>;

// Makes an editor of that class (TDefaultEditor when empty) for the component.
PLATFORM_API IntfPtr<IComponentEditor> CreateComponentEditor(TComponentEditorClass editorClass,
                                                             TComponent* component,
                                                             IDesigner* designer);

// Registers an editor class for componentClass and its descendants. The host installs the
// hooks that keep the registrations and find them; without them the call does nothing.
PLATFORM_API void RegisterComponentEditor(TClass componentClass, TComponentEditorClass editorClass);

// The editor of a component: of the class registered for it (see the host's lookup rule),
// else a TDefaultEditor.
PLATFORM_API IntfPtr<IComponentEditor> GetComponentEditor(TComponent* component,
                                                          IDesigner* designer);

struct TComponentEditorHooks {
  std::function<void(TClass componentClass, TComponentEditorClass editorClass)> Register;
  std::function<TComponentEditorClass(TClass componentClass)> Find;
};
// Installs the host's hooks; returns the previous ones.
PLATFORM_API TComponentEditorHooks SetComponentEditorHooks(TComponentEditorHooks hooks);
