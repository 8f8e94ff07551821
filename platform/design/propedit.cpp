/*
 * Shows and changes one property as text, for a single object or for several at once. An editor
 * holds a list of object and property pairs: reads take the first pair, writes go to all pairs,
 * and the designer is told through Modified. AllEqual decides whether GetVisualValue shows the
 * shared value or a blank. An editor is ready once its list is sized, SetPropEntry has filled each
 * index and Initialize has run. DefaultPropertyEditorClass picks the class by type kind, while
 * RegisterPropertyEditor passes other choices to an installed hook.
 */
#include "design/propedit.h"

#include "rtl/sysutils.h"
#include "vcl/graphics.h"

IMPLEMENT_CLASS(TPropertyEditor);
IMPLEMENT_CLASS(TOrdinalProperty);
IMPLEMENT_CLASS(TIntegerProperty);
IMPLEMENT_CLASS(TEnumProperty);
IMPLEMENT_CLASS(TColorProperty);
IMPLEMENT_CLASS(TSetProperty);
IMPLEMENT_CLASS(TSetElementProperty);
IMPLEMENT_CLASS(TFontCharsetProperty);
IMPLEMENT_CLASS(TStringProperty);
IMPLEMENT_CLASS(TClassProperty);
IMPLEMENT_CLASS(TComponentProperty);
IMPLEMENT_CLASS(TMethodProperty);

namespace {
// Being noreturn lets callers carry on as if their check had passed; TComponentProperty::SetValue
// relies on that when it goes on to use its pointer.
[[noreturn]] void InvalidPropertyValue() {
  throw EPropertyError("Invalid property value");
}

}  // namespace

// --- TPropertyEditor ---------------------------------------------------------------------

TPropertyEditor::TPropertyEditor(IntfPtr<IDesigner> designer, int propCount) {
  TPropertyEditor::Create(std::move(designer), propCount);
}

TPropertyEditor::~TPropertyEditor() = default;

// At least one pair is required because the plain getters read index 0. The pairs start out empty,
// and a second call drops those set before.
void TPropertyEditor::Create(IntfPtr<IDesigner> designer, int propCount) {
  if (propCount < 1)
    throw EInvalidOperation("A property editor needs at least one object, " + IntToStr(propCount) +
                            " given");
  FDesigner = std::move(designer);
  FPropList.assign(static_cast<std::size_t>(propCount), TInstProp{});
}

// Makes an editor in two steps, since the metaclass passes no arguments. The caller must still
// fill every index with SetPropEntry and then call Initialize, as TSetProperty::GetProperties
// does.
IntfPtr<TPropertyEditor> TPropertyEditor::CreateEditor(TClassRef<TPropertyEditor> editorClass,
                                                       IntfPtr<IDesigner> designer, int propCount) {
  if (!editorClass) throw EInvalidOperation("No property editor class given");
  // The metaclass hands the object over with no reference counted yet.
  IntfPtr<TPropertyEditor> editor(editorClass.Create());
  editor->Create(std::move(designer), propCount);
  return editor;
}

// The bounds check for indexed access to the pairs. With two objects, indexes 0 and 1 pass and 2
// raises EListError.
const TPropertyEditor::TInstProp& TPropertyEditor::Entry(int index) const {
  if (index < 0 || index >= PropCount())
    throw EListError("List index out of bounds (" + IntToStr(index) + ")");
  return FPropList[static_cast<std::size_t>(index)];
}

void TPropertyEditor::Initialize() {}

void TPropertyEditor::SetPropEntry(int index, TPersistent* instance, PPropInfo propInfo) {
  // Called for its range check alone; it returns a const reference, so the write below indexes the
  // list itself.
  Entry(index);
  FPropList[static_cast<std::size_t>(index)] = TInstProp{instance, propInfo};
}

bool TPropertyEditor::GetIsDefault() {
  return false;
}
void TPropertyEditor::Activate() {}
// The base cannot compare values of an unknown kind, so it claims equality only for a single
// object. A descendant that does not override this shows a blank for several objects.
bool TPropertyEditor::AllEqual() {
  return PropCount() == 1;
}
bool TPropertyEditor::AutoFill() {
  return true;
}
void TPropertyEditor::Edit() {}
TPropertyAttributes TPropertyEditor::GetAttributes() {
  return {paMultiSelect, paRevertable};
}
int TPropertyEditor::GetEditLimit() {
  return 255;
}

std::string TPropertyEditor::GetName() {
  PPropInfo info = GetPropInfo();
  return info ? info->Name : std::string();
}

void TPropertyEditor::GetProperties(const TGetPropProc&) {}
PPropInfo TPropertyEditor::GetPropInfo() {
  return Entry(0).PropInfo;
}
std::string TPropertyEditor::GetValue() {
  return {};
}
WideString TPropertyEditor::GetValueW() {
  return AnsiToWide(GetValue());
}
void TPropertyEditor::GetValues(const TGetStrProc&) {}

// The default for kinds without a text form. Descendants that accept text override this overload.
void TPropertyEditor::SetValue(const std::string&) {
  throw EPropertyError("Property " + GetName() + " cannot be set as text");
}

// Goes through the narrow overload, so a descendant that overrides that one handles wide text too.
void TPropertyEditor::SetValue(const WideString& value) {
  SetValue(WideToAnsi(value));
}

TPersistent* TPropertyEditor::GetComponent(int index) const {
  return Entry(index).Instance;
}

PTypeInfo TPropertyEditor::GetPropType() {
  PPropInfo info = GetPropInfo();
  return info ? info->PropType : nullptr;
}

// Differing objects give an empty text rather than the first object's value, which would pass for
// the value of all of them.
std::string TPropertyEditor::GetVisualValue() {
  return AllEqual() ? GetValue() : std::string();
}

std::int64_t TPropertyEditor::GetOrdValue() {
  return GetOrdValueAt(0);
}

std::int64_t TPropertyEditor::GetOrdValueAt(int index) {
  const TInstProp& e = Entry(index);
  return GetOrdProp(e.Instance, e.PropInfo);
}

// Each object is written through its own property info. Modified comes after the loop, so the
// designer hears of one change however many objects there are, and hears of it when the new values
// are in place.
void TPropertyEditor::SetOrdValue(std::int64_t value) {
  for (const TInstProp& e : FPropList) SetOrdProp(e.Instance, e.PropInfo, value);
  Modified();
}

std::string TPropertyEditor::GetStrValue() {
  return GetStrValueAt(0);
}

std::string TPropertyEditor::GetStrValueAt(int index) {
  const TInstProp& e = Entry(index);
  return GetStrProp(e.Instance, e.PropInfo);
}

void TPropertyEditor::SetStrValue(const std::string& value) {
  for (const TInstProp& e : FPropList) SetStrProp(e.Instance, e.PropInfo, value);
  Modified();
}

TObject* TPropertyEditor::GetObjValue() {
  return GetObjValueAt(0);
}

TObject* TPropertyEditor::GetObjValueAt(int index) {
  const TInstProp& e = Entry(index);
  return GetObjectProp(e.Instance, e.PropInfo);
}

void TPropertyEditor::SetObjValue(TObject* value) {
  for (const TInstProp& e : FPropList) SetObjectProp(e.Instance, e.PropInfo, value);
  Modified();
}

TMethod TPropertyEditor::GetMethodValue() {
  return GetMethodValueAt(0);
}

TMethod TPropertyEditor::GetMethodValueAt(int index) {
  const TInstProp& e = Entry(index);
  return GetMethodProp(e.Instance, e.PropInfo);
}

void TPropertyEditor::SetMethodValue(const TMethod& value) {
  for (const TInstProp& e : FPropList) SetMethodProp(e.Instance, e.PropInfo, value);
  Modified();
}

// An editor without a designer still changes its objects; there is just nobody to notify.
void TPropertyEditor::Modified() {
  if (FDesigner) FDesigner->Modified();
}

// --- ordinal kinds -----------------------------------------------------------------------

TOrdinalProperty::~TOrdinalProperty() = default;

// Compares the others with object 0. With one object the loop does not run and the answer is true.
bool TOrdinalProperty::AllEqual() {
  const std::int64_t first = GetOrdValue();
  for (int i = 1; i < PropCount(); ++i)
    if (GetOrdValueAt(i) != first) return false;
  return true;
}

TPropertyAttributes TOrdinalProperty::GetAttributes() {
  return {paMultiSelect, paRevertable};
}
int TOrdinalProperty::GetEditLimit() {
  return 63;
}

TIntegerProperty::~TIntegerProperty() = default;

std::string TIntegerProperty::GetValue() {
  return IntToStr(GetOrdValue());
}

void TIntegerProperty::SetValue(const std::string& value) {
  std::int64_t number = 0;
  if (!TryStrToInt64(value, number))
    throw EConvertError("'" + value + "' is not a valid integer value");
  // The range counts only when the type gives a real one, with the minimum below the maximum. A
  // type without data, or with both bounds equal, takes whatever number was parsed.
  const TTypeData* data = GetTypeData(GetPropType());
  if (data && data->MinValue < data->MaxValue &&
      (number < data->MinValue || number > data->MaxValue))
    throw EPropertyError("Value must be between " + IntToStr(data->MinValue) + " and " +
                         IntToStr(data->MaxValue));
  SetOrdValue(number);
}

TEnumProperty::~TEnumProperty() = default;

TPropertyAttributes TEnumProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paSortList, paRevertable};
}

// A value without a name is shown as its number, so it stays visible.
std::string TEnumProperty::GetValue() {
  const std::int64_t v = GetOrdValue();
  std::string name = GetEnumName(GetPropType(), v);
  return name.empty() ? IntToStr(v) : name;
}

void TEnumProperty::GetValues(const TGetStrProc& proc) {
  const TTypeData* data = GetTypeData(GetPropType());
  if (!data || !data->EnumNames) return;
  // The names start at index 0 whatever the lowest value is, hence the subtraction: for a range of
  // 1 to 3, value 1 reads name 0 and value 3 reads name 2.
  for (std::int64_t v = data->MinValue; v <= data->MaxValue; ++v)
    proc(data->EnumNames[v - data->MinValue]);
}

void TEnumProperty::SetValue(const std::string& value) {
  PTypeInfo type = GetPropType();
  std::int64_t v = GetEnumValue(type, value);
  // A negative result means the text is no name of the type, so it is tried as a number. For a
  // range of 0 to 2, "1" is stored as 1 and "3" raises. The parse must stay first in the
  // condition, because the comparisons use the number it puts in v.
  if (v < 0) {
    const TTypeData* data = GetTypeData(type);
    if (!TryStrToInt64(value, v) || !data || v < data->MinValue || v > data->MaxValue)
      InvalidPropertyValue();
  }
  SetOrdValue(v);
}

namespace {}  // namespace

TColorProperty::~TColorProperty() = default;

TPropertyAttributes TColorProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paRevertable};
}

std::string TColorProperty::GetValue() {
  // Unsigned, so that the right shifts below bring in zeros even when the top bit of the colour is
  // set.
  const auto color = static_cast<std::uint32_t>(GetOrdValue());
  if (std::string name; ColorToIdent(static_cast<TColor>(color), name)) return name;
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "$";
  // Takes four bits at a time from the top, which gives eight digits with leading zeros: 255
  // becomes $000000FF.
  for (int shift = 28; shift >= 0; shift -= 4) text += digits[(color >> shift) & 15];
  return text;
}

void TColorProperty::GetValues(const TGetStrProc& proc) {
  for (const TColorIdent& c : ColorIdents()) proc(c.Name);
}

// Accepts a colour name, then "$" with one to eight hex digits, then a number in the signed 32-bit
// range. The property is written only after one of these has succeeded.
void TColorProperty::SetValue(const std::string& value) {
  std::int64_t v = 0;
  if (IdentToColor(value, v)) return SetOrdValue(static_cast<std::int32_t>(v));
  bool read = false;
  // Nine characters are the "$" and eight digits, the most that 32 bits can hold.
  if (value.size() > 1 && value.size() <= 9 && value[0] == '$') {
    read = true;
    for (char ch : value.substr(1)) {
      const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
      if (d < 0) read = false;
      // Each digit moves the earlier ones up by four bits: "$1F" gives 1, then 1 * 16 + 15 = 31. A
      // bad digit counts as 0 and clears read, so the result is thrown away.
      v = v * 16 + (d < 0 ? 0 : d);
    }
    // Folds the upper half of the unsigned range onto negative numbers, so hex text is stored as a
    // signed 32-bit value like the other forms: $80000005 becomes -2147483643.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  } else {
    read = TryStrToInt64(value, v) && v >= INT32_MIN && v <= INT32_MAX;
  }
  if (!read) InvalidPropertyValue();
  SetOrdValue(v);
}

TFontCharsetProperty::~TFontCharsetProperty() = default;

TPropertyAttributes TFontCharsetProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paRevertable};
}

std::string TFontCharsetProperty::GetValue() {
  const std::int64_t v = GetOrdValue();
  if (std::string name; CharsetToIdent(v, name)) return name;
  return IntToStr(v);
}

void TFontCharsetProperty::GetValues(const TGetStrProc& proc) {
  for (const TCharsetIdent& c : CharsetIdents()) proc(c.Name);
}

void TFontCharsetProperty::SetValue(const std::string& value) {
  std::int64_t v = 0;
  // A known name is taken first; otherwise the text must be a number from 0 to 255, so "256"
  // raises.
  if (!IdentToCharset(value, v) && (!TryStrToInt64(value, v) || v < 0 || v > 255))
    InvalidPropertyValue();
  SetOrdValue(v);
}

TSetProperty::~TSetProperty() = default;

TPropertyAttributes TSetProperty::GetAttributes() {
  return {paMultiSelect, paSubProperties, paReadOnly, paRevertable};
}

// Hands out one True/False editor per possible element. Each covers the same objects and the same
// property as this editor, and differs only in the element it looks at.
void TSetProperty::GetProperties(const TGetPropProc& proc) {
  const TTypeData* data = GetTypeData(GetPropType());
  const TTypeData* element = data ? GetTypeData(data->CompType) : nullptr;
  if (!element || element->MinValue < 0) return;
  // A set is handled as 64 bits, one per element, so elements past 63 get no editor. Together with
  // the test for a negative minimum this keeps the shifts by FElement in range.
  for (std::int64_t v = element->MinValue; v <= element->MaxValue && v < 64; ++v) {
    IntfPtr<TPropertyEditor> editor = TPropertyEditor::CreateEditor(
        TPropertyEditorClass::Of<TSetElementProperty>(), Designer(), PropCount());
    // The cast holds because the editor was just made from this very class. The element must be
    // set before proc sees the editor, since its name and value depend on it.
    static_cast<TSetElementProperty*>(editor.get())->SetElement(static_cast<int>(v));
    for (int i = 0; i < PropCount(); ++i) editor->SetPropEntry(i, GetComponent(i), GetPropInfo());
    editor->Initialize();
    proc(editor);
  }
}

TSetElementProperty::~TSetElementProperty() = default;

// Moves the element's bit to the lowest place and tests it. With a set value of 5 (binary 101),
// element 2 gives 1 and element 1 gives 0.
bool TSetElementProperty::Holds(int index) {
  return (static_cast<std::uint64_t>(GetOrdValueAt(index)) >> FElement) & 1;
}

// Compares this element's bit and not the whole set: values 1 and 5 agree on element 0 but differ
// on element 2.
bool TSetElementProperty::AllEqual() {
  const bool first = Holds(0);
  for (int i = 1; i < PropCount(); ++i)
    if (Holds(i) != first) return false;
  return true;
}

TPropertyAttributes TSetElementProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paSortList};
}

// The property info is that of the whole set, so the name has to come from the element type, or
// from the number when the element has no name.
std::string TSetElementProperty::GetName() {
  const TTypeData* data = GetTypeData(GetPropType());
  std::string name = data ? GetEnumName(data->CompType, FElement) : std::string();
  return name.empty() ? IntToStr(FElement) : name;
}

std::string TSetElementProperty::GetValue() {
  return Holds(0) ? "True" : "False";
}

void TSetElementProperty::GetValues(const TGetStrProc& proc) {
  proc("False");
  proc("True");
}

void TSetElementProperty::SetValue(const std::string& value) {
  bool include = false;
  if (SameText(value, "True"))
    include = true;
  else if (!SameText(value, "False"))
    InvalidPropertyValue();
  const std::uint64_t bit = std::uint64_t{1} << FElement;
  PPropInfo info = GetPropInfo();
  // Each object's own set is read, changed in one bit and written back. SetOrdValue would give all
  // objects the same set and lose their other differences. Including element 2 turns values 1 and
  // 2 into 5 and 6.
  for (int i = 0; i < PropCount(); ++i) {
    const auto bits = static_cast<std::uint64_t>(GetOrdValueAt(i));
    SetOrdProp(GetComponent(i), info,
               static_cast<std::int64_t>(include ? bits | bit : bits & ~bit));
  }
  Modified();
}

// Lists the elements in ascending bit order between brackets. An empty set gives "[]", and an
// element without a name appears as its number.
std::string TSetProperty::GetValue() {
  const TTypeData* data = GetTypeData(GetPropType());
  PTypeInfo element = data ? data->CompType : nullptr;
  const std::uint64_t bits = static_cast<std::uint64_t>(GetOrdValue());
  std::string out = "[";
  for (int i = 0; i < 64; ++i) {
    if (!(bits & (std::uint64_t{1} << i))) continue;
    // The text already holds the opening bracket, so a length above 1 means an element came
    // before.
    if (out.size() > 1) out += ',';
    std::string name = GetEnumName(element, i);
    out += name.empty() ? IntToStr(i) : name;
  }
  return out + "]";
}

// --- strings, objects, events ------------------------------------------------------------

TStringProperty::~TStringProperty() = default;

bool TStringProperty::AllEqual() {
  const std::string first = GetStrValue();
  for (int i = 1; i < PropCount(); ++i)
    if (GetStrValueAt(i) != first) return false;
  return true;
}

TPropertyAttributes TStringProperty::GetAttributes() {
  return {paMultiSelect, paRevertable};
}
int TStringProperty::GetEditLimit() {
  return 255;
}
std::string TStringProperty::GetValue() {
  return GetStrValue();
}
void TStringProperty::SetValue(const std::string& value) {
  SetStrValue(value);
}

TClassProperty::~TClassProperty() = default;

// Compares identity, not contents: two separate objects with the same settings count as different.
bool TClassProperty::AllEqual() {
  TObject* first = GetObjValue();
  for (int i = 1; i < PropCount(); ++i)
    if (GetObjValueAt(i) != first) return false;
  return true;
}

TPropertyAttributes TClassProperty::GetAttributes() {
  return {paMultiSelect, paSubProperties, paReadOnly};
}

// Shows the class of the object as a label, such as "(TFont)"; a null reference shows as empty
// text.
std::string TClassProperty::GetValue() {
  TObject* obj = GetObjValue();
  if (!obj) return {};
  const std::string name = obj->ClassName();
  return "(" + name + ")";
}

TComponentProperty::~TComponentProperty() = default;

bool TComponentProperty::AllEqual() {
  TObject* first = GetObjValue();
  for (int i = 1; i < PropCount(); ++i)
    if (GetObjValueAt(i) != first) return false;
  return true;
}

TPropertyAttributes TComponentProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paSortList, paRevertable};
}

std::string TComponentProperty::GetValue() {
  auto* c = ObjectAs<TComponent>(GetObjValue());
  return c ? c->Name() : std::string();
}

namespace {
// Without a class in the type data it falls back to TComponent, so the list and the check in
// SetValue then admit every component.
TClass PropertyClass(PTypeInfo type) {
  const TTypeData* data = GetTypeData(type);
  return data && data->ClassType ? data->ClassType : ClassOf<TComponent>();
}
}  // namespace

void TComponentProperty::GetValues(const TGetStrProc& proc) {
  IntfPtr<IDesigner> designer = Designer();
  TComponent* root = designer ? designer->GetRoot() : nullptr;
  if (!root) return;
  const TClass cls = PropertyClass(GetPropType());
  // The root is offered as well as the components it holds. Unnamed ones are left out because
  // SetValue finds its target by name.
  if (root->InheritsFrom(cls) && !root->Name().empty()) proc(root->Name());
  for (int i = 0; i < root->ComponentCount(); ++i) {
    TComponent* c = root->Components(i);
    if (c->InheritsFrom(cls) && !c->Name().empty()) proc(c->Name());
  }
}

// Empty text clears the reference. Other text must name the root or one of its components, of a
// class that fits the property; without a designer there is no root to search, so it raises.
void TComponentProperty::SetValue(const std::string& value) {
  if (value.empty()) {
    SetObjValue(nullptr);
    return;
  }
  IntfPtr<IDesigner> designer = Designer();
  TComponent* root = designer ? designer->GetRoot() : nullptr;
  TComponent* found = nullptr;
  if (root) found = SameText(root->Name(), value) ? root : root->FindComponent(value);
  if (!found || !found->InheritsFrom(PropertyClass(GetPropType()))) InvalidPropertyValue();
  SetObjValue(found);
}

TMethodProperty::~TMethodProperty() = default;

bool TMethodProperty::AllEqual() {
  const TMethod first = GetMethodValue();
  for (int i = 1; i < PropCount(); ++i)
    if (!(GetMethodValueAt(i) == first)) return false;
  return true;
}

TPropertyAttributes TMethodProperty::GetAttributes() {
  return {paMultiSelect, paValueList, paSortList, paRevertable};
}

std::string TMethodProperty::GetValue() {
  const TMethod m = GetMethodValue();
  // A handler can be bound by name alone, without code, as the default IDesigner::CreateMethod
  // does. There is no address to look up then, so the stored name is the answer.
  if (!m.Code && m.Name && m.Data) return m.Name;
  if (!m.Code || !m.Data) return {};
  // Finds the name by code address, starting at the object's own class and moving up through its
  // parents, since an inherited handler is listed in the class that declares it.
  for (TClass c = m.Data->ClassType(); c; c = c->Parent)
    for (std::size_t i = 0; i < c->MethodCount; ++i)
      if (c->Methods[i].Code == m.Code) return c->Methods[i].Name;
  return {};
}

void TMethodProperty::GetValues(const TGetStrProc& proc) {
  if (IntfPtr<IDesigner> designer = Designer())
    for (const std::string& name : designer->GetMethods(GetPropType())) proc(name);
}

// Joins the owner's name and the event's name without its "On": OnClick of Button1 gives
// Button1Click, and on the root it gives FormClick whatever the root is called. An object that is
// no component adds no owner part.
std::string TMethodProperty::DefaultMethodName() {
  TPersistent* instance = GetComponent(0);
  std::string owner;
  auto* component = ObjectAs<TComponent>(instance);
  IntfPtr<IDesigner> designer = Designer();
  if (component && designer && component == designer->GetRoot())
    owner = "Form";
  else if (component)
    owner = component->Name();
  std::string event = GetName();
  // The length test keeps a property named just "On" from losing its whole name.
  if (event.size() > 2 && SameText(event.substr(0, 2), "On")) event.erase(0, 2);
  return owner + event;
}

// Empty text works as a switch: it unbinds a bound event and gives an unbound one a handler with
// the default name. Other text is bound as a method name once it passes as an identifier.
void TMethodProperty::SetValue(const std::string& value) {
  const std::size_t first = value.find_first_not_of(" \t");
  // Blank text is handled apart because substr throws when its start is npos. Otherwise "  Run "
  // has its first character at 2 and its last at 4, which gives a length of 3.
  std::string name = first == std::string::npos
                         ? std::string()
                         : value.substr(first, value.find_last_not_of(" \t") - first + 1);
  if (name.empty()) {
    const TMethod current = GetMethodValue();
    // Either a code address or a bare name counts as bound; testing the code alone would miss
    // events bound by name.
    if (current.Code || current.Name) {
      SetMethodValue(TMethod{});
      return;
    }
    name = DefaultMethodName();
  }
  if (!IsValidIdent(name)) throw EPropertyError("'" + name + "' is not a valid method name");
  IntfPtr<IDesigner> designer = Designer();
  if (!designer) throw EPropertyError("No designer to make method " + name + " in");
  // The method is made or found before any object is written, so an EPropertyError from
  // CreateMethod leaves the events as they were.
  SetMethodValue(designer->CreateMethod(name, GetPropType()));
}

// --- defaults and registration -----------------------------------------------------------

TPropertyEditorClass DefaultPropertyEditorClass(PTypeInfo propType) {
  if (!propType) return TPropertyEditorClass::Of<TPropertyEditor>();
  switch (propType->Kind) {
    case tkInteger:
    case tkInt64:
      // Colours and charsets share the kind of plain integers and are told apart by the address of
      // their type info, so these tests must come before the general integer editor.
      if (propType == &ColorTypeInfo) return TPropertyEditorClass::Of<TColorProperty>();
      if (propType == &FontCharsetTypeInfo) return TPropertyEditorClass::Of<TFontCharsetProperty>();
      return TPropertyEditorClass::Of<TIntegerProperty>();
    case tkEnumeration:
      return TPropertyEditorClass::Of<TEnumProperty>();
    case tkSet:
      return TPropertyEditorClass::Of<TSetProperty>();
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
      return TPropertyEditorClass::Of<TStringProperty>();
    case tkClass: {
      const TTypeData* data = GetTypeData(propType);
      // A property that refers to a component gets the editor with a pick list of names; other
      // objects get the read-only one that shows their class.
      if (data && data->ClassType && data->ClassType->InheritsFrom(ClassOf<TComponent>()))
        return TPropertyEditorClass::Of<TComponentProperty>();
      return TPropertyEditorClass::Of<TClassProperty>();
    }
    case tkMethod:
      return TPropertyEditorClass::Of<TMethodProperty>();
    default:
      return TPropertyEditorClass::Of<TPropertyEditor>();
  }
}

namespace {
// A local static is built on first use, so a registration made during static initialisation in
// another unit still finds a constructed hook.
TRegisterPropertyEditorHook& RegisterHook() {
  static TRegisterPropertyEditorHook hook;
  return hook;
}
}  // namespace

// Returns the previous hook, so that the caller can put it back. Registrations made while the hook
// is empty are dropped, not kept for later.
TRegisterPropertyEditorHook SetRegisterPropertyEditorHook(TRegisterPropertyEditorHook hook) {
  return std::exchange(RegisterHook(), std::move(hook));
}

void RegisterPropertyEditor(PTypeInfo propertyType, TClass componentClass,
                            const std::string& propertyName, TPropertyEditorClass editorClass) {
  if (const auto& hook = RegisterHook())
    hook(propertyType, componentClass, propertyName, editorClass);
}
