// Persistent objects, components with owners, and string lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/system.h"
#include "rtl/typinfo.h"

class PLATFORM_API TPersistent : public TObject {
  DECLARE_CLASS(TPersistent, TObject)

 public:
  ~TPersistent() override = default;
  virtual void Assign(TPersistent* source);
  virtual std::string GetNamePath();

 protected:
  // The object that owns this one for streaming and the inspector's purposes, or null.
  virtual TPersistent* GetOwner();
  friend class TPersistentAccess;
};

// Grants the platform's own code access to TPersistent's protected GetOwner.
class PLATFORM_API TPersistentAccess {
 public:
  static TPersistent* GetOwner(TPersistent* obj) { return obj ? obj->GetOwner() : nullptr; }
};

enum TComponentStateFlag {
  csLoading,
  csReading,
  csWriting,
  csDestroying,
  csDesigning,
  csAncestor,
  csUpdating,
  csFixups,
  csFreeNotification,
  csInline,
  csDesignInstance
};
using TComponentState = TSet<TComponentStateFlag, std::uint16_t>;

enum TOperation { opInsert, opRemove };

// A component owns the components created with it as owner and frees them with itself.
class PLATFORM_API TComponent : public TPersistent {
  DECLARE_CLASS(TComponent, TPersistent)

 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  void BeforeDestruction() override;

  TComponent* Owner() const noexcept { return FOwner; }
  const std::string& Name() const noexcept { return FName; }
  // Throws EComponentError when the name is not a valid identifier or is taken by another
  // component of the same owner.
  virtual void SetName(const std::string& name);
  int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;
  TComponent* FindComponent(std::string_view name) const noexcept;
  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component);

  TComponentState ComponentState() const noexcept { return FComponentState; }
  void SetDesigning(bool designing, bool children = true);
  void SetLoading(bool loading);

  // Tells this component that another was inserted or is going away; components that
  // asked for FreeNotification are told of each other's destruction.
  virtual void Notification(TComponent* component, TOperation operation);
  void FreeNotification(TComponent* component);

  // Called once all properties of a component read from a form file are set.
  virtual void Loaded();

  // Where the form designer shows a non-visual component: its Left in the low 16 bits,
  // its Top in the high 16 (each signed), as the form file keeps them (Left = 24, Top = 40).
  std::int32_t DesignInfo() const noexcept { return FDesignInfo; }
  void SetDesignInfo(std::int32_t info) noexcept { FDesignInfo = info; }

  std::string GetNamePath() override;

 protected:
  TPersistent* GetOwner() override;
  void SetComponentStateFlag(TComponentStateFlag flag, bool on) noexcept;

 private:
  void ClearReference(TComponent* component);

  TComponent* FOwner = nullptr;
  std::string FName;
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
  std::int32_t FDesignInfo = 0;
};

using TComponentClass = TClassRef<TComponent>;

PLATFORM_API bool IsValidIdent(std::string_view ident) noexcept;

// An unsorted list of 8-bit strings.
class PLATFORM_API TStrings : public TPersistent {
  DECLARE_CLASS(TStrings, TPersistent)

 public:
  ~TStrings() override;
  virtual int Count() const = 0;
  virtual const std::string& Get(int index) const = 0;
  virtual void Put(int index, const std::string& value) = 0;
  virtual int Add(const std::string& value) = 0;
  virtual void Insert(int index, const std::string& value) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  const std::string& operator[](int index) const { return Get(index); }
  int IndexOf(std::string_view value) const;
  // The entries, each followed by CR LF.
  std::string Text() const;
  void Assign(TPersistent* source) override;
};

class PLATFORM_API TStringList : public TStrings {
  DECLARE_CLASS(TStringList, TStrings)

 public:
  TStringList() = default;
  ~TStringList() override;
  int Count() const override { return static_cast<int>(FItems.size()); }
  const std::string& Get(int index) const override;
  void Put(int index, const std::string& value) override;
  int Add(const std::string& value) override;
  void Insert(int index, const std::string& value) override;
  void Delete(int index) override;
  void Clear() override { FItems.clear(); }
  const std::vector<std::string>& Items() const noexcept { return FItems; }

 private:
  void CheckIndex(int index, bool allowEnd = false) const;
  std::vector<std::string> FItems;
};
