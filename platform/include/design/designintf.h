// The designer's side of the design-time interfaces: the designer of one form under
// design and the selection lists it takes and gives. The host implements IDesigner; the
// packages call it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rtl/classes.h"
#include "rtl/system.h"
#include "rtl/typinfo.h"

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

  // The methods of the form's class that events are bound to, as the form's unit declares
  // them. A designer without a unit knows none and binds any name.
  // The names of the methods whose parameters fit events of eventType.
  virtual std::vector<std::string> GetMethods(PTypeInfo /*eventType*/) { return {}; }
  virtual bool MethodExists(const std::string& /*name*/) { return false; }
  // The method named name for an event of eventType: made (declared and given an empty
  // body) when the class lacks it; an existing one whose parameters do not fit raises
  // EPropertyError.
  virtual TMethod CreateMethod(const std::string& name, PTypeInfo /*eventType*/) {
    return TMethod{nullptr, GetRoot(), DesignMethodName(name)};
  }
};

// ---------------------------------------------------------------------------------------
// Selection lists

// A selection list of the platform: the objects in the order they were added.
class PLATFORM_API TDesignerSelections
    : public TImplements<TInterfacedObject, IDesignerSelections> {
  DECLARE_CLASS(TDesignerSelections, TInterfacedObject)

 public:
  TDesignerSelections() = default;
  // A list of these objects, in this order.
  explicit TDesignerSelections(std::vector<TPersistent*> items) noexcept
      : FItems(std::move(items)) {}
  ~TDesignerSelections() override;
  int Add(TPersistent* item) override;
  bool Equals(IDesignerSelections* list) override;
  // EListError for an index out of range.
  TPersistent* Get(int index) override;
  int GetCount() override { return static_cast<int>(FItems.size()); }
  // The objects in order, read without a call for each.
  const std::vector<TPersistent*>& Items() const noexcept { return FItems; }
  // Adds these objects after those there, at once.
  void Append(std::span<TPersistent* const> items) {
    FItems.insert(FItems.end(), items.begin(), items.end());
  }

 private:
  std::vector<TPersistent*> FItems;
};

// A new, empty selection list.
PLATFORM_API IntfPtr<IDesignerSelections> CreateSelectionList();
// A new selection list of these objects, in this order.
PLATFORM_API IntfPtr<IDesignerSelections> CreateSelectionList(std::vector<TPersistent*> items);
// The list when it is of the platform's own kind (TDesignerSelections), to be read or filled
// at once; null for a list of another kind (or none), which goes through its interface.
PLATFORM_API TDesignerSelections* PlatformSelectionList(IDesignerSelections* list) noexcept;

// ---------------------------------------------------------------------------------------
// Design notifications: what the IDE tells every interested party about every designer.

struct IDesignNotification : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{E8C9F739-5601-4ADB-9D95-B11A27E47F83}")
  // item is about to be freed; it is still whole during the call.
  virtual void ItemDeleted(IDesigner* designer, TPersistent* item) = 0;
  virtual void ItemInserted(IDesigner* designer, TPersistent* item) = 0;
  // The designer's form changed (after any modification).
  virtual void ItemsModified(IDesigner* designer) = 0;
  virtual void SelectionChanged(IDesigner* designer, IDesignerSelections* selection) = 0;
  virtual void DesignerOpened(IDesigner* designer, bool resurrecting) = 0;
  virtual void DesignerClosed(IDesigner* designer, bool goingDormant) = 0;
};

// The parties that receive design notifications. The list holds plain references: a
// party unregisters itself before it goes.
PLATFORM_API void RegisterDesignNotification(IDesignNotification* notification);
PLATFORM_API void UnregisterDesignNotification(IDesignNotification* notification) noexcept;
PLATFORM_API bool IsDesignNotificationRegistered(IDesignNotification* notification) noexcept;
// The registered parties, in registration order, as a copy: a party may unregister while
// the IDE walks it; check IsDesignNotificationRegistered before each call.
PLATFORM_API std::vector<IDesignNotification*> DesignNotifications();
// The same copy into a caller's buffer, without an allocation: the first min(count,
// capacity) parties go to out; returns how many are registered.
PLATFORM_API std::size_t CopyDesignNotifications(IDesignNotification** out,
                                                 std::size_t capacity) noexcept;
// How often a party was registered or unregistered: while it stands, every party of a copy
// is still registered, so a walk checks each party only after it moved.
PLATFORM_API std::uint64_t DesignNotificationChanges() noexcept;
