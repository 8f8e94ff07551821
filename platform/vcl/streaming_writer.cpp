#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rtl/classes.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "streaming_internal.h"
#include "vcl/actnlist.h"
#include "vcl/comctrls.h"
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/menus.h"
#include "vcl/streaming.h"

// The writer: components written as the text of a form file.

namespace form_streaming {

bool IsUtf8(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

namespace {

constexpr std::size_t kStringPiece = 64;  // bytes of a string per line
constexpr std::size_t kBinaryLine = 32;   // bytes of binary data per line

// The code point of the UTF-8 sequence at s[i] (well-formed), and its length in n.
std::uint32_t DecodeUtf8(std::string_view s, std::size_t i, std::size_t& n) noexcept {
  const auto c = static_cast<unsigned char>(s[i]);
  n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (std::size_t k = 1; k < n; ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

// A string as the form file writes it: printable runs quoted, the rest as #nnn; text
// outside ASCII as the file's dialect writes it (utf8: s is well-formed UTF-8; otherwise
// its bytes above 127 are a code page's, written raw where the file stores such bytes).
void AppendQuoted(std::string& out, std::string_view s, bool utf8, TextDialect dialect) {
  if (s.empty()) {
    out += "''";
    return;
  }
  bool open = false;
  auto plain = [&](std::string_view bytes) {
    if (!open) out.push_back('\'');
    open = true;
    for (char ch : bytes) {
      out.push_back(ch);
      if (ch == '\'') out.push_back('\'');
    }
  };
  auto code = [&](std::uint32_t cp) {
    if (open) out.push_back('\'');
    open = false;
    out.push_back('#');
    out += IntToStr(static_cast<std::int64_t>(cp));
  };
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 128) {
      if (c >= 32 && c < 127)
        plain(s.substr(i, 1));
      else
        code(c);
      ++i;
      continue;
    }
    if (!utf8) {
      // Bytes of a code page: raw in a file that stores its strings so, codes elsewhere.
      if (dialect == TextDialect::CodePage)
        plain(s.substr(i, 1));
      else
        code(c);
      ++i;
      continue;
    }
    std::size_t n = 1;
    const std::uint32_t cp = DecodeUtf8(s, i, n);
    if (dialect == TextDialect::RawUtf8) {
      plain(s.substr(i, n));
    } else if (const unsigned char b = dialect == TextDialect::CodePage ? CodePageByte(cp) : 0) {
      const char byte = static_cast<char>(b);
      plain(std::string_view(&byte, 1));
    } else {
      code(cp);
    }
    i += n;
  }
  if (open) out.push_back('\'');
}

const char kHexDigits[] = "0123456789ABCDEF";

class Writer {
 public:
  Writer(TComponent* root, const Document* doc) : FRoot(root), FNames(root), FDoc(doc) {
    if (FDoc) {
      FEol = FDoc->File->LineEnd;
      FDialect = FDoc->File->Dialect();
    }
  }
  ~Writer() {
    for (auto& [cls, obj] : FDefaults)
      if (obj) TObject::Free(obj);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  std::string Run() {
    // What was read is mostly written back as it was: room for the file at once.
    if (FDoc) FOut.reserve(FDoc->File->Source.size() + FDoc->File->Source.size() / 8 + 4096);
    Arrange();
    WriteComponent(FRoot, 0);
    return std::move(FOut);
  }

  // One component of the root with the children written inside it, indented as deep as it
  // sits in the form file; places gets the file places of it and its children.
  std::string RunFragment(TComponent* c, FragmentPlaces& places) {
    Arrange();
    std::unordered_map<const TComponent*, const TComponent*> up;
    for (const auto& [parent, children] : FChildren)
      for (const TComponent* child : children) up.emplace(child, parent);
    int depth = 0;
    for (auto it = up.find(c); it != up.end(); it = up.find(it->second)) ++depth;
    std::vector<TComponent*> stack{c};
    while (!stack.empty()) {
      TComponent* x = stack.back();
      stack.pop_back();
      if (const ObjRecord* rec = RecordOf(x)) places.emplace_back(x->Name(), rec->Seq);
      auto it = FChildren.find(x);
      if (it != FChildren.end()) stack.insert(stack.end(), it->second.begin(), it->second.end());
    }
    WriteComponent(c, 2 * depth);
    return std::move(FOut);
  }

  // Items of a collection of the root's form, each `item ... end` at the blanks its `item`
  // has in the file (indent gets them): the collection's property line is where its
  // holder's properties are, a component's two inside its object line, an item's two
  // inside its `item`.
  std::string RunItems(TPersistent* collection, std::span<const int> indexes, int& indent) {
    Arrange();
    int levels = 0;  // collections and items between the component and the items written
    TPersistent* holder = collection;
    while (holder && !ObjectAs<TComponent>(holder)) {
      TPersistent* up = TPersistentAccess::GetOwner(holder);
      if (CollectionAccessOf(holder->ClassType()) || (up && CollectionAccessOf(up->ClassType())))
        ++levels;
      holder = up;
    }
    int depth = 0;
    if (auto* c = ObjectAs<TComponent>(holder); c && c != FRoot) {
      std::unordered_map<const TComponent*, const TComponent*> up;
      for (const auto& [parent, children] : FChildren)
        for (const TComponent* child : children) up.emplace(child, parent);
      depth = 1;
      for (auto it = up.find(c); it != up.end() && it->second != FRoot; it = up.find(it->second))
        ++depth;
    }
    indent = 2 * depth + 2 + 2 * levels;
    const TCollectionAccess* access = CollectionAccessOf(collection->ClassType());
    if (!access) throw EWriteError("Not a collection: " + collection->ClassName());
    const int count = access->Count(collection);
    for (int i : indexes) {
      if (i < 0 || i >= count) throw EListError("List index out of bounds (" + IntToStr(i) + ")");
      TPersistent* item = access->Item(collection, i);
      if (auto* standIn = ObjectAs<TUnknownItem>(item)) {
        WriteUnknownItem(*standIn, indent, false);
        continue;
      }
      const ItemRecord* rec = ItemRecordOf(item, collection);
      Indent(indent);
      FOut += "item";
      EndLine();
      WriteProps(item, rec ? &rec->Node->Props : nullptr,
                 rec ? rec->Snapshot : std::span<const std::uint64_t>(), indent + 2);
      Indent(indent);
      FOut += "end";
      EndLine();
    }
    return std::move(FOut);
  }

 private:
  // --- the objects: who is written inside whom, in which order
  const ObjRecord* RecordOf(const TComponent* c) const {
    if (!FDoc) return nullptr;
    auto it = FDoc->Objects.find(c);
    if (it == FDoc->Objects.end() || it->second.Class != c->ClassType()) return nullptr;
    return &it->second;
  }
  const ItemRecord* ItemRecordOf(const TPersistent* item, const TPersistent* collection,
                                 std::size_t& next) const {
    if (!FDoc) return nullptr;
    const ItemRecord* rec = FDoc->Items.Find(item, next);
    return rec && rec->Collection == collection ? rec : nullptr;
  }
  const ItemRecord* ItemRecordOf(const TPersistent* item, const TPersistent* collection) const {
    if (!FDoc) return nullptr;
    const ItemRecord* rec = FDoc->Items.Find(item);
    return rec && rec->Collection == collection ? rec : nullptr;
  }

  bool Alive(const TComponent* c) const { return c == FRoot || FIndex.count(c) != 0; }

  TComponent* FileParentOf(TComponent* c, const ObjRecord* rec) const {
    // Where the file had it, else in the frame that owns it, else on the root.
    TComponent* owner = c->Owner() && Alive(c->Owner()) ? c->Owner() : FRoot;
    TComponent* recorded =
        rec && rec->FileParent && Alive(rec->FileParent) ? rec->FileParent : owner;
    TComponent* derived = nullptr;
    if (ObjectAs<TUnknownComponent>(c)) {
      derived = nullptr;
    } else if (auto* control = ObjectAs<TControl>(c)) {
      derived = control->Parent();
    } else if (auto* item = ObjectAs<TMenuItem>(c)) {
      if (TMenuItem* up = item->Parent()) {
        auto menu = FMenus.find(up);
        derived = menu != FMenus.end() ? menu->second : up;
      }
    } else if (auto* action = ObjectAs<TContainedAction>(c)) {
      derived = action->ActionList();
    }
    if (derived && derived != c && Alive(derived)) return derived;
    return recorded;
  }

  // The root's components and what they own in turn (an inline frame owns what it holds),
  // each before what it owns.
  void CollectOwned(TComponent* owner, std::vector<TComponent*>& out) {
    for (int i = 0; i < owner->ComponentCount(); ++i) {
      TComponent* c = owner->Components(i);
      out.push_back(c);
      if (c->ComponentCount() > 0) CollectOwned(c, out);
    }
  }

  void Arrange() {
    std::vector<TComponent*> all;
    all.reserve(static_cast<std::size_t>(FRoot->ComponentCount()));
    CollectOwned(FRoot, all);
    for (std::size_t i = 0; i < all.size(); ++i) FIndex.emplace(all[i], static_cast<int>(i));
    for (TComponent* c : all)
      if (auto* menu = ObjectAs<TMenu>(c)) FMenus.emplace(menu->Items(), menu);
    // A component the file had goes to its place in the file; one new to it (dropped, or
    // pasted after others were dropped) right after the furthest place any component made
    // before it had, so that what came later is written later.
    struct Place {
      std::size_t Seq;
      bool New;
      std::size_t Index;
      auto operator<=>(const Place&) const = default;
    };
    std::vector<std::pair<Place, TComponent*>> order;
    order.reserve(all.size());
    std::size_t furthest = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      TComponent* c = all[i];
      const ObjRecord* rec = RecordOf(c);
      if (rec) furthest = std::max(furthest, rec->Seq);
      order.push_back({{rec ? rec->Seq : furthest, rec == nullptr, i}, c});
    }
    std::sort(order.begin(), order.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, c] : order) FChildren[FileParentOf(c, RecordOf(c))].push_back(c);
    // What a chain of parents does not lead to from the root goes at the root's end.
    std::unordered_map<const TComponent*, bool> reached;
    std::vector<TComponent*> stack{FRoot};
    while (!stack.empty()) {
      TComponent* c = stack.back();
      stack.pop_back();
      auto it = FChildren.find(c);
      if (it == FChildren.end()) continue;
      for (TComponent* child : it->second)
        if (reached.emplace(child, true).second) stack.push_back(child);
    }
    for (const auto& [key, c] : order)
      if (!reached.count(c)) {
        FChildren[FRoot].push_back(c);
        FChildren.erase(c);
        reached.emplace(c, true);
      }
  }

  // --- output
  void Indent(int n) {
    static constexpr std::string_view kBlanks = "                                        ";
    if (static_cast<std::size_t>(n) <= kBlanks.size())
      FOut.append(kBlanks.data(), static_cast<std::size_t>(n));
    else
      FOut.append(static_cast<std::size_t>(n), ' ');
  }
  void EndLine() { FOut += FEol; }
  // A line of blanks and text at once, put together on the stack when it is short: one
  // append instead of one for each part.
  void Line(int indent, std::string_view a, std::string_view b = {}) {
    const auto blanks = static_cast<std::size_t>(indent);
    const std::size_t size = blanks + a.size() + b.size() + FEol.size();
    char line[256];
    if (size > sizeof line) {
      Indent(indent);
      FOut += a;
      FOut += b;
      EndLine();
      return;
    }
    std::memset(line, ' ', blanks);
    char* at = line + blanks;
    if (!a.empty()) std::memcpy(at, a.data(), a.size());
    at += a.size();
    if (!b.empty()) std::memcpy(at, b.data(), b.size());
    at += b.size();
    std::memcpy(at, FEol.data(), FEol.size());
    FOut.append(line, size);
  }

  void WriteComponent(TComponent* c, int indent) {
    if (indent / 2 > kMaxFormNesting)
      throw EWriteError("Cannot write " + c->Name() + ": components nested deeper than " +
                        IntToStr(kMaxFormNesting) + " levels do not read back");
    const ObjRecord* rec = RecordOf(c);
    auto* standIn = ObjectAs<TUnknownComponent>(c);
    // A component owning components is a frame, which owns what it holds.
    const Head kind = rec                                     ? rec->Node->Kind
                      : c != FRoot && c->ComponentCount() > 0 ? Head::Inline
                                                              : Head::Object;
    Indent(indent);
    FOut += kind == Head::Inherited ? "inherited " : kind == Head::Inline ? "inline " : "object ";
    std::string cls = standIn && !standIn->FileClassName().empty() ? standIn->FileClassName()
                      : c == FRoot && FDoc                         ? FDoc->FileClass
                                                                   : c->ClassName();
    if (!c->Name().empty()) {
      FOut += c->Name();
      FOut += ": ";
    }
    FOut += cls;
    if (rec) FOut += rec->Node->Index;
    EndLine();
    if (standIn) {
      WriteStandIn(*standIn, indent + 2);
    } else {
      WriteProps(
          c, rec ? &rec->Node->Props : nullptr,
          rec ? std::span<const std::uint64_t>(rec->Snapshot) : std::span<const std::uint64_t>(),
          indent + 2);
    }
    auto it = FChildren.find(c);
    if (it != FChildren.end())
      for (TComponent* child : it->second) WriteComponent(child, indent + 2);
    Indent(indent);
    FOut += "end";
    EndLine();
  }

  // A stand-in's properties as read, each value set since in its place, new ones after.
  void WriteStandIn(const TUnknownComponent& standIn, int indent) {
    const FObject* node = TUnknownAccess::Node(&standIn);
    if (node)
      for (const FProp& p : node->Props) {
        const TUnknownCollection* items = standIn.MadeCollection(p.Name);
        if (items && items->Touched())
          WriteItems(p.Name, *items, indent);
        else if (const TUnknownComponent::Edit* e = standIn.EditOf(p.Name))
          WriteEdit(p.Name, *e, indent);
        else
          WriteRecorded(p, indent);
      }
    for (const TUnknownComponent::Edit& e : standIn.Edits()) {
      const bool read =
          node && std::any_of(node->Props.begin(), node->Props.end(),
                              [&](const FProp& p) { return SameText(p.Name, e.Name); });
      if (read) continue;
      const TUnknownCollection* items = standIn.MadeCollection(e.Name);
      if (items && items->Touched())
        WriteItems(e.Name, *items, indent);
      else
        WriteEdit(e.Name, e, indent);
    }
  }

  // A stand-in's collection from its items: what an item kept as read in its text.
  void WriteItems(std::string_view name, const TUnknownCollection& items, int indent) {
    Indent(indent);
    FOut += name;
    FOut += " = <";
    const int n = items.Count();
    if (n == 0) FOut += '>';
    EndLine();
    for (int i = 0; i < n; ++i)
      WriteUnknownItem(*static_cast<const TUnknownItem*>(items.Items(i)), indent + 2, i == n - 1);
  }

  void WriteUnknownItem(const TUnknownItem& item, int indent, bool last) {
    Indent(indent);
    FOut += "item";
    EndLine();
    for (const TUnknownItem::Value& v : item.Values()) {
      Indent(indent + 2);
      FOut += v.Name;
      if (!v.Read.empty()) {
        FOut += v.Read;
      } else if (v.Kind == TUnknownValueKind::String) {
        WriteString(v.Text, indent + 2);
      } else {
        FOut += " = ";
        FOut += v.Text;
      }
      EndLine();
    }
    Indent(indent);
    FOut += last ? "end>" : "end";
    EndLine();
  }

  void WriteEdit(std::string_view name, const TUnknownComponent::Edit& e, int indent) {
    Indent(indent);
    FOut += name;
    if (e.Kind == TUnknownValueKind::String) {
      WriteString(e.Value, indent);
    } else {
      FOut += " = ";
      FOut += e.Value;
    }
    EndLine();
  }

  void WriteRecorded(const FProp& p, int indent) { Line(indent, p.Name, p.Tail); }

  // Asked for every object, mostly for the class asked for last (a collection's items).
  TObject* DefaultOf(TClass cls) {
    if (cls == FLastDefaultClass) return FLastDefault;
    FLastDefaultClass = cls;
    FLastDefault = FindDefault(cls);
    return FLastDefault;
  }
  TObject* FindDefault(TClass cls) {
    if (cls->InheritsFrom(ClassOf<TCustomForm>())) cls = ClassOf<TForm>();
    auto it = FDefaults.find(cls);
    if (it != FDefaults.end()) return it->second;
    TObject* obj = nullptr;
    try {
      obj = cls == ClassOf<TForm>() ? New<TForm>(nullptr, CreateNew) : cls->Create();
    } catch (const std::exception&) {
      obj = nullptr;
    }
    FDefaults.emplace(cls, obj);
    return obj;
  }

  std::string DefaultKey(TObject* defaults, const Slot& s) const {
    if (defaults) return SlotKey(defaults, s, FNames);
    return s.Kind == SlotKind::Ordinal ? std::string(8, '\0') : std::string();
  }

  // The class's published Action object property, or null.
  PPropInfo ActionPropOf(TClass cls) {
    auto it = FActionProps.find(cls);
    if (it != FActionProps.end()) return it->second;
    PPropInfo p = GetPropInfo(cls, "Action");
    if (p && (p->PropType->Kind != tkClass || !p->GetObj)) p = nullptr;
    FActionProps.emplace(cls, p);
    return p;
  }

  // Whether a value is stored: it differs from the default, is not the root's field of
  // the component of that name, and is not what the object takes from its action.
  bool Stored(TObject* obj, const Slot& s, const std::string& key, TObject* defaults) {
    if (s.Kind == SlotKind::Reference && obj == FRoot && s.Path.empty() && SameText(key, s.Name))
      return false;
    if (s.Path.empty() && s.Kind != SlotKind::Collection) {
      if (PPropInfo actionProp = ActionPropOf(obj->ClassType());
          actionProp && !SameText(s.Name, "Action"))
        if (TObject* action = actionProp->GetObj(obj)) {
          const Slot* linked = SlotCache::Find(FSlots.Of(action->ClassType()), s.Name);
          if (linked && linked->Kind == s.Kind && SlotKey(action, *linked, FNames) == key)
            return false;
        }
    }
    return key != DefaultKey(defaults, s);
  }

  // The properties the file had, each with its text while the session left it as read, and
  // those the session set, in the class's published order among them. A control the file
  // did not have is written with its position and size, as the IDE does.
  void WriteProps(TPersistent* obj, const std::vector<FProp>* recorded,
                  std::span<const std::uint64_t> snapshot, int indent) {
    const std::vector<Slot>& slots = FSlots.Of(obj->ClassType());
    TObject* defaults = DefaultOf(obj->ClassType());
    auto untouched = [&](std::size_t i, const Slot& s) {
      return i < snapshot.size() && snapshot[i] == SlotHash(obj, s, FNames);
    };
    // The slot of each property the file had (slots.size() for one the host does not know),
    // in buffers kept for the next object at this depth (an item's are inside its holder's).
    if (FScratchDepth == FScratch.size()) FScratch.emplace_back();
    Scratch& scratch = FScratch[FScratchDepth];
    struct Depth {
      std::size_t& Level;
      explicit Depth(std::size_t& level) : Level(level) { ++Level; }
      ~Depth() { --Level; }
    } depth(FScratchDepth);
    std::vector<std::size_t>& found = scratch.Found;
    std::vector<char>& done = scratch.Done;
    found.clear();
    done.assign(slots.size(), 0);
    if (recorded) {
      found.reserve(recorded->size());
      for (const FProp& p : *recorded) {
        const Slot* s = SlotCache::Find(slots, p.Name);
        const std::size_t i = s ? static_cast<std::size_t>(s - slots.data()) : slots.size();
        found.push_back(i);
        if (s) done[i] = 1;
      }
    }
    const bool placed = !recorded && obj != FRoot && ObjectAs<TControl>(obj) != nullptr;
    // A tool button takes its size from its bar.
    const bool sized = placed && !ObjectAs<TToolButton>(obj);
    std::size_t next = 0;  // the slots before it were written where the session set them
    auto writeNew = [&](std::size_t limit) {
      for (; next < limit; ++next) {
        if (done[next]) continue;
        const Slot& s = slots[next];
        if (s.Kind == SlotKind::Collection) {
          WriteCollection(obj, s, nullptr, indent);
          continue;
        }
        if (s.Unstored) continue;
        if (untouched(next, s)) continue;  // as it was read, where the file left it out
        const std::string key = SlotKey(obj, s, FNames);
        if ((placed && IsPlace(s)) || (sized && IsSize(s)) || Stored(obj, s, key, defaults))
          WriteValue(obj, s, s.Name, indent);
      }
    };
    if (recorded)
      for (std::size_t k = 0; k < recorded->size(); ++k) {
        const FProp& p = (*recorded)[k];
        const std::size_t i = found[k];
        if (i == slots.size()) {
          // A property this host does not know, or the older form of binary data, which a
          // change of that data supersedes.
          const Slot* newer = Superseding(slots, p.Name);
          if (newer && !untouched(static_cast<std::size_t>(newer - slots.data()), *newer)) continue;
          WriteRecorded(p, indent);
          continue;
        }
        writeNew(i);
        const Slot* s = &slots[i];
        if (s->Kind == SlotKind::Collection) {
          if (p.Applied)
            WriteCollection(obj, *s, &p, indent);
          else
            WriteRecorded(p, indent);  // one the collection did not take
          continue;
        }
        if (untouched(i, *s)) {
          WriteRecorded(p, indent);
        } else if (s->Unstored) {
          WriteValue(obj, *s, p.Name, indent);  // where the file had it, as it is now
        } else if (Stored(obj, *s, SlotKey(obj, *s, FNames), defaults)) {
          WriteValue(obj, *s, p.Name, indent);
        }
      }
    writeNew(slots.size());
  }

  // A control's own position, and its size.
  static bool IsPlace(const Slot& s) {
    return s.Path.empty() && s.Kind == SlotKind::Ordinal && (s.Name == "Left" || s.Name == "Top");
  }
  static bool IsSize(const Slot& s) {
    return s.Path.empty() && s.Kind == SlotKind::Ordinal &&
           (s.Name == "Width" || s.Name == "Height");
  }

  // The binary slot whose data the published property of that name held in older files.
  static const Slot* Superseding(const std::vector<Slot>& slots, std::string_view name) {
    for (const Slot& s : slots) {
      if (s.Kind != SlotKind::Binary || !s.Binary->Replaces) continue;
      const std::size_t dot = s.Name.rfind('.');
      const std::string prefix = dot == std::string::npos ? "" : s.Name.substr(0, dot + 1);
      if (SameText(prefix + s.Binary->Replaces, name)) return &s;
    }
    return nullptr;
  }

  void WriteValue(TObject* obj, const Slot& s, std::string_view name, int indent) {
    TObject* target = SlotTarget(obj, s);
    if (!target) return;
    Indent(indent);
    FOut += name;
    switch (s.Kind) {
      case SlotKind::Ordinal:
        FOut += " = ";
        FOut += OrdinalText(s.Prop, s.Prop->GetOrd(target));
        break;
      case SlotKind::String:
        if (IsWideKind(s.Prop->PropType->Kind))
          WriteString(WideTextAsUtf8(s.Prop->GetStr(target)), indent);
        else
          WriteString(s.Prop->GetStr(target), indent);
        break;
      case SlotKind::Reference:
        FOut += " = ";
        FOut += FNames.ComponentName(s.Prop->GetObj(target));
        break;
      case SlotKind::Method:
        FOut += " = ";
        FOut += FNames.MethodName(s.Prop->GetMethod(target));
        break;
      case SlotKind::Strings: {
        auto* list = ObjectAs<TStrings>(s.Prop->GetObj(target));
        FOut += " = (";
        const int n = list ? list->Count() : 0;
        if (n == 0) FOut += ')';
        for (int i = 0; i < n; ++i) {
          EndLine();
          Indent(indent + 2);
          const std::string& e = list->Get(i);
          AppendQuoted(FOut, e, IsUtf8(e), FDialect);
          if (i == n - 1) FOut += ')';
        }
        break;
      }
      case SlotKind::Binary: {
        const std::string bytes = s.Binary->Write(target);
        FOut += " = {";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          if (i % kBinaryLine == 0) {
            EndLine();
            Indent(indent + 2);
          }
          const auto b = static_cast<unsigned char>(bytes[i]);
          FOut.push_back(kHexDigits[b >> 4]);
          FOut.push_back(kHexDigits[b & 15]);
        }
        FOut += '}';
        break;
      }
      case SlotKind::Collection:
        break;
    }
    EndLine();
  }

  void WriteString(const std::string& value, int indent) {
    const bool utf8 = IsUtf8(value);
    if (value.size() <= kStringPiece) {
      FOut += " = ";
      AppendQuoted(FOut, value, utf8, FDialect);
      return;
    }
    FOut += " =";
    for (std::size_t at = 0; at < value.size();) {
      // Pieces end between characters, not inside one.
      std::size_t stop = std::min(value.size(), at + kStringPiece);
      while (utf8 && stop < value.size() && stop > at + 1 &&
             (static_cast<unsigned char>(value[stop]) & 0xC0) == 0x80)
        --stop;
      EndLine();
      Indent(indent + 2);
      AppendQuoted(FOut, std::string_view(value).substr(at, stop - at), utf8, FDialect);
      if (stop < value.size()) FOut += " +";
      at = stop;
    }
  }

  static std::string OrdinalText(PPropInfo prop, std::int64_t v) {
    PTypeInfo type = prop->PropType;
    switch (type->Kind) {
      case tkEnumeration: {
        std::string name = GetEnumName(type, v);
        return name.empty() ? IntToStr(v) : name;
      }
      case tkSet: {
        std::string out = "[";
        PTypeInfo comp = type->Data.CompType;
        bool first = true;
        for (int bit = 0; bit < 63; ++bit)
          if (v & (std::int64_t{1} << bit)) {
            if (!first) out += ", ";
            first = false;
            const std::string name = comp ? GetEnumName(comp, bit) : std::string();
            out += name.empty() ? IntToStr(bit) : name;
          }
        return out + "]";
      }
      case tkInteger:
      case tkInt64: {
        std::string ident;
        if (IntToIdent(type, v, ident)) return ident;
        return IntToStr(v);
      }
      default:
        return IntToStr(v);
    }
  }

  void WriteCollection(TPersistent* obj, const Slot& s, const FProp* recorded, int indent) {
    TObject* target = SlotTarget(obj, s);
    auto* collection = target ? ObjectAs<TPersistent>(s.Prop->GetObj(target)) : nullptr;
    const TCollectionAccess* access =
        collection ? CollectionAccessOf(collection->ClassType()) : nullptr;
    if (!access) {
      if (recorded) WriteRecorded(*recorded, indent);
      return;
    }
    const int n = access->Count(collection);
    if (n == 0) {
      // An empty collection is the default; an empty one the file wrote stays.
      if (recorded && recorded->Value.Kind == VKind::Collection &&
          recorded->Value.Parts().Items.empty())
        WriteRecorded(*recorded, indent);
      return;
    }
    // The lines of the items read keep their text (blanks after `<`, `item` and `end`, a
    // `>` on a line of its own); what the session adds is written the IDE's way.
    const FParts* read =
        recorded && recorded->Value.Kind == VKind::Collection ? &recorded->Value.Parts() : nullptr;
    Indent(indent);
    FOut += recorded ? recorded->Name : std::string_view(s.Name);
    if (read && !read->Open.empty())
      FOut += read->Open;
    else
      FOut += " = <";
    EndLine();
    // The items and their records first, each looked up in a loop of its own: the lookups
    // of many items then wait for memory together rather than one after another.
    std::vector<std::pair<TPersistent*, const ItemRecord*>> items(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      items[static_cast<std::size_t>(i)].first = access->Item(collection, i);
    std::size_t next = 0;  // the records of a collection read lie in its order
    for (auto& [item, rec] : items) rec = ItemRecordOf(item, collection, next);
    for (int i = 0; i < n; ++i) {
      const auto [item, rec] = items[static_cast<std::size_t>(i)];
      const FItem* node = rec ? rec->Node : nullptr;
      Line(indent + 2, node && !node->Head.empty() ? node->Head : std::string_view("item"));
      WriteProps(item, node ? &node->Props : nullptr,
                 rec ? rec->Snapshot : std::span<const std::uint64_t>(), indent + 4);
      if (i < n - 1)
        Line(indent + 2, node && !node->End.empty() ? node->End : std::string_view("end"));
      else if (node && read && node == &read->Items.back() && !read->Close.empty())
        Line(indent + 2, read->Close);
      else
        Line(indent + 2, "end>");
    }
  }

  TComponent* FRoot;
  NameContext FNames;
  const Document* FDoc;
  std::string FEol = "\r\n";
  TextDialect FDialect = TextDialect::Codes;
  std::string FOut;
  SlotCache FSlots;
  std::unordered_map<TClass, TObject*> FDefaults;
  TClass FLastDefaultClass = nullptr;
  TObject* FLastDefault = nullptr;
  struct Scratch {
    std::vector<std::size_t> Found;
    std::vector<char> Done;
  };
  std::deque<Scratch> FScratch;  // by depth of WriteProps; a deque keeps them in place
  std::size_t FScratchDepth = 0;
  std::unordered_map<TClass, PPropInfo> FActionProps;
  std::unordered_map<const TComponent*, int> FIndex;
  std::unordered_map<const TMenuItem*, TComponent*> FMenus;
  std::unordered_map<const TComponent*, std::vector<TComponent*>> FChildren;
};

}  // namespace

std::string WriteTree(TComponent* root, const Document* doc) {
  return Writer(root, doc && doc->Root == root ? doc : nullptr).Run();
}

std::string WriteItemsTree(TComponent* root, const Document* doc, TPersistent* collection,
                           std::span<const int> indexes, int& indent) {
  return Writer(root, doc && doc->Root == root ? doc : nullptr)
      .RunItems(collection, indexes, indent);
}

std::string WriteFragmentTree(TComponent* root, const Document* doc, TComponent* component,
                              FragmentPlaces& places) {
  return Writer(root, doc && doc->Root == root ? doc : nullptr).RunFragment(component, places);
}

}  // namespace form_streaming
