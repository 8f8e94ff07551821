// Run-time type information: published properties and methods of classes, read and
// written by name through a per-class table (inherited tables first, declaration order).
#pragma once

#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "rtl/system.h"

// ---------------------------------------------------------------------------------------
// Method pointers: an object and one of its methods, as events hold them.

using TMethodCode = void (*)();
// A method of the form under design that exists only in its unit's source has no code:
// Name names it (Data is the form), and an event bound to it calls nothing.
struct TMethod {
  TMethodCode Code = nullptr;
  TObject* Data = nullptr;
  const char* Name = nullptr;
  friend bool operator==(const TMethod&, const TMethod&) = default;
};

// An event: a bound callable of signature void(Args...), empty until assigned.
template <class... Args>
class TEvent {
 public:
  using Thunk = void (*)(TObject*, Args...);

  TEvent() = default;
  explicit TEvent(TMethod m) noexcept : FMethod(m) {}

  template <auto MemFn, class C>
  static TEvent Bind(C* obj) noexcept {
    return TEvent(TMethod{reinterpret_cast<TMethodCode>(&Call<MemFn, C>), obj});
  }
  template <auto MemFn, class C>
  static void Call(TObject* self, Args... args) {
    (static_cast<C*>(self)->*MemFn)(args...);
  }

  explicit operator bool() const noexcept { return FMethod.Code != nullptr; }
  void operator()(Args... args) const {
    if (FMethod.Code) reinterpret_cast<Thunk>(FMethod.Code)(FMethod.Data, args...);
  }
  const TMethod& Method() const noexcept { return FMethod; }

 private:
  TMethod FMethod;
};

// ---------------------------------------------------------------------------------------
// Type information of the built-in and declared types.

template <class T>
struct TypeInfoTraits;  // specialise with `static constexpr PTypeInfo Get()`

extern PLATFORM_API const TTypeInfo IntegerTypeInfo;     // "Integer"
extern PLATFORM_API const TTypeInfo CardinalTypeInfo;    // "Cardinal"
extern PLATFORM_API const TTypeInfo BooleanTypeInfo;     // "Boolean"
extern PLATFORM_API const TTypeInfo AnsiStringTypeInfo;  // "string"
extern PLATFORM_API const TTypeInfo WideStringTypeInfo;  // "WideString"

template <>
struct TypeInfoTraits<int> {
  static constexpr PTypeInfo Get() { return &IntegerTypeInfo; }
};
template <>
struct TypeInfoTraits<unsigned> {
  static constexpr PTypeInfo Get() { return &CardinalTypeInfo; }
};
template <>
struct TypeInfoTraits<bool> {
  static constexpr PTypeInfo Get() { return &BooleanTypeInfo; }
};
template <>
struct TypeInfoTraits<std::string> {
  static constexpr PTypeInfo Get() { return &AnsiStringTypeInfo; }
};
template <>
struct TypeInfoTraits<std::u16string> {
  static constexpr PTypeInfo Get() { return &WideStringTypeInfo; }
};
template <class T>
requires std::is_base_of_v<TObject, T>
struct TypeInfoTraits<T*> {
  static constexpr PTypeInfo Get() { return &T::Meta.Info; }
};

template <class T>
constexpr PTypeInfo TypeInfo() {
  return TypeInfoTraits<std::remove_cvref_t<T>>::Get();
}
template <class T>
requires std::is_base_of_v<TObject, T>
constexpr PTypeInfo ClassTypeInfoOf() {
  return &T::Meta.Info;
}

// Declares the type information of an enumeration whose members are 0, 1, ... in order:
//   DECLARE_ENUM_TYPEINFO(TAlign, "alNone", "alTop", ...)   (at namespace scope, in a header)
#define DECLARE_ENUM_TYPEINFO(Enum, ...)                                                      \
  template <>                                                                                 \
  struct TypeInfoTraits<Enum> {                                                               \
    static constexpr const char* kNames[] = {__VA_ARGS__};                                    \
    static constexpr TTypeInfo kInfo{                                                         \
        tkEnumeration, #Enum, TTypeData{0, std::size(kNames) - 1, kNames, nullptr, nullptr}}; \
    static constexpr PTypeInfo Get() { return &kInfo; }                                       \
  }

// Declares the type information of an event type (a TEvent<...>), by its name and its
// parameters as handlers declare them:
//   DECLARE_EVENT_TYPEINFO(TNotifyEvent, {false, "Sender", "TObject", "TObject *"})
#define DECLARE_EVENT_TYPEINFO(Event, ...)                                        \
  template <>                                                                     \
  struct TypeInfoTraits<Event> {                                                  \
    static constexpr TParamInfo kParams[] = {__VA_ARGS__};                        \
    static constexpr TTypeInfo kInfo{                                             \
        tkMethod, #Event,                                                         \
        TTypeData{0, 0, nullptr, nullptr, nullptr, kParams, std::size(kParams)}}; \
    static constexpr PTypeInfo Get() { return &kInfo; }                           \
  }

// The name of a method that exists only in a unit's source, kept for the life of the
// program: the same text gives the same pointer.
PLATFORM_API const char* DesignMethodName(std::string_view name);

PLATFORM_API const TTypeData* GetTypeData(PTypeInfo info) noexcept;
// Name of an enumeration value, or empty when out of range.
PLATFORM_API std::string GetEnumName(PTypeInfo info, std::int64_t value);
// Value of an enumeration name (ignoring letter case), or -1.
PLATFORM_API std::int64_t GetEnumValue(PTypeInfo info, std::string_view name);

// ---------------------------------------------------------------------------------------
// Published properties and methods.

struct TPropInfo {
  const char* Name;
  PTypeInfo PropType;
  // Accessors by kind; those that do not fit the kind are null. A property without a
  // setter is read-only.
  std::int64_t (*GetOrd)(TObject*) = nullptr;  // tkInteger, tkChar, tkEnumeration, tkSet
  void (*SetOrd)(TObject*, std::int64_t) = nullptr;
  std::string (*GetStr)(TObject*) = nullptr;  // tkLString, tkWString (as 8-bit text)
  void (*SetStr)(TObject*, const std::string&) = nullptr;
  TObject* (*GetObj)(TObject*) = nullptr;  // tkClass
  void (*SetObj)(TObject*, TObject*) = nullptr;
  TMethod (*GetMethod)(TObject*) = nullptr;  // tkMethod
  void (*SetMethod)(TObject*, TMethod) = nullptr;
};
using PPropInfo = const TPropInfo*;

struct TMethodEntry {
  const char* Name;
  PTypeInfo EventType;  // the event type whose signature the method has
  TMethodCode Code;
};

namespace rtti_detail {
template <class M>
struct Member;
template <class C, class V>
struct Member<V C::*> {
  using Class = C;
  using Value = V;
};
template <class C, class V>
struct Member<V (C::*)() const> {
  using Class = C;
  using Value = std::remove_cvref_t<V>;
};
template <class C, class V>
struct Member<V (C::*)() const noexcept> {
  using Class = C;
  using Value = std::remove_cvref_t<V>;
};
template <class C, class V>
struct Member<void (C::*)(V)> {
  using Class = C;
  using Value = std::remove_cvref_t<V>;
};

template <auto M>
decltype(auto) Read(TObject* obj) {
  using C = typename Member<decltype(M)>::Class;
  if constexpr (std::is_member_object_pointer_v<decltype(M)>)
    return static_cast<C*>(obj)->*M;
  else
    return (static_cast<C*>(obj)->*M)();
}
template <auto M, class V>
void Write(TObject* obj, V&& v) {
  using C = typename Member<decltype(M)>::Class;
  if constexpr (std::is_member_object_pointer_v<decltype(M)>)
    static_cast<C*>(obj)->*M = std::forward<V>(v);
  else
    (static_cast<C*>(obj)->*M)(std::forward<V>(v));
}

template <class V>
struct IsEvent : std::false_type {};
template <class... A>
struct IsEvent<TEvent<A...>> : std::true_type {};
template <class V>
struct IsSet : std::false_type {};
template <class E, class B>
struct IsSet<TSet<E, B>> : std::true_type {};
}  // namespace rtti_detail

// A published property read through Getter and written through Setter (each a data
// member or a member function; Setter nullptr for a read-only property). The type
// information is that of the value type unless given.
template <auto Getter, auto Setter = nullptr>
constexpr TPropInfo Published(const char* name, PTypeInfo type = nullptr) {
  using V = typename rtti_detail::Member<decltype(Getter)>::Value;
  constexpr bool writable = !std::is_null_pointer_v<decltype(Setter)>;
  TPropInfo p{name, type};
  if constexpr (requires { TypeInfoTraits<V>::Get(); }) {
    if (!p.PropType) p.PropType = TypeInfo<V>();
  }
  if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) {
    p.GetOrd = [](TObject* o) { return static_cast<std::int64_t>(rtti_detail::Read<Getter>(o)); };
    if constexpr (writable)
      p.SetOrd = [](TObject* o, std::int64_t v) {
        rtti_detail::Write<Setter>(o, static_cast<V>(v));
      };
  } else if constexpr (rtti_detail::IsSet<V>::value) {
    p.GetOrd = [](TObject* o) {
      return static_cast<std::int64_t>(rtti_detail::Read<Getter>(o).Value());
    };
    if constexpr (writable)
      p.SetOrd = [](TObject* o, std::int64_t v) {
        rtti_detail::Write<Setter>(o, V::FromValue(static_cast<decltype(V{}.Value())>(v)));
      };
  } else if constexpr (std::is_same_v<V, std::string>) {
    p.GetStr = [](TObject* o) { return std::string(rtti_detail::Read<Getter>(o)); };
    if constexpr (writable)
      p.SetStr = [](TObject* o, const std::string& v) { rtti_detail::Write<Setter>(o, v); };
  } else if constexpr (std::is_same_v<V, std::u16string>) {
    p.GetStr = [](TObject* o) { return WideToAnsi(rtti_detail::Read<Getter>(o)); };
    if constexpr (writable)
      p.SetStr = [](TObject* o, const std::string& v) {
        rtti_detail::Write<Setter>(o, AnsiToWide(v));
      };
  } else if constexpr (std::is_pointer_v<V>) {
    using T = std::remove_pointer_t<V>;
    p.GetObj = [](TObject* o) -> TObject* { return rtti_detail::Read<Getter>(o); };
    if constexpr (writable)
      p.SetObj = [](TObject* o, TObject* v) {
        if (v && !v->InheritsFrom(&T::Meta))
          throw EPropertyError("Invalid property value: " + v->ClassName() + " is not a " +
                               T::Meta.Name);
        rtti_detail::Write<Setter>(o, static_cast<T*>(v));
      };
  } else if constexpr (rtti_detail::IsEvent<V>::value) {
    p.GetMethod = [](TObject* o) { return rtti_detail::Read<Getter>(o).Method(); };
    if constexpr (writable)
      p.SetMethod = [](TObject* o, TMethod m) { rtti_detail::Write<Setter>(o, V(m)); };
  } else {
    static_assert(sizeof(V) == 0, "no published property kind for this value type");
  }
  return p;
}

namespace rtti_detail {
template <class F>
struct MethodSig;
template <class C, class... A>
struct MethodSig<void (C::*)(A...)> {
  using Class = C;
  using Event = TEvent<A...>;
};
}  // namespace rtti_detail

// A published method that events of its signature can be bound to by name.
template <auto MemFn>
constexpr TMethodEntry PublishedMethod(const char* name) {
  using Sig = rtti_detail::MethodSig<decltype(MemFn)>;
  using Event = typename Sig::Event;
  return TMethodEntry{
      name, TypeInfo<Event>(),
      reinterpret_cast<TMethodCode>(&Event::template Call<MemFn, typename Sig::Class>)};
}

// The published properties of a class, inherited ones first, each table in declaration
// order.
PLATFORM_API std::vector<PPropInfo> GetPropList(TClass cls);
// The published property of that name (ignoring letter case), nearest class first, or null.
PLATFORM_API PPropInfo GetPropInfo(TClass cls, std::string_view name) noexcept;
// The published method of that name, nearest class first, or null.
PLATFORM_API const TMethodEntry* FindPublishedMethod(TClass cls, std::string_view name) noexcept;

// Reading and writing through a property; a kind mismatch or a missing setter raises
// EPropertyError naming the property.
PLATFORM_API TObject* GetObjectProp(TObject* obj, PPropInfo prop, TClass minClass = nullptr);
PLATFORM_API void SetObjectProp(TObject* obj, PPropInfo prop, TObject* value);
PLATFORM_API std::int64_t GetOrdProp(TObject* obj, PPropInfo prop);
PLATFORM_API void SetOrdProp(TObject* obj, PPropInfo prop, std::int64_t value);
PLATFORM_API std::string GetStrProp(TObject* obj, PPropInfo prop);
PLATFORM_API void SetStrProp(TObject* obj, PPropInfo prop, const std::string& value);
PLATFORM_API TMethod GetMethodProp(TObject* obj, PPropInfo prop);
PLATFORM_API void SetMethodProp(TObject* obj, PPropInfo prop, TMethod value);
