// What the parts of form streaming share: the class registry's lookups, the collection and
// binary-property registry, the syntax tree the parser builds, the slots the reader and
// writer see an object through, and the records a design session keeps of the file it
// read. Private to the platform's vcl sources; the public side is vcl/streaming.h,
// which also describes the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "vcl/streaming.h"

namespace form_streaming {

// --- the class registry (streaming_classes.cpp)

// Guards the registered classes, integer constants, collection accesses and binary
// properties.
extern std::mutex gClassLock;

// Type information is compared by identity and, since every library carries its own copy
// of a header-declared type's information, by name.
bool SameType(PTypeInfo a, PTypeInfo b) noexcept;
// The named constants of an integer type (the colours, and what packages register).
bool IdentToInt(PTypeInfo type, std::string_view ident, std::int64_t& value);
bool IntToIdent(PTypeInfo type, std::int64_t value, std::string& ident);

// --- collections and binary properties (streaming_collections.cpp, streaming_binary.cpp)

// Drops the collection accesses and binary properties of classes whose code lives in
// module (the caller holds gClassLock).
void DropModuleStreaming(HINSTANCE module) noexcept;
void DropModuleBinaries(HINSTANCE module) noexcept;
// Bumps the generation the cached collection access is checked against.
void StreamingChanged() noexcept;

// How to reach the items of a collection of that class, or null when it is none.
const TCollectionAccess* CollectionAccessOf(TClass cls);
// The binary properties of cls (nearest class's first).
std::vector<const TBinaryProperty*> BinaryPropertiesOf(TClass cls);

// --- the text of a form file: lexer, syntax tree, parser (streaming_parser.cpp)

struct Place {
  int Line = 1;
  int Column = 1;
};

// A read error that already says where it happened.
class EPlacedReadError : public EReadError {
 public:
  using EReadError::EReadError;
};

// Where errors are reported: the file's name (may be empty).
struct ErrorContext {
  std::string FileName;
  // Lines the reader put before the text it was given, and blanks it put before each of its
  // lines: places are told in the text as given.
  int LineShift = 0;
  int ColumnShift = 0;

  std::string Format(Place at, const std::string& what) const {
    if (at.Line > LineShift) at.Line -= LineShift;
    if (at.Column > ColumnShift) at.Column -= ColumnShift;
    if (!FileName.empty())
      return FileName + ":" + IntToStr(at.Line) + ":" + IntToStr(at.Column) + ": " + what;
    return "Error reading form file at line " + IntToStr(at.Line) + ", column " +
           IntToStr(at.Column) + ": " + what;
  }
  [[noreturn]] void Fail(Place at, const std::string& what) const {
    throw EPlacedReadError(Format(at, what));
  }
};

// The syntax tree. Text and names are views into the source (or into the tree's arena for
// decoded strings), so a tree lives no longer than the text it was read from.
enum class VKind : std::uint8_t { Integer, Float, String, Ident, Set, List, Collection, Binary };

struct FProp;
struct FItem {
  Place At;
  std::vector<FProp> Props;
  // "item" and "end" with the blanks after them on their lines, as read; empty where more
  // follows on the line.
  std::string_view Head;
  std::string_view End;
};

struct FParts;

// A value; what only sets, lists and collections have is held apart (Parts), so that the
// many plain values of a file take little room.
struct FValue {
  VKind Kind = VKind::Integer;
  Place At;
  std::int64_t Int = 0;
  double Float = 0;
  std::string_view Str;
  std::string_view Text;  // as read

  // The members or items: made on first use; none (an empty one) where a value has none.
  FParts& Parts();
  const FParts& Parts() const noexcept;

 private:
  std::unique_ptr<FParts> FMore;
};

struct FParts {
  std::vector<FValue> Elements;  // Set, List
  std::vector<FItem> Items;      // Collection
  // Collection: from the end of the property's name through the '<' and the blanks after
  // it on its line, and from the last item's "end" through the '>' and the blanks after
  // it; each empty where more follows on the line.
  std::string_view Open;
  std::string_view Close;
};

struct FProp {
  Place At;
  std::string_view Name;
  std::string_view Tail;  // from the end of the name to the end of the value, as read
  FValue Value;
  bool Applied = true;  // false: kept as read in a design session, not set
};

// Defined once FProp is: an FParts holds items, which hold properties.
inline FParts& FValue::Parts() {
  if (!FMore) FMore = std::make_unique<FParts>();
  return *FMore;
}
inline const FParts& FValue::Parts() const noexcept {
  static const FParts kNone;
  return FMore ? *FMore : kNone;
}

enum class Head : std::uint8_t { Object, Inherited, Inline };

struct FObject {
  Place At;
  Head Kind = Head::Object;
  std::string_view Name;
  std::string_view Class;
  std::string_view Index;  // "[n]" as read with the blanks before it, or empty
  std::vector<FProp> Props;
  std::vector<FObject> Children;
};

// How a file writes text outside ASCII: as #nnn codes (the IDE's own form files), as raw
// UTF-8 (the free Pascal IDE's, or a file that already stores its strings so), or as raw
// bytes of the Windows Latin code page where the file already stores its strings so.
enum class TextDialect : std::uint8_t { Codes, RawUtf8, CodePage };

struct Tree {
  std::string Source;  // kept in a design session; otherwise the caller's text is used
  std::deque<std::string> Arena;
  FObject Root;
  std::string LineEnd = "\r\n";
  // Set before parsing: #128..#255 are bytes (the free Pascal IDE's files), not code points.
  bool CodesAreBytes = false;
  // Seen while parsing: quoted runs holding bytes above 127, as UTF-8 or not.
  bool RawUtf8 = false;
  bool RawBytes = false;
  TextDialect Dialect() const noexcept {
    if (CodesAreBytes) return TextDialect::RawUtf8;
    if (RawBytes) return TextDialect::CodePage;
    return RawUtf8 ? TextDialect::RawUtf8 : TextDialect::Codes;
  }
};

// Whether s is well-formed UTF-8.
bool IsUtf8(std::string_view s) noexcept;
// The Windows Latin code page, the one assumed for a file's raw bytes that are not UTF-8:
// the code point of a byte above 127, and the byte of a code point above 127 (0 for none).
std::uint32_t CodePageChar(unsigned char b) noexcept;
unsigned char CodePageByte(std::uint32_t cp) noexcept;

// A wide string property is read and written as 8-bit text of one byte a code unit below
// 256; the form file's text is UTF-8. Text for such a property: s with each character
// below 256 as its byte, when s is UTF-8 and holds no other (s itself otherwise).
std::string WideText(std::string_view s);
// The property's 8-bit text as UTF-8.
std::string WideTextAsUtf8(std::string_view s);
inline bool IsWideKind(TTypeKind k) {
  return k == tkWString || k == tkUString;
}

// The UTF-8 encoding of a code point, appended to out.
void AppendUtf8(std::string& out, std::uint32_t cp);

// Parses the whole text into tree.Root; throws EPlacedReadError on a syntax error.
void ParseFormText(std::string_view text, Tree& tree, const ErrorContext& errors);

// --- what a form file stores of an object: slots, their values and defaults
// (streaming_slots.cpp)

enum class SlotKind : std::uint8_t {
  Ordinal,
  String,
  Reference,
  Method,
  Strings,
  Collection,
  Binary
};

// One stored property of a class; properties of nested objects (Font.Name) are flattened
// into slots of their own, reached through Path.
struct Slot {
  TClass Owner = nullptr;  // the class whose slot it is
  std::string Name;
  std::vector<PPropInfo> Path;  // the object properties leading to the property
  PPropInfo Prop = nullptr;     // null for a binary property
  const TBinaryProperty* Binary = nullptr;
  SlotKind Kind = SlotKind::Ordinal;
  bool Unstored = false;  // written only where the file had it
};

inline bool IsStringKind(TTypeKind k) {
  return k == tkLString || k == tkWString || k == tkUString || k == tkString;
}
inline bool IsOrdinalKind(TTypeKind k) {
  return k == tkInteger || k == tkInt64 || k == tkChar || k == tkWChar || k == tkEnumeration ||
         k == tkSet;
}

// The slots of each class met during one read or write.
class SlotCache {
 public:
  SlotCache() = default;
  SlotCache(const SlotCache&) = delete;  // FLast points into this one's map
  SlotCache& operator=(const SlotCache&) = delete;

  // Asked for every object, mostly for the class asked for last (a collection's items).
  const std::vector<Slot>& Of(TClass cls) {
    if (cls == FLastClass && FLast) return *FLast;
    return Lookup(cls);
  }
  // The slot of that name (ignoring case) among slots, or null.
  static const Slot* Find(const std::vector<Slot>& slots, std::string_view name) {
    // Names are mostly written as the class publishes them: an equal one needs no call.
    for (const Slot& s : slots)
      if (s.Name.size() == name.size() && (s.Name == name || SameText(s.Name, name))) return &s;
    return nullptr;
  }

 private:
  const std::vector<Slot>& Lookup(TClass cls);
  void Collect(TClass cls, const std::string& prefix, const std::vector<PPropInfo>& path,
               std::vector<Slot>& out, int depth);

  std::unordered_map<TClass, std::vector<Slot>> FSlots;
  TClass FLastClass = nullptr;
  const std::vector<Slot>* FLast = nullptr;
};

// The object a slot's property lives on (obj itself, or Font for Font.Name), or null.
TObject* SlotTarget(TObject* obj, const Slot& s);
// The published property of that name, or a non-visual component's Left or Top (its
// place on the designer's form, kept in its DesignInfo); null for none.
PPropInfo StoredProp(TClass cls, std::string_view name);

// Names the methods and components values refer to, as the form file writes them.
class NameContext {
 public:
  explicit NameContext(TComponent* root);
  TComponent* Root() const noexcept { return FRoot; }
  // The method's name when it is one of the root's published methods bound to the root.
  std::string MethodName(const TMethod& m) const;
  // The component's name as a reference: its own for the root and its components, the
  // owner's name and its own for another form's.
  std::string ComponentName(TObject* obj) const;

 private:
  TComponent* FRoot;
  std::unordered_map<TMethodCode, std::string_view> FMethods;
};

// A slot's value as a comparable key (empty for the default of a reference, event, list,
// binary data or string): the value model's canonical form, independent of layout.
std::string SlotKey(TObject* obj, const Slot& s, const NameContext& names);

// Eight bytes at a time, each word multiplied in and the whole mixed at the end (the 64-bit
// finaliser of MurmurHash3): a snapshot takes a hash of every slot of every item.
inline std::uint64_t HashKey(std::string_view key) noexcept {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = 0x2545F4914F6CDD1Dull ^ (key.size() * kMul);
  const char* p = key.data();
  std::size_t left = key.size();
  auto mix = [&](std::uint64_t w) {
    h ^= w * 0xC2B2AE3D27D4EB4Full;
    h = ((h << 31) | (h >> 33)) * kMul;
  };
  for (; left >= 8; p += 8, left -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    mix(w);
  }
  // The last bytes as a few loads that cover them all (overlapping where they must): a copy
  // of so many bytes into a word would make the load of the word wait for each of them.
  if (left >= 4) {
    std::uint32_t lo;
    std::uint32_t hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + left - 4, 4);
    mix(lo | (std::uint64_t{hi} << 32));
  } else if (left > 0) {
    const auto at = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    mix(at(0) | (at(left / 2) << 8) | (at(left - 1) << 16));
  }
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}

// HashKey(SlotKey(obj, s, names)), without building the key where the value is a number.
std::uint64_t SlotHash(TObject* obj, const Slot& s, const NameContext& names);

// The hashes of every slot's key, taken once a design session's read is done: a slot
// whose hash is still the same was not changed since.
// They are appended to out, one a slot, in the slots' order.
void AppendSnapshot(TObject* obj, const std::vector<Slot>& slots, const NameContext& names,
                    std::vector<std::uint64_t>& out);

// --- design-session documents (streaming_documents.cpp)

struct ObjRecord {
  FObject* Node;
  TComponent* FileParent;  // the object it was nested in
  std::size_t Seq;         // its place in the file
  TClass Class;            // what it was made as, so a reused address is not mistaken for it
  std::vector<std::uint64_t> Snapshot;
  std::shared_ptr<const void> Keep = nullptr;  // the fragment Node lives in, when not the file
};

struct ItemRecord {
  FItem* Node;
  TPersistent* Collection;
  std::span<const std::uint64_t> Snapshot;     // in its document's ItemHashes (or its fragment's)
  std::shared_ptr<const void> Keep = nullptr;  // the fragment Node and Snapshot live in, if any
};

// The records of a document's items by item. The records lie end to end in the order they
// were made (a file's items in their collections' order, which is the order the writer asks
// for them in); an open-addressed table of (item, place) finds an item's place.
class ItemRecords {
 public:
  const ItemRecord* Find(const TPersistent* item) const noexcept;
  // As Find, trying first the record at next, the one after the record found before (next
  // becomes the place after the one found): the items of a collection asked for in turn.
  const ItemRecord* Find(const TPersistent* item, std::size_t& next) const noexcept;
  // Sets the item's record, replacing the one it had.
  void Set(const TPersistent* item, ItemRecord record);
  // Records made in one go: appended, then found once Index is called (a later record of
  // the same item replaces an earlier one). Find and Set wait for Index.
  void Append(const TPersistent* item, ItemRecord record);
  void Index();
  // The item's record taken out, or none.
  std::optional<ItemRecord> Take(const TPersistent* item);
  // The item's record made to's where it lies (a record to had goes), or null when the item
  // has none: the records keep their order.
  ItemRecord* Move(const TPersistent* item, const TPersistent* to);
  void Clear() noexcept;
  std::size_t Size() const noexcept { return FRecords.size(); }

 private:
  struct Entry {
    const TPersistent* Item = nullptr;  // null: a free entry
    std::size_t Place = 0;
  };
  std::size_t Home(const TPersistent* item) const noexcept;
  std::size_t EntryOf(const TPersistent* item) const noexcept;  // FTable.size() for none
  void Grow(std::size_t count);
  void Unlink(std::size_t entry);  // the entry freed, those after it moved back

  // In small blocks rather than one array: a form's many records take no large block of
  // fresh memory, which would be faulted in page by page on each read.
  std::deque<std::pair<const TPersistent*, ItemRecord>> FRecords;
  std::vector<Entry> FTable;  // a power of two long, at most half full
  unsigned FShift = 64;
};

class Keeper;

struct Document {
  std::shared_ptr<Tree> File;
  TComponent* Root = nullptr;
  Keeper* Watch = nullptr;
  std::string FileClass;
  std::unordered_map<const TPersistent*, ObjRecord> Objects;
  ItemRecords Items;
  // The items' snapshots end to end, filled once when the file is read and never changed
  // after, so the records' views into it last as long as the document.
  std::vector<std::uint64_t> ItemHashes;
  ~Document();
  // The records dropped, as when the root goes.
  void Forget() noexcept;
};

// Hears of the root's and the recorded components' destruction: a component's record goes
// with it, and every record with the root.
class Keeper : public TComponent {
 public:
  explicit Keeper(Document* doc) : FDoc(doc) {}
  void Notification(TComponent* component, TOperation operation) override;
  void Forget() noexcept { FDoc = nullptr; }

 private:
  Document* FDoc;
};

// --- the reader (streaming_reader.cpp) and the writer (streaming_writer.cpp)

// Applies a parsed file to root; with a document to keep, the records of this read
// replace what it held once the read is done.
void ReadTree(const std::shared_ptr<Tree>& tree, TComponent* root, const TReadOptions& options,
              const ErrorContext& errors, std::unique_ptr<Document>* keep);
// The form file of root, as doc (a document of root, or null) says.
std::string WriteTree(TComponent* root, const Document* doc);

// Fragments (streaming_fragments.cpp): one component of root's form, written with its
// children as the whole file would have it, and read back into root; places are the file
// places of the component and its children by name. doc: root's document, or null.
using FragmentPlaces = std::vector<std::pair<std::string, std::size_t>>;
std::string WriteFragmentTree(TComponent* root, const Document* doc, TComponent* component,
                              FragmentPlaces& places);
void ReadFragmentTree(const std::shared_ptr<Tree>& tree, TComponent* root, TComponent* parent,
                      const TReadOptions& options, const ErrorContext& errors, Document* doc,
                      const FragmentPlaces& places, bool atEnd);

// Collection items (streaming_items.cpp): the items at indexes of a collection of root's
// form, written as the whole file would have them, at indent (the blanks before their
// `item` in the file, which the writer works out); and the items of a parsed collection
// value read into collection as new items at its end (where and firstIndex: the
// collection's name path and the index the first is told by in messages), recorded in doc (root's
// document, or null). A failed read leaves the items it made for the caller to free: made gets each
// as it is added.
std::string WriteItemsTree(TComponent* root, const Document* doc, TPersistent* collection,
                           std::span<const int> indexes, int& indent);
void ReadItemsTree(const std::shared_ptr<Tree>& tree, FValue& items, TComponent* root,
                   TPersistent* collection, const std::string& where, int firstIndex,
                   const TReadOptions& options, const ErrorContext& errors, Document* doc,
                   std::vector<TPersistent*>& made);
// The properties of an item read, as a stand-in's item keeps them.
void FillUnknownItem(TUnknownItem* item, const FItem& read);

}  // namespace form_streaming

// --- stand-ins (streaming_standins.cpp)

// Reaches a stand-in's record of the file object it stands for.
struct TUnknownAccess {
  static void Set(TUnknownComponent* c, std::string fileClass, std::shared_ptr<const void> keep,
                  const form_streaming::FObject* node) {
    c->FFileClass = std::move(fileClass);
    c->FKeep = std::move(keep);
    c->FNode = node;
  }
  static const form_streaming::FObject* Node(const TUnknownComponent* c) {
    return static_cast<const form_streaming::FObject*>(c->FNode);
  }
  static std::vector<TUnknownItem::Value>& Values(TUnknownItem* item) { return item->FValues; }
};

struct TFormDocumentAccess {
  static std::unique_ptr<form_streaming::Document>& Of(TFormDocument& d) noexcept { return d.FDoc; }
  static const form_streaming::Document* Of(const TFormDocument& d) noexcept {
    return d.FDoc.get();
  }
};
