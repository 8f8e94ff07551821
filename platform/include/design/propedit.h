// Property editors: how the Object Inspector shows and edits one published property of
// the objects selected in a designer, and the registration that picks an editor class for
// a property.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "design/designintf.h"
#include "rtl/classes.h"
#include "rtl/system.h"
#include "rtl/typinfo.h"

// What the inspector may do with a property; the members keep the platform's order, so a
// set's numeric value is the platform's (paValueList + paMultiSelect + paRevertable = 137).
enum TPropertyAttribute {
  paValueList,
  paSubProperties,
  paDialog,
  paMultiSelect,
  paAutoUpdate,
  paSortList,
  paReadOnly,
  paRevertable,
  paFullWidthName,
  paVolatileSubProperties,
  paVCL,
  paNotNestable,
  paDisplayReadOnly,
  paCustomDropDown,
  paValueEditable
};
using TPropertyAttributes = TSet<TPropertyAttribute, std::uint16_t>;

using TGetStrProc = std::function<void(const std::string&)>;

class TPropertyEditor;
using TGetPropProc = std::function<void(const IntfPtr<TPropertyEditor>&)>;

// The base of every property editor: one property over a selection of one or more objects
// (the instances and their property information, entry 0 first). It is reference counted:
// the inspector makes one per query and releases it, so an editor keeps nothing between
// queries.
//
// The virtual operations keep the platform's slot order: Initialize, SetPropEntry, Create,
// GetIsDefault, Activate, AllEqual, AutoFill, Edit, GetAttributes, GetEditLimit, GetName,
// GetProperties, GetPropInfo, GetValue, GetValueW, GetValues, SetValue (8-bit),
// SetValue (wide). A descendant that replaces one SetValue form adds
// `using inherited::SetValue;` so the other stays visible.
class PLATFORM_API TPropertyEditor : public TInterfacedObject {
  DECLARE_CLASS(TPropertyEditor, TInterfacedObject)

 public:
  // For virtual construction through a TPropertyEditorClass: Create then sets it up.
  TPropertyEditor() = default;
  TPropertyEditor(IntfPtr<IDesigner> designer, int propCount);
  ~TPropertyEditor() override;

  // Called once all entries are set, before the editor is first asked anything.
  virtual void Initialize();
  // Sets entry `index` of the selection; EListError for an index outside [0, PropCount).
  virtual void SetPropEntry(int index, TPersistent* instance, PPropInfo propInfo);
  // The virtual constructor's body: the designer and the number of selected objects
  // (at least 1, else EInvalidOperation). A descendant calls the inherited Create first.
  virtual void Create(IntfPtr<IDesigner> designer, int propCount);
  // Whether the value is the property's default; the run-time type information carries
  // no defaults, so the base answers false.
  virtual bool GetIsDefault();
  virtual void Activate();
  // Whether every selected object holds the same value; the base answers so for one.
  virtual bool AllEqual();
  virtual bool AutoFill();
  // The ellipsis: opens the editor's dialog. The base does nothing.
  virtual void Edit();
  virtual TPropertyAttributes GetAttributes();
  virtual int GetEditLimit();
  virtual std::string GetName();
  // Calls proc once per sub-property editor; the base has none.
  virtual void GetProperties(const TGetPropProc& proc);
  // The property information of entry 0.
  virtual PPropInfo GetPropInfo();
  // The value as the inspector shows it; the base shows nothing.
  virtual std::string GetValue();
  virtual WideString GetValueW();
  // Calls proc once per value of the drop-down list; the base lists none.
  virtual void GetValues(const TGetStrProc& proc);
  // Stores the text typed or picked; the base property cannot be edited as text and
  // raises EPropertyError.
  virtual void SetValue(const std::string& value);
  virtual void SetValue(const WideString& value);

  // Makes an editor of that class for `propCount` objects.
  static IntfPtr<TPropertyEditor> CreateEditor(TClassRef<TPropertyEditor> editorClass,
                                               IntfPtr<IDesigner> designer, int propCount);

  IntfPtr<IDesigner> Designer() const { return FDesigner; }
  int PropCount() const noexcept { return static_cast<int>(FPropList.size()); }
  // The selected object at `index` (0-based); EListError outside [0, PropCount).
  TPersistent* GetComponent(int index) const;
  PTypeInfo GetPropType();
  // GetValue when every selected object holds the same value (AllEqual), else empty.
  std::string GetVisualValue();

  // Reading from entry 0 (or the entry given) and writing into every entry; each write
  // ends with Modified.
  std::int64_t GetOrdValue();
  std::int64_t GetOrdValueAt(int index);
  void SetOrdValue(std::int64_t value);
  std::string GetStrValue();
  std::string GetStrValueAt(int index);
  void SetStrValue(const std::string& value);
  TObject* GetObjValue();
  TObject* GetObjValueAt(int index);
  void SetObjValue(TObject* value);
  TMethod GetMethodValue();
  TMethod GetMethodValueAt(int index);
  void SetMethodValue(const TMethod& value);
  // Tells the designer the form changed (nothing without a designer).
  void Modified();

 private:
  struct TInstProp {
    TPersistent* Instance = nullptr;
    PPropInfo PropInfo = nullptr;
  };
  const TInstProp& Entry(int index) const;

  IntfPtr<IDesigner> FDesigner;
  std::vector<TInstProp> FPropList;
};

using TPropertyEditorClass = TClassRef<TPropertyEditor>;

// Ordinal properties: values compare as numbers.
class PLATFORM_API TOrdinalProperty : public TPropertyEditor {
  DECLARE_CLASS(TOrdinalProperty, TPropertyEditor)

 public:
  using TPropertyEditor::TPropertyEditor;
  TOrdinalProperty() = default;
  ~TOrdinalProperty() override;
  bool AllEqual() override;
  TPropertyAttributes GetAttributes() override;
  int GetEditLimit() override;
};

// Integer properties: decimal text. SetValue accepts what StrToInt accepts, over the 64-bit
// range, and checks it against the property type's range: text that is not an integer
// raises EConvertError "'<text>' is not a valid integer value"; a number outside the range
// raises EPropertyError "Value must be between <min> and <max>". Nothing is written then.
class PLATFORM_API TIntegerProperty : public TOrdinalProperty {
  DECLARE_CLASS(TIntegerProperty, TOrdinalProperty)

 public:
  using inherited::SetValue;
  using TOrdinalProperty::TOrdinalProperty;
  TIntegerProperty() = default;
  ~TIntegerProperty() override;
  std::string GetValue() override;
  void SetValue(const std::string& value) override;
};

// Enumerations (Boolean included): the value's name; the drop-down lists every name.
class PLATFORM_API TEnumProperty : public TOrdinalProperty {
  DECLARE_CLASS(TEnumProperty, TOrdinalProperty)

 public:
  using inherited::SetValue;
  using TOrdinalProperty::TOrdinalProperty;
  TEnumProperty() = default;
  ~TEnumProperty() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void GetValues(const TGetStrProc& proc) override;
  // A name of the enumeration (any letter case) or its ordinal number; EPropertyError
  // "Invalid property value" otherwise.
  void SetValue(const std::string& value) override;
};

// Sets: "[member,member]"; read-only as text, edited through its sub-properties, one
// TSetElementProperty per member of the element type.
class PLATFORM_API TSetProperty : public TOrdinalProperty {
  DECLARE_CLASS(TSetProperty, TOrdinalProperty)

 public:
  using TOrdinalProperty::TOrdinalProperty;
  TSetProperty() = default;
  ~TSetProperty() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void GetProperties(const TGetPropProc& proc) override;
};

// One member of a set property, as a Boolean: named by the member (fsBold), "True" when
// the set holds it. SetValue takes True or False (any letter case) and includes or
// excludes the member in every selected object's set, the other members left as they are;
// EPropertyError "Invalid property value" otherwise.
class PLATFORM_API TSetElementProperty : public TPropertyEditor {
  DECLARE_CLASS(TSetElementProperty, TPropertyEditor)

 public:
  using inherited::SetValue;
  using TPropertyEditor::TPropertyEditor;
  TSetElementProperty() = default;
  ~TSetElementProperty() override;
  // The member it stands for; set before Initialize.
  void SetElement(int element) noexcept { FElement = element; }
  int Element() const noexcept { return FElement; }
  bool AllEqual() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetName() override;
  std::string GetValue() override;
  void GetValues(const TGetStrProc& proc) override;
  void SetValue(const std::string& value) override;

 private:
  bool Holds(int index);
  int FElement = 0;
};

// 8-bit and wide string properties.
class PLATFORM_API TStringProperty : public TPropertyEditor {
  DECLARE_CLASS(TStringProperty, TPropertyEditor)

 public:
  using inherited::SetValue;
  using TPropertyEditor::TPropertyEditor;
  TStringProperty() = default;
  ~TStringProperty() override;
  bool AllEqual() override;
  TPropertyAttributes GetAttributes() override;
  int GetEditLimit() override;
  std::string GetValue() override;
  void SetValue(const std::string& value) override;
};

// Colours (TColor): a named colour by its name (clBtnFace, clRed), any other as "$" and
// eight hex digits; the drop-down lists the named colours. SetValue takes a name (any
// letter case) or a number (decimal, or hex after "$"); EPropertyError "Invalid property
// value" otherwise.
class PLATFORM_API TColorProperty : public TIntegerProperty {
  DECLARE_CLASS(TColorProperty, TIntegerProperty)

 public:
  using inherited::SetValue;
  using TIntegerProperty::TIntegerProperty;
  TColorProperty() = default;
  ~TColorProperty() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void GetValues(const TGetStrProc& proc) override;
  void SetValue(const std::string& value) override;
};

// Object properties: "(ClassName)" of the value, empty for none; read-only as text. It has
// sub-properties: the inspector shows the value's published properties under it, each
// with the editor it would have on an object of the value's class.
class PLATFORM_API TClassProperty : public TPropertyEditor {
  DECLARE_CLASS(TClassProperty, TPropertyEditor)

 public:
  using TPropertyEditor::TPropertyEditor;
  TClassProperty() = default;
  ~TClassProperty() override;
  bool AllEqual() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
};

// Font character sets (TFontCharset): a named one by its name (DEFAULT_CHARSET), any other
// as its number; the drop-down lists the named ones. SetValue takes a name (any letter
// case) or a number from 0 to 255; EPropertyError "Invalid property value" otherwise.
class PLATFORM_API TFontCharsetProperty : public TIntegerProperty {
  DECLARE_CLASS(TFontCharsetProperty, TIntegerProperty)

 public:
  using inherited::SetValue;
  using TIntegerProperty::TIntegerProperty;
  TFontCharsetProperty() = default;
  ~TFontCharsetProperty() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void GetValues(const TGetStrProc& proc) override;
  void SetValue(const std::string& value) override;
};

// References to components of the designer's form: the component's name; the drop-down
// lists the root's components of the property's class (and the root itself when it fits).
// An empty text clears the reference; a name not found raises EPropertyError
// "Invalid property value".
class PLATFORM_API TComponentProperty : public TPropertyEditor {
  DECLARE_CLASS(TComponentProperty, TPropertyEditor)

 public:
  using inherited::SetValue;
  using TPropertyEditor::TPropertyEditor;
  TComponentProperty() = default;
  ~TComponentProperty() override;
  bool AllEqual() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void GetValues(const TGetStrProc& proc) override;
  void SetValue(const std::string& value) override;
};

// Events: the name of the root's method the event is bound to, or empty. A name typed
// binds the method of that name, which the designer makes when the form's class lacks it;
// an empty value on an unbound event makes the default-named one (the component's name, or
// "Form" for the form, then the event's name without "On"), on a bound one unbinds it. The
// drop-down offers the designer's methods whose parameters fit.
class PLATFORM_API TMethodProperty : public TPropertyEditor {
  DECLARE_CLASS(TMethodProperty, TPropertyEditor)

 public:
  using TPropertyEditor::TPropertyEditor;
  TMethodProperty() = default;
  ~TMethodProperty() override;
  bool AllEqual() override;
  TPropertyAttributes GetAttributes() override;
  std::string GetValue() override;
  void GetValues(const TGetStrProc& proc) override;
  using TPropertyEditor::SetValue;
  void SetValue(const std::string& value) override;
  // The name the IDE gives a new handler of this event.
  std::string DefaultMethodName();
};

// The editor the platform uses for a property kind when none is registered: integer
// (colour and font character set by their types), enumeration, set, string, class
// (component reference for TComponent descendants), method; the base editor for the rest.
PLATFORM_API TPropertyEditorClass DefaultPropertyEditorClass(PTypeInfo propType);

// Registers an editor class for properties of type `propertyType`, on `componentClass` and
// its descendants (null: any class), named `propertyName` (empty: any name). The host
// installs the hook that keeps the registrations; without one the call does nothing.
PLATFORM_API void RegisterPropertyEditor(PTypeInfo propertyType, TClass componentClass,
                                         const std::string& propertyName,
                                         TPropertyEditorClass editorClass);

using TRegisterPropertyEditorHook =
    std::function<void(PTypeInfo propertyType, TClass componentClass,
                       const std::string& propertyName, TPropertyEditorClass editorClass)>;
// Installs the hook (an empty one removes it); returns the previous one.
PLATFORM_API TRegisterPropertyEditorHook
SetRegisterPropertyEditorHook(TRegisterPropertyEditorHook hook);
