/*
 * Keeps forms under design and tells the registered parties what happens to them. The host opens a
 * form by making a FormDesigner its hook; from then on the form's own reports reach Notification,
 * pass the removal watch and the selection, and go out through Broadcast. Modifications are
 * counted at once, but ItemsModified waits in the desktop's message queue, so that a run of them
 * makes one notification. A null FRoot means a closed designer: a reference held elsewhere can
 * keep the object past its form, so the methods check it before they broadcast.
 */
#include "designer/designer_host.h"

#include <algorithm>
#include <cctype>

#include "desktop/desktop.h"
#include "loader/package_loader.h"
#include "rtl/resources.h"

namespace host {

// --- FormDesigner ----------------------------------------------------------------------

FormDesigner::FormDesigner(DesignerHost& host, TCustomForm* root) : FHost(host), FRoot(root) {}

FormDesigner::~FormDesigner() = default;

void FormDesigner::Modified() {
  ++FModifiedCalls;
  FModified = true;
  // The count and the flag change on a closed designer too; the notification alone needs a form.
  if (FRoot) FHost.ScheduleItemsModified(*this);
}

void FormDesigner::GetSelections(IDesignerSelections* list) {
  if (TDesignerSelections* own = PlatformSelectionList(list)) {
    own->Append(FSelection);
    return;
  }
  if (!list) return;
  for (TPersistent* p : FSelection) list->Add(p);
}

void FormDesigner::SetSelections(IDesignerSelections* list) {
  if (TDesignerSelections* own = PlatformSelectionList(list)) {
    // The platform's own list is copied at once (a package hands over many items so).
    FSelection.assign(own->Items().begin(), own->Items().end());
  } else {
    FSelection.clear();
    if (list) {
      const int n = list->GetCount();
      FSelection.reserve(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) FSelection.push_back(list->Get(i));
    }
  }
  SelectionChanged();
}

void FormDesigner::SelectComponent(TPersistent* instance) {
  FSelection.clear();
  if (instance) FSelection.push_back(instance);
  SelectionChanged();
}

void FormDesigner::ClearSelection() {
  FSelection.clear();
  SelectionChanged();
}

void FormDesigner::SelectionChanged() {
  ++FSelectionChanges;
  if (!FRoot) return;
  IntfPtr<IDesignerSelections> list = CreateSelectionList(FSelection);
  FHost.Broadcast([&](IDesignNotification* n) { n->SelectionChanged(this, list.get()); });
}

void FormDesigner::ModalEdit(char editKey, IActivatable* returnWindow) {
  FModalEdits.push_back({editKey, returnWindow});
}

// Climbs the owners, so an item of a collection counts through the component that owns its
// collection. The form itself counts; null does not.
bool FormDesigner::IsComponentOfRoot(TPersistent* instance) {
  for (TPersistent* p = instance; p; p = TPersistentAccess::GetOwner(p))
    if (p == FRoot) return true;
  return false;
}

std::vector<std::string> FormDesigner::GetMethods(PTypeInfo eventType) {
  return FMethods ? FMethods->Fitting(eventType) : std::vector<std::string>();
}

bool FormDesigner::MethodExists(const std::string& name) {
  return FMethods && FMethods->Exists(name);
}

TMethod FormDesigner::CreateMethod(const std::string& name, PTypeInfo eventType) {
  if (FMethods) FMethods->Make(name, eventType);
  return TMethod{nullptr, FRoot, DesignMethodName(name)};
}

void FormDesigner::Notification(TPersistent* instance, TOperation operation) {
  ++FNotifications;
  // Insertions end here, counted only: AddComponent announces its component itself once it is
  // complete.
  if (operation != opRemove || !FRoot) return;
  // One comes for every item a collection frees: with no watch, no selection and nothing
  // announced, straight to the parties.
  if ((FRemovalWatch || !FSelection.empty() || !FAnnounced.empty()) && !Removing(instance)) return;
  FHost.Broadcast([&](IDesignNotification* n) { n->ItemDeleted(this, instance); });
}

bool FormDesigner::Removing(TPersistent* instance) {
  if (FRemovalWatch) FRemovalWatch(instance);
  if (!FSelection.empty()) std::erase(FSelection, instance);
  return FAnnounced.empty() || !FAnnounced.contains(instance);
}

TComponent* FormDesigner::AddComponent(TClass cls, const std::string& name) {
  if (!FRoot) throw EInvalidOperation("The designer is closed");
  if (!cls || !cls->InheritsFrom(ClassOf<TComponent>()))
    throw EInvalidOperation(std::string("Not a component class: ") + (cls ? cls->Name : "(none)"));
  auto* component = static_cast<TComponent*>(cls->Create());
  try {
    FRoot->InsertComponent(component);
    component->SetName(name);
    component->SetDesigning(true);
    if (auto* control = ObjectAs<TControl>(component)) control->SetParent(FRoot);
  } catch (...) {
    TObject::Free(component);
    throw;
  }
  FHost.Broadcast([&](IDesignNotification* n) { n->ItemInserted(this, component); });
  Modified();
  return component;
}

void FormDesigner::Detach() {
  FSelection.clear();
  // The hook goes before the form is freed, or its components would report their removal to a
  // closing designer. FRoot is null by the time the free starts, so calls made meanwhile find the
  // designer closed.
  if (FRoot) FRoot->SetDesignerHook(nullptr);
  TCustomForm* root = std::exchange(FRoot, nullptr);
  TObject::Free(root);
}

// --- DesignerHost ----------------------------------------------------------------------

DesignerHost::DesignerHost(Desktop& desktop) : FDesktop(desktop) {}

// Close takes the designer off FDesigners first, which is what ends this loop; the last one opened
// goes first.
DesignerHost::~DesignerHost() {
  while (!FDesigners.empty()) Close(*FDesigners.back());
}

FormDesigner& DesignerHost::Open(const std::string& formName) {
  auto* root = new TForm(nullptr, CreateNew);
  try {
    root->AfterConstruction();
    root->SetName(formName);
  } catch (...) {
    TObject::Free(root);
    throw;
  }
  return Open(root);
}

FormDesigner& DesignerHost::Open(TCustomForm* root) {
  if (!root) throw EInvalidOperation("No form to design");
  auto* designer = new FormDesigner(*this, root);
  designer->AfterConstruction();
  // The reference FDesigners holds; Close releases it.
  designer->_AddRef();
  FDesigners.push_back(designer);
  root->SetDesigning(true);
  root->SetDesignerHook(designer);
  Broadcast([&](IDesignNotification* n) { n->DesignerOpened(designer, false); });
  return *designer;
}

void DesignerHost::Close(FormDesigner& designer) {
  auto it = std::find(FDesigners.begin(), FDesigners.end(), &designer);
  // A designer no longer listed is closed or closing, so a party that calls Close again from
  // DesignerClosed changes nothing.
  if (it == FDesigners.end()) return;
  FDesigners.erase(it);
  Broadcast([&](IDesignNotification* n) { n->DesignerClosed(&designer, false); });
  designer.Detach();
  designer._Release();
}

void DesignerHost::DeleteComponent(FormDesigner& designer, TComponent* component) {
  if (!component || component == designer.Root() || component->Owner() != designer.Root())
    throw EInvalidOperation("Not a component of the designer's form");
  // What it holds (its collections' items) leaves the selection with it.
  std::erase_if(designer.FSelection, [&](TPersistent* p) {
    for (; p; p = TPersistentAccess::GetOwner(p))
      if (p == component) return true;
    return false;
  });
  Broadcast([&](IDesignNotification* n) { n->ItemDeleted(&designer, component); });
  // Freeing the component makes the form report its removal to Notification; the entry keeps
  // ItemDeleted from going out twice. Objects freed along with it are not entered, so notices for
  // them still go out.
  designer.FAnnounced.insert(component);
  try {
    TObject::Free(component);
  } catch (...) {
    // The entry is a bare address that a later object may get, so it must not outlast the free,
    // failed or not.
    designer.FAnnounced.erase(component);
    throw;
  }
  designer.FAnnounced.erase(component);
  designer.Modified();
}

void DesignerHost::DoubleClick(FormDesigner& designer, TComponent* component) {
  designer.SelectComponent(component);
  IntfPtr<IComponentEditor> editor = GetComponentEditor(component, &designer);
  editor->Edit();
}

void DesignerHost::PressKey(TWinControl* control, std::uint16_t key, TShiftState shift) {
  if (control) control->SendKeyDown(key, shift);
}

void DesignerHost::TypeInto(TWinControl* control, std::string_view text) {
  if (!control) return;
  for (char ch : text) {
    // Both 'a' and 'A' go down as key 65 with no shift, and the character sent next tells them
    // apart. The cast to unsigned char is needed because toupper is undefined for negative
    // characters.
    const auto key = static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(ch)));
    control->SendKeyDown(key, {});
    control->SendChar(ch);
  }
}

void DesignerHost::LoadParties(std::uint64_t changes) {
  FParties = DesignNotifications();
  FPartiesAt = changes;
}

void DesignerHost::ScheduleItemsModified(FormDesigner& designer) {
  if (designer.FItemsModifiedPending) return;
  designer.FItemsModifiedPending = true;
  // The posted message holds a reference, so the designer outlives a Close that comes before the
  // message runs.
  IntfPtr<IDesigner> keep(&designer);
  FDesktop.Post([this, keep, d = &designer] {
    // Cleared before the broadcast: a party that modifies the form while it hears ItemsModified
    // gets another one queued.
    d->FItemsModifiedPending = false;
    if (!d->IsOpen()) return;
    ++d->FItemsModifiedSent;
    Broadcast([&](IDesignNotification* n) { n->ItemsModified(d); });
  });
}

bool DesignerHost::HoldsPackageClasses(const FormDesigner& designer) const {
  HINSTANCE platform = ClassOf<TComponent>()->Module;
  HINSTANCE own = HInstance();
  auto foreign = [&](const TComponent* c) {
    return c->ClassType()->Module != platform && c->ClassType()->Module != own;
  };
  TCustomForm* root = designer.Root();
  if (!root) return false;
  if (foreign(root)) return true;
  for (int i = 0; i < root->ComponentCount(); ++i)
    if (foreign(root->Components(i))) return true;
  return false;
}

void DesignerHost::PackageFinalized(const LoadedPackage&) {
  FDesktop.ProcessMessages();
  // Collected first, because Close takes designers off the list this loop walks.
  std::vector<FormDesigner*> closing;
  for (FormDesigner* d : FDesigners)
    if (HoldsPackageClasses(*d)) closing.push_back(d);
  for (FormDesigner* d : closing) Close(*d);
  // Closing the forms may have posted messages or released windows, which are dealt with before
  // the package's code goes.
  FDesktop.ProcessMessages();
}

}  // namespace host
