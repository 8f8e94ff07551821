// The form designers of the IDE: forms under design, their selections and the design
// notifications they send to every registered party (the design windows). Each designer
// is the form's IDesigner and the IDesignerHook its components report to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "design/designeditors.h"
#include "design/designintf.h"
#include "vcl/forms.h"

namespace host {

class Desktop;
class DesignerHost;
struct LoadedPackage;

// The form designer's grid, as the IDE's defaults have it: dots every 8 pixels, shown, and
// controls moved or sized by mouse snap to it (Alt held: they do not).
struct DesignGrid {
  int Step = 8;
  bool Show = true;
  bool Snap = true;
};
inline constexpr DesignGrid kDesignGrid{};
// A non-visual component shows on the designed form as an icon of this size at its place.
inline constexpr int kComponentIconSize = 28;
// That place, in the form's client coordinates: the Left and Top its form file gives it,
// kept in the component's DesignInfo.
inline TPoint DesignPosition(const TComponent* component) {
  const auto info = static_cast<std::uint32_t>(component->DesignInfo());
  return {static_cast<std::int16_t>(info & 0xFFFF), static_cast<std::int16_t>(info >> 16)};
}

// The methods of a form's class as its unit's source declares them; the design session
// lends one to the designer of a form it designs together with its unit.
class FormMethods {
 public:
  virtual ~FormMethods() = default;
  // The methods whose parameters fit events of eventType.
  virtual std::vector<std::string> Fitting(PTypeInfo eventType) = 0;
  virtual bool Exists(const std::string& name) = 0;
  // Makes the method when missing; raises EPropertyError when one of that name does not fit.
  virtual void Make(const std::string& name, PTypeInfo eventType) = 0;
};

class FormDesigner : public TImplements<TInterfacedObject, IDesigner, IDesignerHook> {
 public:
  FormDesigner(DesignerHost& host, TCustomForm* root);
  ~FormDesigner() override;

  // IDesigner and IDesignerHook. Modified marks the form modified and asks for one
  // ItemsModified notification from the message loop, however many modifications come
  // before it runs.
  void Modified() override;
  TComponent* GetRoot() override { return FRoot; }
  void GetSelections(IDesignerSelections* list) override;
  void SetSelections(IDesignerSelections* list) override;
  void SelectComponent(TPersistent* instance) override;
  void ClearSelection() override;
  void ModalEdit(char editKey, IActivatable* returnWindow) override;
  bool IsComponentOfRoot(TPersistent* instance) override;
  // Methods are those of the lent FormMethods; without one any name is bound as it is.
  std::vector<std::string> GetMethods(PTypeInfo eventType) override;
  bool MethodExists(const std::string& name) override;
  TMethod CreateMethod(const std::string& name, PTypeInfo eventType) override;
  void SetMethods(FormMethods* methods) noexcept { FMethods = methods; }
  // An object of the form goes: it leaves the selection and every party hears ItemDeleted.
  void Notification(TPersistent* instance, TOperation operation) override;
  // Called first with each object the form says goes, while it is still whole (the
  // session's undo history keeps what goes); null: none.
  void SetRemovalWatch(std::function<void(TPersistent*)> watch) {
    FRemovalWatch = std::move(watch);
  }

  TCustomForm* Root() const noexcept { return FRoot; }
  bool IsOpen() const noexcept { return FRoot != nullptr; }
  bool IsModified() const noexcept { return FModified; }
  void SetModified(bool modified) noexcept { FModified = modified; }
  // How often Modified was called.
  int ModifiedCalls() const noexcept { return FModifiedCalls; }
  // How often the form told of a component or item inserted or removed.
  std::uint64_t Notifications() const noexcept { return FNotifications; }
  // How often this designer's ItemsModified was sent.
  int ItemsModifiedSent() const noexcept { return FItemsModifiedSent; }
  const std::vector<TPersistent*>& Selection() const noexcept { return FSelection; }
  // How often the selection was set (SetSelections, SelectComponent, ClearSelection).
  int SelectionChanges() const noexcept { return FSelectionChanges; }

  struct ModalEditCall {
    char Key;
    IActivatable* ReturnWindow;
  };
  const std::vector<ModalEditCall>& ModalEdits() const noexcept { return FModalEdits; }

  // Puts a new component of class T on the form, named name; controls go onto the form.
  template <class T>
  T* Add(const std::string& name) {
    return static_cast<T*>(AddComponent(ClassOf<T>(), name));
  }
  TComponent* AddComponent(TClass cls, const std::string& name);

 private:
  friend class DesignerHost;
  void SelectionChanged();
  // What an object that goes does to the watch and the selection; false when the host
  // announced it itself (its parties heard of it already).
  bool Removing(TPersistent* instance);
  void Detach();

  DesignerHost& FHost;
  TCustomForm* FRoot;
  std::vector<TPersistent*> FSelection;
  bool FModified = false;
  bool FItemsModifiedPending = false;
  int FModifiedCalls = 0;
  std::uint64_t FNotifications = 0;
  int FItemsModifiedSent = 0;
  int FSelectionChanges = 0;
  std::vector<ModalEditCall> FModalEdits;
  FormMethods* FMethods = nullptr;
  // Objects whose deletion the host announced itself; their own notice is not repeated.
  std::unordered_set<TPersistent*> FAnnounced;
  std::function<void(TPersistent*)> FRemovalWatch;
};

class DesignerHost {
 public:
  explicit DesignerHost(Desktop& desktop);
  // Closes every designer still open.
  ~DesignerHost();
  DesignerHost(const DesignerHost&) = delete;
  DesignerHost& operator=(const DesignerHost&) = delete;

  // Opens a new, empty form under design (a TForm made without a form file).
  FormDesigner& Open(const std::string& formName = "Form1");
  // Opens root under design; the designer owns it from now on.
  FormDesigner& Open(TCustomForm* root);
  // Every party hears DesignerClosed, then the form and its components are freed (they
  // report nothing more to the designer on the way).
  void Close(FormDesigner& designer);
  const std::vector<FormDesigner*>& Designers() const noexcept { return FDesigners; }

  // The user deletes a component of the form: it leaves the selection, every party hears
  // ItemDeleted while it is still whole, then it is freed and the form is modified.
  void DeleteComponent(FormDesigner& designer, TComponent* component);
  // The user double-clicks a component: it becomes the selection and its component
  // editor's Edit runs.
  void DoubleClick(FormDesigner& designer, TComponent* component);

  // Keyboard input to a window's control: each character as its key going down (the
  // letter's upper-case code) and then as the character.
  void TypeInto(TWinControl* control, std::string_view text);
  void PressKey(TWinControl* control, std::uint16_t key, TShiftState shift = {});

  // After a package finalized, before its code goes: released windows are freed, then
  // every designer whose form holds a component whose class comes from a package (not
  // from the platform or the IDE itself) is closed.
  void PackageFinalized(const LoadedPackage& package);

  // Sends a notification to every registered party, in registration order; a party that
  // unregisters during the walk is skipped.
  template <class F>
  void Broadcast(F&& f) {
    // A notification goes for every item freed in a collection, so the parties are copied
    // once per change of the registry, not once per notification, and one party (the rule)
    // is called straight away.
    const std::uint64_t changes = DesignNotificationChanges();
    if (changes != FPartiesAt) [[unlikely]]
      LoadParties(changes);
    if (FParties.size() == 1) [[likely]] {
      IDesignNotification* const only = FParties.front();
      f(only);
      return;
    }
    if (!FParties.empty()) BroadcastToSeveral(f, changes);
  }

 private:
  friend class FormDesigner;
  void ScheduleItemsModified(FormDesigner& designer);
  // FParties as the registry stands at changes.
  void LoadParties(std::uint64_t changes);
  // Broadcast to several parties. The walk keeps a copy of its own (on the stack for a
  // handful): a party may register or unregister meanwhile, and a nested notification may
  // take a new copy. The first party is registered; each after it is looked up again only
  // once the parties changed.
  template <class F>
  [[gnu::noinline]] void BroadcastToSeveral(F& f, std::uint64_t changes) {
    auto registered = [changes](IDesignNotification* n) {
      return DesignNotificationChanges() == changes || IsDesignNotificationRegistered(n);
    };
    const std::size_t count = FParties.size();
    constexpr std::size_t kInline = 16;
    if (count <= kInline) {
      IDesignNotification* inline_copy[kInline];
      std::copy_n(FParties.begin(), count, inline_copy);
      f(inline_copy[0]);
      for (std::size_t i = 1; i < count; ++i)
        if (registered(inline_copy[i])) f(inline_copy[i]);
      return;
    }
    const std::vector<IDesignNotification*> parties = FParties;
    for (std::size_t i = 0; i < parties.size(); ++i)
      if (i == 0 || registered(parties[i])) f(parties[i]);
  }
  bool HoldsPackageClasses(const FormDesigner& designer) const;

  Desktop& FDesktop;
  std::vector<FormDesigner*> FDesigners;  // each holds one reference
  // The registered parties as they stood when DesignNotificationChanges() was FPartiesAt.
  std::vector<IDesignNotification*> FParties;
  std::uint64_t FPartiesAt = UINT64_MAX;
};

}  // namespace host
