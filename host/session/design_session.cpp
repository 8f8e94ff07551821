#include "session/design_session.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "design/designintf.h"
#include "design/designwindows.h"
#include "design/propedit.h"
#include "designer/designer_host.h"
#include "ide.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "session/component_library.h"
#include "session/design_history.h"
#include "session/form_file.h"
#include "session/form_unit.h"
#include "session/gestures.h"
#include "session/row_edits.h"
#include "vcl/actnlist.h"
#include "vcl/comctrls.h"
#include "vcl/controls.h"
#include "vcl/streaming.h"

namespace host::session {

namespace fs = std::filesystem;

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) {
      out += "\\0";
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

PackageError::PackageError(std::string className, std::string message)
    : std::runtime_error(EscapeControls(className.empty() ? message : className + ": " + message)),
      FClassName(std::move(className)),
      FMessage(EscapeControls(message)) {}

namespace {

std::string Demangled(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::vector<std::string> AttributeNames(TPropertyAttributes a) {
  std::vector<std::string> out;
  const std::pair<TPropertyAttribute, const char*> names[] = {
      {paValueList, "valueList"},     {paSubProperties, "subProperties"}, {paDialog, "dialog"},
      {paMultiSelect, "multiSelect"}, {paSortList, "sortList"},           {paReadOnly, "readOnly"},
  };
  for (const auto& [attr, name] : names)
    if (a.Contains(attr)) out.emplace_back(name);
  return out;
}

std::string ReadFormFile(const fs::path& file) {
  errno = 0;
  std::optional<std::string> text = ReadFileBytes(file);
  if (!text)
    throw GestureError("cannot read " + file.string() + ": " +
                       (errno ? std::strerror(errno) : "unknown error"));
  return std::move(*text);
}

// The class a form of a new class is designed on: the file's own class when the IDE knows
// it, else the ancestor the unit beside it names, else TForm.
TClass DesignClass(const fs::path& file, const FormHeader& header) {
  auto formClass = [](TClass c) {
    return c && c->InheritsFrom(ClassOf<TCustomForm>()) ? c : nullptr;
  };
  if (TClass own = GetClass(header.ClassName)) {
    if (!formClass(own))
      throw GestureError(file.string() + ": " + header.ClassName + " is not a form class");
    return own;
  }
  if (TClass ancestor = formClass(GetClass(AncestorInUnit(file, header.ClassName))))
    return ancestor;
  return ClassOf<TForm>();
}

// The form the file is read into: an instance of cls made without reading any form
// resource of its class, as the IDE makes the form it designs (CreateNew).
TCustomForm* NewDesignRoot(TClass cls) {
  if (!cls->Factory)
    throw GestureError(std::string("cannot design a form of abstract class ") + cls->Name);
  return static_cast<TCustomForm*>(cls->Factory());
}

// The IDE's own components, on its palette beside the packages' pages.
constexpr StandardComponent kStandardComponents[] = {
    {"TPopupMenu", "Standard"}, {"TActionList", "Standard"}, {"TImageList", "Win32"},
    {"TListView", "Win32"},     {"TToolBar", "Win32"},       {"TStatusBar", "Win32"}};

struct KeyName {
  const char* Name;
  std::uint16_t Code;
};
constexpr KeyName kKeys[] = {
    {"Backspace", 8}, {"Tab", 9},    {"Enter", 13},  {"Return", 13},   {"Escape", 27},
    {"Esc", 27},      {"Space", 32}, {"PageUp", 33}, {"PageDown", 34}, {"End", 35},
    {"Home", 36},     {"Left", 37},  {"Up", 38},     {"Right", 39},    {"Down", 40},
    {"Insert", 45},   {"Ins", 45},   {"Delete", 46}, {"Del", 46},
};

// "Delete", "Ctrl+A", "F2", "a", "46": the key code and the shift state.
std::pair<std::uint16_t, TShiftState> ParseKey(const std::string& text) {
  TShiftState shift;
  std::string_view rest = text;
  for (;;) {
    const std::size_t plus = rest.find('+');
    if (plus == std::string_view::npos || plus + 1 == rest.size()) break;
    const std::string_view mod = rest.substr(0, plus);
    if (SameText(mod, "Ctrl"))
      shift.Include(ssCtrl);
    else if (SameText(mod, "Shift"))
      shift.Include(ssShift);
    else if (SameText(mod, "Alt"))
      shift.Include(ssAlt);
    else
      throw GestureError("unknown key modifier '" + std::string(mod) + "' in " + text);
    rest = rest.substr(plus + 1);
  }
  if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0])))
    return {static_cast<std::uint16_t>(std::toupper(static_cast<unsigned char>(rest[0]))), shift};
  for (const KeyName& k : kKeys)
    if (SameText(k.Name, rest)) return {k.Code, shift};
  if ((rest[0] == 'F' || rest[0] == 'f') && rest.size() <= 3) {
    const int n = StrToIntDef(std::string(rest.substr(1)), 0);
    if (n >= 1 && n <= 12) return {static_cast<std::uint16_t>(111 + n), shift};
  }
  if (std::all_of(rest.begin(), rest.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    const int code = StrToIntDef(std::string(rest), -1);
    if (code > 0 && code < 256) return {static_cast<std::uint16_t>(code), shift};
  }
  throw GestureError("unknown key '" + text + "'");
}

std::string AlignName(TAlign align) {
  const PTypeInfo info = TypeInfo<TAlign>();
  return GetEnumName(info, static_cast<int>(align));
}

void SetDesignPosition(TComponent* component, const TPoint& at) {
  if (at.X < -32768 || at.X > 32767 || at.Y < -32768 || at.Y > 32767)
    throw GestureError("a non-visual component's place is within -32768 to 32767 (" +
                       IntToStr(at.X) + ", " + IntToStr(at.Y) + ")");
  const auto lo = static_cast<std::uint32_t>(static_cast<std::uint16_t>(at.X));
  const auto hi = static_cast<std::uint32_t>(static_cast<std::uint16_t>(at.Y));
  component->SetDesignInfo(static_cast<std::int32_t>(lo | (hi << 16)));
}

// A stand-in's place as its file gives it (and as set since). One without a Width and a
// Height is taken for a non-visual component (a timer of a library the host does not know).
Geometry StandInGeometry(TUnknownComponent* standIn) {
  Geometry g;
  bool sized = false;
  for (const TUnknownProperty& p : standIn->Properties()) {
    const bool number = p.Kind == TUnknownValueKind::Integer;
    if (SameText(p.Name, "Left") && number) g.Left = StrToIntDef(p.Text, 0);
    if (SameText(p.Name, "Top") && number) g.Top = StrToIntDef(p.Text, 0);
    if (SameText(p.Name, "Width") && number) g.Width = StrToIntDef(p.Text, 0), sized = true;
    if (SameText(p.Name, "Height") && number) g.Height = StrToIntDef(p.Text, 0), sized = true;
    if (SameText(p.Name, "Align") && p.Kind == TUnknownValueKind::Identifier &&
        GetEnumValue(TypeInfo<TAlign>(), p.Text) >= 0)
      g.Align = AlignName(static_cast<TAlign>(GetEnumValue(TypeInfo<TAlign>(), p.Text)));
  }
  g.Visual = sized;
  if (!sized) g.Width = g.Height = kComponentIconSize;
  return g;
}

// A control's bounds (the form's: its client area at 0, 0); a non-visual component's design
// position and the size of its icon on the form.
Geometry GeometryOf(TComponent* component) {
  Geometry g;
  if (auto* form = ObjectAs<TCustomForm>(component)) {
    g = {0, 0, form->ClientWidth(), form->ClientHeight(), true, AlignName(form->Align())};
  } else if (auto* standIn = ObjectAs<TUnknownComponent>(component)) {
    g = StandInGeometry(standIn);
  } else if (auto* control = ObjectAs<TControl>(component)) {
    g = {control->Left(),   control->Top(), control->Width(),
         control->Height(), true,           AlignName(control->Align())};
  } else {
    const TPoint at = DesignPosition(component);
    g = {at.X, at.Y, kComponentIconSize, kComponentIconSize, false, "alNone"};
  }
  return g;
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

}  // namespace

std::span<const StandardComponent> StandardComponents() {
  return kStandardComponents;
}

TClass DesignSession::PaletteClass(const std::string& name) const {
  for (const PalettePage& page : FIde.registries().Palette.Pages())
    for (const PaletteEntry& e : page.Components)
      if (SameText(e.Class->Name, name)) return e.Class;
  for (const StandardComponent& standard : kStandardComponents)
    if (SameText(standard.Class, name))
      if (TClass cls = GetClass(standard.Class)) return cls;
  throw GestureError(name + " is not on the palette");
}

// --- the form's unit ---------------------------------------------------------------------

// The form class's methods for the designer: those of the unit's managed section.
class DesignSession::UnitMethods : public FormMethods {
 public:
  UnitMethods(FormUnit& unit, TComponent* root) : FUnit(unit), FRoot(root) {}
  std::vector<std::string> Fitting(PTypeInfo eventType) override {
    std::vector<std::string> out;
    for (const std::string& name : FUnit.Methods())
      if (FUnit.MethodFits(name, eventType)) out.push_back(name);
    return out;
  }
  bool Exists(const std::string& name) override { return FUnit.HasMethod(name); }
  void Make(const std::string& name, PTypeInfo eventType) override {
    // The class cannot have a method and a field of one name.
    if (FUnit.HasField(name) || FRoot->FindComponent(name))
      throw EPropertyError(name + " is the name of a component of " + FRoot->Name() +
                           ", not of a method");
    if (FUnit.HasMethod(name)) {
      if (!FUnit.MethodFits(name, eventType))
        throw EPropertyError("Method " + name + " of the unit does not have the parameters of a " +
                             (eventType ? eventType->Name : "method"));
      return;
    }
    try {
      FUnit.AddMethod(name, eventType);
    } catch (const UnitError& e) {
      throw EPropertyError(e.what());
    }
  }

 private:
  FormUnit& FUnit;
  TComponent* FRoot;
};

namespace {

// Every event of the form's components (and the form's own) bound to a method of the unit's
// source only, by name: (component, property, method name).
struct BoundEvent {
  TComponent* Component;
  PPropInfo Prop;
  std::string Method;
};
std::vector<BoundEvent> BoundEvents(TCustomForm* root) {
  std::vector<BoundEvent> out;
  auto walk = [&](TComponent* c) {
    for (PPropInfo prop : GetPropList(c->ClassType())) {
      if (!prop->PropType || prop->PropType->Kind != tkMethod || !prop->GetMethod) continue;
      if (GetPropInfo(c->ClassType(), prop->Name) != prop) continue;
      const TMethod m = prop->GetMethod(c);
      if (!m.Code && m.Name) out.push_back({c, prop, m.Name});
    }
  };
  walk(root);
  for (int i = 0; i < root->ComponentCount(); ++i) walk(root->Components(i));
  return out;
}

}  // namespace

void DesignSession::OpenUnit() {
  const std::string form = FFile.string();
  try {
    std::optional<FormUnit> unit = FormUnit::Find(FFile, FFormClass);
    if (unit) FUnit = std::make_unique<FormUnit>(std::move(*unit));
  } catch (const UnitError& e) {
    FOpeningNotes.push_back(std::string(e.what()) +
                            "; the unit is left as it is, the form is designed without it");
    return;
  }
  if (!FUnit) return;
  FMethods = std::make_unique<UnitMethods>(*FUnit, Root());
  FDesigner->SetMethods(FMethods.get());
  const std::string unitFile = FUnit->Source().Path.filename().string();
  for (const BoundEvent& e : BoundEvents(Root()))
    if (!FUnit->HasMethod(e.Method))
      FOpeningNotes.push_back(form + ": " + e.Component->Name() + "." + e.Prop->Name + " names " +
                              e.Method + ", which " + unitFile +
                              " does not declare; the name is kept");
}

// The inspector's rows, led by Name when one component is selected: the IDE's own row,
// which `set Name` renames through.
std::vector<InspectorRowState> DesignSession::InspectorRows() {
  std::vector<InspectorRowState> rows;
  const std::vector<TPersistent*>& selection = Designer().Selection();
  if (selection.size() == 1)
    if (auto* component = ObjectAs<TComponent>(selection.front()))
      rows.push_back({"Name", "TComponentName", component->Name(), {}, {}, {}});
  const TClass cls = selection.empty() ? nullptr : selection.front()->ClassType();
  for (const InspectorRow& row : FIde.inspector().Rows(selection)) {
    InspectorRowState r{row.Name, row.TypeName, row.Value, AttributeNames(row.Attributes),
                        {},       {},           row.Depth, row.Expanded};
    if (row.Depth > 0 && !rows.empty()) {
      r.Categories = rows.back().Categories;  // the categories of the row it is under
    } else if (cls) {
      const PPropInfo info = GetPropInfo(cls, row.Name);
      if (info && info->PropType && info->PropType->Kind == tkMethod)
        r.Attributes.emplace_back("event");
      r.Categories = FIde.registries().PropertyCategories.CategoriesOf(cls, row.Name);
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

void DesignSession::AddDropDownValues(std::vector<InspectorRowState>& rows) {
  if (!FDesigner) return;
  for (InspectorRowState& r : rows) {
    if (std::find(r.Attributes.begin(), r.Attributes.end(), "valueList") == r.Attributes.end())
      continue;
    try {
      r.Values = FIde.inspector().Values(r.Name);
    } catch (const std::exception&) {
      r.Values.reset();  // package code that cannot list them: the row shows none
    }
  }
}

void DesignSession::AddToUnit(TComponent* component) {
  if (!FUnit || !component || component->Name().empty()) return;
  bool platformUnit = false;
  const std::string unit = UnitOfClass(component->ClassType(), platformUnit);
  FUnit->AddField(component->Name(), component->ClassName(), unit, platformUnit);
}

// The IDE's rename: an identifier no other component of the form has; references follow
// (they hold the object), the unit's field and the component's default-named handlers too.
void DesignSession::Rename(const std::string& newName) {
  const std::vector<TPersistent*>& selection = Designer().Selection();
  auto* component = selection.size() == 1 ? ObjectAs<TComponent>(selection.front()) : nullptr;
  if (!component)
    throw GestureError("the inspector shows no property 'Name'" +
                       std::string(selection.empty() ? " (nothing is selected)"
                                                     : " (select one component to rename it)"));
  TCustomForm* root = Root();
  if (component == root)
    throw GestureError("the form's name goes with its class and unit and is not renamed here");
  if (!IsValidIdent(newName))
    throw GestureError("'" + newName + "' is not a valid component name (an identifier)");
  const std::string old = component->Name();
  if (newName == old) return;
  TComponent* other = root->FindComponent(newName);
  if ((other && other != component) || SameText(root->Name(), newName))
    throw GestureError("a component named " + newName + " already exists in " + root->Name());
  if (FUnit && FUnit->HasMethod(newName))
    throw GestureError(newName + " is the name of a method of " + FFormClass +
                       " and cannot name a component too");
  // Handlers named after the component: the old name and the event's name without On.
  std::vector<std::pair<std::string, std::string>> handlers;
  for (const BoundEvent& e : BoundEvents(root)) {
    if (e.Component != component) continue;
    std::string event = e.Prop->Name;
    if (event.size() > 2 && SameText(event.substr(0, 2), "On")) event.erase(0, 2);
    if (!SameText(e.Method, old + event)) continue;
    const std::string renamed = newName + event;
    if (FUnit && FUnit->HasMethod(renamed)) continue;
    handlers.emplace_back(e.Method, renamed);
  }
  component->SetName(newName);
  if (FUnit) {
    FUnit->RenameField(old, newName);
    for (const auto& [from, to] : handlers) FUnit->RenameMethod(from, to);
  }
  for (const BoundEvent& e : BoundEvents(root))
    for (const auto& [from, to] : handlers)
      if (SameText(e.Method, from))
        SetMethodProp(e.Component, e.Prop, TMethod{nullptr, root, DesignMethodName(to)});
  Designer().Modified();
}

// --- what the IDE shows, taken before and after a gesture -------------------------------

struct DesignSession::Snapshot {
  struct Window {
    TCustomForm* Form;
    std::string Collection;
    std::string Caption;
    std::string Status;
    std::vector<ToolButtonState> Buttons;
    // Shared with the snapshots before it while the list asked for no repaint in between.
    std::shared_ptr<const ListRows> List;
  };
  bool Open = false;
  bool Modified = false;
  // The form, then its components; shared with the snapshots before it while no component
  // came, went or was edited in between. The same for the selection and the inspector.
  std::shared_ptr<const std::vector<ComponentState>> Components;
  std::shared_ptr<const SelectionRecord> Selection;
  std::shared_ptr<const std::vector<InspectorRowState>> Inspector;
  std::vector<Window> Windows;
  TCustomForm* Front = nullptr;
  std::size_t ModalEdits = 0;
};

DesignSession::DesignSession(Ide& ide, fs::path formFile) : FIde(ide), FFile(std::move(formFile)) {
  const std::string text = ReadFormFile(FFile);
  const FormHeader header = ReadFormHeader(text, FFile.string());
  FFormClass = header.ClassName;
  TClass cls = DesignClass(FFile, header);
  FDesignedOn = cls->Name;
  TCustomForm* root = NewDesignRoot(cls);
  try {
    ReadFormText(text, root, FFile.string(), FDocument);
  } catch (...) {
    TObject::Free(root);
    throw;
  }
  FDesigner = &FIde.designers().Open(root);
  try {
    FIde.inspector().SetDesigner(AsIntf<IDesigner>(FDesigner));
    FIde.desktop().ProcessMessages();
  } catch (...) {
    FIde.inspector().SetDesigner(nullptr);
    FIde.designers().Close(*FDesigner);
    throw;
  }
  FDesigner->SetModified(false);
  FEventsSeen = FIde.desktop().EventCount();
  OpenUnit();
}

DesignSession::~DesignSession() {
  if (!FDesigner) return;
  FDesigner->SetMethods(nullptr);
  FIde.inspector().SetDesigner(nullptr);
  FIde.designers().Close(*FDesigner);
  FIde.desktop().ProcessMessages();
}

bool DesignSession::IsOpen() const noexcept {
  return FDesigner != nullptr;
}

bool DesignSession::IsModified() const noexcept {
  return FDesigner ? FDesigner->IsModified() : FClosedModified;
}

FormDesigner& DesignSession::Designer() const {
  if (!FDesigner) throw GestureError("the designer is closed");
  return *FDesigner;
}

TCustomForm* DesignSession::Root() const {
  return Designer().Root();
}

// --- names --------------------------------------------------------------------------------

// A name path: a component of the form (or the form), then `.Property` for an object
// property and `[n]` for an item of a collection: LumoListview1.Groups[0].Items[2].
TPersistent* DesignSession::Resolve(const std::string& path) const {
  TCustomForm* root = Root();
  std::size_t pos = 0;
  auto ident = [&] {
    const std::size_t start = pos;
    while (pos < path.size() &&
           (std::isalnum(static_cast<unsigned char>(path[pos])) || path[pos] == '_'))
      ++pos;
    return path.substr(start, pos - start);
  };
  const std::string first = ident();
  if (first.empty()) throw GestureError("'" + path + "' is not a name");
  TPersistent* obj = SameText(first, root->Name()) ? root : root->FindComponent(first);
  if (!obj)
    throw GestureError("unknown name " + first + ": " + root->Name() + " has no such component");
  while (pos < path.size()) {
    const std::string prefix = path.substr(0, pos);
    if (path[pos] == '.') {
      ++pos;
      const std::string name = ident();
      // A stand-in's collection property, as items.
      if (auto* standIn = ObjectAs<TUnknownComponent>(obj); standIn && !name.empty()) {
        TUnknownCollection* items = standIn->Collection(name);
        if (!items)
          throw GestureError("unknown name " + path + ": " + prefix + " has no collection '" +
                             name + "'");
        obj = items;
        continue;
      }
      PPropInfo prop = name.empty() ? nullptr : GetPropInfo(obj->ClassType(), name);
      if (!prop || !prop->PropType || prop->PropType->Kind != tkClass)
        throw GestureError("unknown name " + path + ": " + prefix + " has no object property '" +
                           name + "'");
      auto* next = ObjectAs<TPersistent>(GetObjectProp(obj, prop));
      if (!next) throw GestureError(prefix + "." + name + " holds no object");
      obj = next;
    } else if (path[pos] == '[') {
      const std::size_t close = path.find(']', pos);
      if (close == std::string::npos) throw GestureError("']' expected in " + path);
      const std::string digits = path.substr(pos + 1, close - pos - 1);
      const int index = StrToIntDef(digits, -1);
      const std::optional<int> count = CollectionCount(obj);
      if (!count) throw GestureError(prefix + " is not a collection");
      if (index < 0 || index >= *count || digits.empty() ||
          !std::all_of(digits.begin(), digits.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        throw GestureError(prefix + "[" + digits + "] does not exist: " + prefix + " has " +
                           IntToStr(*count) + (*count == 1 ? " item" : " items"));
      obj = CollectionItem(obj, index);
      pos = close + 1;
    } else {
      throw GestureError("'" + path + "' is not a name path (unexpected '" +
                         std::string(1, path[pos]) + "')");
    }
  }
  return obj;
}

TComponent* DesignSession::ResolveComponent(const std::string& path) const {
  TPersistent* obj = Resolve(path);
  auto* component = ObjectAs<TComponent>(obj);
  if (!component) throw GestureError(path + " is not a component");
  return component;
}

std::string DesignSession::NamePath(TPersistent* obj) const {
  if (!obj) return {};
  if (auto* c = ObjectAs<TComponent>(obj)) return c->Name();
  if (auto* items = ObjectAs<TUnknownCollection>(obj))
    return NamePath(TPersistentAccess::GetOwner(items)) + "." + items->PropertyName();
  int index = -1;
  if (TPersistent* collection = ItemCollection(obj, index))
    return NamePath(collection) + "[" + IntToStr(index) + "]";
  // The nearest owner that publishes the object as one of its properties.
  for (TPersistent* owner = TPersistentAccess::GetOwner(obj); owner;
       owner = TPersistentAccess::GetOwner(owner))
    for (PPropInfo prop : GetPropList(owner->ClassType()))
      if (prop->PropType && prop->PropType->Kind == tkClass && GetObjectProp(owner, prop) == obj)
        return NamePath(owner) + "." + prop->Name;
  return obj->ClassName();
}

// --- editor windows ---------------------------------------------------------------------

const std::vector<TCustomForm*>& DesignSession::Windows() {
  std::vector<TCustomForm*> present;
  for (int i = 0; Application && i < Application->ComponentCount(); ++i) {
    auto* w = ObjectAs<TDesignWindow>(Application->Components(i));
    if (w && w->Visible() && !w->Releasing()) present.push_back(w);
  }
  std::vector<TCustomForm*> order;
  for (TCustomForm* w : FWindows)
    if (std::find(present.begin(), present.end(), w) != present.end()) order.push_back(w);
  for (TCustomForm* w : present)
    if (std::find(order.begin(), order.end(), w) == order.end()) {
      order.push_back(w);
      FFront = w;  // a window opens in front
    }
  FWindows = std::move(order);
  // The events since the last look, as far as the desktop still keeps them.
  const auto& events = FIde.desktop().Events();
  const std::uint64_t first = FIde.desktop().EventCount() - events.size();
  for (std::size_t i = FEventsSeen > first ? FEventsSeen - first : 0; i < events.size(); ++i)
    if (events[i].What == DesktopEvent::Foreground)
      for (TCustomForm* w : FWindows)
        if (w->Handle() == events[i].Window) FFront = w;
  FEventsSeen = FIde.desktop().EventCount();
  if (std::find(FWindows.begin(), FWindows.end(), FFront) == FWindows.end())
    FFront = FWindows.empty() ? nullptr : FWindows.back();
  return FWindows;
}

TCustomForm* DesignSession::Window(const std::string& collection) {
  const auto& windows = Windows();
  if (collection.empty()) {
    if (!FFront) throw GestureError("no editor window is open");
    return FFront;
  }
  TPersistent* target = Resolve(collection);
  for (TCustomForm* w : windows)
    if (EditedCollection(w) == target) return w;
  throw GestureError("no editor window is open on " + collection);
}

namespace {

TListView* FindList(TCustomForm* window) {
  for (int i = 0; i < window->ComponentCount(); ++i)
    if (auto* list = ObjectAs<TListView>(window->Components(i))) return list;
  return nullptr;
}

// The editor window's actions the tool-bar gestures press.
struct ButtonAction {
  GestureKind Kind;
  const char* Action;
};
constexpr ButtonAction kButtonActions[] = {
    {GestureKind::EditorAdd, "ActionNewItem"},
    {GestureKind::EditorDelete, "ActionDeleteItem"},
    {GestureKind::EditorUp, "ActionUpItem"},
    {GestureKind::EditorDown, "ActionDownItem"},
};

const char* ActionOf(GestureKind kind) {
  for (const ButtonAction& b : kButtonActions)
    if (b.Kind == kind) return b.Action;
  return "";
}

// The window's tool bar, left to right, from its own buttons and their actions.
std::vector<ToolButtonState> ToolButtons(TCustomForm* window) {
  std::vector<ToolButtonState> out;
  TToolBar* bar = nullptr;
  for (int i = 0; i < window->ComponentCount() && !bar; ++i)
    bar = ObjectAs<TToolBar>(window->Components(i));
  if (!bar) return out;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    TToolButton* b = bar->Buttons(i);
    ToolButtonState s;
    if (b->IsSeparator()) {
      s.Separator = true;
      out.push_back(std::move(s));
      continue;
    }
    s.Caption = b->Caption();
    s.Hint = b->Hint();
    TCustomAction* action = b->Action();
    if (s.Hint.empty() && action) s.Hint = action->Hint();
    s.ImageIndex = b->ImageIndex();
    s.Enabled = b->Enabled();
    if (action)
      for (const ButtonAction& a : kButtonActions)
        if (action->Name() == a.Action) s.Gesture = SpecOf(a.Kind).Wire;
    out.push_back(std::move(s));
  }
  return out;
}

std::string StatusOf(TCustomForm* window) {
  for (int i = 0; i < window->ComponentCount(); ++i)
    if (auto* bar = ObjectAs<TStatusBar>(window->Components(i)))
      return bar->Panels()->Count() > 0 ? bar->Panels()->Items(0)->Text() : bar->SimpleText();
  return {};
}

}  // namespace

TListView* DesignSession::ListOf(TCustomForm* window) const {
  if (TListView* list = FindList(window)) return list;
  throw GestureError("the editor window has no list");
}

// Clicks the tool button of one of the window's actions.
void DesignSession::Press(TCustomForm* window, const char* actionName) {
  auto* action = ObjectAs<TCustomAction>(window->FindComponent(actionName));
  if (!action) throw GestureError(std::string("the editor window has no ") + actionName);
  if (!action->Enabled())
    throw GestureError("the editor's button \"" + action->Caption() +
                       "\" is disabled (no row is selected)");
  action->Execute();
}

// As a person selects rows: a click on one row, the rows of a range at once, Ctrl+A for all.
void DesignSession::SelectRows(TCustomForm* window, const RowSelection& rows) {
  TListView* list = ListOf(window);
  const int count = list->Items()->Count();
  for (const RowRange& r : rows.Ranges)
    for (int row : {r.First, r.Last})
      if (row < 0 || row >= count)
        throw GestureError("row " + IntToStr(row) + " does not exist: the list has " +
                           IntToStr(count) + (count == 1 ? " row" : " rows"));
  if (rows.All) {
    if (count > 0) list->SelectAll();
    return;
  }
  if (rows.Ranges.empty()) {
    list->ClearSelection();
    return;
  }
  std::vector<int> picked;
  std::size_t rowsGiven = 0;
  for (const RowRange& r : rows.Ranges)
    rowsGiven += static_cast<std::size_t>(std::abs(r.Last - r.First)) + 1;
  picked.reserve(std::min(rowsGiven, static_cast<std::size_t>(count)));
  std::vector<bool> taken(static_cast<std::size_t>(count), false);
  for (const RowRange& r : rows.Ranges)
    for (int row = std::min(r.First, r.Last); row <= std::max(r.First, r.Last); ++row)
      if (!taken[static_cast<std::size_t>(row)]) {
        taken[static_cast<std::size_t>(row)] = true;
        picked.push_back(row);
      }
  PickRows(list, picked);
}

// One row is a click; several are the rows selected at once, as Ctrl+A selects them, so the
// window hands the designer the whole selection once rather than once per row.
void DesignSession::PickRows(TListView* list, const std::vector<int>& rows) {
  if (rows.size() == 1)
    list->SetSelected(list->Items()->Item(rows.front()));
  else if (!rows.empty())
    list->SelectRows(rows);
}

// --- state --------------------------------------------------------------------------------

DesignSession::SelectionKey DesignSession::CurrentSelectionKey() const {
  return {FDesigner, FDesigner->Selection(), FDesigner->SelectionChanges(),
          FDesigner->ModifiedCalls(), FDesigner->Notifications()};
}

// Compared in place: a selection of many items is not copied to be compared.
bool DesignSession::SelectionStands(const SelectionKey& key) const {
  return key.Designer == FDesigner && key.SelectionChanges == FDesigner->SelectionChanges() &&
         key.Edits == FDesigner->ModifiedCalls() &&
         key.Notifications == FDesigner->Notifications() && key.Selected == FDesigner->Selection();
}

namespace {

bool SameSelection(const SelectionRecord& a, const SelectionRecord& b) {
  return std::equal(a.Entries.begin(), a.Entries.end(), b.Entries.begin(), b.Entries.end(),
                    [](const SelectionRecord::Entry& x, const SelectionRecord::Entry& y) {
                      return x.Path == y.Path && x.Items == y.Items;
                    });
}

// A new change of that kind at the end of out, for its fields to be filled.
Change& Add(std::vector<Change>& out, ChangeKind kind) {
  out.emplace_back();
  out.back().Kind = kind;
  return out.back();
}

}  // namespace

std::shared_ptr<const SelectionRecord> DesignSession::TakeSelection() {
  if (!FSelection || !SelectionStands(FSelectionKey)) {
    FSelection = std::make_shared<const SelectionRecord>(KeepSelection());
    FSelectionKey = CurrentSelectionKey();
  }
  return FSelection;
}

std::shared_ptr<const std::vector<InspectorRowState>> DesignSession::TakeInspector() {
  const std::uint64_t expansions = FIde.inspector().ExpansionChanges();
  if (!FInspector || !SelectionStands(FInspectorKey) || FInspectorExpansions != expansions) {
    const std::shared_ptr<const SelectionRecord> selection = TakeSelection();
    const auto kept = std::find_if(FRowsAt.begin(), FRowsAt.end(), [&](const RowsAtPlace& r) {
      return r.Done == FDone && r.Expansions == expansions &&
             (r.Selection == selection || SameSelection(*r.Selection, *selection));
    });
    if (kept != FRowsAt.end()) {
      FInspector = kept->Rows;
    } else {
      FInspector = std::make_shared<const std::vector<InspectorRowState>>(InspectorRows());
      std::erase_if(FRowsAt, [&](const RowsAtPlace& r) { return r.Done == FDone; });
      if (FRowsAt.size() >= kPlacesKept) FRowsAt.erase(FRowsAt.begin());
      FRowsAt.push_back({FDone, selection, expansions, FInspector});
    }
    FInspectorKey = CurrentSelectionKey();
    FInspectorExpansions = expansions;
  }
  return FInspector;
}

DesignSession::HistoryMark DesignSession::Mark() const {
  HistoryMark m{FDone, FSteps.size(), 0, 0};
  if (FDesigner) {
    m.Edits = FDesigner->ModifiedCalls();
    m.Notifications = FDesigner->Notifications();
  }
  return m;
}

void DesignSession::KeepPlaces(const HistoryMark& before, GestureKind kind) {
  const HistoryMark now = Mark();
  if (kind == GestureKind::Undo || kind == GestureKind::Redo) {
    if (now.Steps != before.Steps) FRowsAt.clear();
    return;
  }
  if (now.Done == before.Done + 1 && now.Steps == now.Done) {
    // A new step: the places from it on are new (the steps undone before it are gone).
    std::erase_if(FRowsAt, [&](const RowsAtPlace& r) { return r.Done >= now.Done; });
    return;
  }
  if (now.Done != before.Done || now.Steps != before.Steps || now.Edits != before.Edits ||
      now.Notifications != before.Notifications)
    FRowsAt.clear();
}

std::shared_ptr<const DesignSession::ListRows> DesignSession::TakeRows(TCustomForm* window) {
  TListView* list = FindList(window);
  if (!list) return std::make_shared<const ListRows>();
  TListItems* items = list->Items();
  const ListRowsKey key{window, list, list->Handle(), list->PaintRequests(), items->Count()};
  auto at = std::find_if(FListRows.begin(), FListRows.end(),
                         [&](const auto& entry) { return entry.first.Window == window; });
  if (at != FListRows.end() && at->first == key) return at->second;
  auto rows = std::make_shared<ListRows>();
  const int n = items->Count();
  // Room for as many bytes a row as the rows taken last had (a refill mostly keeps them).
  std::size_t bytes = static_cast<std::size_t>(n) * 16;
  if (at != FListRows.end() && !at->second->Rows.empty())
    bytes = at->second->Rows.Bytes() / at->second->Rows.size() * static_cast<std::size_t>(n) +
            static_cast<std::size_t>(n);
  rows->Rows.Reserve(static_cast<std::size_t>(n), bytes);
  for (int i = 0; i < n; ++i) {
    TListItem* item = items->Item(i);
    rows->Rows.Add(item->Caption());
    if (item->Selected()) rows->Selected.push_back(i);
  }
  // Rows taken while the list is between BeginUpdate and EndUpdate may change without a
  // repaint request until it ends: they are not kept.
  if (items->UpdateCount() > 0) return rows;
  if (at == FListRows.end()) {
    FListRows.emplace_back(key, rows);
  } else {
    *at = {key, rows};
  }
  return rows;
}

DesignSession::Snapshot DesignSession::Take() {
  Snapshot s;
  s.Open = FDesigner != nullptr;
  s.Modified = IsModified();
  if (FDesigner) {
    TCustomForm* root = FDesigner->Root();
    // Taken again only after a component came or went, or after an edit (a rename, a new
    // parent, a move): a gesture that changes none of them pays nothing for the components.
    const ComponentsKey key{root, FDesigner->Notifications(), FDesigner->ModifiedCalls()};
    if (!FComponents || !(FComponentsKey == key)) {
      auto list = std::make_shared<std::vector<ComponentState>>();
      list->reserve(static_cast<std::size_t>(root->ComponentCount()) + 1);
      list->push_back({root->Name(), FFormClass, "", GeometryOf(root)});
      for (int i = 0; i < root->ComponentCount(); ++i) {
        TComponent* c = root->Components(i);
        auto* control = ObjectAs<TControl>(c);
        auto* standIn = ObjectAs<TUnknownComponent>(c);
        list->push_back({c->Name(), standIn ? standIn->FileClassName() : c->ClassName(),
                         control && control->Parent() ? control->Parent()->Name() : std::string(),
                         GeometryOf(c)});
      }
      FComponents = std::move(list);
      FComponentsKey = key;
    }
    s.Components = FComponents;
    s.Selection = TakeSelection();
    s.Inspector = TakeInspector();
    s.ModalEdits = FDesigner->ModalEdits().size();
  } else {
    FSelection.reset();
    FInspector.reset();
  }
  const std::vector<TCustomForm*>& windows = Windows();
  // Windows that closed are forgotten, so that another one made where one was starts anew.
  std::erase_if(FListRows, [&](const auto& entry) {
    return std::find(windows.begin(), windows.end(), entry.first.Window) == windows.end();
  });
  for (TCustomForm* w : windows)
    s.Windows.push_back(
        {w, NamePath(EditedCollection(w)), w->Caption(), StatusOf(w), ToolButtons(w), TakeRows(w)});
  s.Front = FFront;
  return s;
}

void DesignSession::DrawWindows(const std::function<void(const WindowView&)>& draw) {
  if (FDesigner) draw({"form", FDesigner->Root()->Name(), FDesigner->Root(), nullptr});
  draw({"inspector", "Inspector", nullptr, &FIde.inspector()});
  // A copy: the list follows the desktop, and a drawing routine must not see it move.
  const std::vector<TCustomForm*> windows = Windows();
  for (TCustomForm* w : windows) draw({"editor", NamePath(EditedCollection(w)), w, nullptr});
}

DesignState DesignSession::State() {
  Snapshot s = Take();
  DesignState d;
  d.File = FFile.string();
  d.Form = !s.Components || s.Components->empty() ? std::string() : s.Components->front().Name;
  d.FormClass = FFormClass;
  d.DesignedOn = FDesignedOn;
  d.Open = s.Open;
  d.Modified = s.Modified;
  d.UndoSteps = UndoSteps();
  d.RedoSteps = RedoSteps();
  if (s.Components) d.Components = *s.Components;
  if (s.Selection) d.Selection = s.Selection->Paths();
  d.Grid = {kDesignGrid.Step, kDesignGrid.Show, kDesignGrid.Snap};
  if (s.Inspector) d.Inspector = *s.Inspector;
  for (auto& w : s.Windows)
    d.Editors.push_back({std::move(w.Collection), std::move(w.Caption), std::move(w.Buttons),
                         w.List->Rows.Strings(), w.List->Selected, std::move(w.Status),
                         w.Form == s.Front});
  return d;
}

DesignState DesignSession::FreshState() {
  FComponents.reset();
  FSelection.reset();
  FInspector.reset();
  // The rows kept for this place too: taken anew, and kept in their stead.
  std::erase_if(FRowsAt, [&](const RowsAtPlace& r) { return r.Done == FDone; });
  FListRows.clear();
  return State();
}

// A window's rows as a change carries them, made from the rows taken when first read (their
// number told at once), and its selected rows, shared with those taken.
SharedList<std::string> DesignSession::RowsOf(const std::shared_ptr<const ListRows>& list) {
  return SharedList<std::string>::Made([list] { return list->Rows.Strings(); }, list->Rows.size());
}

SharedList<int> DesignSession::SelectedOf(const std::shared_ptr<const ListRows>& list) {
  return SharedList(std::shared_ptr<const std::vector<int>>(list, &list->Selected));
}

std::vector<Change> DesignSession::Compare(const Snapshot& before, const Snapshot& after) const {
  std::vector<Change> out;
  // The components of both lists in creation order: they share a first part (usually all
  // of it), and only what follows is looked up by name, so a gesture pays for the
  // components it added, removed or moved, not for every pair of components.
  static const std::vector<ComponentState> kNone;
  const std::vector<ComponentState>& was = before.Components ? *before.Components : kNone;
  const std::vector<ComponentState>& now = after.Components ? *after.Components : kNone;
  const bool shared = before.Components == after.Components;
  auto bounds = [&](const ComponentState& b, const ComponentState& a) {
    if (b.Bounds == a.Bounds) return;
    Change& c = Add(out, ChangeKind::Bounds);
    c.Subject = a.Name;
    c.Bounds = a.Bounds;
    c.OldBounds = b.Bounds;
  };
  std::size_t same = shared ? was.size() : std::min(was.size(), now.size());
  for (std::size_t i = 0; !shared && i < same; ++i)
    if (was[i].Name != now[i].Name) {
      same = i;
      break;
    }
  if (after.Open) {
    if (!shared)
      for (std::size_t i = 0; i < same; ++i) bounds(was[i], now[i]);
    if (same < was.size() || same < now.size()) {
      const std::size_t from = std::max<std::size_t>(same, 1);
      std::unordered_map<std::string_view, const ComponentState*> wasByName, nowByName;
      for (std::size_t i = from; i < was.size(); ++i) wasByName.emplace(was[i].Name, &was[i]);
      for (std::size_t i = from; i < now.size(); ++i) nowByName.emplace(now[i].Name, &now[i]);
      for (std::size_t i = from; i < now.size(); ++i) {
        const auto b = wasByName.find(now[i].Name);
        if (b != wasByName.end()) {
          bounds(*b->second, now[i]);
          continue;
        }
        Change& c = Add(out, ChangeKind::ComponentAdded);
        c.Subject = now[i].Name;
        c.Value = now[i].Class;
        c.Parent = now[i].Parent;
      }
      for (std::size_t i = from; i < was.size(); ++i)
        if (!nowByName.contains(was[i].Name))
          Add(out, ChangeKind::ComponentRemoved).Subject = was[i].Name;
    }
  }
  if (before.Open && !after.Open) Add(out, ChangeKind::DesignerClosed);

  static const SelectionRecord kNoSelection;
  static const std::vector<InspectorRowState> kNoRows;
  const SelectionRecord& selectedBefore = before.Selection ? *before.Selection : kNoSelection;
  const SelectionRecord& selectedAfter = after.Selection ? *after.Selection : kNoSelection;
  const bool selectionChanged =
      before.Selection != after.Selection && !SameSelection(selectedBefore, selectedAfter);
  // The names of a selection of many items are many strings: made when a front reads them,
  // from the record taken now, which stays as it is.
  if (selectionChanged) {
    Change& c = Add(out, ChangeKind::Selection);
    if (after.Selection)
      c.Items = SharedList<std::string>::Made([kept = after.Selection] { return kept->Paths(); });
  }
  const auto& rowsBefore = before.Inspector ? *before.Inspector : kNoRows;
  const auto& rowsAfter = after.Inspector ? *after.Inspector : kNoRows;
  if (selectionChanged || rowsAfter.size() != rowsBefore.size()) {
    if (after.Open) Add(out, ChangeKind::Inspector).Inspector = SharedList(after.Inspector);
  } else if (before.Inspector != after.Inspector) {
    for (std::size_t i = 0; i < rowsAfter.size(); ++i)
      if (rowsAfter[i].Value != rowsBefore[i].Value) {
        Change& c = Add(out, ChangeKind::Property);
        c.Subject = rowsAfter[i].Name;
        c.Value = rowsAfter[i].Value;
        c.Old = rowsBefore[i].Value;
      }
  }

  if (after.Open && after.ModalEdits > before.ModalEdits) {
    std::string keys;
    const auto& edits = FDesigner->ModalEdits();
    for (std::size_t i = before.ModalEdits; i < edits.size(); ++i) keys += edits[i].Key;
    Add(out, ChangeKind::ModalEdit).Value = keys;
  }

  auto find = [](const std::vector<Snapshot::Window>& list, TCustomForm* w) {
    return std::find_if(list.begin(), list.end(), [&](const auto& x) { return x.Form == w; });
  };
  for (const auto& b : before.Windows)
    if (find(after.Windows, b.Form) == after.Windows.end())
      Add(out, ChangeKind::EditorClosed).Subject = b.Collection;
  for (const auto& a : after.Windows) {
    const auto b = find(before.Windows, a.Form);
    const std::string& name = a.Collection;
    if (b == before.Windows.end()) {
      Change& c = Add(out, ChangeKind::EditorOpened);
      c.Subject = name;
      c.Value = a.Status;
      c.Caption = a.Caption;
      c.Items = RowsOf(a.List);
      c.Rows = SelectedOf(a.List);
      c.Buttons = a.Buttons;
      continue;
    }
    const bool sameList = a.List == b->List;
    if (!sameList && a.List->Rows != b->List->Rows) {
      Change& c = Add(out, ChangeKind::EditorRows);
      c.Subject = name;
      c.Items = RowsOf(a.List);
      // Told row by row when a front asks, from the two lists as taken, which stay as they are.
      c.RowEdits = SharedList<RowEdit>::Made(
          [was = b->List, now = a.List] { return RowEditsBetween(was->Rows, now->Rows); });
    }
    if (!sameList && a.List->Selected != b->List->Selected) {
      Change& c = Add(out, ChangeKind::EditorSelection);
      c.Subject = name;
      c.Rows = SelectedOf(a.List);
    }
    if (a.Buttons != b->Buttons) {
      Change& c = Add(out, ChangeKind::EditorButtons);
      c.Subject = name;
      c.Buttons = a.Buttons;
    }
    if (a.Status != b->Status) {
      Change& c = Add(out, ChangeKind::EditorStatus);
      c.Subject = name;
      c.Value = a.Status;
      c.Old = b->Status;
    }
  }
  if (after.Front && after.Front != before.Front &&
      find(before.Windows, after.Front) != before.Windows.end())
    Add(out, ChangeKind::Foreground).Subject = find(after.Windows, after.Front)->Collection;
  if (after.Modified != before.Modified)
    Add(out, ChangeKind::Modified).Value = after.Modified ? "true" : "false";
  return out;
}

// --- gestures -----------------------------------------------------------------------------

// A step tells the values that changed by comparing the rows the inspector shows; a row
// under a collapsed one is not among them, so what setting it changed is told here.
void DesignSession::SetRow(const std::string& path, const std::string& text, StepResult& result) {
  Inspector& inspector = FIde.inspector();
  bool shown = path.find('.') == std::string::npos;  // a row of depth 0 always is
  if (!shown)
    for (const InspectorRow& row : inspector.Rows())
      if (SameText(row.Name, path)) {
        shown = true;
        break;
      }
  const std::string was = shown ? std::string() : inspector.Value(path);
  inspector.SetValue(path, text);
  if (shown) return;
  Change c;
  c.Kind = ChangeKind::Property;
  c.Subject = path;
  c.Value = inspector.Value(path);
  c.Old = was;
  if (c.Value != c.Old) result.Changes.push_back(std::move(c));
}

StepResult DesignSession::Run(const Gesture& gesture) {
  StepResult result;
  result.Done = gesture;
  Snapshot before, after;
  try {
    before = Take();
    FDoubleClickFrom.reset();
    if (gesture.Kind == GestureKind::DoubleClick && FDesigner)
      FDoubleClickFrom = DesignerCounts{FDesigner->ModifiedCalls(), FDesigner->Notifications()};
    const HistoryMark mark = Mark();
    Capture capture = Begin(gesture);
    try {
      Perform(gesture, result);
      FIde.desktop().ProcessMessages();
      Finish(capture);
    } catch (...) {
      FRowsAt.clear();
      throw;
    }
    KeepPlaces(mark, gesture.Kind);
    if (gesture.Kind == GestureKind::Undo || gesture.Kind == GestureKind::Redo) MarkModified();
    after = Take();
  } catch (const GestureError&) {
    FIde.desktop().ProcessMessages();
    throw;
  } catch (const SaveError& e) {
    throw GestureError(e.what());
  } catch (const Exception& e) {
    FIde.desktop().ProcessMessages();
    throw PackageError(Demangled(typeid(e)), e.Message());
  } catch (const std::exception& e) {
    FIde.desktop().ProcessMessages();
    throw PackageError(Demangled(typeid(e)), e.what());
  }
  std::vector<Change> changes = Compare(before, after);
  result.Changes.insert(result.Changes.end(), std::make_move_iterator(changes.begin()),
                        std::make_move_iterator(changes.end()));
  if (gesture.Kind == GestureKind::Show) result.State = State();
  return result;
}

bool DesignSession::UntouchedByDoubleClick() const {
  return FDoubleClickFrom && FDesigner &&
         *FDoubleClickFrom ==
             DesignerCounts{FDesigner->ModifiedCalls(), FDesigner->Notifications()};
}

void DesignSession::Perform(const Gesture& g, StepResult& result) {
  auto one = [&](const char* what) -> const std::string& {
    if (g.Names.size() != 1) throw GestureError(std::string(what) + " takes one name");
    return g.Names.front();
  };
  auto property = [&]() -> const std::string& {
    Designer();
    if (FIde.inspector().Shows(g.Property)) return g.Property;
    std::vector<std::string> selection;
    for (TPersistent* p : FDesigner->Selection()) selection.push_back(NamePath(p));
    throw GestureError(
        "the inspector shows no property '" + g.Property + "'" +
        (selection.empty() ? std::string(" (nothing is selected)") : " for " + Joined(selection)));
  };
  switch (g.Kind) {
    case GestureKind::Drop:
      Drop(g);
      return;
    case GestureKind::Move:
    case GestureKind::Size:
    case GestureKind::Bounds:
      PlaceAll(g);
      return;
    case GestureKind::Select: {
      if (g.Names.empty()) throw GestureError("select takes one or more names");
      IntfPtr<IDesignerSelections> list = CreateSelectionList();
      for (const std::string& path : g.Names) list->Add(Resolve(path));
      Designer().SetSelections(list.get());
      return;
    }
    case GestureKind::DoubleClick:
      FIde.designers().DoubleClick(Designer(), ResolveComponent(one("dblclick")));
      return;
    case GestureKind::Delete: {
      if (g.Names.empty()) throw GestureError("delete takes one or more names");
      // Every name is resolved before the first component goes.
      std::vector<TComponent*> doomed;
      for (const std::string& name : g.Names) {
        TComponent* component = ResolveComponent(name);
        if (component == Root()) throw GestureError("the form itself cannot be deleted");
        if (std::find(doomed.begin(), doomed.end(), component) == doomed.end())
          doomed.push_back(component);
      }
      // A control another named one holds goes with that one.
      auto holds = [](TComponent* outer, TComponent* inner) {
        auto* control = ObjectAs<TControl>(inner);
        for (TWinControl* p = control ? control->Parent() : nullptr; p; p = p->Parent())
          if (p == outer) return true;
        return false;
      };
      for (TComponent* c : doomed) {
        const bool held = std::any_of(doomed.begin(), doomed.end(),
                                      [&](TComponent* other) { return holds(other, c); });
        if (!held) DeleteWithControls(c);
      }
      return;
    }
    case GestureKind::Copy:
    case GestureKind::Cut: {
      const std::vector<TComponent*> picked =
          SelectedComponents(g.Kind == GestureKind::Copy ? "copy" : "cut");
      KeepCopied(CopyText(picked), g.Text);
      if (g.Kind == GestureKind::Cut)
        for (TComponent* c : picked) DeleteWithControls(c);
      return;
    }
    case GestureKind::Paste: {
      Designer();
      Paste(TextToPaste(g.Text, "components"), g.Parent, g.Text);
      return;
    }
    case GestureKind::CloseDesigner: {
      FormDesigner& designer = Designer();
      FClosedModified = designer.IsModified();
      designer.SetMethods(nullptr);
      FIde.inspector().SetDesigner(nullptr);
      FDesigner = nullptr;
      FIde.designers().Close(designer);
      FSteps.clear();
      FDone = 0;
      FSavedAt.reset();
      return;
    }
    case GestureKind::Inspect:
      Designer();
      result.Rows = *TakeInspector();
      return;
    case GestureKind::Set: {
      if (SameText(g.Property, "Name")) {
        Rename(g.Text);
        return;
      }
      if (Designer(), FIde.inspector().TakesNewProperty(g.Property)) {
        FIde.inspector().SetValue(g.Property, g.Text);
        return;
      }
      const std::string& name = property();
      if (FIde.inspector().Attributes(name).Contains(paReadOnly))
        throw GestureError("property " + name + " is read-only");
      SetRow(name, g.Text, result);
      return;
    }
    case GestureKind::Values:
      result.Values = FIde.inspector().Values(property());
      return;
    case GestureKind::Pick: {
      const std::string& name = property();
      result.Values = FIde.inspector().Values(name);
      if (result.Values.empty())
        throw GestureError("property " + name + " has no drop-down values");
      if (std::find(result.Values.begin(), result.Values.end(), g.Text) == result.Values.end())
        throw GestureError("'" + g.Text + "' is not among the drop-down values of " + name + " (" +
                           Joined(result.Values) + ")");
      SetRow(name, g.Text, result);
      return;
    }
    case GestureKind::Expand:
    case GestureKind::Collapse: {
      const std::string& name = property();
      if (!FIde.inspector().Attributes(name).Contains(paSubProperties))
        throw GestureError("property " + name + " has no sub-properties");
      if (g.Kind == GestureKind::Expand)
        FIde.inspector().Expand(name);
      else
        FIde.inspector().Collapse(name);
      return;
    }
    case GestureKind::Ellipsis: {
      const std::string& name = property();
      if (!FIde.inspector().Attributes(name).Contains(paDialog))
        throw GestureError("property " + name + " has no ellipsis button");
      FIde.inspector().Edit(name);
      return;
    }
    case GestureKind::EditorAdd:
    case GestureKind::EditorDelete:
    case GestureKind::EditorUp:
    case GestureKind::EditorDown:
      Press(Window(g.Window), ActionOf(g.Kind));
      return;
    case GestureKind::EditorSelect:
      SelectRows(Window(g.Window), g.Rows);
      return;
    case GestureKind::EditorKey: {
      TCustomForm* window = Window(g.Window);
      const auto [key, shift] = ParseKey(g.Text);
      FIde.designers().PressKey(ListOf(window), key, shift);
      // Ctrl+A is the list's own: every row selected at once, as in the page.
      if (key == 'A' && shift.Contains(ssCtrl) && !shift.Contains(ssAlt) &&
          !shift.Contains(ssShift))
        SelectRows(window, RowSelection{true, {}});
      return;
    }
    case GestureKind::EditorType:
      FIde.designers().TypeInto(ListOf(Window(g.Window)), g.Text);
      return;
    case GestureKind::EditorClose:
      Window(g.Window)->Close();
      return;
    case GestureKind::EditorCopy:
    case GestureKind::EditorPaste:
    case GestureKind::EditorDuplicate:
    case GestureKind::EditorMoveUp:
    case GestureKind::EditorMoveDown:
      EditorItems(g);
      return;
    case GestureKind::Show:
      return;
    case GestureKind::Save:
      Save(g.Text.empty() ? FFile : fs::path(g.Text), result);
      return;
    case GestureKind::Undo:
      Designer();
      if (FDone == 0) throw GestureError("nothing to undo");
      Replay(FSteps[FDone - 1], false);
      --FDone;
      return;
    case GestureKind::Redo:
      Designer();
      if (FDone == FSteps.size()) throw GestureError("nothing to redo");
      Replay(FSteps[FDone], true);
      ++FDone;
      return;
  }
}

// --- where components are -------------------------------------------------------------

namespace {

std::string NameOf(TComponent* c) {
  return c->Name().empty() ? c->ClassName() : c->Name();
}

// Whether dropped controls go into it: the form and the stand-ins of controls the host does
// not know (panels, group boxes); the known controls (list views, tool bars) hold only their
// own parts.
bool HoldsControls(TWinControl* control, TCustomForm* root) {
  return control == root || ObjectAs<TUnknownComponent>(control);
}

// The client-area offset of control's parent chain from the form's client area.
TPoint FormOffset(TControl* control, TCustomForm* root) {
  TPoint at{0, 0};
  for (TWinControl* p = control ? control->Parent() : nullptr; p && p != root; p = p->Parent()) {
    const Geometry g = GeometryOf(p);
    at.X += g.Left;
    at.Y += g.Top;
  }
  return at;
}

}  // namespace

// The innermost windowed control holding controls under a point of the form's client area,
// the controls last in their parent's list (those drawn on top) first.
TWinControl* DesignSession::ContainerAt(const GesturePoint& at) const {
  TWinControl* container = Root();
  TPoint p{at.X, at.Y};
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (int i = container->ControlCount() - 1; i >= 0; --i) {
      auto* child = ObjectAs<TWinControl>(container->Controls(i));
      if (!child || !child->Visible() || !HoldsControls(child, Root())) continue;
      const Geometry g = GeometryOf(child);
      if (p.X >= g.Left && p.X < g.Left + g.Width && p.Y >= g.Top && p.Y < g.Top + g.Height) {
        p.X -= g.Left;
        p.Y -= g.Top;
        container = child;
        deeper = true;
        break;
      }
    }
  }
  return container;
}

void DesignSession::Drop(const Gesture& g) {
  if (g.Names.size() != 1) throw GestureError("drop takes one class");
  TClass cls = PaletteClass(g.Names.front());
  TCustomForm* root = Root();
  const bool visual = cls->InheritsFrom(ClassOf<TControl>());
  TWinControl* parent = nullptr;
  if (!g.Parent.empty()) {
    TComponent* target = ResolveComponent(g.Parent);
    parent = ObjectAs<TWinControl>(target);
    if (!parent)
      throw GestureError(g.Parent + " is not a windowed control and cannot hold a " + cls->Name);
    if (!visual)
      throw GestureError(std::string("a ") + cls->Name + " is not a control and cannot go onto " +
                         g.Parent);
  } else if (g.At && visual) {
    parent = ContainerAt(*g.At);
  }
  // The IDE names a dropped component after its class, without the T, numbered from 1.
  std::string base = cls->Name;
  if (base.size() > 1 && (base[0] == 'T' || base[0] == 't')) base.erase(0, 1);
  std::string name;
  for (int n = 1;; ++n) {
    name = base + IntToStr(n);
    if (!root->FindComponent(name) && !SameText(root->Name(), name)) break;
  }
  TComponent* component = FDesigner->AddComponent(cls, name);
  auto* control = ObjectAs<TControl>(component);
  if (parent && parent != root) control->SetParent(parent);
  if (g.At) {
    // Given on a parent, the point is in its client area; else in the form's.
    TPoint at{g.At->X, g.At->Y};
    if (control && g.Parent.empty()) {
      const TPoint offset = FormOffset(control, root);
      at.X -= offset.X;
      at.Y -= offset.Y;
    }
    if (control && control->Align() == alNone)
      control->SetBounds(at.X, at.Y, control->Width(), control->Height());
    else if (!control)
      SetDesignPosition(component, at);
  }
  AddToUnit(component);
  FDesigner->SelectComponent(component);
}

// As the IDE's designer moves a component: a control's Left and Top in its parent, unless
// its alignment decides them (an alTop control keeps its Left, an alLeft one its Top, an
// alClient one cannot move at all); a non-visual component's place on the form.
void DesignSession::CheckMovable(TComponent* component) {
  if (component == Root()) throw GestureError("the form itself is not moved on the form");
  const Geometry g = GeometryOf(component);
  if (g.Visual && g.Align == "alClient")
    throw GestureError(NameOf(component) + " is aligned alClient and fills its parent: it " +
                       "cannot be moved (set Align to alNone first)");
}

namespace {

// Where a move to `to` puts a component: an alTop or alBottom control keeps its Left, an
// alLeft or alRight one its Top.
Geometry MovedTo(Geometry g, const GesturePoint& to) {
  if (!g.Visual || (g.Align != "alTop" && g.Align != "alBottom")) g.Left = to.X;
  if (!g.Visual || (g.Align != "alLeft" && g.Align != "alRight")) g.Top = to.Y;
  return g;
}

// The size a control takes when sized to extent: an alTop or alBottom control keeps its
// Width, an alLeft or alRight one its Height.
Geometry SizedTo(Geometry g, const GesturePoint& extent) {
  if (g.Align != "alTop" && g.Align != "alBottom") g.Width = extent.X;
  if (g.Align != "alLeft" && g.Align != "alRight") g.Height = extent.Y;
  return g;
}

// The properties of a stand-in's file text a new place sets: Left and Top, a control's
// Width and Height too.
std::vector<std::pair<const char*, int>> StandInEdits(const Geometry& was, const Geometry& to) {
  std::vector<std::pair<const char*, int>> edits;
  if (to.Left != was.Left) edits.emplace_back("Left", to.Left);
  if (to.Top != was.Top) edits.emplace_back("Top", to.Top);
  if (to.Visual && to.Width != was.Width) edits.emplace_back("Width", to.Width);
  if (to.Visual && to.Height != was.Height) edits.emplace_back("Height", to.Height);
  return edits;
}

}  // namespace

// As the IDE's designer sizes a control: its Width and Height, unless its alignment decides
// them (an alTop control keeps its Width, an alLeft one its Height, an alClient one both);
// the form by its client area. A non-visual component has no size.
void DesignSession::CheckSizable(TComponent* component, const GesturePoint& extent) {
  const Geometry g = GeometryOf(component);
  if (!g.Visual)
    throw GestureError(NameOf(component) + " is a non-visual component and has no size");
  if (extent.X < 0 || extent.Y < 0)
    throw GestureError(IntToStr(extent.X) + " x " + IntToStr(extent.Y) +
                       " is not a size: width and height are 0 or more");
  if (component != Root() && g.Align == "alClient")
    throw GestureError(NameOf(component) + " is aligned alClient and fills its parent: it " +
                       "cannot be sized (set Align to alNone first)");
}

// A move, a size or both of the components a gesture names, each to its own place or size,
// as one change: every name is resolved and every component checked before the first one
// changes, so one that cannot take its part refuses the whole gesture.
void DesignSession::PlaceAll(const Gesture& g) {
  const std::string verb = SpecOf(g.Kind).Verb;
  const bool moves = g.Kind != GestureKind::Size;
  const bool sizes = g.Kind != GestureKind::Move;
  if (g.Kind == GestureKind::Bounds && g.Names.size() != 1)
    throw GestureError("bounds takes one name");
  if (g.Names.empty()) throw GestureError(verb + " takes one or more names");
  if (moves && (!g.At || g.Places.size() != g.Names.size() - 1))
    throw GestureError(verb + " takes a point to move to for each name");
  if (g.Kind == GestureKind::Size && g.Extents.size() != g.Names.size() - 1)
    throw GestureError("size takes a width and a height for each name");
  struct Placing {
    TComponent* Component;
    Geometry Was;
    Geometry To;
  };
  std::vector<Placing> placings;
  std::vector<TComponent*> named;
  std::optional<GesturePoint> formSize;
  for (std::size_t i = 0; i < g.Names.size(); ++i) {
    TComponent* c = ResolveComponent(g.Names[i]);
    if (std::find(named.begin(), named.end(), c) != named.end())
      throw GestureError(c->Name() + " is named twice in one " + verb);
    named.push_back(c);
    const GesturePoint* at = moves ? (i == 0 ? &*g.At : &g.Places[i - 1]) : nullptr;
    const GesturePoint* extent = sizes ? (i == 0 ? &g.Extent : &g.Extents[i - 1]) : nullptr;
    if (at) CheckMovable(c);
    if (extent) CheckSizable(c, *extent);
    if (c == Root()) {
      formSize = *extent;  // the form is sized, never moved
      continue;
    }
    Placing p{c, GeometryOf(c), {}};
    p.To = p.Was;
    if (at) p.To = MovedTo(p.To, *at);
    if (extent) p.To = SizedTo(p.To, *extent);
    CheckPlace(c, p.Was, p.To);
    placings.push_back(std::move(p));
  }
  for (const Placing& p : placings) Place(p.Component, p.Was, p.To);
  if (formSize) SizeForm(*formSize);
}

// The form's client area: its outer size is what its frame takes more, measured at the
// asked size (a form has a least frame).
void DesignSession::SizeForm(const GesturePoint& extent) {
  auto* form = Root();
  int width = extent.X;
  int height = extent.Y;
  const TRect was = form->BoundsRect();
  form->SetBounds(was.Left, was.Top, width, height);
  width += width - form->ClientWidth();
  height += height - form->ClientHeight();
  form->SetBounds(was.Left, was.Top, was.Right - was.Left, was.Bottom - was.Top);
  if (width == was.Right - was.Left && height == was.Bottom - was.Top) return;
  form->SetBounds(was.Left, was.Top, width, height);
  Designer().Modified();
}

// A stand-in keeps its place in the properties of its file text: each it would take is
// checked before any is set.
void DesignSession::CheckPlace(TComponent* component, const Geometry& was, const Geometry& to) {
  auto* standIn = ObjectAs<TUnknownComponent>(component);
  if (!standIn || to == was) return;
  for (const auto& [name, value] : StandInEdits(was, to))
    standIn->CheckProperty(name, IntToStr(value));
}

// Puts a component where to says: a control by its bounds, a non-visual component by its
// design position, a stand-in by the properties its file keeps (each checked before any is
// set). Nothing happens when it is there already.
void DesignSession::Place(TComponent* component, const Geometry& was, const Geometry& to) {
  if (to == was) return;
  if (auto* standIn = ObjectAs<TUnknownComponent>(component)) {
    CheckPlace(component, was, to);
    const auto edits = StandInEdits(was, to);
    for (const auto& [name, value] : edits) standIn->SetProperty(name, IntToStr(value));
  } else if (auto* control = ObjectAs<TControl>(component)) {
    control->SetBounds(to.Left, to.Top, to.Width, to.Height);
  } else {
    SetDesignPosition(component, {to.Left, to.Top});
  }
  Designer().Modified();
}

// As in the IDE, the controls a component holds go with it, the innermost first.
void DesignSession::DeleteWithControls(TComponent* component) {
  TCustomForm* root = Root();
  std::vector<TComponent*> doomed{component};
  for (std::size_t i = 0; i < doomed.size(); ++i)
    for (int j = 0; j < root->ComponentCount(); ++j) {
      auto* control = ObjectAs<TControl>(root->Components(j));
      if (control && control->Parent() == doomed[i]) doomed.push_back(control);
    }
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
    const std::string name = (*it)->Name();
    FIde.designers().DeleteComponent(Designer(), *it);
    if (FUnit && !name.empty()) FUnit->RemoveField(name);
  }
}

std::vector<TComponent*> DesignSession::SelectedComponents(const char* what) {
  TCustomForm* root = Root();
  std::vector<TComponent*> picked;
  for (TPersistent* p : Designer().Selection()) {
    auto* c = ObjectAs<TComponent>(p);
    if (c && c != root && c->Owner() == root &&
        std::find(picked.begin(), picked.end(), c) == picked.end())
      picked.push_back(c);
  }
  if (picked.empty())
    throw GestureError(std::string("nothing to ") + what + ": select components of the form");
  // A control held by another selected one goes inside that one's text.
  std::vector<TComponent*> outer;
  for (TComponent* c : picked) {
    bool held = false;
    for (TComponent* up = FileParent(c); up && up != root && !held; up = FileParent(up))
      held = std::find(picked.begin(), picked.end(), up) != picked.end();
    if (!held) outer.push_back(c);
  }
  return outer;
}

// The components' object blocks, one after another, each moved to the left edge: what the
// IDE puts on the clipboard.

void DesignSession::KeepCopied(std::string text, const std::string& file) {
  if (file.empty())
    FClipboard = std::move(text);
  else
    WriteFileAtomically(file, text);
}

std::string DesignSession::TextToPaste(const std::string& file, const char* what) const {
  std::string text = FClipboard;
  if (!file.empty()) {
    errno = 0;
    std::optional<std::string> bytes = ReadFileBytes(file);
    if (!bytes)
      throw GestureError("cannot read " + file + ": " +
                         (errno ? std::strerror(errno) : "unknown error"));
    text = std::move(*bytes);
  }
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
    if (file.empty()) throw GestureError("the clipboard is empty");
    std::string message = file;
    message += " holds no ";
    message += what;
    throw GestureError(message);
  }
  return text;
}

std::string DesignSession::CopyText(const std::vector<TComponent*>& components) {
  std::string out;
  for (TComponent* c : components) {
    const std::string text = WriteComponentFragment(Root(), c, FDocument).Text;
    const std::size_t indent = text.find_first_not_of(' ');
    for (std::size_t pos = 0; pos < text.size();) {
      std::size_t end = text.find('\n', pos);
      end = end == std::string::npos ? text.size() : end + 1;
      std::size_t skip = 0;
      while (skip < indent && pos + skip < end && text[pos + skip] == ' ') ++skip;
      out.append(text, pos + skip, end - pos - skip);
      pos = end;
    }
  }
  return out;
}

namespace {

std::string Trimmed(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = line.find_last_not_of(" \t\r\n");
  return std::string(line.substr(first, last - first + 1));
}

bool IsIdentText(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// "object Name: TClass", "inherited Name: TClass [2]", "inline Name: TClass": the keyword's
// end, the name and the class; nullopt for any other line.
struct Header {
  std::size_t NameAt;
  std::string Name;
  std::string Class;
};
std::optional<Header> HeaderOf(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  for (const char* keyword : {"object ", "inherited ", "inline "}) {
    const std::size_t n = std::strlen(keyword);
    if (line.size() <= start + n || !SameText(line.substr(start, n), keyword)) continue;
    const std::size_t nameAt = line.find_first_not_of(' ', start + n);
    const std::size_t colon = line.find(':', nameAt);
    if (nameAt == std::string::npos || colon == std::string::npos) return std::nullopt;
    Header h{nameAt, Trimmed(line.substr(nameAt, colon - nameAt)), {}};
    std::string rest = Trimmed(line.substr(colon + 1));
    h.Class = rest.substr(0, rest.find(' '));
    return h;
  }
  return std::nullopt;
}

// A line that the reader takes for the start of an object.
bool StartsObject(const std::string& trimmed) {
  for (const char* keyword : {"object", "inherited", "inline"}) {
    const std::size_t n = std::strlen(keyword);
    if (trimmed.size() > n && SameText(trimmed.substr(0, n), keyword) &&
        (trimmed[n] == ' ' || trimmed[n] == '\t'))
      return true;
  }
  return false;
}

// The header names the object and its class, an identifier each (the class may be a unit's,
// dotted), followed at most by an inherited object's `[index]`.
bool WholeHeader(const std::string& trimmed, const Header& h) {
  if (!IsIdentText(h.Name) || h.Class.empty()) return false;
  for (std::size_t from = 0;;) {
    const std::size_t dot = h.Class.find('.', from);
    if (!IsIdentText(h.Class.substr(from, dot == std::string::npos ? dot : dot - from)))
      return false;
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  const std::string after = Trimmed(trimmed.substr(trimmed.find(':') + 1));
  const std::string rest = Trimmed(std::string_view(after).substr(h.Class.size()));
  if (rest.empty()) return true;
  return rest.size() > 2 && rest.front() == '[' && rest.back() == ']' &&
         std::all_of(rest.begin() + 1, rest.end() - 1,
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// What the reader names text pasted as, in the places it tells.
constexpr const char* kPastedText = "the pasted text";

// A line of pasted text as the reader is given it: the line of the text it was, and from
// which of its characters on a new name moved the rest by how many.
struct KeptPlace {
  std::size_t Line;
  std::size_t MovedFrom;
  std::ptrdiff_t MovedBy;
};

// The reader's "the pasted text:LINE:COLUMN: what" about a block it was given (its kept
// lines lines, each indented by indent blanks) as "SOURCE:LINE:COLUMN: what" counted in the
// text as handed over; a message without a place names only the source.
std::string PlaceInText(const std::string& message, const std::string& source,
                        const std::vector<KeptPlace>& places,
                        std::pair<std::size_t, std::size_t> lines, std::size_t indent) {
  std::string out = source;
  const std::string prefix = std::string(kPastedText) + ":";
  std::size_t line = 0;
  std::size_t column = 0;
  std::size_t at = prefix.size();
  auto number = [&](std::size_t& to) {
    const std::size_t from = at;
    while (at < message.size() && std::isdigit(static_cast<unsigned char>(message[at])) &&
           at - from < 9)
      to = to * 10 + static_cast<std::size_t>(message[at++] - '0');
    return at > from && at < message.size() && message[at++] == ':';
  };
  if (message.compare(0, prefix.size(), prefix) != 0 || !number(line) || !number(column) ||
      line == 0 || column == 0) {
    out += ": ";
    out += message;
    return out;
  }
  // Line 1 is the block's first kept line; a place past its last one (the end of the
  // block) lies as far past that line in the text.
  const std::size_t k = lines.first + line - 1;
  const KeptPlace& p = places[std::min(k, lines.second)];
  const std::size_t textLine = p.Line + (k > lines.second ? k - lines.second : 0);
  std::size_t index = column - 1 > indent ? column - 1 - indent : 0;
  if (k <= lines.second && index >= p.MovedFrom)
    index = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(index) - p.MovedBy, 0));
  out += ":";
  out += std::to_string(textLine + 1);
  out += ":";
  out += std::to_string(index + 1);
  out += message.substr(at - 1);  // ": what"
  return out;
}

}  // namespace

// Pastes form text: each top object block becomes a component of the form (controls onto
// parent, or the form), named as it was when the form has no component of that name, else
// as the IDE names a new one (LumoListview1 becomes LumoListview2). References among the
// pasted components follow their new names; one to a component the form has stays, one to
// a component it has not goes; events keep their method names.
void DesignSession::Paste(const std::string& text, const std::string& parentName,
                          const std::string& file) {
  TCustomForm* root = Root();
  // A refusal names its place as other file errors do, in the text as it was handed over:
  // the file pasted from, or the pasted text itself (a clipboard's), and the line there.
  const std::string source = file.empty() ? std::string(kPastedText) : file;
  auto notFormText = [&](std::size_t line, const std::string& why) {
    std::string message = source;
    message += ":";
    message += std::to_string(line + 1);
    message += ": what is pasted is not form text: ";
    message += why;
    return GestureError(message);
  };
  TComponent* parent = nullptr;
  if (!parentName.empty()) {
    parent = ObjectAs<TWinControl>(ResolveComponent(parentName));
    if (!parent)
      throw GestureError(parentName +
                         " is not a windowed control and cannot hold "
                         "what is pasted");
  }
  // The lines, and the blocks they make: object headers open one, `end` closes one (as it
  // closes a collection item, which `item` opens).
  std::vector<std::string> lines;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  std::vector<std::pair<std::size_t, std::size_t>> blocks;   // first line, one past the last
  std::vector<std::pair<std::string, std::string>> renamed;  // old name, new name
  auto taken = [&](const std::string& name) {
    if (SameText(name, root->Name()) || root->FindComponent(name)) return true;
    for (const auto& [from, to] : renamed)
      if (SameText(to, name)) return true;
    return false;
  };
  int depth = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string t = Trimmed(lines[i]);
    if (t.empty()) continue;
    if (std::optional<Header> h = HeaderOf(lines[i]); h || StartsObject(t)) {
      // An object's first line holds its name and class and nothing else: the reader would
      // read any more as lines of their own, and a nameless component cannot be pasted.
      if (!h || !WholeHeader(t, *h))
        throw notFormText(i, "'" + t + "' is not a line 'object Name: TClass'");
      if (depth == 0) first = i;
      ++depth;
      if (!h->Name.empty() && IsIdentText(h->Name)) {
        std::string name = h->Name;
        if (taken(name)) {
          std::string base = name;
          while (!base.empty() && std::isdigit(static_cast<unsigned char>(base.back())))
            base.pop_back();
          if (base.empty()) base = name;
          for (int n = 1;; ++n)
            if (!taken(name = base + IntToStr(n))) break;
        }
        renamed.emplace_back(h->Name, name);
      }
    } else if (SameText(t, "item")) {
      if (depth == 0) {
        std::string message = source;
        message += ":";
        message += std::to_string(i + 1);
        message +=
            ": what is pasted is not form text but collection items: paste them in an editor "
            "window (editor paste)";
        throw GestureError(message);
      }
      ++depth;
    } else if (SameText(t, "end") || SameText(t, "end>")) {
      if (depth == 0) throw notFormText(i, "'end' without object");
      if (--depth == 0) blocks.emplace_back(first, i + 1);
    } else if (depth == 0) {
      throw notFormText(i, "'" + t + "' outside any object");
    }
  }
  if (depth != 0 || blocks.empty()) throw notFormText(first, "an object without its 'end'");
  auto newName = [&](const std::string& old) -> const std::string* {
    for (const auto& [from, to] : renamed)
      if (SameText(from, old)) return &to;
    return nullptr;
  };
  // Each line again: headers renamed; `Prop = Name` of a component property of the class
  // of the object it is in follows a renamed component, stays for one of the form, and goes.
  // Each kept line remembers the line of text it is, and where a new name moved the rest of
  // it, so that the reader's places are told in the text as handed over.
  std::vector<std::string> kept;
  std::vector<KeptPlace> places;
  std::vector<TClass> classes;  // of the objects open; null inside collection items
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    KeptPlace place{i, std::string::npos, 0};
    auto rename = [&](std::size_t at, std::size_t size, const std::string& to) {
      line.replace(at, size, to);
      place.MovedFrom = at + to.size();
      place.MovedBy = static_cast<std::ptrdiff_t>(to.size()) - static_cast<std::ptrdiff_t>(size);
    };
    const std::string t = Trimmed(line);
    if (std::optional<Header> h = HeaderOf(line)) {
      if (const std::string* to = newName(h->Name)) rename(h->NameAt, h->Name.size(), *to);
      classes.push_back(GetClass(h->Class));
    } else if (SameText(t, "item")) {
      classes.push_back(nullptr);
    } else if (SameText(t, "end") || SameText(t, "end>")) {
      if (!classes.empty()) classes.pop_back();
    } else if (const std::size_t eq = t.find(" = ");
               eq != std::string::npos && !classes.empty() && classes.back()) {
      const std::string prop = t.substr(0, eq);
      const std::string value = t.substr(eq + 3);
      PPropInfo info = IsIdentText(prop) ? GetPropInfo(classes.back(), prop) : nullptr;
      if (info && info->PropType && info->PropType->Kind == tkClass && IsIdentText(value) &&
          !SameText(value, "nil")) {
        if (const std::string* to = newName(value)) {
          rename(line.find(value, line.find(" = ") + 3), value.size(), *to);
        } else if (!root->FindComponent(value)) {
          continue;  // the component it named is not in this form
        }
      }
    }
    kept.push_back(std::move(line));
    places.push_back(place);
  }
  // Blocks again, over the kept lines: the same headers and ends.
  std::vector<TComponentFragment> fragments;
  std::vector<std::pair<std::size_t, std::size_t>> fragmentLines;  // first kept line, last
  depth = 0;
  std::string block;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const std::string& line = kept[k];
    const std::string t = Trimmed(line);
    if (block.empty()) fragmentLines.emplace_back(k, k);
    block += line;
    if (HeaderOf(line) || SameText(t, "item")) {
      ++depth;
    } else if ((SameText(t, "end") || SameText(t, "end>")) && --depth == 0) {
      fragments.push_back({std::exchange(block, {}), {}, true});
      fragmentLines.back().second = k;
    }
  }
  TReadOptions options;
  options.KeepUnknown = true;
  options.FileName = kPastedText;
  IntfPtr<IDesignerSelections> pasted = CreateSelectionList();
  // A block the reader refuses takes the ones read before it away again: the text is
  // pasted whole or not at all.
  const int before = root->ComponentCount();
  const bool modified = Designer().IsModified();
  auto takeBack = [&] {
    std::vector<TComponent*> made;
    for (int i = before; i < root->ComponentCount(); ++i) made.push_back(root->Components(i));
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      for (int i = before; i < root->ComponentCount(); ++i)
        if (root->Components(i) == *it) {
          DeleteWithControls(*it);
          break;
        }
    FIde.desktop().ProcessMessages();
    Designer().SetModified(modified);
  };
  for (std::size_t n = 0; n < fragments.size(); ++n) {
    TComponentFragment& f = fragments[n];
    const std::optional<Header> h = HeaderOf(f.Text.substr(0, f.Text.find('\n')));
    TClass cls = h ? GetClass(h->Class) : nullptr;
    const bool control = !cls || cls->InheritsFrom(ClassOf<TControl>());
    TComponent* holder = control ? parent : nullptr;
    // Indented as deep as it will sit in the form file, so that values the text spreads
    // over several lines are written back in line with it.
    std::size_t depth = 1;
    for (TComponent* up = holder; up && up != root; up = FileParent(up)) ++depth;
    std::string indented;
    for (std::size_t pos = 0; pos < f.Text.size();) {
      std::size_t end = f.Text.find('\n', pos);
      end = end == std::string::npos ? f.Text.size() : end + 1;
      indented.append(2 * depth, ' ').append(f.Text, pos, end - pos);
      pos = end;
    }
    f.Text = std::move(indented);
    try {
      ReadComponentFragment(f, root, holder, options, FDocument);
    } catch (const EReadError& e) {
      takeBack();
      // The reader's words, not its class, at the place in the text as handed over.
      throw GestureError(PlaceInText(e.Message(), source, places, fragmentLines[n], 2 * depth));
    } catch (...) {
      takeBack();
      throw;
    }
    if (TComponent* c = h ? root->FindComponent(h->Name) : nullptr) pasted->Add(c);
  }
  for (int i = before; i < root->ComponentCount(); ++i) AddToUnit(root->Components(i));
  Designer().Modified();
  Designer().SetSelections(pasted.get());
}

// Written through the form writer and an atomic replace; the session's file becomes the
// one written and the form counts as unmodified from here. The unit goes with a form saved under
// its own name (in its folder or another): every file is written beside its target first and only
// then put in place, so a file that cannot be written leaves all of them as they were.
void DesignSession::Save(const fs::path& target, StepResult& result) {
  CheckFormTarget(target);
  const std::string text = WriteFormText(Root(), FDocument);
  std::vector<PendingWrite> writes;
  writes.emplace_back(target, text);
  std::vector<fs::path> unitTargets;
  if (FUnit) {
    const bool ownName = target.stem() == FFile.stem();
    const fs::path folder = target.parent_path();
    std::vector<const FormUnit::File*> files{&FUnit->Source()};
    if (FUnit->Header()) files.push_back(FUnit->Header());
    const std::vector<const FormUnit::File*> changed = FUnit->Changed();
    for (const FormUnit::File* f : files) {
      const fs::path to = folder / f->Path.filename();
      std::error_code ec;
      const bool same = fs::equivalent(to, f->Path, ec);
      const bool edited = std::find(changed.begin(), changed.end(), f) != changed.end();
      if (!ownName) {
        if (edited)
          result.Notes.push_back(f->Path.string() + " is not written with a form saved as " +
                                 target.filename().string() + "; its changes stay unsaved");
        continue;
      }
      if (edited || !same) {
        // What another editor wrote into the unit since it was read, or another unit of that
        // name in the target folder, is never replaced by this session's copy.
        if (FUnit->DiffersOnDisk(*f, to))
          throw GestureError("cannot write " + to.string() + ": " +
                             (same ? "it was changed outside this session since it was read"
                                   : "another unit of that name is there") +
                             "; nothing was saved");
        writes.emplace_back(to, f->Text);
        unitTargets.push_back(to);
      }
    }
  }
  for (PendingWrite& w : writes) w.Commit();
  if (FUnit && target.stem() == FFile.stem()) {
    FUnit->MoveTo(target.parent_path());
    FUnit->MarkSaved();
  }
  FFile = target;
  FDesigner->SetModified(false);
  FSavedAt = FDone;
  Add(result.Changes, ChangeKind::Saved).Value = target.string();
  for (const fs::path& unit : unitTargets)
    Add(result.Changes, ChangeKind::Saved).Value = unit.string();
}

}  // namespace host::session
