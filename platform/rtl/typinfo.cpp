/*
 * Gives run-time access to types and published members by name. Lookups walk the Parent chain of a
 * class and return pointers into the class tables, so nothing is copied. The property accessors
 * take such a pointer and call the getter or setter stored in it; which getter is present tells
 * the kind of property, and a missing setter marks it read-only.
 */
#include "rtl/typinfo.h"

#include <mutex>
#include <set>

#include "rtl/sysutils.h"

constinit const TTypeInfo IntegerTypeInfo{tkInteger, "Integer",
                                          TTypeData{-2147483648LL, 2147483647LL}};
constinit const TTypeInfo CardinalTypeInfo{tkInteger, "Cardinal", TTypeData{0, 4294967295LL}};
namespace {
constexpr const char* kBooleanNames[] = {"False", "True"};
}
constinit const TTypeInfo BooleanTypeInfo{tkEnumeration, "Boolean", TTypeData{0, 1, kBooleanNames}};
constinit const TTypeInfo AnsiStringTypeInfo{tkLString, "string", TTypeData{}};
constinit const TTypeInfo WideStringTypeInfo{tkWString, "WideString", TTypeData{}};

const TTypeData* GetTypeData(PTypeInfo info) noexcept {
  return info ? &info->Data : nullptr;
}

std::string GetEnumName(PTypeInfo info, std::int64_t value) {
  if (!info || info->Kind != tkEnumeration || !info->Data.EnumNames) return {};
  if (value < info->Data.MinValue || value > info->Data.MaxValue) return {};
  // The names start at MinValue, not at zero, so a type ranging from 3 to 5 finds the name of 4 at
  // position 1.
  return info->Data.EnumNames[value - info->Data.MinValue];
}

// Names match without regard to ASCII case, so "true" gives 1 for Boolean. An unknown name or a
// type that isn't an enumeration gives -1.
std::int64_t GetEnumValue(PTypeInfo info, std::string_view name) {
  if (!info || info->Kind != tkEnumeration || !info->Data.EnumNames) return -1;
  for (std::int64_t v = info->Data.MinValue; v <= info->Data.MaxValue; ++v)
    if (SameText(info->Data.EnumNames[v - info->Data.MinValue], name)) return v;
  return -1;
}

namespace {
void CollectProps(TClass cls, std::vector<PPropInfo>& out) {
  if (!cls) return;
  // Recursing before adding puts inherited properties ahead of the class's own.
  CollectProps(cls->Parent, out);
  for (std::size_t i = 0; i < cls->PropCount; ++i) out.push_back(&cls->Props[i]);
}

// Accepts a null property. Being noreturn, it lets callers use the property right after their
// check.
[[noreturn]] void PropError(PPropInfo prop, const char* what) {
  throw EPropertyError(std::string("Property ") + (prop ? prop->Name : "(none)") + " " + what);
}
}  // namespace

// A name published again in a derived class appears twice, as nothing is merged here.
std::vector<PPropInfo> GetPropList(TClass cls) {
  std::size_t count = 0;
  for (TClass c = cls; c; c = c->Parent) count += c->PropCount;
  std::vector<PPropInfo> out;
  out.reserve(count);  // one allocation: the inspector asks for this on every paint
  CollectProps(cls, out);
  return out;
}

// The search starts at the class itself, so a property published again there hides the inherited
// one.
PPropInfo GetPropInfo(TClass cls, std::string_view name) noexcept {
  for (TClass c = cls; c; c = c->Parent)
    for (std::size_t i = 0; i < c->PropCount; ++i)
      if (SameText(c->Props[i].Name, name)) return &c->Props[i];
  return nullptr;
}

// Returns one lasting pointer for each distinct spelling, case included. Set nodes don't move and
// none is erased, so earlier pointers survive later insertions; the lock covers both lookup and
// insertion.
const char* DesignMethodName(std::string_view name) {
  static std::mutex guard;
  static std::set<std::string, std::less<>> names;
  const std::lock_guard<std::mutex> lock(guard);
  auto it = names.find(name);
  if (it == names.end()) it = names.emplace(name).first;
  return it->c_str();
}

// Searches from the class upwards, so its own method is found before an inherited one of the same
// name.
const TMethodEntry* FindPublishedMethod(TClass cls, std::string_view name) noexcept {
  for (TClass c = cls; c; c = c->Parent)
    for (std::size_t i = 0; i < c->MethodCount; ++i)
      if (SameText(c->Methods[i].Name, name)) return &c->Methods[i];
  return nullptr;
}

TObject* GetObjectProp(TObject* obj, PPropInfo prop, TClass minClass) {
  if (!prop || !prop->GetObj) PropError(prop, "is not an object property");
  TObject* value = prop->GetObj(obj);
  // An object of another class reads as null, just like an empty property; a null minClass accepts
  // any object.
  if (value && minClass && !value->InheritsFrom(minClass)) return nullptr;
  return value;
}

void SetObjectProp(TObject* obj, PPropInfo prop, TObject* value) {
  // The getter is tested before the setter, so a property of the wrong kind isn't reported as
  // read-only. The other setters below keep this order.
  if (!prop || !prop->GetObj) PropError(prop, "is not an object property");
  if (!prop->SetObj) PropError(prop, "is read-only");
  prop->SetObj(obj, value);
}

// The null test comes first, so a failed GetPropInfo result can be passed straight in and ends in
// EPropertyError.
std::int64_t GetOrdProp(TObject* obj, PPropInfo prop) {
  if (!prop || !prop->GetOrd) PropError(prop, "is not an ordinal property");
  return prop->GetOrd(obj);
}

void SetOrdProp(TObject* obj, PPropInfo prop, std::int64_t value) {
  if (!prop || !prop->GetOrd) PropError(prop, "is not an ordinal property");
  if (!prop->SetOrd) PropError(prop, "is read-only");
  prop->SetOrd(obj, value);
}

std::string GetStrProp(TObject* obj, PPropInfo prop) {
  if (!prop || !prop->GetStr) PropError(prop, "is not a string property");
  return prop->GetStr(obj);
}

void SetStrProp(TObject* obj, PPropInfo prop, const std::string& value) {
  if (!prop || !prop->GetStr) PropError(prop, "is not a string property");
  if (!prop->SetStr) PropError(prop, "is read-only");
  prop->SetStr(obj, value);
}

TMethod GetMethodProp(TObject* obj, PPropInfo prop) {
  // An event is recognized by its method getter; the returned TMethod may still be unassigned.
  if (!prop || !prop->GetMethod) PropError(prop, "is not an event");
  return prop->GetMethod(obj);
}

void SetMethodProp(TObject* obj, PPropInfo prop, TMethod value) {
  if (!prop || !prop->GetMethod) PropError(prop, "is not an event");
  if (!prop->SetMethod) PropError(prop, "is read-only");
  prop->SetMethod(obj, value);
}
