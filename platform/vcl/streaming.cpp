#include "vcl/streaming.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "rtl/collections.h"
#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "vcl/actnlist.h"
#include "vcl/comctrls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"
#include "vcl/imglist.h"
#include "vcl/menus.h"

// --- the class registry ----------------------------------------------------------------

namespace {

std::mutex gClassLock;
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

struct TColorName {
  const char* Name;
  TColor Value;
};
const TColorName kColorNames[] = {
    {"clScrollBar", clScrollBar},
    {"clBackground", clBackground},
    {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption},
    {"clMenu", clMenu},
    {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame},
    {"clMenuText", clMenuText},
    {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText},
    {"clActiveBorder", clActiveBorder},
    {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clBtnShadow},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clNone", clNone},
    {"clDefault", clDefault},
};

bool ColorToIdent(std::int64_t value, std::string& ident) {
  for (const TColorName& c : kColorNames)
    if (c.Value == value) {
      ident = c.Name;
      return true;
    }
  return false;
}

bool IdentToColor(std::string_view ident, std::int64_t& value) {
  for (const TColorName& c : kColorNames)
    if (SameText(c.Name, ident)) {
      value = c.Value;
      return true;
    }
  return false;
}

// Drops the collection accesses and binary properties of classes whose code lives in
// module (the caller holds gClassLock).
void DropModuleStreaming(HINSTANCE module) noexcept;

struct TIntConsts {
  PTypeInfo Type;
  TIdentToInt Map;
  TIntToIdent Name;
};
std::vector<TIntConsts>& IntConsts() {
  static std::vector<TIntConsts> consts;
  return consts;
}

// Type information is compared by identity and, since every library carries its own copy
// of a header-declared type's information, by name.
bool SameType(PTypeInfo a, PTypeInfo b) noexcept {
  return a == b || (a && b && a->Kind == b->Kind && std::strcmp(a->Name, b->Name) == 0);
}

bool IdentToInt(PTypeInfo type, std::string_view ident, std::int64_t& value) {
  if (SameType(type, &ColorTypeInfo)) return IdentToColor(ident, value);
  std::lock_guard lock(gClassLock);
  for (const TIntConsts& c : IntConsts())
    if (SameType(c.Type, type)) return c.Map(ident, value);
  return false;
}

bool IntToIdent(PTypeInfo type, std::int64_t value, std::string& ident) {
  if (SameType(type, &ColorTypeInfo)) return ColorToIdent(value, ident);
  std::lock_guard lock(gClassLock);
  for (const TIntConsts& c : IntConsts())
    if (SameType(c.Type, type)) return c.Name && c.Name(value, ident);
  return false;
}

}  // namespace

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
  DropModuleStreaming(module);
}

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

// --- collections and binary properties --------------------------------------------------

namespace {

// Bumped whenever a collection access or binary property is registered or dropped.
std::atomic<std::size_t> gStreamingGeneration{1};

struct TCollectionEntry {
  TClass Class;
  TCollectionAccess Access;
};
std::vector<TCollectionEntry>& CollectionAccesses() {
  static std::vector<TCollectionEntry> list;
  return list;
}

TCollection* AsPlatformCollection(TPersistent* c) {
  return ObjectAs<TCollection>(c);
}
const TCollectionAccess kPlatformCollection{
    [](TPersistent* c) { return AsPlatformCollection(c)->Count(); },
    [](TPersistent* c, int i) -> TPersistent* { return AsPlatformCollection(c)->Items(i); },
    [](TPersistent* c) -> TPersistent* { return AsPlatformCollection(c)->Add(); },
    [](TPersistent* c) { AsPlatformCollection(c)->Clear(); },
    [](TPersistent* c) -> TClass { return AsPlatformCollection(c)->ItemClass().get(); },
};

// How to reach the items of a collection of that class, or null when it is none.
const TCollectionAccess* FindCollectionAccess(TClass cls) {
  if (!cls) return nullptr;
  if (cls->InheritsFrom(ClassOf<TCollection>())) return &kPlatformCollection;
  std::lock_guard lock(gClassLock);
  for (const TCollectionEntry& e : CollectionAccesses())
    if (cls->InheritsFrom(e.Class)) return &e.Access;
  return nullptr;
}

// The access of the collection class last asked for, to spare the lock on every item.
const TCollectionAccess* CollectionAccessOf(TClass cls) {
  thread_local TClass lastClass = nullptr;
  thread_local const TCollectionAccess* lastAccess = nullptr;
  thread_local std::size_t lastGeneration = 0;
  const std::size_t generation = gStreamingGeneration.load(std::memory_order_acquire);
  if (cls != lastClass || generation != lastGeneration) {
    lastAccess = FindCollectionAccess(cls);
    lastClass = cls;
    lastGeneration = generation;
  }
  return lastAccess;
}

struct TBinaryEntry {
  TClass Class;
  TBinaryProperty Prop;
};

// The image lists' pictures as one bitmap strip:
//   bytes 0..3   "ILS1"
//   bytes 4..7   width of one picture, 8..11 its height, 12..15 the number of pictures
//                (each a 32-bit little-endian unsigned integer)
//   then         height rows of the strip, top row first; a row holds the row of every
//                picture in turn, left to right, each pixel 4 bytes A, R, G, B
// so the hex of a row reads as the pictures' AARRGGBB pixels side by side.
constexpr char kStripMagic[4] = {'I', 'L', 'S', '1'};

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint32_t GetU32(std::string_view in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

// A pixel as the strip stores it: A, R, G, B.
std::uint32_t GetPixel(std::string_view in, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

std::string WriteImageStrip(TObject* instance) {
  auto* list = static_cast<TCustomImageList*>(instance);
  const int count = list->Count();
  if (count == 0) return {};
  const int w = list->Width();
  const int h = list->Height();
  std::string out(kStripMagic, 4);
  PutU32(out, static_cast<std::uint32_t>(w));
  PutU32(out, static_cast<std::uint32_t>(h));
  PutU32(out, static_cast<std::uint32_t>(count));
  out.reserve(out.size() + static_cast<std::size_t>(w) * h * count * 4);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < count; ++i) {
      const auto& image = list->Image(i);
      for (int x = 0; x < w; ++x) {
        const std::uint32_t px = image[static_cast<std::size_t>(y) * w + x];
        for (int shift = 24; shift >= 0; shift -= 8)
          out.push_back(static_cast<char>((px >> shift) & 0xFF));
      }
    }
  return out;
}

void ReadImageStrip(TObject* instance, std::string_view bytes) {
  auto* list = static_cast<TCustomImageList*>(instance);
  if (bytes.size() < 16 || bytes.substr(0, 4) != std::string_view(kStripMagic, 4))
    throw EReadError("Invalid image strip: no ILS1 header");
  const std::uint64_t w = GetU32(bytes, 4), h = GetU32(bytes, 8), count = GetU32(bytes, 12);
  if (w == 0 || h == 0 || w > 4096 || h > 4096 || count > (1u << 20) ||
      bytes.size() - 16 != w * h * count * 4)
    throw EReadError("Invalid image strip: " + IntToStr(static_cast<std::int64_t>(bytes.size())) +
                     " bytes do not hold " + IntToStr(static_cast<std::int64_t>(count)) + " " +
                     IntToStr(static_cast<std::int64_t>(w)) + "x" +
                     IntToStr(static_cast<std::int64_t>(h)) + " pictures");
  std::vector<std::vector<std::uint32_t>> images(count, std::vector<std::uint32_t>(w * h));
  std::size_t at = 16;
  for (std::uint64_t y = 0; y < h; ++y)
    for (auto& image : images)
      for (std::uint64_t x = 0; x < w; ++x, at += 4) image[y * w + x] = GetPixel(bytes, at);
  list->SetWidth(static_cast<int>(w));
  list->SetHeight(static_cast<int>(h));
  list->Clear();
  for (const auto& image : images) list->Add(image);
}

std::vector<TBinaryEntry>& BinaryProperties() {
  static std::vector<TBinaryEntry> list{
      {ClassOf<TCustomImageList>(), {"Bitmap", &WriteImageStrip, &ReadImageStrip, "ImageData"}},
  };
  return list;
}

// The binary properties of cls (nearest class's first).
std::vector<const TBinaryProperty*> BinaryPropertiesOf(TClass cls) {
  std::vector<const TBinaryProperty*> out;
  std::lock_guard lock(gClassLock);
  for (const TBinaryEntry& e : BinaryProperties())
    if (cls->InheritsFrom(e.Class)) out.push_back(&e.Prop);
  return out;
}

}  // namespace

namespace {
void DropModuleStreaming(HINSTANCE module) noexcept {
  ++gStreamingGeneration;
  auto& accesses = CollectionAccesses();
  accesses.erase(
      std::remove_if(accesses.begin(), accesses.end(),
                     [&](const TCollectionEntry& e) { return e.Class->Module == module; }),
      accesses.end());
  auto& binaries = BinaryProperties();
  binaries.erase(std::remove_if(binaries.begin(), binaries.end(),
                                [&](const TBinaryEntry& e) { return e.Class->Module == module; }),
                 binaries.end());
}
}  // namespace

void RegisterCollectionAccess(TClass collectionClass, const TCollectionAccess& access) {
  if (!collectionClass) return;
  std::lock_guard lock(gClassLock);
  ++gStreamingGeneration;
  for (TCollectionEntry& e : CollectionAccesses())
    if (e.Class == collectionClass) {
      e.Access = access;
      return;
    }
  CollectionAccesses().push_back({collectionClass, access});
}

void UnRegisterCollectionAccess(TClass collectionClass) noexcept {
  std::lock_guard lock(gClassLock);
  ++gStreamingGeneration;
  auto& list = CollectionAccesses();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const TCollectionEntry& e) { return e.Class == collectionClass; }),
             list.end());
}

void RegisterBinaryProperty(TClass cls, const TBinaryProperty& prop) {
  if (!cls || !prop.Name) return;
  std::lock_guard lock(gClassLock);
  ++gStreamingGeneration;
  BinaryProperties().push_back({cls, prop});
}

// --- the text of a form file: lexer, syntax tree, parser ---------------------------------

namespace {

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

  std::string Format(Place at, const std::string& what) const {
    if (!FileName.empty())
      return FileName + ":" + IntToStr(at.Line) + ":" + IntToStr(at.Column) + ": " + what;
    return "Error reading form file at line " + IntToStr(at.Line) + ", column " +
           IntToStr(at.Column) + ": " + what;
  }
  [[noreturn]] void Fail(Place at, const std::string& what) const {
    throw EPlacedReadError(Format(at, what));
  }
};

enum class Tok : std::uint8_t { End, Ident, Integer, Float, String, Binary, Symbol };

struct Token {
  Tok Kind = Tok::End;
  char Sym = 0;
  Place At;
  std::size_t Start = 0;  // the token's text in the source
  std::size_t Stop = 0;
  std::int64_t Int = 0;
  double Float = 0;
  std::string_view Str;  // identifier, decoded string or binary bytes
};

// The syntax tree. Text and names are views into the source (or into the tree's arena for
// decoded strings), so a tree lives no longer than the text it was read from.
enum class VKind : std::uint8_t { Integer, Float, String, Ident, Set, List, Collection, Binary };

struct FProp;
struct FItem {
  Place At;
  std::vector<FProp> Props;
};

struct FValue {
  VKind Kind = VKind::Integer;
  Place At;
  std::int64_t Int = 0;
  double Float = 0;
  std::string_view Str;
  std::string_view Text;         // as read
  std::vector<FValue> Elements;  // Set, List
  std::vector<FItem> Items;      // Collection
};

struct FProp {
  Place At;
  std::string_view Name;
  std::string_view Tail;  // from the end of the name to the end of the value, as read
  FValue Value;
  bool Applied = true;  // false: kept as read in a design session, not set
};

enum class Head : std::uint8_t { Object, Inherited, Inline };

struct FObject {
  Place At;
  Head Kind = Head::Object;
  std::string_view Name;
  std::string_view Class;
  std::string_view Index;  // "[n]" as read, or empty
  std::vector<FProp> Props;
  std::vector<FObject> Children;
};

struct Tree {
  std::string Source;  // kept in a design session; otherwise the caller's text is used
  std::deque<std::string> Arena;
  FObject Root;
  std::string LineEnd = "\r\n";
};

bool IsAlpha(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}
int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

class Lexer {
 public:
  Lexer(std::string_view text, Tree& tree, const ErrorContext& errors)
      : FText(text), FTree(tree), FErrors(errors) {
    Next();
  }

  const Token& Peek() const noexcept { return FTok; }
  Token Take() {
    Token t = FTok;
    Next();
    return t;
  }
  std::string_view Slice(std::size_t start, std::size_t stop) const {
    return FText.substr(start, stop - start);
  }
  std::size_t Offset(std::string_view inText) const noexcept {
    return static_cast<std::size_t>(inText.data() - FText.data());
  }
  [[noreturn]] void Fail(const std::string& what) const { FErrors.Fail(FTok.At, what); }
  [[noreturn]] void Expected(const std::string& what) const {
    Fail(what + " expected but " + Describe(FTok) + " found");
  }

  static std::string Describe(const Token& t) {
    switch (t.Kind) {
      case Tok::End:
        return "end of file";
      case Tok::Ident:
        return "'" + std::string(t.Str) + "'";
      case Tok::Integer:
      case Tok::Float:
        return "number";
      case Tok::String:
        return "string";
      case Tok::Binary:
        return "binary data";
      case Tok::Symbol:
        break;
    }
    const auto c = static_cast<unsigned char>(t.Sym);
    if (c < 32 || c >= 127) return "character #" + IntToStr(c);
    return std::string("'") + t.Sym + "'";
  }

 private:
  Place Here() const noexcept { return {FLine, static_cast<int>(FPos - FLineStart) + 1}; }

  // The scanning loops work on a local position and store it once: the members would be
  // written back at every character otherwise.
  void SkipBlanks() {
    std::size_t pos = FPos;
    const std::size_t size = FText.size();
    while (pos < size) {
      const char c = FText[pos];
      if (c == ' ') {
        ++pos;
      } else if (c == '\n') {
        ++FLine;
        FLineStart = ++pos;
      } else if (c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos;
      } else {
        break;
      }
    }
    FPos = pos;
  }

  void Next() {
    SkipBlanks();
    FTok = Token{};
    FTok.At = Here();
    FTok.Start = FPos;
    if (FPos >= FText.size()) {
      FTok.Stop = FPos;
      return;
    }
    const char c = FText[FPos];
    if (IsAlpha(c)) {
      std::size_t pos = FPos + 1;
      while (pos < FText.size() &&
             (IsAlpha(FText[pos]) || IsDigit(FText[pos]) || FText[pos] == '.'))
        ++pos;
      FPos = pos;
      FTok.Kind = Tok::Ident;
      FTok.Str = FText.substr(FTok.Start, FPos - FTok.Start);
    } else if (IsDigit(c) || c == '$' ||
               ((c == '-' || c == '+') && FPos + 1 < FText.size() &&
                (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
      ReadNumber();
    } else if (c == '\'' || c == '#') {
      FTok.Kind = Tok::String;
      ReadString();
    } else if (c == '{') {
      FTok.Kind = Tok::Binary;
      ReadBinary();
    } else {
      FTok.Kind = Tok::Symbol;
      FTok.Sym = c;
      ++FPos;
    }
    FTok.Stop = FPos;
  }

  void ReadNumber() {
    const std::size_t start = FPos;
    bool negative = false;
    if (FText[FPos] == '-' || FText[FPos] == '+') negative = FText[FPos++] == '-';
    if (FText[FPos] == '$') {
      const std::size_t digits = ++FPos;
      while (FPos < FText.size() && HexValue(FText[FPos]) >= 0) ++FPos;
      std::int64_t v = 0;
      const auto [end, ec] = std::from_chars(FText.data() + digits, FText.data() + FPos, v, 16);
      if (digits == FPos || ec != std::errc() || end != FText.data() + FPos ||
          (IsAlpha(FPeekChar()) || IsDigit(FPeekChar())))
        Fail("'" + std::string(FText.substr(start, FPos - start)) + "' is not a valid number");
      FTok.Kind = Tok::Integer;
      FTok.Int = negative ? -v : v;
      return;
    }
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    bool isFloat = false;
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
      isFloat = true;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      std::size_t p = FPos + 1;
      if (p < FText.size() && (FText[p] == '+' || FText[p] == '-')) ++p;
      if (p < FText.size() && IsDigit(FText[p])) {
        isFloat = true;
        FPos = p;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      }
    }
    const std::size_t numberEnd = FPos;
    // A float may carry its type: s(ingle), c(urrency), d(ate).
    if (isFloat && FPos < FText.size() &&
        (FText[FPos] == 's' || FText[FPos] == 'c' || FText[FPos] == 'd'))
      ++FPos;
    const std::string_view text = FText.substr(start, FPos - start);
    if (IsAlpha(FPeekChar()) || IsDigit(FPeekChar()))
      Fail("'" + std::string(text) + FPeekChar() + "' is not a valid number");
    const char* first = FText.data() + start + (FText[start] == '+' ? 1 : 0);
    const char* last = FText.data() + numberEnd;
    if (isFloat) {
      double v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      if (ec != std::errc() || end != last)
        Fail("'" + std::string(text) + "' is not a valid number");
      FTok.Kind = Tok::Float;
      FTok.Float = v;
    } else {
      std::int64_t v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      if (ec != std::errc() || end != last)
        Fail("'" + std::string(text) + "' is not a valid number");
      FTok.Kind = Tok::Integer;
      FTok.Int = v;
    }
  }
  char FPeekChar() const noexcept { return FPos < FText.size() ? FText[FPos] : '\0'; }

  // A string is quoted runs ('it''s') and character codes (#13) written next to each other.
  // A single plain quoted run is a view into the source; anything else is decoded into the
  // tree's arena.
  void ReadString() {
    std::string* decoded = nullptr;
    std::string_view plain;
    bool first = true;
    auto materialise = [&]() {
      if (!decoded) {
        decoded = &FTree.Arena.emplace_back(plain);
      }
    };
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\'') {
        const std::size_t start = ++FPos;
        bool escaped = false;
        std::size_t runEnd = 0;
        std::size_t pos = FPos;
        for (;;) {
          if (pos >= FText.size() || FText[pos] == '\n' || FText[pos] == '\r') {
            FPos = pos;
            FErrors.Fail(Here(), "unterminated string");
          }
          if (FText[pos] == '\'') {
            if (pos + 1 < FText.size() && FText[pos + 1] == '\'') {
              escaped = true;
              pos += 2;
              continue;
            }
            runEnd = pos++;
            break;
          }
          ++pos;
        }
        FPos = pos;
        const std::string_view run = FText.substr(start, runEnd - start);
        if (first && !escaped) {
          plain = run;
        } else {
          materialise();
          if (!escaped) {
            decoded->append(run);
          } else {
            for (std::size_t i = 0; i < run.size(); ++i) {
              decoded->push_back(run[i]);
              if (run[i] == '\'') ++i;
            }
          }
        }
      } else if (c == '#') {
        const Place at = Here();
        const std::size_t start = ++FPos;
        bool hex = false;
        if (FPos < FText.size() && FText[FPos] == '$') {
          hex = true;
          ++FPos;
        }
        const std::size_t digits = FPos;
        while (FPos < FText.size() && (hex ? HexValue(FText[FPos]) >= 0 : IsDigit(FText[FPos])))
          ++FPos;
        if (digits == FPos) FErrors.Fail(at, "character code expected after #");
        std::uint32_t code = 0;
        const auto [end, ec] =
            std::from_chars(FText.data() + digits, FText.data() + FPos, code, hex ? 16 : 10);
        if (ec != std::errc() || end != FText.data() + FPos || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
          FErrors.Fail(at, "character code #" + std::string(FText.substr(start, FPos - start)) +
                               " is out of range");
        materialise();
        if (code <= 0xFF)
          decoded->push_back(static_cast<char>(code));
        else
          AppendUtf8(*decoded, code);
      } else {
        break;
      }
      first = false;
    }
    FTok.Str = decoded ? std::string_view(*decoded) : plain;
  }

  void ReadBinary() {
    const Place at = Here();
    ++FPos;
    std::string& bytes = FTree.Arena.emplace_back();
    int high = -1;
    for (;;) {
      if (FPos >= FText.size()) FErrors.Fail(at, "'}' expected to close the binary data");
      const char c = FText[FPos];
      if (c == '}') {
        ++FPos;
        break;
      }
      if (c == '\n') {
        ++FLine;
        FLineStart = ++FPos;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++FPos;
        continue;
      }
      const int v = HexValue(c);
      if (v < 0) FErrors.Fail(Here(), "hex digit expected in binary data");
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<char>(high * 16 + v));
        high = -1;
      }
      ++FPos;
    }
    if (high >= 0) FErrors.Fail(at, "binary data with an odd number of hex digits");
    FTok.Str = bytes;
  }

  std::string_view FText;
  Tree& FTree;
  const ErrorContext& FErrors;
  std::size_t FPos = 0;
  std::size_t FLineStart = 0;
  int FLine = 1;
  Token FTok;
};

// Called for every token against the few keywords: the length rules out most of them.
bool IsWord(const Token& t, std::string_view word) {
  return t.Kind == Tok::Ident && t.Str.size() == word.size() && SameText(t.Str, word);
}
bool IsSym(const Token& t, char s) {
  return t.Kind == Tok::Symbol && t.Sym == s;
}

class Parser {
 public:
  Parser(std::string_view text, Tree& tree, const ErrorContext& errors)
      : FLex(text, tree, errors), FTree(tree) {}

  void ParseFile(FObject& root) {
    const Token& t = FLex.Peek();
    if (!IsWord(t, "object") && !IsWord(t, "inherited") && !IsWord(t, "inline"))
      FLex.Expected("'object'");
    ParseObject(root, 0);
    if (FLex.Peek().Kind != Tok::End) FLex.Fail("text after the end of the form");
  }

 private:
  void Enter(int depth) const {
    if (depth > kMaxFormNesting)
      FLex.Fail("objects nested deeper than " + IntToStr(kMaxFormNesting) + " levels");
  }

  std::string_view ExpectIdent(const char* what) {
    if (FLex.Peek().Kind != Tok::Ident) FLex.Expected(what);
    return FLex.Take().Str;
  }
  void Expect(char s) {
    if (!IsSym(FLex.Peek(), s)) FLex.Expected(std::string("'") + s + "'");
    FLex.Take();
  }

  void ParseObject(FObject& obj, int depth) {
    Enter(depth);
    const Token head = FLex.Take();
    obj.At = head.At;
    obj.Kind = IsWord(head, "inherited") ? Head::Inherited
               : IsWord(head, "inline")  ? Head::Inline
                                         : Head::Object;
    const std::string_view first = ExpectIdent("component name");
    if (IsSym(FLex.Peek(), ':')) {
      FLex.Take();
      obj.Name = first;
      obj.Class = ExpectIdent("class name");
    } else {
      obj.Class = first;  // an unnamed component
    }
    if (IsSym(FLex.Peek(), '[')) {
      const std::size_t start = FLex.Take().Start;
      if (FLex.Peek().Kind != Tok::Integer) FLex.Expected("child index");
      FLex.Take();
      if (!IsSym(FLex.Peek(), ']')) FLex.Expected("']'");
      obj.Index = FLex.Slice(start, FLex.Take().Stop);
    }
    for (;;) {
      const Token& t = FLex.Peek();
      if (t.Kind == Tok::End) FLex.Expected("'end'");
      if (IsWord(t, "end")) {
        FLex.Take();
        return;
      }
      if (IsWord(t, "object") || IsWord(t, "inherited") || IsWord(t, "inline")) {
        ParseObject(obj.Children.emplace_back(), depth + 1);
        continue;
      }
      ParseProperty(obj.Props.emplace_back(), depth);
    }
  }

  void ParseProperty(FProp& prop, int depth) {
    prop.At = FLex.Peek().At;
    if (FLex.Peek().Kind != Tok::Ident) FLex.Expected("property name");
    const Token name = FLex.Take();
    prop.Name = name.Str;
    Expect('=');
    ParseValue(prop.Value, depth);
    const std::string_view text = prop.Value.Text;
    prop.Tail = FLex.Slice(name.Stop, FLex.Offset(text) + text.size());
  }

  void ParseValue(FValue& v, int depth) {
    const Token& t = FLex.Peek();
    v.At = t.At;
    const std::size_t start = t.Start;
    std::size_t stop = t.Stop;
    switch (t.Kind) {
      case Tok::End:
        FLex.Expected("property value");
      case Tok::Ident:
        v.Kind = VKind::Ident;
        v.Str = FLex.Take().Str;
        break;
      case Tok::Integer:
        v.Kind = VKind::Integer;
        v.Int = FLex.Take().Int;
        break;
      case Tok::Float:
        v.Kind = VKind::Float;
        v.Float = FLex.Take().Float;
        break;
      case Tok::Binary:
        v.Kind = VKind::Binary;
        v.Str = FLex.Take().Str;
        break;
      case Tok::String: {
        v.Kind = VKind::String;
        Token s = FLex.Take();
        v.Str = s.Str;
        std::string* joined = nullptr;
        while (IsSym(FLex.Peek(), '+')) {
          FLex.Take();
          if (FLex.Peek().Kind != Tok::String) FLex.Expected("string after '+'");
          const Token more = FLex.Take();
          if (!joined) joined = &FTree.Arena.emplace_back(v.Str);
          joined->append(more.Str);
          stop = more.Stop;
        }
        if (joined) v.Str = *joined;
        v.Text = FLex.Slice(start, stop);
        return;
      }
      case Tok::Symbol:
        if (t.Sym == '[') {
          v.Kind = VKind::Set;
          FLex.Take();
          if (!IsSym(FLex.Peek(), ']')) {
            for (;;) {
              const Token& m = FLex.Peek();
              if (m.Kind != Tok::Ident && m.Kind != Tok::Integer) FLex.Expected("set member");
              FValue& e = v.Elements.emplace_back();
              e.At = m.At;
              e.Kind = m.Kind == Tok::Ident ? VKind::Ident : VKind::Integer;
              e.Text = FLex.Slice(m.Start, m.Stop);
              e.Str = m.Str;
              e.Int = m.Int;
              FLex.Take();
              if (!IsSym(FLex.Peek(), ',')) break;
              FLex.Take();
            }
          }
          if (!IsSym(FLex.Peek(), ']')) FLex.Expected("']'");
          stop = FLex.Take().Stop;
          break;
        }
        if (t.Sym == '(') {
          Enter(depth + 1);
          v.Kind = VKind::List;
          FLex.Take();
          while (!IsSym(FLex.Peek(), ')')) ParseValue(v.Elements.emplace_back(), depth + 1);
          stop = FLex.Take().Stop;
          break;
        }
        if (t.Sym == '<') {
          Enter(depth + 1);
          v.Kind = VKind::Collection;
          FLex.Take();
          // Items of one collection mostly have the same properties: room for as many as
          // the item before had, so a list is not grown one property at a time.
          std::size_t shape = 0;
          while (!IsSym(FLex.Peek(), '>')) {
            if (!IsWord(FLex.Peek(), "item")) FLex.Expected("'item'");
            FItem& item = v.Items.emplace_back();
            item.At = FLex.Take().At;
            item.Props.reserve(shape);
            while (!IsWord(FLex.Peek(), "end")) {
              if (FLex.Peek().Kind == Tok::End) FLex.Expected("'end'");
              ParseProperty(item.Props.emplace_back(), depth + 1);
            }
            shape = item.Props.size();
            FLex.Take();
          }
          stop = FLex.Take().Stop;
          break;
        }
        FLex.Expected("property value");
    }
    v.Text = FLex.Slice(start, stop);
  }

  Lexer FLex;
  Tree& FTree;
};

}  // namespace

// --- what a form file stores of an object: slots, their values and defaults -------------

namespace {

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

bool IsStringKind(TTypeKind k) {
  return k == tkLString || k == tkWString || k == tkUString || k == tkString;
}
bool IsOrdinalKind(TTypeKind k) {
  return k == tkInteger || k == tkInt64 || k == tkChar || k == tkWChar || k == tkEnumeration ||
         k == tkSet;
}

// Properties that follow from others and are never written: a font's Size is its Height
// seen another way.
bool Unstored(TClass cls, std::string_view name) {
  return cls->InheritsFrom(ClassOf<TFont>()) && SameText(name, "Size");
}

// A non-visual component keeps its place on the designer's form as Left and Top, read and
// written like published integers though it publishes neither (its DesignInfo).
std::int64_t DesignLeft(TObject* obj) {
  return static_cast<std::int16_t>(static_cast<TComponent*>(obj)->DesignInfo() & 0xFFFF);
}
std::int64_t DesignTop(TObject* obj) {
  return static_cast<std::int16_t>(
      (static_cast<std::uint32_t>(static_cast<TComponent*>(obj)->DesignInfo()) >> 16) & 0xFFFF);
}
void SetDesignPosition(TObject* obj, std::int64_t left, std::int64_t top) {
  const auto lo = static_cast<std::uint32_t>(static_cast<std::uint16_t>(left));
  const auto hi = static_cast<std::uint32_t>(static_cast<std::uint16_t>(top));
  static_cast<TComponent*>(obj)->SetDesignInfo(static_cast<std::int32_t>(lo | (hi << 16)));
}
constexpr TPropInfo kDesignLeft{
    "Left", &IntegerTypeInfo, &DesignLeft,
    [](TObject* obj, std::int64_t v) { SetDesignPosition(obj, v, DesignTop(obj)); }};
constexpr TPropInfo kDesignTop{
    "Top", &IntegerTypeInfo, &DesignTop,
    [](TObject* obj, std::int64_t v) { SetDesignPosition(obj, DesignLeft(obj), v); }};

bool HasDesignPosition(TClass cls) {
  return cls->InheritsFrom(ClassOf<TComponent>()) && !cls->InheritsFrom(ClassOf<TControl>());
}

// The published property of that name, or a non-visual component's Left or Top.
PPropInfo StoredProp(TClass cls, std::string_view name) {
  if (PPropInfo p = GetPropInfo(cls, name)) return p;
  if (HasDesignPosition(cls)) {
    if (SameText(name, "Left")) return &kDesignLeft;
    if (SameText(name, "Top")) return &kDesignTop;
  }
  return nullptr;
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
    auto it = FSlots.find(cls);
    if (it == FSlots.end()) {
      std::vector<Slot> slots;
      Collect(cls, "", {}, slots, 0);
      for (Slot& s : slots) s.Owner = cls;
      it = FSlots.emplace(cls, std::move(slots)).first;
    }
    FLastClass = cls;
    FLast = &it->second;  // map entries stay where they are when others are added
    return *FLast;
  }
  // The slot of that name (ignoring case) among slots, or null.
  static const Slot* Find(const std::vector<Slot>& slots, std::string_view name) {
    for (const Slot& s : slots)
      if (SameText(s.Name, name)) return &s;
    return nullptr;
  }

 private:
  void Collect(TClass cls, const std::string& prefix, const std::vector<PPropInfo>& path,
               std::vector<Slot>& out, int depth) {
    if (depth > 4) return;
    const auto binaries = BinaryPropertiesOf(cls);
    auto replaced = [&](const char* name) {
      for (const TBinaryProperty* b : binaries)
        if (b->Replaces && SameText(b->Replaces, name)) return true;
      return false;
    };
    for (PPropInfo p : GetPropList(cls)) {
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
        if (type->InheritsFrom(ClassOf<TComponent>())) {
          if (!p->SetObj) continue;
          s.Kind = SlotKind::Reference;
        } else if (type->InheritsFrom(ClassOf<TStrings>())) {
          s.Kind = SlotKind::Strings;
        } else if (CollectionAccessOf(type)) {
          s.Kind = SlotKind::Collection;
        } else if (type->InheritsFrom(ClassOf<TPersistent>())) {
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

  std::unordered_map<TClass, std::vector<Slot>> FSlots;
  TClass FLastClass = nullptr;
  const std::vector<Slot>* FLast = nullptr;
};

// The object a slot's property lives on (obj itself, or Font for Font.Name), or null.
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

// Names the methods and components values refer to, as the form file writes them.
class NameContext {
 public:
  explicit NameContext(TComponent* root) : FRoot(root) {
    for (TClass c = root->ClassType(); c; c = c->Parent)
      for (std::size_t i = 0; i < c->MethodCount; ++i)
        FMethods.emplace(c->Methods[i].Code, c->Methods[i].Name);
  }
  TComponent* Root() const noexcept { return FRoot; }
  // The method's name when it is one of the root's published methods bound to the root.
  std::string MethodName(const TMethod& m) const {
    if (!m.Code || m.Data != FRoot) return {};
    auto it = FMethods.find(m.Code);
    return it == FMethods.end() ? std::string() : std::string(it->second);
  }
  // The component's name as a reference: its own for the root and its components, the
  // owner's name and its own for another form's.
  std::string ComponentName(TObject* obj) const {
    auto* c = ObjectAs<TComponent>(obj);
    if (!c || c->Name().empty()) return {};
    if (c == FRoot || c->Owner() == FRoot) return c->Name();
    if (c->Owner() && !c->Owner()->Name().empty()) return c->Owner()->Name() + "." + c->Name();
    return {};
  }

 private:
  TComponent* FRoot;
  std::unordered_map<TMethodCode, std::string_view> FMethods;
};

// A slot's value as a comparable key (empty for the default of a reference, event, list,
// binary data or string): the value model's canonical form, independent of layout.
std::string SlotKey(TObject* obj, const Slot& s, const NameContext& names) {
  TObject* target = SlotTarget(obj, s);
  std::string key;
  if (!target) {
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
          key += list->Get(i);
          key.push_back('\0');
        }
      break;
    case SlotKind::Binary:
      key = s.Binary->Write(target);
      break;
    case SlotKind::Collection:
      break;
  }
  return key;
}

std::uint64_t HashKey(std::string_view key) noexcept {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h;
}

// The hashes of every slot's key, taken once a design session's read is done: a slot
// whose hash is still the same was not changed since.
// They are appended to out, one a slot, in the slots' order.
void AppendSnapshot(TObject* obj, const std::vector<Slot>& slots, const NameContext& names,
                    std::vector<std::uint64_t>& out) {
  for (const Slot& s : slots)
    out.push_back(s.Kind == SlotKind::Collection ? 0 : HashKey(SlotKey(obj, s, names)));
}

// --- design-session documents --------------------------------------------------------

struct ObjRecord {
  FObject* Node;
  TComponent* FileParent;  // the object it was nested in
  std::size_t Seq;         // its place in the file
  TClass Class;            // what it was made as, so a reused address is not mistaken for it
  std::vector<std::uint64_t> Snapshot;
};

struct ItemRecord {
  FItem* Node;
  TPersistent* Collection;
  std::span<const std::uint64_t> Snapshot;  // in its document's ItemHashes
};

class Keeper;

struct Document {
  std::shared_ptr<Tree> File;
  TComponent* Root = nullptr;
  Keeper* Watch = nullptr;
  std::string FileClass;
  std::unordered_map<const TPersistent*, ObjRecord> Objects;
  std::unordered_map<const TPersistent*, ItemRecord> Items;
  // The items' snapshots end to end, filled once when the file is read and never changed
  // after, so the records' views into it last as long as the document.
  std::vector<std::uint64_t> ItemHashes;
  ~Document();
};

std::unordered_map<const TComponent*, std::unique_ptr<Document>>& Documents() {
  static std::unordered_map<const TComponent*, std::unique_ptr<Document>> docs;
  return docs;
}

Document* DocumentOf(const TComponent* root) {
  auto it = Documents().find(root);
  return it == Documents().end() ? nullptr : it->second.get();
}

// Hears of the root's and the recorded components' destruction: a component's record goes
// with it, and the whole document with the root.
class Keeper : public TComponent {
 public:
  explicit Keeper(Document* doc) : FDoc(doc) {}
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation != opRemove || !FDoc) return;
    if (component == FDoc->Root) {
      Document* doc = FDoc;
      FDoc = nullptr;
      Documents().erase(doc->Root);  // frees this keeper too; nothing of it is used after
      return;
    }
    FDoc->Objects.erase(component);
  }
  void Forget() noexcept { FDoc = nullptr; }

 private:
  Document* FDoc;
};

Document::~Document() {
  if (Watch) {
    Watch->Forget();
    TObject::Free(Watch);
  }
}

}  // namespace

// --- stand-ins ---------------------------------------------------------------------------

IMPLEMENT_CLASS(TUnknownComponent);

struct TUnknownAccess {
  static void Set(TUnknownComponent* c, std::string fileClass, std::shared_ptr<const void> keep,
                  const FObject* node) {
    c->FFileClass = std::move(fileClass);
    c->FKeep = std::move(keep);
    c->FNode = node;
  }
  static const FObject* Node(const TUnknownComponent* c) {
    return static_cast<const FObject*>(c->FNode);
  }
};

TUnknownComponent::TUnknownComponent() : TWinControl(nullptr) {}
TUnknownComponent::~TUnknownComponent() = default;

std::vector<std::pair<std::string, std::string>> TUnknownComponent::PropertyTexts() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (const FObject* node = TUnknownAccess::Node(this))
    for (const FProp& p : node->Props) out.emplace_back(p.Name, p.Value.Text);
  return out;
}

// --- the reader: a syntax tree applied to components ------------------------------------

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
         const ErrorContext& errors)
      : FTree(tree), FRoot(root), FKeep(options.KeepUnknown), FErrors(errors) {}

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
    if (FKeep) KeepDocument();
  }

 private:
  struct Fixup {
    TPersistent* Instance;
    PPropInfo Prop;
    FProp* Source;
    std::string Where;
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

  // The root's components by name: those it had before the read, then those read.
  TComponent* Lookup(std::string_view name) {
    if (!FIndexed) {
      FIndexed = true;
      for (int i = 0; i < FRoot->ComponentCount(); ++i) {
        TComponent* c = FRoot->Components(i);
        if (!c->Name().empty() && !FByName.Find(c->Name())) FByName.Add(c);
      }
    }
    return FByName.Find(name);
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
    Lookup({});
    FRoot->SetLoading(true);
    SetRootName(std::string(node.Name));
    if (FKeep) FPendingObjects.push_back({FRoot, &node, nullptr});
    ReadBody(FRoot, node, FRoot->Name());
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

  void ReadBody(TComponent* instance, FObject& node, const std::string& path) {
    for (FProp& p : node.Props) ApplyProperty(instance, p, path);
    for (FObject& child : node.Children) ReadChild(instance, child);
  }

  void ReadChild(TComponent* parent, FObject& node) {
    const std::string name(node.Name);
    const std::string where = name.empty() ? std::string(node.Class) : name;
    TComponent* child = nullptr;
    if (node.Kind == Head::Inherited) {
      child = Lookup(name);
      if (!child && !FKeep) Fail(node.At, "no inherited component " + name + " to read into");
    }
    if (!child) child = Create(parent, node, name);
    if (FKeep) FPendingObjects.push_back({child, &node, parent});
    if (ObjectAs<TUnknownComponent>(child)) {
      for (FProp& p : node.Props) p.Applied = false;
      for (FObject& c : node.Children) ReadChild(child, c);
      return;
    }
    ReadBody(child, node, where);
  }

  TComponent* Create(TComponent* parent, FObject& node, const std::string& name) {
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
      if (Lookup(name)) Fail(node.At, "A component named " + name + " already exists");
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
    // Named before it joins the root, so the name is checked once, here, against the names
    // seen so far rather than by a walk over the root's components.
    try {
      child->SetName(name);
    } catch (const Exception& e) {
      Fail(node.At, e.Message());
    }
    FRoot->InsertComponent(child);
    if (!name.empty()) FByName.Add(child);
    FLoaded.push_back(child);
    child->SetLoading(true);
    try {
      PlaceChild(parent, child);
    } catch (const PropFail& f) {
      if (!FKeep) Fail(node.At, name + ": " + f.What);
    }
    BindField(child, node.At);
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
    const bool plain = qualified.find('.') == std::string_view::npos;
    if (plain && target->ClassType() == FResolved.Class && qualified == FResolved.Name) {
      binary = FResolved.Binary;
      return FResolved.Prop;
    }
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
        SetStrProp(target, prop, std::string(v.Str));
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
            {target, prop, &fprop, PathOf(owner, item) + "." + std::string(fprop.Name)});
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
    for (const FValue& m : v.Elements) {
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
    std::vector<FItem>& items = v.Items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      TPersistent* entry = access->Add(collection);
      if (FKeep) FPendingItems.push_back({entry, &items[i], collection});
      for (FProp& p : items[i].Props)
        ApplyProperty(entry, p, where, static_cast<std::ptrdiff_t>(i));
    }
  }

  static void ReadStrings(TPersistent* target, PPropInfo prop, const FValue& v) {
    auto* strings = ObjectAs<TStrings>(
        prop->PropType->Kind == tkClass && prop->GetObj ? prop->GetObj(target) : nullptr);
    if (!strings) Refuse("Property is not a string list");
    for (const FValue& e : v.Elements)
      if (e.Kind != VKind::String) Refuse("Invalid property value: a string list holds strings");
    strings->Clear();
    for (const FValue& e : v.Elements) strings->Add(std::string(e.Str));
  }

  void BindMethod(TPersistent* target, PPropInfo prop, const std::string& name) {
    const TMethodEntry* method = FindPublishedMethod(FRoot->ClassType(), name);
    if (!method) Refuse("Method " + name + " not found in " + FRoot->ClassName());
    if (!SameType(method->EventType, prop->PropType))
      Refuse("Method " + name + " is a " + method->EventType->Name + ", not a " +
             prop->PropType->Name);
    SetMethodProp(target, prop, TMethod{method->Code, FRoot});
  }

  void ResolveFixups() {
    for (const Fixup& f : FFixups) {
      const std::string_view name = f.Source->Value.Str;
      TComponent* found = SameText(name, FRoot->Name()) ? FRoot : Lookup(name);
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
    for (const PendingItem& p : FPendingItems) {
      starts.push_back(doc->ItemHashes.size());
      AppendSnapshot(p.Item, slots.Of(p.Item->ClassType()), names, doc->ItemHashes);
    }
    starts.push_back(doc->ItemHashes.size());
    const std::span<const std::uint64_t> hashes(doc->ItemHashes);
    doc->Items.reserve(FPendingItems.size());
    for (std::size_t i = 0; i < FPendingItems.size(); ++i) {
      const PendingItem& p = FPendingItems[i];
      doc->Items.insert_or_assign(
          p.Item,
          ItemRecord{p.Node, p.Collection, hashes.subspan(starts[i], starts[i + 1] - starts[i])});
    }
    Documents().insert_or_assign(FRoot, std::move(doc));
  }

  std::shared_ptr<Tree> FTree;
  TComponent* FRoot;
  bool FKeep;
  const ErrorContext& FErrors;
  std::string FFileClass;
  std::vector<TComponent*> FCreated;
  std::vector<TComponent*> FLoaded;
  std::vector<Fixup> FFixups;
  std::vector<PendingObject> FPendingObjects;
  std::vector<PendingItem> FPendingItems;
  NameTable FByName;
  bool FIndexed = false;
  std::unordered_map<TClass, std::vector<const TBinaryProperty*>> FBinaries;
  struct Resolved {
    TClass Class = nullptr;
    std::string_view Name;  // a property's name in the tree, which outlives the reader
    PPropInfo Prop = nullptr;
    const TBinaryProperty* Binary = nullptr;
  };
  Resolved FResolved;
  std::unordered_set<const TPersistent*> FReadCollections;
  std::vector<PPropInfo> FFields;  // the root's object properties a component may fill
  bool FFieldsKnown = false;
};

}  // namespace

// --- the writer ------------------------------------------------------------------------

namespace {

constexpr std::size_t kStringPiece = 64;  // bytes of a string per line
constexpr std::size_t kBinaryLine = 32;   // bytes of binary data per line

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

// A string as the form file writes it: printable runs quoted, the rest as #nnn.
void AppendQuoted(std::string& out, std::string_view s, bool utf8) {
  if (s.empty()) {
    out += "''";
    return;
  }
  bool open = false;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 32 && c < 127) || (c >= 128 && utf8);
    if (plain) {
      if (!open) out.push_back('\'');
      open = true;
      out.push_back(ch);
      if (ch == '\'') out.push_back('\'');
    } else {
      if (open) out.push_back('\'');
      open = false;
      out.push_back('#');
      out += IntToStr(c);
    }
  }
  if (open) out.push_back('\'');
}

const char kHexDigits[] = "0123456789ABCDEF";

class Writer {
 public:
  explicit Writer(TComponent* root) : FRoot(root), FNames(root), FDoc(DocumentOf(root)) {
    if (FDoc) FEol = FDoc->File->LineEnd;
  }
  ~Writer() {
    for (auto& [cls, obj] : FDefaults)
      if (obj) TObject::Free(obj);
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  std::string Run() {
    Arrange();
    WriteComponent(FRoot, 0);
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
  const ItemRecord* ItemRecordOf(const TPersistent* item, const TPersistent* collection) const {
    if (!FDoc) return nullptr;
    auto it = FDoc->Items.find(item);
    if (it == FDoc->Items.end() || it->second.Collection != collection) return nullptr;
    return &it->second;
  }

  bool Alive(const TComponent* c) const { return c == FRoot || FIndex.count(c) != 0; }

  TComponent* FileParentOf(TComponent* c, const ObjRecord* rec) const {
    TComponent* recorded =
        rec && rec->FileParent && Alive(rec->FileParent) ? rec->FileParent : FRoot;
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

  void Arrange() {
    for (int i = 0; i < FRoot->ComponentCount(); ++i) FIndex.emplace(FRoot->Components(i), i);
    for (int i = 0; i < FRoot->ComponentCount(); ++i)
      if (auto* menu = ObjectAs<TMenu>(FRoot->Components(i))) FMenus.emplace(menu->Items(), menu);
    constexpr std::size_t kUnrecorded = std::size_t(1) << 40;
    std::vector<std::pair<std::size_t, TComponent*>> order;
    order.reserve(static_cast<std::size_t>(FRoot->ComponentCount()));
    for (int i = 0; i < FRoot->ComponentCount(); ++i) {
      TComponent* c = FRoot->Components(i);
      const ObjRecord* rec = RecordOf(c);
      order.emplace_back(rec ? rec->Seq : kUnrecorded + static_cast<std::size_t>(i), c);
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
  void Indent(int n) { FOut.append(static_cast<std::size_t>(n), ' '); }
  void EndLine() { FOut += FEol; }

  void WriteComponent(TComponent* c, int indent) {
    if (indent / 2 > kMaxFormNesting)
      throw EWriteError("Cannot write " + c->Name() + ": components nested deeper than " +
                        IntToStr(kMaxFormNesting) + " levels do not read back");
    const ObjRecord* rec = RecordOf(c);
    auto* standIn = ObjectAs<TUnknownComponent>(c);
    const Head kind = rec ? rec->Node->Kind : Head::Object;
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
    if (rec && !rec->Node->Index.empty()) {
      FOut += ' ';
      FOut += rec->Node->Index;
    }
    EndLine();
    if (standIn) {
      if (const FObject* node = TUnknownAccess::Node(standIn))
        for (const FProp& p : node->Props) WriteRecorded(p, indent + 2);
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

  void WriteRecorded(const FProp& p, int indent) {
    Indent(indent);
    FOut += p.Name;
    FOut += p.Tail;
    EndLine();
  }

  TObject* DefaultOf(TClass cls) {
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

  void WriteProps(TPersistent* obj, const std::vector<FProp>* recorded,
                  std::span<const std::uint64_t> snapshot, int indent) {
    const std::vector<Slot>& slots = FSlots.Of(obj->ClassType());
    TObject* defaults = DefaultOf(obj->ClassType());
    std::vector<bool> done(slots.size(), false);
    auto untouched = [&](std::size_t i, const std::string& key) {
      return i < snapshot.size() && snapshot[i] == HashKey(key);
    };
    if (recorded)
      for (const FProp& p : *recorded) {
        const Slot* s = SlotCache::Find(slots, p.Name);
        if (!s) {
          // A property this host does not know, or the older form of binary data, which a
          // change of that data supersedes.
          const Slot* newer = Superseding(slots, p.Name);
          if (newer && !untouched(static_cast<std::size_t>(newer - slots.data()),
                                  SlotKey(obj, *newer, FNames)))
            continue;
          WriteRecorded(p, indent);
          continue;
        }
        const std::size_t i = static_cast<std::size_t>(s - slots.data());
        done[i] = true;
        if (s->Kind == SlotKind::Collection) {
          if (p.Applied)
            WriteCollection(obj, *s, &p, indent);
          else
            WriteRecorded(p, indent);  // one the collection did not take
          continue;
        }
        const std::string key = SlotKey(obj, *s, FNames);
        if (untouched(i, key)) {
          WriteRecorded(p, indent);
        } else if (s->Unstored) {
          WriteValue(obj, *s, p.Name, indent);  // where the file had it, as it is now
        } else if (Stored(obj, *s, key, defaults)) {
          WriteValue(obj, *s, p.Name, indent);
        }
      }
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (done[i]) continue;
      const Slot& s = slots[i];
      if (s.Kind == SlotKind::Collection) {
        WriteCollection(obj, s, nullptr, indent);
        continue;
      }
      if (s.Unstored) continue;
      const std::string key = SlotKey(obj, s, FNames);
      if (untouched(i, key)) continue;  // as it was read, where the file left it out
      if (Stored(obj, s, key, defaults)) WriteValue(obj, s, s.Name, indent);
    }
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
          AppendQuoted(FOut, e, IsUtf8(e));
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
      AppendQuoted(FOut, value, utf8);
      return;
    }
    FOut += " =";
    for (std::size_t at = 0; at < value.size(); at += kStringPiece) {
      EndLine();
      Indent(indent + 2);
      AppendQuoted(FOut, std::string_view(value).substr(at, kStringPiece), utf8);
      if (at + kStringPiece < value.size()) FOut += " +";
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
      if (recorded && recorded->Value.Kind == VKind::Collection && recorded->Value.Items.empty())
        WriteRecorded(*recorded, indent);
      return;
    }
    Indent(indent);
    FOut += recorded ? recorded->Name : std::string_view(s.Name);
    FOut += " = <";
    EndLine();
    for (int i = 0; i < n; ++i) {
      TPersistent* item = access->Item(collection, i);
      const ItemRecord* rec = ItemRecordOf(item, collection);
      Indent(indent + 2);
      FOut += "item";
      EndLine();
      WriteProps(item, rec ? &rec->Node->Props : nullptr,
                 rec ? rec->Snapshot : std::span<const std::uint64_t>(), indent + 4);
      Indent(indent + 2);
      FOut += i == n - 1 ? "end>" : "end";
      EndLine();
    }
  }

  TComponent* FRoot;
  NameContext FNames;
  Document* FDoc;
  std::string FEol = "\r\n";
  std::string FOut;
  SlotCache FSlots;
  std::unordered_map<TClass, TObject*> FDefaults;
  std::unordered_map<TClass, PPropInfo> FActionProps;
  std::unordered_map<const TComponent*, int> FIndex;
  std::unordered_map<const TMenuItem*, TComponent*> FMenus;
  std::unordered_map<const TComponent*, std::vector<TComponent*>> FChildren;
};

}  // namespace

// --- entry points ----------------------------------------------------------------------

void ReadComponentText(std::string_view text, TComponent* root) {
  ReadComponentText(text, root, TReadOptions{});
}

void ReadComponentText(std::string_view text, TComponent* root, const TReadOptions& options) {
  if (!root) throw EReadError("No component to read the form file into");
  const ErrorContext errors{options.FileName};
  auto tree = std::make_shared<Tree>();
  std::string_view source = text;
  if (options.KeepUnknown) {
    tree->Source.assign(text);
    source = tree->Source;
    const std::size_t nl = source.find('\n');
    tree->LineEnd =
        nl != std::string_view::npos && (nl == 0 || source[nl - 1] != '\r') ? "\n" : "\r\n";
  }
  Parser(source, *tree, errors).ParseFile(tree->Root);
  Reader(tree, root, options, errors).Run();
  if (!options.KeepUnknown) Documents().erase(root);
}

void ReadComponentFile(const std::string& fileName, TComponent* root, const TReadOptions& options) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec))
    throw EReadError(
        fileName + ": " +
        (std::filesystem::exists(fileName, ec) ? "not a regular file" : "no such form file"));
  std::ifstream in(fileName, std::ios::binary);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) throw EReadError(fileName + ": cannot read the form file");
  TReadOptions named = options;
  if (named.FileName.empty()) named.FileName = fileName;
  ReadComponentText(text, root, named);
}

bool ReadComponentResource(TComponent* instance, TClass cls) {
  const TResourceEntry* res = FindResource(cls->Module, RT_RCDATA, UpperCase(cls->Name));
  if (!res) return false;
  ReadComponentText(ResourceText(*res), instance);
  return true;
}

std::string WriteComponentText(TComponent* root) {
  if (!root) throw EWriteError("No component to write");
  return Writer(root).Run();
}

void WriteComponentFile(const std::string& fileName, TComponent* root) {
  const std::string text = WriteComponentText(root);
  namespace fs = std::filesystem;
  std::random_device rd;
  std::string temp;
  std::FILE* f = nullptr;
  for (int attempt = 0; attempt < 16 && !f; ++attempt) {
    temp = fileName + ".~" + IntToStr(static_cast<std::int64_t>(rd() & 0xFFFFFF));
    f = std::fopen(temp.c_str(), "wbx");
  }
  if (!f) throw EWriteError("Cannot write " + fileName + ": " + std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int err = written ? 0 : errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    const int why = err ? err : errno;
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw EWriteError("Cannot write " + fileName + ": " + std::strerror(why));
  }
  std::error_code ec;
  // The new file takes the old one's permissions.
  const fs::file_status old = fs::status(fileName, ec);
  if (!ec && fs::is_regular_file(old)) fs::permissions(temp, old.permissions(), ec);
  ec.clear();
  fs::rename(temp, fileName, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw EWriteError("Cannot write " + fileName + ": " + ec.message());
  }
}

std::string FormClassName(TComponent* root) {
  if (!root) return {};
  if (const Document* doc = DocumentOf(root)) return doc->FileClass;
  return root->ClassName();
}

EWriteError::~EWriteError() = default;
