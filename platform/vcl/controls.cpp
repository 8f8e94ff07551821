/*
 * Keeps the tree of visual controls and lays aligned children out inside their parent. SetParent
 * works through the parents' RemoveControl and InsertControl, which change the child's FParent and
 * the parent's FControls together. A new size goes from SetBounds through Resize to the OnResize
 * event and then, for a windowed control, into Realign, whose own SetBounds calls carry the layout
 * down the tree. While csLoading is set these reactions are held back, and Loaded does one layout
 * at the end. Each windowed control also has an entry in a shared handle table from construction
 * until DestroyHandle.
 */
#include "vcl/controls.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "rtl/resources.h"
#include "rtl/sysutils.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/menus.h"

namespace {
const TPropInfo kControlProps[] = {
    Published<&TControl::Left, &TControl::SetLeft>("Left"),
    Published<&TControl::Top, &TControl::SetTop>("Top"),
    Published<&TControl::Width, &TControl::SetWidth>("Width"),
    Published<&TControl::Height, &TControl::SetHeight>("Height"),
    Published<&TControl::Align, &TControl::SetAlign>("Align"),
    Published<&TControl::Enabled, &TControl::SetEnabled>("Enabled"),
    Published<&TControl::Hint, &TControl::SetHint>("Hint"),
    Published<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu"),
    Published<&TControl::OnResize, &TControl::OnResize>("OnResize"),
};
const TPropInfo kWinControlProps[] = {
    Published<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder"),
    Published<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop"),
    Published<&TWinControl::OnKeyDown, &TWinControl::OnKeyDown>("OnKeyDown"),
    Published<&TWinControl::OnKeyPress, &TWinControl::OnKeyPress>("OnKeyPress"),
};

// Window handles: a number per windowed control, from its creation to its destruction.
std::uintptr_t gNextHandle = 0x10000;
// The table is built on first use, so a control constructed during another file's static
// initialization still finds it ready.
std::unordered_map<HWND, TWinControl*>& Handles() {
  static std::unordered_map<HWND, TWinControl*> handles;
  return handles;
}
}  // namespace

IMPLEMENT_CLASS_PROPS(TControl, kControlProps);
IMPLEMENT_CLASS_PROPS(TWinControl, kWinControlProps);

// --- TControl --------------------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TFont>()) {
  // Setting any property of the font ends here and drops the parent-font flag, unless
  // SetParentFont is the one making the change.
  FFont->SetOnChange([this] {
    if (!FResettingFont) FParentFont = false;
  });
}

// Going from false to true puts the font back to the values of a newly made TFont. Assign reports
// a change like any setter, so FResettingFont marks it as not coming from the font's user.
void TControl::SetParentFont(bool parentFont) {
  if (parentFont && !FParentFont) {
    FResettingFont = true;
    TFont made;
    FFont->Assign(&made);
    FResettingFont = false;
  }
  FParentFont = parentFont;
}

TControl::~TControl() {
  // The parent holds a plain pointer to this control, which must leave its list before the memory
  // goes. If the parent died first, its destructor has already cleared FParent.
  if (FParent) FParent->RemoveControl(this);
}

// A null parent only detaches. The old parent is left first because InsertControl overwrites
// FParent without telling the previous one.
void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (parent == this) throw EInvalidOperation("A control cannot be its own parent");
  if (FParent) FParent->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Compared before the fields are overwritten. A move without a new size does not reach Resize.
  const bool resized = width != FWidth || height != FHeight;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (resized && !ComponentState().Contains(csLoading)) Resize();
}

void TControl::SetAlign(TAlign align) {
  FAlign = align;
  // Alignment is relative to the parent's client area, so the parent lays out this control and its
  // siblings again.
  if (FParent && !ComponentState().Contains(csLoading)) FParent->Realign();
}

void TControl::SetVisible(bool visible) {
  FVisible = visible;
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  FPopupMenu = menu;
  // Asks the menu to report its own destruction, on which Notification clears the pointer.
  if (menu) menu->FreeNotification(this);
}

void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == FPopupMenu) FPopupMenu = nullptr;
}

void TControl::Loaded() {
  TComponent::Loaded();
}

bool TControl::PaintTo(TCanvas*) {
  return false;
}

void TControl::Resize() {
  OnResize(this);
}

// --- TWinControl -----------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  // The handle is a counter value in pointer form: a key for the table, not an address to read
  // through.
  FHandle = reinterpret_cast<HWND>(gNextHandle++);
  Handles()[FHandle] = this;
}

TWinControl::~TWinControl() {
  if (FHandle) TWinControl::DestroyHandle();
  // Children are not freed here. They only lose their parent, so their destructors do not call
  // RemoveControl on a control that is gone.
  for (TControl* c : FControls) c->FParent = nullptr;
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  Handles().erase(FHandle);
  FHandle = nullptr;
}

// A handle that DestroyHandle has already erased gives null, like one never handed out.
TWinControl* TWinControl::FindControl(HWND handle) noexcept {
  auto it = Handles().find(handle);
  return it == Handles().end() ? nullptr : it->second;
}

TControl* TWinControl::Controls(int index) const {
  if (index < 0 || index >= ControlCount())
    throw EListError("Control index out of bounds (" + IntToStr(index) + ")");
  return FControls[static_cast<std::size_t>(index)];
}

// Does not take the control out of a previous parent's list; SetParent does that beforehand.
void TWinControl::InsertControl(TControl* control) {
  if (!control || control->FParent == this) return;
  control->FParent = this;
  FControls.push_back(control);
  if (!ComponentState().Contains(csLoading) && control->Align() != alNone) Realign();
}

void TWinControl::RemoveControl(TControl* control) {
  // Searched from the end: controls go last-created first when their form is freed.
  auto it = std::find(FControls.rbegin(), FControls.rend(), control);
  if (it == FControls.rend()) return;
  // The base of a reverse iterator lies one past the element it names, so it is advanced by one
  // first to make base() land on the element itself.
  FControls.erase(std::next(it).base());
  control->FParent = nullptr;
}

namespace {
int ClampToInt(std::int64_t v) noexcept {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}
}  // namespace

void TWinControl::Realign() {
  // A control without a size yet (a form whose file gives none) has nothing to lay out: a
  // layout into it would only wipe out the sizes its children have of their own.
  if (Width() <= 0 && Height() <= 0) return;
  // In 64 bits: a form file may give any sizes, and their sums must not overflow.
  std::int64_t left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
  // Once the edges have crossed, the remaining width or height is negative and becomes 0. A child
  // already in place is left alone.
  auto place = [](TControl* c, std::int64_t l, std::int64_t t, std::int64_t w, std::int64_t h) {
    const int L = ClampToInt(l), T = ClampToInt(t), W = ClampToInt(std::max<std::int64_t>(w, 0)),
              H = ClampToInt(std::max<std::int64_t>(h, 0));
    if (c->Left() != L || c->Top() != T || c->Width() != W || c->Height() != H)
      c->SetBounds(L, T, W, H);
  };
  // The order of passes sets the priority. In a 200 by 100 client area, a top child 20 high gets
  // 0, 0, 200, 20; a left child 50 wide then gets 0, 20, 50, 80; a client child gets the rest: 50,
  // 20, 150, 80. Within a pass, earlier children lie nearer the edge.
  for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* c : FControls) {
      if (c->Align() != pass || !c->Visible()) continue;
      // A negative size (a form file may give one) takes no room, as it is placed.
      const std::int64_t width = std::max(c->Width(), 0), height = std::max(c->Height(), 0);
      switch (pass) {
        case alTop:
          place(c, left, top, right - left, height);
          top += height;
          break;
        case alBottom:
          place(c, left, bottom - height, right - left, height);
          bottom -= height;
          break;
        case alLeft:
          place(c, left, top, width, bottom - top);
          left += width;
          break;
        case alRight:
          place(c, right - width, top, width, bottom - top);
          right -= width;
          break;
        // Client children do not move the edges, so several of them share the same rectangle.
        default:
          place(c, left, top, right - left, bottom - top);
          break;
      }
    }
  }
}

// The size is compared before the base call stores the new one. That call also runs Resize, so
// OnResize fires before the children are laid out.
void TWinControl::SetBounds(int left, int top, int width, int height) {
  const bool resized = width != Width() || height != Height();
  TControl::SetBounds(left, top, width, height);
  if (resized && !ComponentState().Contains(csLoading)) Realign();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  // Makes up for the layouts skipped while csLoading was set.
  Realign();
}

// The key is this method's own copy: a handler may change it through the reference, but the caller
// does not see that.
void TWinControl::SendKeyDown(std::uint16_t key, TShiftState shift) {
  KeyDown(key, shift);
}

void TWinControl::SendChar(char ch) {
  KeyPress(ch);
}

void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift) {
  OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(char& key) {
  OnKeyPress(this, key);
}

// Climbs to the topmost parent and gives null if that is not a form. A form without a parent gives
// itself.
TCustomForm* GetParentForm(TControl* control) noexcept {
  TControl* top = control;
  while (top && top->Parent()) top = top->Parent();
  return ObjectAs<TCustomForm>(top);
}
