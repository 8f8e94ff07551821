// The run-time library's core: GUIDs, counted interfaces, objects with metaclasses, the
// reference-counted object base and the exception hierarchy every package uses.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#define PLATFORM_API __attribute__((visibility("default")))
// Marks a class or routine that a package exports to the IDE or to other packages.
#define PACKAGE_API __attribute__((visibility("default")))

// ---------------------------------------------------------------------------------------
// GUIDs

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0;
  std::uint16_t D3 = 0;
  std::uint8_t D4[8] = {};

  friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
};

namespace guid_detail {
consteval std::uint32_t Hex(const char* s, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) {
    const char c = s[i];
    const std::uint32_t d = c >= '0' && c <= '9'   ? static_cast<std::uint32_t>(c - '0')
                            : c >= 'A' && c <= 'F' ? static_cast<std::uint32_t>(c - 'A' + 10)
                            : c >= 'a' && c <= 'f' ? static_cast<std::uint32_t>(c - 'a' + 10)
                                                   : throw "not a hex digit";
    v = v * 16 + d;
  }
  return v;
}
}  // namespace guid_detail

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" at compile time.
consteval TGUID ParseGUID(const char (&s)[39]) {
  using guid_detail::Hex;
  if (s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
    throw "malformed GUID";
  TGUID g;
  g.D1 = Hex(s + 1, 8);
  g.D2 = static_cast<std::uint16_t>(Hex(s + 10, 4));
  g.D3 = static_cast<std::uint16_t>(Hex(s + 15, 4));
  g.D4[0] = static_cast<std::uint8_t>(Hex(s + 20, 2));
  g.D4[1] = static_cast<std::uint8_t>(Hex(s + 22, 2));
  for (int i = 0; i < 6; ++i) g.D4[2 + i] = static_cast<std::uint8_t>(Hex(s + 25 + 2 * i, 2));
  return g;
}

PLATFORM_API std::string GUIDToString(const TGUID& g);

// ---------------------------------------------------------------------------------------
// Exceptions. Every error of the platform is an Exception; packages throw and the host
// catches them across library boundaries, so the whole hierarchy has default visibility.

class PLATFORM_API Exception : public std::exception {
 public:
  explicit Exception(std::string message);
  ~Exception() override;
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override;

 private:
  std::string FMessage;
};

#define PLATFORM_EXCEPTION(Name, Base)    \
  class PLATFORM_API Name : public Base { \
   public:                                \
    using Base::Base;                     \
    ~Name() override;                     \
  }

PLATFORM_EXCEPTION(EAbort, Exception);
PLATFORM_EXCEPTION(EConvertError, Exception);
PLATFORM_EXCEPTION(EIntfCastError, Exception);
PLATFORM_EXCEPTION(EAbstractError, Exception);
PLATFORM_EXCEPTION(EListError, Exception);
PLATFORM_EXCEPTION(EInvalidOperation, Exception);
PLATFORM_EXCEPTION(EInvalidCast, Exception);
PLATFORM_EXCEPTION(EComponentError, Exception);
PLATFORM_EXCEPTION(EPropertyError, Exception);
PLATFORM_EXCEPTION(EResNotFound, Exception);
PLATFORM_EXCEPTION(EFilerError, Exception);
PLATFORM_EXCEPTION(EReadError, EFilerError);
PLATFORM_EXCEPTION(EClassNotFound, EFilerError);
PLATFORM_EXCEPTION(EPackageError, Exception);

// ---------------------------------------------------------------------------------------
// Interfaces. An interface is a pure abstract struct deriving from IInterface that names
// its parent and its GUID with DECLARE_INTERFACE_ID.

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

#define DECLARE_INTERFACE_ID(ParentInterface, guid_text) \
  using Parent = ParentInterface;                        \
  static constexpr TGUID IID = ParseGUID(guid_text);

struct IInterface {
  using Parent = void;
  static constexpr TGUID IID = ParseGUID("{00000000-0000-0000-C000-000000000046}");
  virtual HRESULT QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual std::int32_t _AddRef() = 0;
  virtual std::int32_t _Release() = 0;

 protected:
  ~IInterface() = default;
};

// A counted reference to an interface: copying adds a reference, destruction releases
// one, and the empty reference is a null pointer.
template <class I>
class IntfPtr {
 public:
  IntfPtr() noexcept = default;
  IntfPtr(std::nullptr_t) noexcept {}
  // Takes a new reference of its own on p.
  IntfPtr(I* p) noexcept : FPtr(p) {
    if (FPtr) FPtr->_AddRef();
  }
  IntfPtr(const IntfPtr& o) noexcept : IntfPtr(o.FPtr) {}
  IntfPtr(IntfPtr&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
  template <class J>
  requires std::is_convertible_v<J*, I*> IntfPtr(const IntfPtr<J>& o)
  noexcept : IntfPtr(static_cast<I*>(o.get())) {}
  ~IntfPtr() { reset(); }

  IntfPtr& operator=(IntfPtr o) noexcept {
    std::swap(FPtr, o.FPtr);
    return *this;
  }

  // Adopts a reference that was already counted for the caller (QueryInterface's result).
  static IntfPtr Attach(I* p) noexcept {
    IntfPtr r;
    r.FPtr = p;
    return r;
  }

  void reset() noexcept {
    if (I* p = std::exchange(FPtr, nullptr)) p->_Release();
  }
  I* get() const noexcept { return FPtr; }
  I* operator->() const noexcept { return FPtr; }
  I& operator*() const noexcept { return *FPtr; }
  explicit operator bool() const noexcept { return FPtr != nullptr; }

  friend bool operator==(const IntfPtr& a, const IntfPtr& b) noexcept { return a.FPtr == b.FPtr; }
  friend bool operator==(const IntfPtr& a, std::nullptr_t) noexcept { return a.FPtr == nullptr; }

 private:
  I* FPtr = nullptr;
};

template <class I, class J>
bool Supports(J* obj, IntfPtr<I>& out) {
  out.reset();
  if (!obj) return false;
  void* p = nullptr;
  if (obj->QueryInterface(I::IID, &p) != S_OK || !p) return false;
  out = IntfPtr<I>::Attach(static_cast<I*>(p));
  return true;
}

template <class I, class J>
bool Supports(const IntfPtr<J>& obj, IntfPtr<I>& out) {
  return Supports<I>(obj.get(), out);
}

template <class I, class J>
bool Supports(const IntfPtr<J>& obj) {
  IntfPtr<I> out;
  return Supports<I>(obj.get(), out);
}

[[noreturn]] PLATFORM_API void RaiseIntfCastError(const TGUID& iid);

// The "as" of an interface: the requested interface, or EIntfCastError when the object
// does not offer it. An empty reference gives an empty reference.
template <class I, class J>
IntfPtr<I> As(J* obj) {
  IntfPtr<I> out;
  if (obj && !Supports<I>(obj, out)) RaiseIntfCastError(I::IID);
  return out;
}

template <class I, class J>
IntfPtr<I> As(const IntfPtr<J>& obj) {
  return As<I>(obj.get());
}

// ---------------------------------------------------------------------------------------
// Objects and metaclasses

class TObject;
struct TMetaClass;
struct TPropInfo;
struct TMethodEntry;
struct TResourceDirectory;

// Run-time type information of a type (see rtl/typinfo.h for the kinds and lookups).
enum TTypeKind : std::uint8_t {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray,
  tkUString
};

// One parameter of an event type, as the source of a handler declares it: `var Key: Word`
// in Delphi, `WORD &Key` in C++ (a C++ type ending in '*' is a pointer: `TObject *Sender`).
struct TParamInfo {
  bool Var;
  const char* Name;
  const char* TypeName;
  const char* CppTypeName;
};

struct TTypeData {
  std::int64_t MinValue = 0;  // ordinal kinds
  std::int64_t MaxValue = 0;
  const char* const* EnumNames = nullptr;      // tkEnumeration: MaxValue - MinValue + 1 names
  const struct TTypeInfo* CompType = nullptr;  // tkSet: the element type
  const TMetaClass* ClassType = nullptr;       // tkClass
  const TParamInfo* Params = nullptr;          // tkMethod: the parameters, in order
  std::size_t ParamCount = 0;
};

struct TTypeInfo {
  TTypeKind Kind;
  const char* Name;
  TTypeData Data;
};
using PTypeInfo = const TTypeInfo*;

// One metaclass object per class: name, parent, factory, published properties and
// methods, and the module whose resources belong to the class.
struct PLATFORM_API TMetaClass {
  TTypeInfo Info;  // tkClass, naming this very metaclass
  const char* Name;
  const TMetaClass* Parent;
  TObject* (*Factory)();  // null for abstract classes
  const TResourceDirectory* Module;
  const TPropInfo* Props = nullptr;
  std::size_t PropCount = 0;
  const TMethodEntry* Methods = nullptr;
  std::size_t MethodCount = 0;

  std::string_view ClassName() const noexcept { return Name; }
  bool InheritsFrom(const TMetaClass* c) const noexcept;
  // Virtual construction: makes an instance of this very class through its factory and
  // runs AfterConstruction, so hooks the constructor chain calls reach the subclass.
  TObject* Create() const;
};

using TClass = const TMetaClass*;

template <class T>
constexpr TClass ClassOf() noexcept {
  return &T::Meta;
}

class PLATFORM_API TObject {
 public:
  static const TMetaClass Meta;
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  virtual TClass ClassType() const noexcept { return &Meta; }
  std::string ClassName() const { return std::string(ClassType()->Name); }
  bool InheritsFrom(TClass c) const noexcept { return ClassType()->InheritsFrom(c); }

  // Second phase of construction, run by New<T> and TMetaClass::Create.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

  // The object's own interface table: true and a counted reference in *obj when the
  // object implements the interface.
  virtual bool GetInterface(const TGUID& iid, void** obj);

  // Frees an object (null is allowed), running BeforeDestruction first.
  static void Free(TObject* obj) {
    if (!obj) return;
    obj->BeforeDestruction();
    delete obj;
  }
};

// Declares the metaclass of a class. `inherited` names the parent, as in
//   class TFoo : public TBar { DECLARE_CLASS(TFoo, TBar) ... };
#define DECLARE_CLASS(Self, Base)              \
 public:                                       \
  using inherited = Base;                      \
  static const TMetaClass Meta;                \
  TClass ClassType() const noexcept override { \
    return &Self::Meta;                        \
  }                                            \
                                               \
 private:

constexpr TTypeInfo ClassTypeInfo(const char* name, const TMetaClass* meta) noexcept {
  return TTypeInfo{tkClass, name, TTypeData{0, 0, nullptr, nullptr, meta}};
}

template <class T>
TObject* ConstructInstance() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
    return nullptr;
  } else {
    return new T();
  }
}

// Defines the metaclass; the optional arguments name published property and method
// tables (arrays of TPropInfo and TMethodEntry).
#define IMPLEMENT_CLASS(Self)                                                                   \
  constinit const TMetaClass Self::Meta {                                                       \
    ClassTypeInfo(#Self, &Self::Meta), #Self, &Self::inherited::Meta, &ConstructInstance<Self>, \
        &ModuleResources                                                                        \
  }
#define IMPLEMENT_CLASS_PROPS(Self, props)                                                      \
  constinit const TMetaClass Self::Meta {                                                       \
    ClassTypeInfo(#Self, &Self::Meta), #Self, &Self::inherited::Meta, &ConstructInstance<Self>, \
        &ModuleResources, props, std::size(props)                                               \
  }
#define IMPLEMENT_CLASS_PROPS_METHODS(Self, props, methods)                                     \
  constinit const TMetaClass Self::Meta {                                                       \
    ClassTypeInfo(#Self, &Self::Meta), #Self, &Self::inherited::Meta, &ConstructInstance<Self>, \
        &ModuleResources, props, std::size(props), methods, std::size(methods)                  \
  }

extern "C++" __attribute__((visibility("hidden"))) const TResourceDirectory ModuleResources;

// Runs the second construction phase of a newly made object; when it throws, the object
// is deleted before the exception passes on.
PLATFORM_API void CompleteConstruction(TObject* obj);

// Makes an object and runs its second construction phase; use it for every class whose
// constructor chain calls a virtual hook.
template <class T, class... Args>
T* New(Args&&... args) {
  T* obj = new T(std::forward<Args>(args)...);
  CompleteConstruction(obj);
  return obj;
}

// A typed class reference such as `class of TCommonWizardModuleCreator`: a metaclass known
// to be T or a descendant of T, or empty.
template <class T>
class TClassRef {
 public:
  constexpr TClassRef() noexcept = default;
  constexpr TClassRef(std::nullptr_t) noexcept {}
  // Throws EInvalidCast when c is not T or a descendant of it.
  explicit TClassRef(TClass c);
  template <class U>
  requires std::is_base_of_v<T, U>
  static constexpr TClassRef Of() noexcept {
    TClassRef r;
    r.FClass = &U::Meta;
    return r;
  }

  TClass get() const noexcept { return FClass; }
  explicit operator bool() const noexcept { return FClass != nullptr; }
  T* Create() const { return static_cast<T*>(FClass->Create()); }
  friend bool operator==(const TClassRef&, const TClassRef&) = default;

 private:
  TClass FClass = nullptr;
};

[[noreturn]] PLATFORM_API void RaiseInvalidClassRef(TClass got, TClass expected);

template <class T>
TClassRef<T>::TClassRef(TClass c) : FClass(c) {
  if (c && !c->InheritsFrom(&T::Meta)) RaiseInvalidClassRef(c, &T::Meta);
}

// The class test and cast of an object: the object as T when it is a T or a descendant,
// otherwise null.
template <class T>
T* ObjectAs(TObject* obj) noexcept {
  return obj && obj->InheritsFrom(&T::Meta) ? static_cast<T*>(obj) : nullptr;
}
template <class T>
bool ObjectIs(const TObject* obj) noexcept {
  return obj && obj->InheritsFrom(&T::Meta);
}

// ---------------------------------------------------------------------------------------
// Reference-counted objects

class PLATFORM_API TInterfacedObject : public TObject, public IInterface {
  DECLARE_CLASS(TInterfacedObject, TObject)

 public:
  TInterfacedObject() = default;
  ~TInterfacedObject() override;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t _AddRef() override;
  std::int32_t _Release() override;
  bool GetInterface(const TGUID& iid, void** obj) override;
  void AfterConstruction() override;
  std::int32_t RefCount() const noexcept { return FRefCount.load(); }

 private:
  // One while the constructor chain runs, so a reference taken and dropped there does not
  // free the object; AfterConstruction takes it back.
  std::atomic<std::int32_t> FRefCount{1};
};

namespace intf_detail {
// Walks the parent chain of interface I looking for iid; Via is the implemented interface
// through which the pointer is formed, which keeps the cast unambiguous.
template <class Via, class I, class Self>
bool Match(Self* self, const TGUID& iid, void** obj) {
  if constexpr (std::is_void_v<I>) {
    return false;
  } else {
    if (iid == I::IID) {
      *obj = static_cast<I*>(static_cast<Via*>(self));
      return true;
    }
    return Match<Via, typename I::Parent>(self, iid, obj);
  }
}
}  // namespace intf_detail

// Adds interfaces to a reference-counted base class and implements query, add-ref and
// release for all of them once:
//   class TFoo : public TImplements<TInterfacedObject, IFoo, IBar> { ... };
template <class Base, class... Ifcs>
class TImplements : public Base, public Ifcs... {
 public:
  using Base::Base;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    return Base::QueryInterface(iid, obj);
  }
  std::int32_t _AddRef() override { return Base::_AddRef(); }
  std::int32_t _Release() override { return Base::_Release(); }

  bool GetInterface(const TGUID& iid, void** obj) override {
    if ((intf_detail::Match<Ifcs, Ifcs>(this, iid, obj) || ...)) {
      _AddRef();
      return true;
    }
    return Base::GetInterface(iid, obj);
  }
};

// The object's IInterface, for handing a reference-counted object out as a counted
// reference.
template <class I, class T>
IntfPtr<I> AsIntf(T* obj) {
  IntfPtr<I> out;
  if (obj && !Supports<I>(static_cast<IInterface*>(static_cast<TInterfacedObject*>(obj)), out))
    RaiseIntfCastError(I::IID);
  return out;
}

// ---------------------------------------------------------------------------------------
// Pascal sets: a bit set over an enumeration whose numeric value equals the platform's.

template <class E, class Bits = std::uint32_t>
class TSet {
 public:
  constexpr TSet() noexcept = default;
  constexpr TSet(std::initializer_list<E> members) noexcept {
    for (E e : members) FBits |= Bit(e);
  }
  static constexpr TSet FromValue(Bits v) noexcept {
    TSet s;
    s.FBits = v;
    return s;
  }
  constexpr bool Contains(E e) const noexcept { return (FBits & Bit(e)) != 0; }
  constexpr TSet& Include(E e) noexcept {
    FBits |= Bit(e);
    return *this;
  }
  constexpr TSet& Exclude(E e) noexcept {
    FBits &= static_cast<Bits>(~Bit(e));
    return *this;
  }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  constexpr Bits Value() const noexcept { return FBits; }
  friend constexpr TSet operator+(TSet a, TSet b) noexcept { return FromValue(a.FBits | b.FBits); }
  friend constexpr TSet operator-(TSet a, TSet b) noexcept {
    return FromValue(static_cast<Bits>(a.FBits & ~b.FBits));
  }
  friend constexpr TSet operator*(TSet a, TSet b) noexcept { return FromValue(a.FBits & b.FBits); }
  friend constexpr bool operator==(TSet, TSet) = default;

 private:
  static constexpr Bits Bit(E e) noexcept {
    return static_cast<Bits>(Bits{1} << static_cast<int>(e));
  }
  Bits FBits = 0;
};

// ---------------------------------------------------------------------------------------
// Strings: the IDE's 8-bit strings are std::string, wide strings std::u16string.

using WideString = std::u16string;

// The one conversion between wide and 8-bit text: code units below 256 map to the byte of
// the same value, every other one becomes '?'.
PLATFORM_API std::string WideToAnsi(std::u16string_view text);
PLATFORM_API std::u16string AnsiToWide(std::string_view text);
