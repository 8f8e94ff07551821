// Actions: named commands with caption, picture, category and enabled state that tool
// buttons and menu items take over, executed through OnExecute.
#pragma once

#include <string>
#include <vector>

#include "rtl/classes.h"
#include "vcl/controls.h"
#include "vcl/imglist.h"

class TCustomActionList;

class PLATFORM_API TBasicAction : public TComponent {
  DECLARE_CLASS(TBasicAction, TComponent)

 public:
  explicit TBasicAction(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TBasicAction() override;
  // Runs OnExecute; false when there is none to run.
  virtual bool Execute();
  TNotifyEvent OnExecute;
};

class PLATFORM_API TContainedAction : public TBasicAction {
  DECLARE_CLASS(TContainedAction, TBasicAction)

 public:
  explicit TContainedAction(TComponent* owner = nullptr) : TBasicAction(owner) {}
  ~TContainedAction() override;
  TCustomActionList* ActionList() const noexcept { return FActionList; }
  // Moves the action into list's actions (null: out of any).
  void SetActionList(TCustomActionList* list);
  const std::string& Category() const noexcept { return FCategory; }
  void SetCategory(const std::string& category) { FCategory = category; }
  int Index() const;

 private:
  friend class TCustomActionList;
  TCustomActionList* FActionList = nullptr;
  std::string FCategory;
};

class PLATFORM_API TCustomAction : public TContainedAction {
  DECLARE_CLASS(TCustomAction, TContainedAction)

 public:
  explicit TCustomAction(TComponent* owner = nullptr) : TContainedAction(owner) {}
  ~TCustomAction() override;
  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& caption) { FCaption = caption; }
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool enabled) { FEnabled = enabled; }
  int ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(int index) { FImageIndex = index; }
  // A shortcut key code and shift bits as one number; 0 is none.
  int ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(int shortcut) { FShortCut = shortcut; }
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& hint) { FHint = hint; }
  // A disabled action does not execute.
  bool Execute() override;

 private:
  std::string FCaption;
  bool FEnabled = true;
  int FImageIndex = -1;
  int FShortCut = 0;
  std::string FHint;
};

class PLATFORM_API TAction : public TCustomAction {
  DECLARE_CLASS(TAction, TCustomAction)

 public:
  explicit TAction(TComponent* owner = nullptr) : TCustomAction(owner) {}
  ~TAction() override;
};

class PLATFORM_API TCustomActionList : public TComponent {
  DECLARE_CLASS(TCustomActionList, TComponent)

 public:
  explicit TCustomActionList(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TCustomActionList() override;
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* images);
  int ActionCount() const noexcept { return static_cast<int>(FActions.size()); }
  TContainedAction* Actions(int index) const;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class TContainedAction;
  TCustomImageList* FImages = nullptr;
  std::vector<TContainedAction*> FActions;
};

class PLATFORM_API TActionList : public TCustomActionList {
  DECLARE_CLASS(TActionList, TCustomActionList)

 public:
  explicit TActionList(TComponent* owner = nullptr) : TCustomActionList(owner) {}
  ~TActionList() override;
};

// What a tool button or menu item shares with the action it is linked to: its caption,
// picture and enabled state come from the action while one is set, and clicking executes
// the action. The link drops the action when the action is freed.
class PLATFORM_API TActionLink {
 public:
  TCustomAction* Action() const noexcept { return FAction; }
  void Set(TComponent* client, TCustomAction* action);
  void Drop(TComponent* client, TComponent* freed) noexcept;

 private:
  TCustomAction* FAction = nullptr;
};
