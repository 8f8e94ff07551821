/*
 * Supplies the do-nothing base of component editors and the path from a component to its editor.
 * Registration and lookup both go through one replaceable set of hooks, and creation falls back to
 * the default editor when the lookup yields no class. A registration made while no Register hook
 * is set is dropped, so the hooks have to be installed first.
 */
#include "design/designeditors.h"

#include "rtl/resources.h"
#include "rtl/sysutils.h"

IMPLEMENT_CLASS(TComponentEditor);
IMPLEMENT_CLASS(TDefaultEditor);

TComponentEditor::~TComponentEditor() = default;

void TComponentEditor::Edit() {}

void TComponentEditor::ExecuteVerb(int index) {
  throw EListError("Component editor " + ClassName() + " has no verb " + IntToStr(index));
}

std::string TComponentEditor::GetVerb(int) {
  return {};
}

int TComponentEditor::GetVerbCount() {
  return 0;
}

TDefaultEditor::~TDefaultEditor() = default;

IntfPtr<IComponentEditor> CreateComponentEditor(TComponentEditorClass editorClass,
                                                TComponent* component, IDesigner* designer) {
  TClass cls = editorClass ? editorClass.get() : ClassOf<TDefaultEditor>();
  if (!cls->Factory) throw EAbstractError(std::string("Cannot create an instance of ") + cls->Name);
  auto* editor = static_cast<TComponentEditor*>(cls->Factory());
  editor->FComponent = component;
  editor->FDesigner = designer;
  // The editor knows its component and designer before its second construction phase.
  try {
    editor->AfterConstruction();
  } catch (...) {
    // No interface reference exists yet, so the half-built editor is deleted by hand.
    delete editor;
    throw;
  }
  return AsIntf<IComponentEditor>(editor);
}

namespace {
TComponentEditorHooks& Hooks() {
  static TComponentEditorHooks hooks;
  return hooks;
}
}  // namespace

void RegisterComponentEditor(TClass componentClass, TComponentEditorClass editorClass) {
  if (Hooks().Register) Hooks().Register(componentClass, editorClass);
}

IntfPtr<IComponentEditor> GetComponentEditor(TComponent* component, IDesigner* designer) {
  TComponentEditorClass cls;
  // A null component skips the lookup and gets a default editor.
  if (component && Hooks().Find) cls = Hooks().Find(component->ClassType());
  return CreateComponentEditor(cls, component, designer);
}

TComponentEditorHooks SetComponentEditorHooks(TComponentEditorHooks hooks) {
  // After the swap the parameter holds the previous hooks, which the caller can put back later.
  std::swap(Hooks(), hooks);
  return hooks;
}
