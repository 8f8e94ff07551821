// Forms and the application object. A form is a top-level window built from its form file
// (the form resource of its class, read when the form is created), shown and hidden,
// closed through OnClose and its close action, and released to be freed by the message
// loop. The application object owns the IDE's windows and frees released ones.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rtl/classes.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
DECLARE_ENUM_TYPEINFO(TFormStyle, "fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop");

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
DECLARE_ENUM_TYPEINFO(TFormBorderStyle, "bsNone", "bsSingle", "bsSizeable", "bsDialog",
                      "bsToolWindow", "bsSizeToolWin");

enum TCloseAction { caNone, caHide, caFree, caMinimize };
DECLARE_ENUM_TYPEINFO(TCloseAction, "caNone", "caHide", "caFree", "caMinimize");

// Sender, close action (in/out).
using TCloseEvent = TEvent<TObject*, TCloseAction&>;
DECLARE_EVENT_TYPEINFO(TCloseEvent, {false, "Sender", "TObject", "TObject *"},
                       {true, "Action", "TCloseAction", "TCloseAction"});

// The designer of a form under design, as the form's own components reach it: they tell it
// that the form changed and that one of their persistent objects goes away.
struct IDesignerHook : IInterface {
  DECLARE_INTERFACE_ID(IInterface, "{1E431A3C-8D28-4D56-9C3A-6C9C3BC7E2A1}")
  virtual void Modified() = 0;
  // opRemove: instance is about to be freed (it is still whole during the call).
  virtual void Notification(TPersistent* instance, TOperation operation) = 0;
};

// Tag of the constructors that make a form without reading a form file.
struct TCreateNew {};
inline constexpr TCreateNew CreateNew{};

class PLATFORM_API TCustomForm : public TWinControl {
  DECLARE_CLASS(TCustomForm, TWinControl)

 public:
  // Reads the form files of the class and its ancestors up to TForm, the ancestors' first,
  // once the object is whole (AfterConstruction). A class below TForm without a form file
  // raises EResNotFound; errors of the form file raise EReadError or EClassNotFound.
  explicit TCustomForm(TComponent* owner = nullptr);
  TCustomForm(TComponent* owner, TCreateNew);
  ~TCustomForm() override;
  void AfterConstruction() override;
  // Drops the windows of the controls (they may still raise their events while the form
  // has csDestroying) before the form's own parts go.
  void BeforeDestruction() override;

  const std::string& Caption() const noexcept { return FCaption; }
  void SetCaption(const std::string& caption) { FCaption = caption; }
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor color) { FColor = color; }
  TFormStyle FormStyle() const noexcept { return FFormStyle; }
  void SetFormStyle(TFormStyle style) { FFormStyle = style; }
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle style) { FBorderStyle = style; }

  // A form is created hidden.
  void Show();
  void Hide();
  // Asks the form to close: OnClose may change the close action (caHide by default);
  // caHide hides, caFree releases, caNone keeps the form open.
  void Close();
  // Frees the form once pending messages are handled (the application's message loop);
  // without an application object it is freed at once.
  void Release();
  bool Releasing() const noexcept { return FReleasing; }
  int ShowCount() const noexcept { return FShowCount; }

  void SetVisible(bool visible) override;
  // The client area: the form without its borders and caption bar. Setting it sizes the
  // form around it, as a form file's ClientWidth and ClientHeight do.
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int width);
  void SetClientHeight(int height);

  IDesignerHook* DesignerHook() const noexcept { return FDesignerHook.get(); }
  void SetDesignerHook(IDesignerHook* hook) { FDesignerHook = hook; }

  TCloseEvent OnClose;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

  // The root's components tell the form's designer that one of them goes.
  void Notification(TComponent* component, TOperation operation) override;

 protected:
  // The form's show handling, every time it becomes visible: runs OnShow.
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);

 private:
  bool FCreateNew = false;
  bool FReleasing = false;
  int FShowCount = 0;
  std::string FCaption;
  TColor FColor = clBtnFace;
  TFormStyle FFormStyle = fsNormal;
  TFormBorderStyle FBorderStyle = bsSizeable;
  IntfPtr<IDesignerHook> FDesignerHook;
};

class PLATFORM_API TForm : public TCustomForm {
  DECLARE_CLASS(TForm, TCustomForm)

 public:
  explicit TForm(TComponent* owner = nullptr) : TCustomForm(owner) {}
  TForm(TComponent* owner, TCreateNew tag) : TCustomForm(owner, tag) {}
  ~TForm() override;
};

// The application object: owner of the IDE's windows. Released forms wait here until the
// message loop frees them.
class PLATFORM_API TApplication : public TComponent {
  DECLARE_CLASS(TApplication, TComponent)

 public:
  explicit TApplication(TComponent* owner = nullptr);
  // Frees every form it still owns, each through its whole destruction.
  ~TApplication() override;

  void QueueRelease(TCustomForm* form);
  // Forgets a queued form that is being freed some other way.
  void Forget(TCustomForm* form) noexcept;
  bool HasReleased() const noexcept { return !FReleased.empty(); }
  // Frees the released forms, in the order they were released; returns how many.
  int FreeReleased();

 private:
  std::vector<TCustomForm*> FReleased;
};

// The application object, created and freed by the IDE; null outside one.
extern PLATFORM_API TApplication* Application;

// The designer of the form that (through its owners) holds instance, or null when that
// form is not under design.
PLATFORM_API IDesignerHook* FindRootDesigner(TPersistent* instance);
