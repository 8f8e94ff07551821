#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rtl/classes.h"
#include "rtl/collections.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "streaming_internal.h"
#include "vcl/actnlist.h"
#include "vcl/controls.h"
#include "vcl/menus.h"
#include "vcl/streaming.h"

// The reader: a syntax tree applied to components.

namespace form_streaming {

namespace {

// The components of a form by name, ignoring ASCII letter case: an open-addressed table of
// (hash, component), so a lookup touches one slot and a component only on a hash match.
class NameTable {
 public:
  static std::uint64_t Hash(std::string_view s) noexcept {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : s) {
      const auto u = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      h = (h ^ u) * 1099511628211ull;
    }
    return h | 1;  // 0 marks an empty slot
  }
  TComponent* Find(std::string_view name) const noexcept {
    if (FSlots.empty() || name.empty()) return nullptr;
    const std::uint64_t h = Hash(name);
    for (std::size_t i = h & FMask;; i = (i + 1) & FMask) {
      const Entry& s = FSlots[i];
      if (s.Hash == 0) return nullptr;
      if (s.Hash == h && SameText(s.Component->Name(), name)) return s.Component;
    }
  }
  // Adds a component under its name (the caller checked that the name is free).
  void Add(TComponent* c) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    Insert(Hash(c->Name()), c);
    ++FCount;
  }

 private:
  struct Entry {
    std::uint64_t Hash = 0;
    TComponent* Component = nullptr;
  };
  void Insert(std::uint64_t h, TComponent* c) noexcept {
    std::size_t i = h & FMask;
    while (FSlots[i].Hash != 0) i = (i + 1) & FMask;
    FSlots[i] = {h, c};
  }
  void Grow() {
    std::vector<Entry> old = std::move(FSlots);
    FSlots.assign(std::max<std::size_t>(64, old.size() * 2), Entry{});
    FMask = FSlots.size() - 1;
    for (const Entry& s : old)
      if (s.Hash != 0) Insert(s.Hash, s.Component);
  }
  std::vector<Entry> FSlots;
  std::size_t FMask = 0;
  std::size_t FCount = 0;
};

// How far ahead the loops over many items ask for what they will read next.
constexpr std::size_t kLookAhead = 8;
inline void Prefetch(const void* p) noexcept {
  if (p) __builtin_prefetch(p);
}

// A property that cannot be set: what is wrong, reported with the property's place.
struct PropFail {
  std::string What;
};
[[noreturn]] void Refuse(std::string what) {
  throw PropFail{std::move(what)};
}

class ScopedCollectionUpdate {
 public:
  ScopedCollectionUpdate(const TCollectionAccess* access, TPersistent* collection)
      : FAccess(access), FCollection(collection) {
    if (FAccess->BeginUpdate) FAccess->BeginUpdate(FCollection);
  }
  ~ScopedCollectionUpdate() {
    if (FAccess->EndUpdate) FAccess->EndUpdate(FCollection);
  }
  ScopedCollectionUpdate(const ScopedCollectionUpdate&) = delete;
  ScopedCollectionUpdate& operator=(const ScopedCollectionUpdate&) = delete;

 private:
  const TCollectionAccess* FAccess;
  TPersistent* FCollection;
};

class Reader {
 public:
  Reader(const std::shared_ptr<Tree>& tree, TComponent* root, const TReadOptions& options,
         const ErrorContext& errors, std::unique_ptr<Document>* keep)
      : FTree(tree),
        FRoot(root),
        FKeep(options.KeepUnknown),
        FDesignMethods(options.DesignMethods),
        FRecord(keep != nullptr),
        FDocument(keep),
        FErrors(errors) {}

  // Reads the tree's top object into root as one of its components: into the component of
  // that name when root has one (its properties and its children's), else as a new one
  // placed in parent. Components made get the places of places (by name) in the file; doc,
  // root's document, gets records of what was read.
  void RunFragment(TComponent* parent, Document* doc, const FragmentPlaces& places, bool atEnd) {
    try {
      FRoot->SetLoading(true);
      ReadInto(parent, FTree->Root);
      ResolveFixups();
    } catch (...) {
      Abandon();
      throw;
    }
    FRoot->SetLoading(false);
    for (TComponent* c : FLoaded) c->Loaded();
    if (doc && doc->Root == FRoot) KeepFragment(doc, places, atEnd);
  }

  // Reads the items of a parsed collection value as new items at the end of collection,
  // each told by its index from firstIndex on in messages; doc, root's document, gets their
  // records. made gets each item as it is added, so that a caller can free them again.
  void RunItems(TPersistent* collection, FValue& v, const std::string& where, int firstIndex,
                Document* doc, std::vector<TPersistent*>& made) {
    const TCollectionAccess* access = CollectionAccessOf(collection->ClassType());
    if (!access) throw EReadError("Not a collection: " + collection->ClassName());
    FScope = FRoot;
    std::vector<FItem>& items = v.Parts().Items;
    {
      ScopedCollectionUpdate update(access, collection);
      for (std::size_t i = 0; i < items.size(); ++i) {
        TPersistent* entry = access->Add(collection);
        made.push_back(entry);
        if (auto* standIn = ObjectAs<TUnknownItem>(entry)) {
          FillUnknownItem(standIn, items[i]);
          continue;
        }
        if (FRecord) FPendingItems.push_back({entry, &items[i], collection});
        for (FProp& p : items[i].Props)
          ApplyProperty(entry, p, where, firstIndex + static_cast<std::ptrdiff_t>(i));
      }
    }
    ResolveFixups();
    if (doc && doc->Root == FRoot) KeepFragment(doc, {}, false);
  }

  void Run() {
    try {
      ReadRoot(FTree->Root);
      ResolveFixups();
    } catch (...) {
      Abandon();
      throw;
    }
    for (TComponent* c : FLoaded) c->Loaded();
    FRoot->Loaded();
    if (FRecord) KeepDocument();
  }

 private:
  struct Fixup {
    TPersistent* Instance;
    PPropInfo Prop;
    FProp* Source;
    std::string Where;
    TComponent* Scope;  // whose names the reference is looked up among first
  };
  struct PendingObject {
    TComponent* Component;
    FObject* Node;
    TComponent* FileParent;
  };
  struct PendingItem {
    TPersistent* Item;
    FItem* Node;
    TPersistent* Collection;
  };

  [[noreturn]] void Fail(Place at, const std::string& what) const { FErrors.Fail(at, what); }

  // The components of an owner by name: those it had before the read, then those read.
  // Names are unique per owner: the root's, and each inline frame's, which owns what the
  // file nests in it.
  NameTable& NamesOf(TComponent* owner) {
    NameTable* names = &FByName;
    if (owner == FRoot) {
      if (FIndexed) return FByName;
      FIndexed = true;
    } else {
      auto [it, fresh] = FFrameNames.try_emplace(owner);
      names = &it->second;
      if (!fresh) return *names;
    }
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      TComponent* c = owner->Components(i);
      if (!c->Name().empty() && !names->Find(c->Name())) names->Add(c);
    }
    return *names;
  }
  TComponent* Lookup(TComponent* owner, std::string_view name) { return NamesOf(owner).Find(name); }

  // What a reference read among scope's names names: a component of that frame or of a
  // frame around it, of the root, or, as `Frame1.Button1`, one a frame of the root holds.
  TComponent* FindReference(TComponent* scope, std::string_view name) {
    if (SameText(name, FRoot->Name())) return FRoot;
    for (TComponent* s = scope; s; s = s->Owner()) {
      if (TComponent* c = Lookup(s, name)) return c;
      if (s == FRoot) break;
    }
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return nullptr;
    TComponent* holder = Lookup(FRoot, name.substr(0, dot));
    if (!holder || !FFrameNames.count(holder)) return nullptr;
    return Lookup(holder, name.substr(dot + 1));
  }

  void ReadRoot(FObject& node) {
    const std::string className(node.Class);
    bool fits = false;
    for (TClass c = FRoot->ClassType(); c; c = c->Parent)
      if (SameText(c->Name, className)) fits = true;
    if (!fits && !FKeep)
      Fail(node.At, std::string(node.Name) + ": the form file holds a " + className + ", not a " +
                        FRoot->ClassName());
    FFileClass = fits ? FRoot->ClassName() : className;
    NamesOf(FRoot);
    FRoot->SetLoading(true);
    SetRootName(std::string(node.Name));
    if (FRecord) FPendingObjects.push_back({FRoot, &node, nullptr});
    ReadBody(FRoot, node, FRoot->Name(), FRoot);
  }

  void SetRootName(const std::string& name) {
    if (name.empty()) return;
    TComponent* owner = FRoot->Owner();
    std::string unique = name;
    for (int n = 1; owner && owner->FindComponent(unique) && owner->FindComponent(unique) != FRoot;
         ++n)
      unique = name + "_" + IntToStr(n);
    try {
      FRoot->SetName(unique);
    } catch (const Exception& e) {
      Fail(FTree->Root.At, e.Message());
    }
  }

  void ReadInto(TComponent* parent, FObject& node) {
    const std::string name(node.Name);
    TComponent* existing = name.empty() ? nullptr : Lookup(FRoot, name);
    if (!existing || ObjectAs<TUnknownComponent>(existing) || node.Kind == Head::Inline) {
      if (existing) Fail(node.At, "A component named " + name + " already exists");
      ReadChild(parent, node, FRoot);
      return;
    }
    if (FRecord) FPendingObjects.push_back({existing, &node, parent});
    ResetLeftOut(existing, node);
    TComponent* const outer = FScope;
    FScope = FRoot;
    for (FProp& p : node.Props) ApplyProperty(existing, p, name);
    FScope = outer;
    // A collection the block leaves out is empty, as a fresh object's is.
    for (PPropInfo prop : GetPropList(existing->ClassType())) {
      if (!prop->PropType || prop->PropType->Kind != tkClass || !prop->GetObj) continue;
      auto* collection = ObjectAs<TPersistent>(prop->GetObj(existing));
      const TCollectionAccess* access =
          collection ? CollectionAccessOf(collection->ClassType()) : nullptr;
      if (!access || access->Count(collection) == 0) continue;
      const bool given = std::any_of(node.Props.begin(), node.Props.end(),
                                     [&](const FProp& p) { return SameText(p.Name, prop->Name); });
      if (given) continue;
      ScopedCollectionUpdate update(access, collection);
      access->Clear(collection);
    }
    for (FObject& child : node.Children) ReadInto(existing, child);
  }

  // A value the block leaves out is a fresh object's, as the writer leaves out a value for
  // being so: numbers, identifiers, sets, strings (Font.Height among them) and references
  // set since go back to it before the block's own are read.
  void ResetLeftOut(TComponent* existing, const FObject& node) {
    const TClass cls = existing->ClassType();
    TObject* fresh = nullptr;
    try {
      fresh = cls->Create();
    } catch (const std::exception&) {
      return;
    }
    if (!fresh) return;
    struct Free {
      TObject* Object;
      ~Free() { TObject::Free(Object); }
    } freed{fresh};
    SlotCache slots;
    for (const Slot& s : slots.Of(cls)) {
      if (s.Unstored || !s.Prop || SameText(s.Name, "Name")) continue;
      if (s.Kind != SlotKind::Ordinal && s.Kind != SlotKind::String &&
          s.Kind != SlotKind::Reference)
        continue;
      if (std::any_of(node.Props.begin(), node.Props.end(),
                      [&](const FProp& p) { return SameText(p.Name, s.Name); }))
        continue;
      TObject* target = SlotTarget(existing, s);
      TObject* from = SlotTarget(fresh, s);
      if (!target || !from) continue;
      if (s.Kind == SlotKind::Ordinal && s.Prop->SetOrd) {
        const std::int64_t v = s.Prop->GetOrd(from);
        if (s.Prop->GetOrd(target) != v) s.Prop->SetOrd(target, v);
      } else if (s.Kind == SlotKind::String && s.Prop->SetStr) {
        std::string v = s.Prop->GetStr(from);
        if (s.Prop->GetStr(target) != v) s.Prop->SetStr(target, v);
      } else if (s.Kind == SlotKind::Reference && s.Prop->SetObj && s.Prop->GetObj(target) &&
                 !s.Prop->GetObj(from)) {
        s.Prop->SetObj(target, nullptr);
      }
    }
  }

  // Reads an object's properties, then its children; scope owns the children (the root, or
  // the inline frame they are nested in) and names what the properties refer to.
  void ReadBody(TComponent* instance, FObject& node, const std::string& path, TComponent* scope) {
    TComponent* const outer = FScope;
    FScope = scope;
    for (FProp& p : node.Props) ApplyProperty(instance, p, path);
    FScope = outer;
    for (FObject& child : node.Children) ReadChild(instance, child, scope);
  }

  // A child of parent in the file, owned by owner: an `inherited` one is owner's component
  // of that name when it has one; an `inline` frame owns what is nested in it.
  void ReadChild(TComponent* parent, FObject& node, TComponent* owner) {
    const std::string name(node.Name);
    const std::string where = name.empty() ? std::string(node.Class) : name;
    TComponent* child = nullptr;
    if (node.Kind == Head::Inherited) {
      child = Lookup(owner, name);
      if (!child && !FKeep) Fail(node.At, "no inherited component " + name + " to read into");
    }
    if (!child) child = Create(parent, node, name, owner);
    // In a design session each component keeps the one block it was read from: a second
    // block for it would be lost on saving.
    if (FKeep && !FReadObjects.insert(child).second)
      Fail(node.At, "A component named " + name + " is given twice");
    if (FRecord) FPendingObjects.push_back({child, &node, parent});
    TComponent* const inner = node.Kind == Head::Inline ? child : owner;
    if (ObjectAs<TUnknownComponent>(child)) {
      for (FProp& p : node.Props) p.Applied = false;
      for (FObject& c : node.Children) ReadChild(child, c, inner);
      return;
    }
    ReadBody(child, node, where, inner);
  }

  TComponent* Create(TComponent* parent, FObject& node, const std::string& name,
                     TComponent* owner) {
    TClass cls = GetClass(node.Class);
    if (cls && !cls->InheritsFrom(ClassOf<TComponent>())) {
      if (!FKeep)
        Fail(node.At, name + ": class " + std::string(node.Class) + " is not a component class");
      cls = nullptr;
    }
    if (!cls && !FKeep)
      throw EClassNotFound(
          FErrors.Format(node.At, "Class " + std::string(node.Class) + " not found"));
    if (!name.empty()) {
      if (!IsValidIdent(name)) Fail(node.At, "'" + name + "' is not a valid component name");
      if (Lookup(owner, name)) Fail(node.At, "A component named " + name + " already exists");
    }
    TComponent* child = nullptr;
    if (cls) {
      child = static_cast<TComponent*>(cls->Create());
    } else {
      auto* standIn = New<TUnknownComponent>();
      TUnknownAccess::Set(standIn, std::string(node.Class), FTree, &node);
      child = standIn;
    }
    FCreated.push_back(child);
    // Named before it joins its owner, so the name is checked once, here, against the names
    // seen so far rather than by a walk over the owner's components.
    try {
      child->SetName(name);
    } catch (const Exception& e) {
      Fail(node.At, e.Message());
    }
    owner->InsertComponent(child);
    if (!name.empty()) NamesOf(owner).Add(child);
    FLoaded.push_back(child);
    child->SetLoading(true);
    try {
      PlaceChild(parent, child);
    } catch (const PropFail& f) {
      if (!FKeep) Fail(node.At, name + ": " + f.What);
    }
    if (owner == FRoot) BindField(child, node.At);
    return child;
  }

  // Puts a child where the object that encloses it in the file says.
  void PlaceChild(TComponent* parent, TComponent* child) {
    if (auto* control = ObjectAs<TControl>(child)) {
      auto* holder = ObjectAs<TWinControl>(parent);
      if (!holder)
        Refuse(parent->Name() + " is not a windowed control and cannot hold " + child->Name());
      control->SetParent(holder);
    } else if (auto* item = ObjectAs<TMenuItem>(child)) {
      if (auto* menu = ObjectAs<TMenu>(parent))
        menu->Items()->Add(item);
      else if (auto* up = ObjectAs<TMenuItem>(parent))
        up->Add(item);
      else
        Refuse(parent->Name() + " is not a menu and cannot hold " + child->Name());
    } else if (auto* action = ObjectAs<TContainedAction>(child)) {
      if (auto* list = ObjectAs<TCustomActionList>(parent)) action->SetActionList(list);
    }
  }

  // A published object property of the root named like the component takes it, as a
  // form's fields do.
  void BindField(TComponent* child, Place at) {
    if (child->Name().empty()) return;
    if (!FFieldsKnown) {
      FFieldsKnown = true;
      for (PPropInfo p : GetPropList(FRoot->ClassType()))
        if (p->PropType->Kind == tkClass && p->SetObj &&
            GetPropInfo(FRoot->ClassType(), p->Name) == p)
          FFields.push_back(p);
    }
    PPropInfo field = nullptr;
    for (PPropInfo p : FFields)
      if (SameText(p->Name, child->Name())) field = p;
    if (!field) return;
    try {
      field->SetObj(FRoot, child);
    } catch (const Exception& e) {
      if (!FKeep) Fail(at, child->Name() + ": " + e.Message());
    }
  }

  // Sets one property; in a design session one that cannot be set is kept as read.
  // owner names the object (with item, its index in owner's collection) for messages.
  void ApplyProperty(TPersistent* instance, FProp& prop, const std::string& owner,
                     std::ptrdiff_t item = -1) {
    try {
      try {
        SetProperty(instance, prop, owner, item);
      } catch (const PropFail&) {
        throw;
      } catch (const EPlacedReadError&) {
        throw;  // a nested collection item's own error, which says where already
      } catch (const EClassNotFound&) {
        throw;
      } catch (const Exception& e) {
        Refuse(e.Message());
      }
    } catch (const PropFail& f) {
      if (FKeep) {
        prop.Applied = false;
        return;
      }
      Fail(prop.At, PathOf(owner, item) + "." + std::string(prop.Name) + ": " + f.What);
    }
  }

  const std::vector<const TBinaryProperty*>& BinariesOf(TClass cls) {
    auto it = FBinaries.find(cls);
    if (it == FBinaries.end()) it = FBinaries.emplace(cls, BinaryPropertiesOf(cls)).first;
    return it->second;
  }

  // Walks "Font.Name" down to the object that holds the last part: the property, or a
  // binary property of that object's class.
  PPropInfo Resolve(TPersistent*& target, std::string_view qualified,
                    const TBinaryProperty*& binary) {
    // A collection's items name the same few properties over and over: the last plain
    // name's answer for the last class is kept (the names are views into the tree).
    // (Only plain names are kept: one equal to the kept name is plain.)
    if (target->ClassType() == FResolved.Class && qualified == FResolved.Name) {
      binary = FResolved.Binary;
      return FResolved.Prop;
    }
    const bool plain = qualified.find('.') == std::string_view::npos;
    std::string_view rest = qualified;
    binary = nullptr;
    for (;;) {
      const std::size_t dot = rest.find('.');
      const std::string_view part = rest.substr(0, dot);
      if (dot == std::string_view::npos)
        for (const TBinaryProperty* b : BinariesOf(target->ClassType()))
          if (SameText(b->Name, part)) {
            binary = b;
            if (plain) FResolved = {target->ClassType(), qualified, nullptr, b};
            return nullptr;
          }
      PPropInfo prop = dot == std::string_view::npos ? StoredProp(target->ClassType(), part)
                                                     : GetPropInfo(target->ClassType(), part);
      if (!prop) Refuse("Property " + std::string(part) + " does not exist");
      if (dot == std::string_view::npos) {
        if (plain) FResolved = {target->ClassType(), qualified, prop, nullptr};
        return prop;
      }
      if (prop->PropType->Kind != tkClass || !prop->GetObj)
        Refuse("Property " + std::string(part) + " is not an object property");
      auto* next = ObjectAs<TPersistent>(prop->GetObj(target));
      if (!next) Refuse("Property " + std::string(part) + " holds no object");
      target = next;
      rest = rest.substr(dot + 1);
    }
  }

  static std::string PathOf(const std::string& owner, std::ptrdiff_t item) {
    return item < 0 ? owner : owner + "[" + IntToStr(static_cast<std::int64_t>(item)) + "]";
  }

  void SetProperty(TPersistent* instance, FProp& fprop, const std::string& owner,
                   std::ptrdiff_t item) {
    TPersistent* target = instance;
    const TBinaryProperty* binary = nullptr;
    PPropInfo prop = Resolve(target, fprop.Name, binary);
    FValue& v = fprop.Value;
    if (binary) {
      if (v.Kind != VKind::Binary) Refuse("Invalid property value: binary data expected");
      binary->Read(target, v.Str);
      return;
    }
    const TTypeKind kind = prop->PropType->Kind;
    switch (v.Kind) {
      case VKind::Set:
        if (kind != tkSet) Refuse("Invalid property value: a set for a non-set property");
        SetOrdProp(target, prop, SetBits(prop, v));
        return;
      case VKind::Collection:
        ReadCollection(target, prop, v, PathOf(owner, item) + "." + std::string(fprop.Name));
        return;
      case VKind::List:
        ReadStrings(target, prop, v);
        return;
      case VKind::Binary:
        Refuse("Invalid property value: binary data for a property that holds none");
      case VKind::Float:
        Refuse("Invalid property value: a float for a non-float property");
      case VKind::String:
        if (!IsStringKind(kind))
          Refuse("Invalid property value: a string for a non-string property");
        SetStrProp(target, prop, IsWideKind(kind) ? WideText(v.Str) : std::string(v.Str));
        return;
      case VKind::Integer:
        if (kind != tkInteger && kind != tkInt64 && kind != tkChar && kind != tkWChar)
          Refuse("Invalid property value: a number for a non-integer property");
        CheckRange(prop, v.Int);
        SetOrdProp(target, prop, v.Int);
        return;
      case VKind::Ident:
        break;
    }
    const std::string ident(v.Str);
    switch (kind) {
      case tkEnumeration: {
        const std::int64_t e = GetEnumValue(prop->PropType, ident);
        if (e < 0) Refuse("Invalid property value " + ident);
        SetOrdProp(target, prop, e);
        return;
      }
      case tkInteger:
      case tkInt64: {
        std::int64_t n = 0;
        if (!IdentToInt(prop->PropType, ident, n)) Refuse("Invalid property value " + ident);
        SetOrdProp(target, prop, n);
        return;
      }
      case tkClass:
        if (!prop->SetObj) Refuse("Property is read-only");
        if (SameText(ident, "nil")) {
          SetObjectProp(target, prop, nullptr);
          return;
        }
        FFixups.push_back(
            {target, prop, &fprop, PathOf(owner, item) + "." + std::string(fprop.Name), FScope});
        return;
      case tkMethod:
        BindMethod(target, prop, ident);
        return;
      default:
        Refuse("Invalid property value " + ident);
    }
  }

  static void CheckRange(PPropInfo prop, std::int64_t v) {
    const TTypeData& d = prop->PropType->Data;
    if (d.MaxValue > d.MinValue && (v < d.MinValue || v > d.MaxValue))
      Refuse("Value " + IntToStr(v) + " is out of range");
  }

  static std::int64_t SetBits(PPropInfo prop, const FValue& v) {
    PTypeInfo comp = prop->PropType->Data.CompType;
    std::int64_t bits = 0;
    for (const FValue& m : v.Parts().Elements) {
      const std::int64_t e = comp && m.Kind == VKind::Ident ? GetEnumValue(comp, m.Str) : -1;
      if (e < 0 || e > 62) Refuse("Invalid set member " + std::string(m.Text));
      bits |= std::int64_t{1} << e;
    }
    return bits;
  }

  void ReadCollection(TPersistent* target, PPropInfo prop, FValue& v, const std::string& where) {
    auto* collection = ObjectAs<TPersistent>(
        prop->PropType->Kind == tkClass && prop->GetObj ? prop->GetObj(target) : nullptr);
    const TCollectionAccess* access =
        collection ? CollectionAccessOf(collection->ClassType()) : nullptr;
    if (!access) Refuse("Property is not a collection");
    // Read once: a second read would free items the first made, which are waiting for their
    // references and records.
    if (!FReadCollections.insert(collection).second) Refuse("The collection is given twice");
    ScopedCollectionUpdate update(access, collection);
    access->Clear(collection);
    std::vector<FItem>& items = v.Parts().Items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Each item's properties lie apart from the list of items: asked for a few items ahead.
      if (i + kLookAhead < items.size()) Prefetch(items[i + kLookAhead].Props.data());
      TPersistent* entry = access->Add(collection);
      if (FRecord) FPendingItems.push_back({entry, &items[i], collection});
      for (FProp& p : items[i].Props)
        ApplyProperty(entry, p, where, static_cast<std::ptrdiff_t>(i));
    }
  }

  static void ReadStrings(TPersistent* target, PPropInfo prop, const FValue& v) {
    auto* strings = ObjectAs<TStrings>(
        prop->PropType->Kind == tkClass && prop->GetObj ? prop->GetObj(target) : nullptr);
    if (!strings) Refuse("Property is not a string list");
    const std::vector<FValue>& elements = v.Parts().Elements;
    for (const FValue& e : elements)
      if (e.Kind != VKind::String) Refuse("Invalid property value: a string list holds strings");
    strings->Clear();
    for (const FValue& e : elements) strings->Add(std::string(e.Str));
  }

  void BindMethod(TPersistent* target, PPropInfo prop, const std::string& name) {
    const TMethodEntry* method = FindPublishedMethod(FRoot->ClassType(), name);
    if (!method && FDesignMethods && IsValidIdent(name)) {
      SetMethodProp(target, prop, TMethod{nullptr, FRoot, DesignMethodName(name)});
      return;
    }
    if (!method) Refuse("Method " + name + " not found in " + FRoot->ClassName());
    if (!SameType(method->EventType, prop->PropType))
      Refuse("Method " + name + " is a " + method->EventType->Name + ", not a " +
             prop->PropType->Name);
    SetMethodProp(target, prop, TMethod{method->Code, FRoot});
  }

  void ResolveFixups() {
    for (const Fixup& f : FFixups) {
      const std::string_view name = f.Source->Value.Str;
      TComponent* found = FindReference(f.Scope ? f.Scope : FRoot, name);
      std::string error;
      if (!found) {
        error = "Component " + std::string(name) + " not found";
      } else {
        try {
          SetObjectProp(f.Instance, f.Prop, found);
        } catch (const Exception& e) {
          error = e.Message();
        }
      }
      if (error.empty()) continue;
      if (FKeep) {
        f.Source->Applied = false;
        continue;
      }
      Fail(f.Source->At, f.Where + ": " + error);
    }
  }

  // Frees what this read created, the last created first.
  void Abandon() noexcept {
    while (!FCreated.empty()) {
      TComponent* c = FCreated.back();
      FCreated.pop_back();
      TObject::Free(c);
    }
    FRoot->SetLoading(false);
  }

  // What a fragment read adds to the session's document: records for what it read, viewing
  // the fragment's tree, which they keep alive. A component read anew takes the place its
  // name had in places; one without a place stays unrecorded (written as new, after the
  // recorded ones); one read into keeps its place.
  void KeepFragment(Document* doc, const FragmentPlaces& places, bool atEnd) {
    struct Store {
      std::shared_ptr<Tree> File;
      std::vector<std::uint64_t> Hashes;
    };
    auto store = std::make_shared<Store>();
    store->File = FTree;
    SlotCache slots;
    NameContext names(FRoot);
    std::size_t end = 0;
    if (atEnd)
      for (const auto& [object, record] : doc->Objects) end = std::max(end, record.Seq + 1);
    for (const PendingObject& p : FPendingObjects) {
      auto old = doc->Objects.find(p.Component);
      const bool known = old != doc->Objects.end() && old->second.Class == p.Component->ClassType();
      std::optional<std::size_t> seq;
      TComponent* fileParent = p.FileParent;
      if (known) {
        seq = old->second.Seq;
        fileParent = old->second.FileParent;
      } else {
        for (const auto& [name, place] : places)
          if (SameText(name, p.Component->Name())) seq = place;
        if (!seq && atEnd) seq = end++;
      }
      if (!seq) continue;
      ObjRecord r{p.Node, fileParent, *seq, p.Component->ClassType(), {}, store};
      if (!ObjectAs<TUnknownComponent>(p.Component))
        AppendSnapshot(p.Component, slots.Of(p.Component->ClassType()), names, r.Snapshot);
      p.Component->FreeNotification(doc->Watch);
      doc->Objects.insert_or_assign(p.Component, std::move(r));
    }
    std::vector<std::size_t> starts;
    starts.reserve(FPendingItems.size() + 1);
    for (const PendingItem& p : FPendingItems) {
      starts.push_back(store->Hashes.size());
      AppendSnapshot(p.Item, slots.Of(p.Item->ClassType()), names, store->Hashes);
    }
    starts.push_back(store->Hashes.size());
    const std::span<const std::uint64_t> hashes(store->Hashes);
    for (std::size_t i = 0; i < FPendingItems.size(); ++i) {
      const PendingItem& p = FPendingItems[i];
      doc->Items.Set(p.Item,
                     ItemRecord{p.Node, p.Collection,
                                hashes.subspan(starts[i], starts[i + 1] - starts[i]), store});
    }
  }

  // A design session keeps the file: where each object came from and what its values were
  // once read.
  void KeepDocument() {
    auto doc = std::make_unique<Document>();
    doc->File = FTree;
    doc->Root = FRoot;
    doc->FileClass = FFileClass;
    doc->Watch = new Keeper(doc.get());
    FRoot->FreeNotification(doc->Watch);
    SlotCache slots;
    NameContext names(FRoot);
    std::size_t seq = 0;
    doc->Objects.reserve(FPendingObjects.size());
    for (const PendingObject& p : FPendingObjects) {
      ObjRecord r{p.Node, p.FileParent, seq++, p.Component->ClassType(), {}};
      if (!ObjectAs<TUnknownComponent>(p.Component))
        AppendSnapshot(p.Component, slots.Of(p.Component->ClassType()), names, r.Snapshot);
      if (p.Component != FRoot) p.Component->FreeNotification(doc->Watch);
      doc->Objects.insert_or_assign(p.Component, std::move(r));
    }
    // Every item's hashes first, then the records viewing them: the vector no longer moves.
    // Most items are of one class: room for that many slots each, grown if others have more.
    if (!FPendingItems.empty())
      doc->ItemHashes.reserve(FPendingItems.size() *
                              slots.Of(FPendingItems.front().Item->ClassType()).size());
    std::vector<std::size_t> starts;
    starts.reserve(FPendingItems.size() + 1);
    for (std::size_t i = 0; i < FPendingItems.size(); ++i) {
      // The items were made one after another, but lie wherever their collection put them.
      if (i + kLookAhead < FPendingItems.size()) Prefetch(FPendingItems[i + kLookAhead].Item);
      const PendingItem& p = FPendingItems[i];
      starts.push_back(doc->ItemHashes.size());
      AppendSnapshot(p.Item, slots.Of(p.Item->ClassType()), names, doc->ItemHashes);
    }
    starts.push_back(doc->ItemHashes.size());
    const std::span<const std::uint64_t> hashes(doc->ItemHashes);
    for (std::size_t i = 0; i < FPendingItems.size(); ++i) {
      const PendingItem& p = FPendingItems[i];
      doc->Items.Append(p.Item, ItemRecord{p.Node, p.Collection,
                                           hashes.subspan(starts[i], starts[i + 1] - starts[i])});
    }
    doc->Items.Index();
    *FDocument = std::move(doc);  // the document held before goes, and its keeper
  }

  std::shared_ptr<Tree> FTree;
  TComponent* FRoot;
  bool FKeep;           // lenient: what cannot be taken is kept as read
  bool FDesignMethods;  // a method the class lacks is bound by name (the unit's source)
  bool FRecord;         // keeps a document of the read
  std::unique_ptr<Document>* FDocument;
  const ErrorContext& FErrors;
  std::string FFileClass;
  std::vector<TComponent*> FCreated;
  std::vector<TComponent*> FLoaded;
  std::vector<Fixup> FFixups;
  std::vector<PendingObject> FPendingObjects;
  std::vector<PendingItem> FPendingItems;
  NameTable FByName;  // the root's
  bool FIndexed = false;
  std::unordered_map<const TComponent*, NameTable> FFrameNames;  // each inline frame's
  TComponent* FScope = nullptr;  // whose names the properties being read refer to
  std::unordered_map<TClass, std::vector<const TBinaryProperty*>> FBinaries;
  struct Resolved {
    TClass Class = nullptr;
    std::string_view Name;  // a property's name in the tree, which outlives the reader
    PPropInfo Prop = nullptr;
    const TBinaryProperty* Binary = nullptr;
  };
  Resolved FResolved;
  std::unordered_set<const TPersistent*> FReadCollections;
  std::unordered_set<const TComponent*> FReadObjects;  // those a block was read into
  std::vector<PPropInfo> FFields;  // the root's object properties a component may fill
  bool FFieldsKnown = false;
};

}  // namespace

void ReadTree(const std::shared_ptr<Tree>& tree, TComponent* root, const TReadOptions& options,
              const ErrorContext& errors, std::unique_ptr<Document>* keep) {
  Reader(tree, root, options, errors, keep).Run();
}

void ReadItemsTree(const std::shared_ptr<Tree>& tree, FValue& items, TComponent* root,
                   TPersistent* collection, const std::string& where, int firstIndex,
                   const TReadOptions& options, const ErrorContext& errors, Document* doc,
                   std::vector<TPersistent*>& made) {
  std::unique_ptr<Document> none;
  Reader(tree, root, options, errors, doc ? &none : nullptr)
      .RunItems(collection, items, where, firstIndex, doc, made);
}

void ReadFragmentTree(const std::shared_ptr<Tree>& tree, TComponent* root, TComponent* parent,
                      const TReadOptions& options, const ErrorContext& errors, Document* doc,
                      const FragmentPlaces& places, bool atEnd) {
  std::unique_ptr<Document> none;
  Reader(tree, root, options, errors, doc ? &none : nullptr)
      .RunFragment(parent, doc, places, atEnd);
}

}  // namespace form_streaming
