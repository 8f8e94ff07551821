/*
 * Runs a form's life from construction through showing and closing to release, and keeps the
 * application's queue of forms waiting to be freed. AfterConstruction fills the form from its
 * classes' resources, SetVisible drives the show and hide events, and Close lets OnClose choose
 * between hiding, releasing and staying open. With an Application present, Release only queues the
 * form and FreeReleased frees it later, so a handler may release the form it runs in. Forget takes
 * a dying form off the queue, so that no dead pointer stays there.
 */
#include "vcl/forms.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "rtl/resources.h"
#include "rtl/sysutils.h"
#include "vcl/streaming.h"

namespace {
// A form's frame: its borders left and right, and the borders with the caption bar above
// and below the client area.
constexpr std::int64_t kFrameWidth = 8;
constexpr std::int64_t kFrameHeight = 34;

int ClampToInt(std::int64_t v) noexcept {
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

const TPropInfo kCustomFormProps[] = {
    Published<&TCustomForm::Caption, &TCustomForm::SetCaption>("Caption"),
    Published<&TCustomForm::ClientHeight, &TCustomForm::SetClientHeight>("ClientHeight"),
    Published<&TCustomForm::ClientWidth, &TCustomForm::SetClientWidth>("ClientWidth"),
    Published<&TCustomForm::Color, &TCustomForm::SetColor>("Color", &ColorTypeInfo),
    Published<&TControl::Font>("Font"),
    Published<&TCustomForm::FormStyle, &TCustomForm::SetFormStyle>("FormStyle"),
    Published<&TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle>("BorderStyle"),
    Published<&TCustomForm::OnClose, &TCustomForm::OnClose>("OnClose"),
    Published<&TCustomForm::OnShow, &TCustomForm::OnShow>("OnShow"),
    Published<&TCustomForm::OnHide, &TCustomForm::OnHide>("OnHide"),
};

// Every windowed control inside a form, parents before children.
template <class F>
void ForEachWindowed(TWinControl* control, F&& f) {
  for (int i = 0; i < control->ControlCount(); ++i)
    if (auto* child = ObjectAs<TWinControl>(control->Controls(i))) {
      f(child);
      ForEachWindowed(child, f);
    }
}
}  // namespace

IMPLEMENT_CLASS_PROPS(TCustomForm, kCustomFormProps);
IMPLEMENT_CLASS(TForm);
IMPLEMENT_CLASS(TApplication);

TApplication* Application = nullptr;

// --- TCustomForm -----------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  // A form starts hidden, so the first Show is a real change and gets past the equality test in
  // SetVisible.
  SetVisibleFlag(false);
  SetParentFont(false);
}

TCustomForm::TCustomForm(TComponent* owner, TCreateNew) : TCustomForm(owner) {
  // Makes AfterConstruction return before it looks for a resource, for a form built by code alone.
  FCreateNew = true;
}

TCustomForm::~TCustomForm() {
  if (Application) Application->Forget(this);
}

TForm::~TForm() = default;

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  if (FCreateNew) return;
  // The ancestors' form files first, so a descendant's file changes what they made.
  std::vector<TClass> chain;
  // Stops below TForm and TCustomForm, so a plain TForm has an empty chain and needs no resource.
  // For a class B derived from A, itself derived from TForm, the chain is B, A and is read
  // backwards: A, then B.
  for (TClass c = ClassType(); c && c != ClassOf<TForm>() && c != ClassOf<TCustomForm>();
       c = c->Parent)
    chain.push_back(c);
  bool read = false;
  // The |= does not short-circuit, so each class in the chain is tried; one resource found is
  // enough to avoid the exception.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) read |= ReadComponentResource(this, *it);
  if (!read && !chain.empty())
    throw EResNotFound("Resource " + UpperCase(ClassType()->Name) + " not found");
}

void TCustomForm::BeforeDestruction() {
  TWinControl::BeforeDestruction();
  if (Application) Application->Forget(this);
  // The controls' windows go while the whole form still exists, as a real window's
  // children are destroyed before its class's destructor runs.
  std::vector<TWinControl*> windowed;
  // Gathered parents first and walked backwards, so children lose their handles before their
  // parents. The form's own handle is not in the list and goes in the TWinControl destructor.
  ForEachWindowed(this, [&](TWinControl* c) { windowed.push_back(c); });
  for (auto it = windowed.rbegin(); it != windowed.rend(); ++it) (*it)->DestroyHandle();
  // From here on Notification finds no hook and forwards nothing while the rest of the form is
  // torn down.
  FDesignerHook.reset();
}

void TCustomForm::Show() {
  SetVisible(true);
}

void TCustomForm::Hide() {
  SetVisible(false);
}

void TCustomForm::SetVisible(bool visible) {
  if (visible == Visible()) return;
  // The flag changes before the events run, so a handler sees the new state, and a nested call
  // with the same value returns at once.
  TWinControl::SetVisible(visible);
  if (visible) {
    // The first showing creates the controls' windows, and every new window learns its
    // size.
    if (FShowCount++ == 0) {
      WindowCreated();
      ForEachWindowed(this, [](TWinControl* c) { c->WindowCreated(); });
    }
    DoShow();
  } else {
    DoHide();
  }
}

void TCustomForm::DoShow() {
  OnShow(this);
}

void TCustomForm::DoHide() {
  OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
  OnClose(this, action);
}

void TCustomForm::Close() {
  if (FReleasing) return;
  // This is the outcome when OnClose leaves the action alone.
  TCloseAction action = caHide;
  DoClose(action);
  switch (action) {
    case caHide:
    case caMinimize:
      Hide();
      break;
    case caFree:
      Release();
      break;
    case caNone:
      break;
  }
}

void TCustomForm::Release() {
  if (FReleasing) return;
  // Set before anything else, so a repeated Release or Close does nothing. Without an Application
  // the form is freed right here, and nothing may touch it afterwards.
  FReleasing = true;
  if (Application)
    Application->QueueRelease(this);
  else
    TObject::Free(this);
}

int TCustomForm::ClientWidth() const {
  // A width of 200 leaves 192 for the client area, and one of 5 gives 0 instead of -3.
  // SetClientWidth goes the other way, from 192 to 200.
  return static_cast<int>(std::max<std::int64_t>(std::int64_t{Width()} - kFrameWidth, 0));
}

int TCustomForm::ClientHeight() const {
  return static_cast<int>(std::max<std::int64_t>(std::int64_t{Height()} - kFrameHeight, 0));
}

void TCustomForm::SetClientWidth(int width) {
  SetWidth(ClampToInt(std::int64_t{width} + kFrameWidth));
}

void TCustomForm::SetClientHeight(int height) {
  SetHeight(ClampToInt(std::int64_t{height} + kFrameHeight));
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && FDesignerHook && component != this)
    FDesignerHook->Notification(component, operation);
}

// --- TApplication ----------------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() {
  // The forms are freed in this body, while FReleased still exists, because their destruction may
  // call Forget.
  FReleased.clear();
  // Freeing a form may free others; look again after each one.
  for (;;) {
    TCustomForm* form = nullptr;
    for (int i = ComponentCount() - 1; i >= 0 && !form; --i)
      form = ObjectAs<TCustomForm>(Components(i));
    if (!form) break;
    TObject::Free(form);
  }
}

// A form is queued once at most, since a second entry would have it freed twice.
void TApplication::QueueRelease(TCustomForm* form) {
  if (std::find(FReleased.begin(), FReleased.end(), form) == FReleased.end())
    FReleased.push_back(form);
}

void TApplication::Forget(TCustomForm* form) noexcept {
  FReleased.erase(std::remove(FReleased.begin(), FReleased.end(), form), FReleased.end());
}

int TApplication::FreeReleased() {
  int freed = 0;
  while (!FReleased.empty()) {
    TCustomForm* form = FReleased.front();
    // Taken off before it is freed, because destroying a form may queue or forget others. The loop
    // therefore starts from the front again each time, and also frees forms queued meanwhile.
    FReleased.erase(FReleased.begin());
    TObject::Free(form);
    ++freed;
  }
  return freed;
}

// --- designers -------------------------------------------------------------------------

IDesignerHook* FindRootDesigner(TPersistent* instance) {
  // Starts with the instance itself and climbs its owners. A form without a designer does not end
  // the search.
  for (TPersistent* p = instance; p; p = TPersistentAccess::GetOwner(p))
    if (auto* form = ObjectAs<TCustomForm>(p))
      if (form->DesignerHook()) return form->DesignerHook();
  return nullptr;
}
