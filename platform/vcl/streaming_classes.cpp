/*
 * Answers lookups by name for form streaming: class names to classes, and integer values of a type
 * to and from identifiers. Class lookup tries a fixed table and then the registered list;
 * constants try colours and font charsets and then the registered converters. One mutex guards
 * both registered lists and is held while a registered converter runs, so a converter must not
 * call back into functions that take it.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "streaming_internal.h"
#include "vcl/actnlist.h"
#include "vcl/comctrls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"
#include "vcl/menus.h"
#include "vcl/streaming.h"

// The class registry: the classes a form file may name, and named integer constants.

namespace form_streaming {

std::mutex gClassLock;

}  // namespace form_streaming

using namespace form_streaming;

namespace {

// Built on first use, so registrations made by other files' static initialisers find it ready.
std::vector<TClass>& Registered() {
  static std::vector<TClass> classes;
  return classes;
}

// The platform's visual classes a form file may always name.
const TClass kBuiltinClasses[] = {
    ClassOf<TForm>(),      ClassOf<TListView>(),  ClassOf<TToolBar>(),    ClassOf<TToolButton>(),
    ClassOf<TStatusBar>(), ClassOf<TImageList>(), ClassOf<TActionList>(), ClassOf<TAction>(),
    ClassOf<TPopupMenu>(), ClassOf<TMenuItem>(),
};

struct TIntConsts {
  PTypeInfo Type;
  TIdentToInt Map;
  TIntToIdent Name;
};
std::vector<TIntConsts>& IntConsts() {
  static std::vector<TIntConsts> consts;
  return consts;
}

}  // namespace

namespace form_streaming {

bool SameType(PTypeInfo a, PTypeInfo b) noexcept {
  return a == b || (a && b && a->Kind == b->Kind && std::strcmp(a->Name, b->Name) == 0);
}

bool IdentToInt(PTypeInfo type, std::string_view ident, std::int64_t& value) {
  if (SameType(type, &ColorTypeInfo)) return IdentToColor(ident, value);
  if (SameType(type, &FontCharsetTypeInfo)) return IdentToCharset(ident, value);
  std::lock_guard lock(gClassLock);
  // The first entry registered for the type settles the answer: its false is returned without
  // asking a later entry.
  for (const TIntConsts& c : IntConsts())
    if (SameType(c.Type, type)) return c.Map(ident, value);
  return false;
}

bool IntToIdent(PTypeInfo type, std::int64_t value, std::string& ident) {
  if (SameType(type, &ColorTypeInfo)) return ColorToIdent(value, ident);
  if (SameType(type, &FontCharsetTypeInfo)) return CharsetToIdent(value, ident);
  std::lock_guard lock(gClassLock);
  // An entry registered without a Name function gives false, just as an unknown type does.
  for (const TIntConsts& c : IntConsts())
    if (SameType(c.Type, type)) return c.Name && c.Name(value, ident);
  return false;
}

}  // namespace form_streaming

void RegisterClass(TClass cls) {
  if (!cls) return;
  std::lock_guard lock(gClassLock);
  auto& list = Registered();
  if (std::find(list.begin(), list.end(), cls) == list.end()) list.push_back(cls);
}

void UnRegisterClass(TClass cls) noexcept {
  std::lock_guard lock(gClassLock);
  auto& list = Registered();
  list.erase(std::remove(list.begin(), list.end(), cls), list.end());
}

void UnRegisterModuleClasses(HINSTANCE module) noexcept {
  std::lock_guard lock(gClassLock);
  auto& list = Registered();
  list.erase(
      std::remove_if(list.begin(), list.end(), [&](TClass c) { return c->Module == module; }),
      list.end());
  // Called with the lock still held, as it requires; std::mutex is not recursive, so it must not
  // lock again.
  DropModuleStreaming(module);
}

// Returns null for an unknown name. The fixed table needs no lock because it does not change, and
// since it is searched first, a registered class of the same name does not replace a built-in one.
TClass GetClass(std::string_view name) noexcept {
  for (TClass c : kBuiltinClasses)
    if (SameText(c->Name, name)) return c;
  std::lock_guard lock(gClassLock);
  for (TClass c : Registered())
    if (SameText(c->Name, name)) return c;
  return nullptr;
}

TClass FindClass(std::string_view name) {
  TClass c = GetClass(name);
  if (!c) throw EClassNotFound("Class " + std::string(name) + " not found");
  return c;
}

void RegisterIntegerConsts(PTypeInfo type, TIdentToInt identToInt, TIntToIdent intToIdent) {
  std::lock_guard lock(gClassLock);
  IntConsts().push_back({type, identToInt, intToIdent});
}
