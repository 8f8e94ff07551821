// Controls of the headless visual library: positions and sizes, alignment inside a
// parent, visibility and enabled state, and windowed controls with a window handle that
// take keyboard input. Nothing is painted; Invalidate counts repaint requests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "rtl/classes.h"
#include "rtl/types.h"
#include "rtl/typinfo.h"
#include "winapi/windows.h"

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
DECLARE_ENUM_TYPEINFO(TAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient",
                      "alCustom");

enum TShiftStateFlag { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
DECLARE_ENUM_TYPEINFO(TShiftStateFlag, "ssShift", "ssAlt", "ssCtrl", "ssLeft", "ssRight",
                      "ssMiddle", "ssDouble");
using TShiftState = TSet<TShiftStateFlag, std::uint16_t>;

using TNotifyEvent = TEvent<TObject*>;
DECLARE_EVENT_TYPEINFO(TNotifyEvent, {false, "Sender", "TObject", "TObject *"});
// Sender, virtual key code (in/out: 0 swallows the key), shift state.
using TKeyEvent = TEvent<TObject*, std::uint16_t&, TShiftState>;
DECLARE_EVENT_TYPEINFO(TKeyEvent, {false, "Sender", "TObject", "TObject *"},
                       {true, "Key", "Word", "WORD"},
                       {false, "Shift", "TShiftState", "TShiftState"});
// Sender, character (in/out: '\0' swallows it).
using TKeyPressEvent = TEvent<TObject*, char&>;
DECLARE_EVENT_TYPEINFO(TKeyPressEvent, {false, "Sender", "TObject", "TObject *"},
                       {true, "Key", "Char", "System::WideChar"});

// Virtual key codes the platform names.
inline constexpr std::uint16_t VK_BACK = 8;
inline constexpr std::uint16_t VK_RETURN = 13;
inline constexpr std::uint16_t VK_ESCAPE = 27;
inline constexpr std::uint16_t VK_SPACE = 32;
inline constexpr std::uint16_t VK_UP = 38;
inline constexpr std::uint16_t VK_DOWN = 40;
inline constexpr std::uint16_t VK_INSERT = 45;
inline constexpr std::uint16_t VK_DELETE = 46;

class TWinControl;
class TPopupMenu;
class TCanvas;
class TFont;

class PLATFORM_API TControl : public TComponent {
  DECLARE_CLASS(TControl, TComponent)

 public:
  explicit TControl(TComponent* owner = nullptr);
  ~TControl() override;

  TWinControl* Parent() const noexcept { return FParent; }
  // Moves the control into parent's list of controls (null: out of any).
  virtual void SetParent(TWinControl* parent);

  int Left() const noexcept { return FLeft; }
  int Top() const noexcept { return FTop; }
  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
  // Changing the size runs Resize (not while loading) and realigns the children.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const noexcept { return Rect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }

  // The inner area, without borders.
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }

  TAlign Align() const noexcept { return FAlign; }
  void SetAlign(TAlign align);
  bool Visible() const noexcept { return FVisible; }
  virtual void SetVisible(bool visible);
  virtual bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool enabled) { FEnabled = enabled; }
  const std::string& Hint() const noexcept { return FHint; }
  void SetHint(const std::string& hint) { FHint = hint; }
  TPopupMenu* PopupMenu() const noexcept { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* menu);
  // The control's font. ParentFont says it shows its parent's font (true for a control as
  // made, false for a form); any change of the font makes it false, as the IDE's controls
  // do, so a form file keeps the font with ParentFont = False. Setting it true again puts
  // the font as made back, which is the one a parent's font stands for here.
  TFont* Font() const noexcept { return FFont.get(); }
  bool ParentFont() const noexcept { return FParentFont; }
  void SetParentFont(bool parentFont);

  TNotifyEvent OnResize;

  // A repaint was requested; the count shows how often.
  void Invalidate() noexcept { ++FPaintRequests; }
  int PaintRequests() const noexcept { return FPaintRequests; }
  // Paints the control's face onto canvas, (0, 0) being the control's top-left corner, and
  // says whether it did. The platform's own controls paint nothing here (whoever shows them
  // draws them from their state); a component that draws itself overrides this.
  virtual bool PaintTo(TCanvas* canvas);

  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;

 protected:
  // Runs OnResize.
  virtual void Resize();
  // A form is created hidden; this sets the flag without the form's show handling.
  void SetVisibleFlag(bool visible) noexcept { FVisible = visible; }

 private:
  friend class TWinControl;
  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  TAlign FAlign = alNone;
  bool FVisible = true;
  bool FEnabled = true;
  std::string FHint;
  TPopupMenu* FPopupMenu = nullptr;
  int FPaintRequests = 0;
  std::unique_ptr<TFont> FFont;
  bool FParentFont = true;
  bool FResettingFont = false;
};

// A control with a window of its own: it has a window handle from creation to
// destruction, holds child controls that it aligns, and takes keyboard input.
class PLATFORM_API TWinControl : public TControl {
  DECLARE_CLASS(TWinControl, TControl)

 public:
  explicit TWinControl(TComponent* owner = nullptr);
  ~TWinControl() override;

  HWND Handle() const noexcept { return FHandle; }
  // The window's handle is allocated; DestroyHandle lets a control drop what lives in its
  // window (rows of a list) before the control itself goes.
  bool HandleAllocated() const noexcept { return FHandle != nullptr; }
  virtual void DestroyHandle();

  int ControlCount() const noexcept { return static_cast<int>(FControls.size()); }
  TControl* Controls(int index) const;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  int TabOrder() const noexcept { return FTabOrder; }
  void SetTabOrder(int order) { FTabOrder = order; }
  bool TabStop() const noexcept { return FTabStop; }
  void SetTabStop(bool on) { FTabStop = on; }

  // Lays the children out by their Align: top, bottom, left and right edges first, in
  // control order, then the client-aligned ones in what is left. A control with neither
  // width nor height yet lays nothing out (its children keep their sizes).
  void Realign();

  // Keyboard input as the window receives it: a key press goes down (KeyDown, OnKeyDown)
  // and, for a character key, then arrives as a character (KeyPress, OnKeyPress).
  void SendKeyDown(std::uint16_t key, TShiftState shift = {});
  void SendChar(char ch);

  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;

  void SetBounds(int left, int top, int width, int height) override;
  void Loaded() override;
  // The window appeared on the screen: it learns its size (Resize) as a new window does.
  void WindowCreated() { Resize(); }

  // The windowed control that owns this handle, or null.
  static TWinControl* FindControl(HWND handle) noexcept;

 protected:
  virtual void KeyDown(std::uint16_t& key, TShiftState shift);
  virtual void KeyPress(char& key);

 private:
  HWND FHandle = nullptr;
  std::vector<TControl*> FControls;
  int FTabOrder = -1;
  bool FTabStop = false;
};

// The form that holds a control (its topmost windowed parent that is a form), or null.
class TCustomForm;
PLATFORM_API TCustomForm* GetParentForm(TControl* control) noexcept;
