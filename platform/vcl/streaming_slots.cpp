/*
 * Flattens the published properties of a class into a list of slots and reads a slot's value on an
 * object as a key or a hash. Lookup has Collect build the list once per class, going down into
 * nested persistent objects. SlotTarget then walks a slot's path to the object holding the value,
 * and SlotKey and SlotHash read it there, with NameContext turning references and methods into
 * names relative to one root. AppendSnapshot runs this over a list, so two snapshots compare by
 * position only if made from the same slots.
 */
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "rtl/classes.h"
#include "rtl/typinfo.h"
#include "streaming_internal.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

// What a form file stores of an object: slots, their values and defaults.

namespace form_streaming {

namespace {

// Properties that follow from others and are never written: a font's Size is its Height
// seen another way, a form's Width and Height are its ClientWidth and ClientHeight with
// the frame around them.
bool Unstored(TClass cls, std::string_view name) {
  if (cls->InheritsFrom(ClassOf<TCustomForm>()))
    return SameText(name, "Width") || SameText(name, "Height");
  return cls->InheritsFrom(ClassOf<TFont>()) && SameText(name, "Size");
}

// A non-visual component keeps its place on the designer's form as Left and Top, read and
// written like published integers though it publishes neither (its DesignInfo: Left in the
// low 16 bits, Top in the high 16, each signed).
std::int64_t DesignLeft(TObject* obj) {
  return static_cast<std::int16_t>(static_cast<TComponent*>(obj)->DesignInfo() & 0xFFFF);
}
std::int64_t DesignTop(TObject* obj) {
  // The shift is done unsigned and the cast to 16 bits restores the sign: 0xFFF60014 gives Top
  // 0xFFF6, which is -10, and Left 0x0014, which is 20.
  return static_cast<std::int16_t>(
      (static_cast<std::uint32_t>(static_cast<TComponent*>(obj)->DesignInfo()) >> 16) & 0xFFFF);
}
// Each half goes through uint16 first, or the sign bits of a negative Left would overwrite Top.
// Only 16 bits are kept, so 40000 reads back as -25536.
void SetDesignPosition(TObject* obj, std::int64_t left, std::int64_t top) {
  const auto lo = static_cast<std::uint32_t>(static_cast<std::uint16_t>(left));
  const auto hi = static_cast<std::uint32_t>(static_cast<std::uint16_t>(top));
  static_cast<TComponent*>(obj)->SetDesignInfo(static_cast<std::int32_t>(lo | (hi << 16)));
}
// Both halves share one integer, so each setter reads the other half and writes it back unchanged.
constexpr TPropInfo kDesignLeft{
    "Left", &IntegerTypeInfo, &DesignLeft,
    [](TObject* obj, std::int64_t v) { SetDesignPosition(obj, v, DesignTop(obj)); }};
constexpr TPropInfo kDesignTop{
    "Top", &IntegerTypeInfo, &DesignTop,
    [](TObject* obj, std::int64_t v) { SetDesignPosition(obj, DesignLeft(obj), v); }};

bool HasDesignPosition(TClass cls) {
  return cls->InheritsFrom(ClassOf<TComponent>()) && !cls->InheritsFrom(ClassOf<TControl>());
}

}  // namespace

// A published property wins over the design position of the same name. The design entries are
// single static objects, so SlotTarget can compare them by pointer.
PPropInfo StoredProp(TClass cls, std::string_view name) {
  if (PPropInfo p = GetPropInfo(cls, name)) return p;
  if (HasDesignPosition(cls)) {
    if (SameText(name, "Left")) return &kDesignLeft;
    if (SameText(name, "Top")) return &kDesignTop;
  }
  return nullptr;
}

const std::vector<Slot>& SlotCache::Lookup(TClass cls) {
  auto it = FSlots.find(cls);
  if (it == FSlots.end()) {
    std::vector<Slot> slots;
    Collect(cls, "", {}, slots, 0);
    // Owner is the class looked up, for nested slots too, since SlotTarget compares it with the
    // class of the outermost object.
    for (Slot& s : slots) s.Owner = cls;
    it = FSlots.emplace(cls, std::move(slots)).first;
  }
  FLastClass = cls;
  FLast = &it->second;  // map entries stay where they are when others are added
  return *FLast;
}

void SlotCache::Collect(TClass cls, const std::string& prefix, const std::vector<PPropInfo>& path,
                        std::vector<Slot>& out, int depth) {
  // Ends the recursion for a class that holds a property of its own type; names get at most five
  // parts.
  if (depth > 4) return;
  const auto binaries = BinaryPropertiesOf(cls);
  auto replaced = [&](const char* name) {
    for (const TBinaryProperty* b : binaries)
      if (b->Replaces && SameText(b->Replaces, name)) return true;
    return false;
  };
  for (PPropInfo p : GetPropList(cls)) {
    // Keeps just the entry that a lookup by name finds, because SlotTarget later compares that
    // lookup with the stored pointer. A property replaced by a binary one gets its slot in the
    // last loop instead.
    if (GetPropInfo(cls, p->Name) != p || replaced(p->Name)) continue;
    Slot s;
    s.Unstored = Unstored(cls, p->Name);
    s.Name = prefix + p->Name;
    s.Path = path;
    s.Prop = p;
    const TTypeKind kind = p->PropType->Kind;
    if (IsOrdinalKind(kind)) {
      if (!p->GetOrd || !p->SetOrd) continue;
      s.Kind = SlotKind::Ordinal;
    } else if (IsStringKind(kind)) {
      if (!p->GetStr || !p->SetStr) continue;
      s.Kind = SlotKind::String;
    } else if (kind == tkMethod) {
      if (!p->GetMethod || !p->SetMethod) continue;
      s.Kind = SlotKind::Method;
    } else if (kind == tkClass) {
      TClass type = p->PropType->Data.ClassType;
      if (!type || !p->GetObj) continue;
      // The order of these tests matters: components and string lists are persistent too and would
      // otherwise be expanded into their own properties. Only a reference needs a setter, as the
      // other kinds are reached through the object the getter returns.
      if (type->InheritsFrom(ClassOf<TComponent>())) {
        if (!p->SetObj) continue;
        s.Kind = SlotKind::Reference;
      } else if (type->InheritsFrom(ClassOf<TStrings>())) {
        s.Kind = SlotKind::Strings;
      } else if (CollectionAccessOf(type)) {
        s.Kind = SlotKind::Collection;
      } else if (type->InheritsFrom(ClassOf<TPersistent>())) {
        // The nested object gets no slot itself, only its properties do: Color inside Font becomes
        // "Font.Color" with Font as its path. The path is copied because the siblings still use
        // the shorter one.
        std::vector<PPropInfo> deeper = path;
        deeper.push_back(p);
        Collect(type, s.Name + ".", deeper, out, depth + 1);
        continue;
      } else {
        continue;
      }
    } else {
      continue;
    }
    out.push_back(std::move(s));
  }
  if (depth == 0 && HasDesignPosition(cls))
    for (PPropInfo p : {&kDesignLeft, &kDesignTop}) {
      Slot s;
      s.Name = p->Name;
      s.Prop = p;
      s.Kind = SlotKind::Ordinal;
      out.push_back(std::move(s));
    }
  for (const TBinaryProperty* b : binaries) {
    Slot s;
    s.Name = prefix + b->Name;
    s.Path = path;
    s.Binary = b;
    s.Kind = SlotKind::Binary;
    out.push_back(std::move(s));
  }
}

// An object of exactly the slot's class needs no checks, as the path was built from that class.
// Other classes are checked at each step. Null means that the object has no such property or that
// an object on the way is null.
TObject* SlotTarget(TObject* obj, const Slot& s) {
  if (obj && obj->ClassType() == s.Owner) {
    for (PPropInfo p : s.Path)
      if (!(obj = p->GetObj(obj))) return nullptr;
    return obj;
  }
  for (PPropInfo p : s.Path) {
    if (!obj) return nullptr;
    // The path was made for the slot's class; a default object of an ancestor class may
    // lack the property.
    if (GetPropInfo(obj->ClassType(), p->Name) != p) return nullptr;
    obj = p->GetObj(obj);
  }
  if (obj && s.Prop && StoredProp(obj->ClassType(), s.Prop->Name) != s.Prop) return nullptr;
  return obj;
}

NameContext::NameContext(TComponent* root) : FRoot(root) {
  // Goes from the root's class up to its ancestors; emplace keeps the first name found for a code
  // address, so the most derived class wins.
  for (TClass c = root->ClassType(); c; c = c->Parent)
    for (std::size_t i = 0; i < c->MethodCount; ++i)
      FMethods.emplace(c->Methods[i].Code, c->Methods[i].Name);
}

// A method of the unit's source only is named by its name.
std::string NameContext::MethodName(const TMethod& m) const {
  if (m.Data != FRoot) return {};
  if (!m.Code) return m.Name ? std::string(m.Name) : std::string();
  auto it = FMethods.find(m.Code);
  return it == FMethods.end() ? std::string() : std::string(it->second);
}

std::string NameContext::ComponentName(TObject* obj) const {
  auto* c = ObjectAs<TComponent>(obj);
  if (!c || c->Name().empty()) return {};
  if (c == FRoot || c->Owner() == FRoot) return c->Name();
  // A component owned by something other than the root is qualified by its owner, as in
  // "Data1.Query1". An empty result means it cannot be named from this root.
  if (c->Owner() && !c->Owner()->Name().empty()) return c->Owner()->Name() + "." + c->Name();
  return {};
}

std::string SlotKey(TObject* obj, const Slot& s, const NameContext& names) {
  TObject* target = SlotTarget(obj, s);
  std::string key;
  if (!target) {
    // A missing ordinal gives the same eight bytes as the value 0.
    if (s.Kind == SlotKind::Ordinal) key.assign(8, '\0');
    return key;
  }
  switch (s.Kind) {
    case SlotKind::Ordinal: {
      const std::int64_t v = s.Prop->GetOrd(target);
      key.assign(reinterpret_cast<const char*>(&v), sizeof v);
      break;
    }
    case SlotKind::String:
      key = s.Prop->GetStr(target);
      break;
    case SlotKind::Reference:
      key = names.ComponentName(s.Prop->GetObj(target));
      break;
    case SlotKind::Method:
      key = names.MethodName(s.Prop->GetMethod(target));
      break;
    case SlotKind::Strings:
      if (auto* list = ObjectAs<TStrings>(s.Prop->GetObj(target)))
        for (int i = 0; i < list->Count(); ++i) {
          // The closing zero byte keeps line borders in the key: "ab", "c" differs from "a", "bc",
          // and one empty line differs from no lines.
          key += list->Get(i);
          key.push_back('\0');
        }
      break;
    case SlotKind::Binary:
      key = s.Binary->Write(target);
      break;
    // The key is empty whatever the items are, so equal keys say nothing about collections.
    case SlotKind::Collection:
      break;
  }
  return key;
}

// Ordinals are hashed without building a string, but over the same bytes SlotKey would give, so
// both ways must change together.
std::uint64_t SlotHash(TObject* obj, const Slot& s, const NameContext& names) {
  if (s.Kind == SlotKind::Ordinal) {
    TObject* target = SlotTarget(obj, s);
    const std::int64_t v = target ? s.Prop->GetOrd(target) : 0;
    return HashKey(std::string_view(reinterpret_cast<const char*>(&v), sizeof v));
  }
  return HashKey(SlotKey(obj, s, names));
}

// Adds exactly one entry per slot to the end of out; a collection's 0 is a placeholder that keeps
// later positions aligned.
void AppendSnapshot(TObject* obj, const std::vector<Slot>& slots, const NameContext& names,
                    std::vector<std::uint64_t>& out) {
  for (const Slot& s : slots)
    out.push_back(s.Kind == SlotKind::Collection ? 0 : SlotHash(obj, s, names));
}

}  // namespace form_streaming
