#include "vcl/streaming.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <memory>
#include <mutex>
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

bool IdentToColor(std::string_view ident, std::int64_t& value) {
  for (const TColorName& c : kColorNames)
    if (SameText(c.Name, ident)) {
      value = c.Value;
      return true;
    }
  return false;
}

struct TIntConsts {
  PTypeInfo Type;
  TIdentToInt Map;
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

void RegisterIntegerConsts(PTypeInfo type, TIdentToInt identToInt) {
  std::lock_guard lock(gClassLock);
  IntConsts().push_back({type, identToInt});
}

// --- the form reader -------------------------------------------------------------------

namespace {

enum class Tok { End, Ident, Integer, String, Symbol };

struct Token {
  Tok Kind = Tok::End;
  std::string Text;  // identifier, string value or the symbol
  std::int64_t Value = 0;
  int Line = 1;
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : FText(text) { Next(); }

  const Token& Peek() const noexcept { return FTok; }
  Token Take() {
    Token t = FTok;
    Next();
    return t;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw EReadError("Error in form file at line " + IntToStr(FTok.Line) + ": " + what);
  }

 private:
  void SkipBlanks() {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\n') {
        ++FLine;
        ++FPos;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++FPos;
      } else {
        break;
      }
    }
  }

  void Next() {
    SkipBlanks();
    FTok = Token{};
    FTok.Line = FLine;
    if (FPos >= FText.size()) return;
    const char c = FText[FPos];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const std::size_t start = FPos;
      while (FPos < FText.size() && (std::isalnum(static_cast<unsigned char>(FText[FPos])) ||
                                     FText[FPos] == '_' || FText[FPos] == '.'))
        ++FPos;
      FTok.Kind = Tok::Ident;
      FTok.Text = std::string(FText.substr(start, FPos - start));
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '$') {
      const std::size_t start = FPos;
      ++FPos;
      while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
      const std::string text(FText.substr(start, FPos - start));
      std::int64_t v = 0;
      const bool hex = text[0] == '$';
      const std::string digits = hex ? text.substr(1) : text;
      try {
        std::size_t used = 0;
        v = std::stoll(digits, &used, hex ? 16 : 10);
        if (used != digits.size()) throw std::invalid_argument(text);
      } catch (const std::exception&) {
        Fail("'" + text + "' is not a valid number");
      }
      FTok.Kind = Tok::Integer;
      FTok.Value = v;
      FTok.Text = text;
    } else if (c == '\'' || c == '#') {
      FTok.Kind = Tok::String;
      ReadString(FTok.Text);
    } else {
      FTok.Kind = Tok::Symbol;
      FTok.Text = std::string(1, c);
      ++FPos;
    }
  }

  // A string is quoted runs ('it''s') and character codes (#13) written next to each other.
  void ReadString(std::string& out) {
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\'') {
        ++FPos;
        for (;;) {
          if (FPos >= FText.size() || FText[FPos] == '\n') Fail("unterminated string");
          if (FText[FPos] == '\'') {
            if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
              out += '\'';
              FPos += 2;
              continue;
            }
            ++FPos;
            break;
          }
          out += FText[FPos++];
        }
      } else if (c == '#') {
        ++FPos;
        const std::size_t start = FPos;
        while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos]))) ++FPos;
        if (start == FPos) Fail("character code expected after #");
        const std::string_view digits = FText.substr(start, FPos - start);
        int code = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
        if (ec != std::errc() || end != digits.data() + digits.size() || code > 255)
          Fail("character code #" + std::string(digits) + " is not an 8-bit character");
        out += static_cast<char>(code);
      } else {
        break;
      }
    }
  }

  std::string_view FText;
  std::size_t FPos = 0;
  int FLine = 1;
  Token FTok;
};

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
    if (FSlots.empty()) return nullptr;
    const std::uint64_t h = Hash(name);
    for (std::size_t i = h & FMask;; i = (i + 1) & FMask) {
      const Slot& s = FSlots[i];
      if (s.Hash == 0) return nullptr;
      if (s.Hash == h && SameText(s.Component->Name(), name)) return s.Component;
    }
  }
  // Adds a component under its name (the caller checked that the name is free).
  void Add(TComponent* c) {
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    Place(Hash(c->Name()), c);
    ++FCount;
  }

 private:
  struct Slot {
    std::uint64_t Hash = 0;
    TComponent* Component = nullptr;
  };
  void Place(std::uint64_t h, TComponent* c) noexcept {
    std::size_t i = h & FMask;
    while (FSlots[i].Hash != 0) i = (i + 1) & FMask;
    FSlots[i] = {h, c};
  }
  void Grow() {
    std::vector<Slot> old = std::move(FSlots);
    FSlots.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
    FMask = FSlots.size() - 1;
    for (const Slot& s : old)
      if (s.Hash != 0) Place(s.Hash, s.Component);
  }
  std::vector<Slot> FSlots;
  std::size_t FMask = 0;
  std::size_t FCount = 0;
};

struct Fixup {
  TPersistent* Instance;
  PPropInfo Prop;
  std::string Name;
  std::string Where;
};

class Reader {
 public:
  Reader(std::string_view text, TComponent* root) : FLex(text), FRoot(root) {}

  void Run() {
    try {
      ReadRoot();
      ResolveFixups();
    } catch (...) {
      Abandon();
      throw;
    }
    for (TComponent* c : FLoaded) c->Loaded();
    FRoot->Loaded();
  }

 private:
  [[noreturn]] void Fail(const std::string& where, int line, const std::string& what) const {
    throw EReadError("Error reading " + where + " at line " + IntToStr(line) + ": " + what);
  }

  bool IsKeyword(const Token& t, const char* word) const {
    return t.Kind == Tok::Ident && SameText(t.Text, word);
  }
  bool IsSymbol(const Token& t, char s) const {
    return t.Kind == Tok::Symbol && t.Text.size() == 1 && t.Text[0] == s;
  }
  void Expect(char s) {
    if (!IsSymbol(FLex.Peek(), s)) FLex.Fail(std::string("'") + s + "' expected");
    FLex.Take();
  }
  std::string ExpectIdent(const char* what) {
    if (FLex.Peek().Kind != Tok::Ident) FLex.Fail(std::string(what) + " expected");
    return FLex.Take().Text;
  }

  // Each nested object or collection holds one level; deeper files are refused before the
  // reader's recursion could exhaust the stack.
  class DepthGuard {
   public:
    explicit DepthGuard(Reader& r) : FReader(r) {
      if (++FReader.FDepth > kMaxFormNesting)
        FReader.FLex.Fail("objects nested deeper than " + IntToStr(kMaxFormNesting) + " levels");
    }
    ~DepthGuard() { --FReader.FDepth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    Reader& FReader;
  };

  // The root's components by upper-case name: those it had before the read, then those read.
  TComponent* Lookup(const std::string& name) {
    if (!FIndexed) {
      FIndexed = true;
      for (int i = 0; i < FRoot->ComponentCount(); ++i) {
        TComponent* c = FRoot->Components(i);
        if (!c->Name().empty() && !FByName.Find(c->Name())) FByName.Add(c);
      }
    }
    return FByName.Find(name);
  }

  void ReadRoot() {
    Lookup(std::string());
    const Token head = FLex.Take();
    if (!IsKeyword(head, "object") && !IsKeyword(head, "inherited")) FLex.Fail("'object' expected");
    const std::string name = ExpectIdent("component name");
    Expect(':');
    const std::string className = ExpectIdent("class name");
    bool fits = false;
    for (TClass c = FRoot->ClassType(); c; c = c->Parent)
      if (SameText(c->Name, className)) fits = true;
    if (!fits)
      throw EReadError("Error reading " + name + ": the form file holds a " + className +
                       ", not a " + FRoot->ClassName());
    FRoot->SetLoading(true);
    SetRootName(name);
    ReadBody(FRoot, FRoot->Name());
    if (FLex.Peek().Kind != Tok::End) FLex.Fail("text after the end of the form");
  }

  void SetRootName(const std::string& name) {
    TComponent* owner = FRoot->Owner();
    std::string unique = name;
    for (int n = 1; owner && owner->FindComponent(unique) && owner->FindComponent(unique) != FRoot;
         ++n)
      unique = name + "_" + IntToStr(n);
    FRoot->SetName(unique);
  }

  // Properties and child objects up to the closing "end".
  void ReadBody(TComponent* instance, const std::string& path) {
    for (;;) {
      const Token& t = FLex.Peek();
      if (t.Kind == Tok::End) FLex.Fail("'end' expected");
      if (IsKeyword(t, "end")) {
        FLex.Take();
        return;
      }
      if (IsKeyword(t, "object") || IsKeyword(t, "inherited") || IsKeyword(t, "inline")) {
        ReadChild(instance);
        continue;
      }
      ReadProperty(instance, path);
    }
  }

  void ReadChild(TComponent* parent) {
    const Token head = FLex.Take();
    DepthGuard depth(*this);
    const std::string name = ExpectIdent("component name");
    Expect(':');
    const std::string className = ExpectIdent("class name");
    TComponent* child = nullptr;
    if (IsKeyword(head, "inherited")) {
      child = Lookup(name);
      if (!child) Fail(name, head.Line, "no inherited component " + name + " to read into");
    } else {
      TClass cls = FindClass(className);
      if (!cls->InheritsFrom(ClassOf<TComponent>()))
        Fail(name, head.Line, "class " + className + " is not a component class");
      if (!IsValidIdent(name))
        Fail(name, head.Line, "'" + name + "' is not a valid component name");
      if (Lookup(name)) Fail(name, head.Line, "A component named " + name + " already exists");
      child = static_cast<TComponent*>(cls->Create());
      FCreated.push_back(child);
      // Named before it joins the root, so the name is checked once here against the
      // names seen so far rather than by a walk over the root's components.
      try {
        child->SetName(name);
      } catch (const Exception& e) {
        Fail(name, head.Line, e.Message());
      }
      FRoot->InsertComponent(child);
      FByName.Add(child);
      FLoaded.push_back(child);
      child->SetLoading(true);
      Place(parent, child, head.Line);
      BindField(child, head.Line);
    }
    ReadBody(child, name);
  }

  // Puts a child where the object that encloses it in the file says.
  void Place(TComponent* parent, TComponent* child, int line) {
    if (auto* control = ObjectAs<TControl>(child)) {
      auto* holder = ObjectAs<TWinControl>(parent);
      if (!holder)
        Fail(child->Name(), line,
             parent->Name() + " is not a windowed control and cannot hold " + child->Name());
      control->SetParent(holder);
    } else if (auto* item = ObjectAs<TMenuItem>(child)) {
      if (auto* menu = ObjectAs<TMenu>(parent))
        menu->Items()->Add(item);
      else if (auto* up = ObjectAs<TMenuItem>(parent))
        up->Add(item);
      else
        Fail(child->Name(), line,
             parent->Name() + " is not a menu and cannot hold " + child->Name());
    } else if (auto* action = ObjectAs<TContainedAction>(child)) {
      if (auto* list = ObjectAs<TCustomActionList>(parent)) action->SetActionList(list);
    }
  }

  // A published object property of the root named like the component takes it, as a
  // form's fields do.
  void BindField(TComponent* child, int line) {
    PPropInfo field = GetPropInfo(FRoot->ClassType(), child->Name());
    if (!field || field->PropType->Kind != tkClass || !field->SetObj) return;
    try {
      field->SetObj(FRoot, child);
    } catch (const Exception& e) {
      Fail(child->Name(), line, e.Message());
    }
  }

  // Walks "Font.Name" down to the object that holds the last part.
  PPropInfo Resolve(TPersistent*& target, const std::string& qualified, const std::string& where,
                    int line) {
    std::string_view rest = qualified;
    for (;;) {
      const std::size_t dot = rest.find('.');
      const std::string part(rest.substr(0, dot));
      PPropInfo prop = GetPropInfo(target->ClassType(), part);
      if (!prop) Fail(where, line, "Property " + part + " does not exist");
      if (dot == std::string_view::npos) return prop;
      if (prop->PropType->Kind != tkClass)
        Fail(where, line, "Property " + part + " is not an object property");
      auto* next = ObjectAs<TPersistent>(GetObjectProp(target, prop));
      if (!next) Fail(where, line, "Property " + part + " holds no object");
      target = next;
      rest = rest.substr(dot + 1);
    }
  }

  void ReadProperty(TPersistent* instance, const std::string& owner) {
    const Token nameTok = FLex.Peek();
    const std::string qualified = ExpectIdent("property name");
    const std::string where = owner + "." + qualified;
    Expect('=');
    TPersistent* target = instance;
    PPropInfo prop = Resolve(target, qualified, where, nameTok.Line);
    try {
      ReadValue(target, prop, where, nameTok.Line);
    } catch (const EReadError& e) {
      // The reader's own errors say where already; a setter's do not.
      if (e.Message().starts_with("Error ")) throw;
      Fail(where, nameTok.Line, e.Message());
    } catch (const EFilerError&) {
      throw;
    } catch (const Exception& e) {
      Fail(where, nameTok.Line, e.Message());
    }
  }

  void ReadValue(TPersistent* target, PPropInfo prop, const std::string& where, int line) {
    const Token t = FLex.Peek();
    const TTypeKind kind = prop->PropType->Kind;
    if (IsSymbol(t, '[')) {
      if (kind != tkSet) Fail(where, line, "Invalid property value: a set for a non-set property");
      SetOrdProp(target, prop, ReadSet(prop, where, line));
      return;
    }
    if (IsSymbol(t, '<')) {
      ReadCollection(target, prop, where, line);
      return;
    }
    if (IsSymbol(t, '(')) {
      ReadStrings(target, prop, where, line);
      return;
    }
    if (IsSymbol(t, '{')) Fail(where, line, "binary property data is not supported");
    if (t.Kind == Tok::String) {
      std::string text = FLex.Take().Text;
      while (IsSymbol(FLex.Peek(), '+')) {
        FLex.Take();
        if (FLex.Peek().Kind != Tok::String) FLex.Fail("string expected after '+'");
        text += FLex.Take().Text;
      }
      if (kind != tkLString && kind != tkWString && kind != tkUString && kind != tkString)
        Fail(where, line, "Invalid property value: a string for a non-string property");
      SetStrProp(target, prop, text);
      return;
    }
    if (t.Kind == Tok::Integer) {
      FLex.Take();
      if (kind != tkInteger && kind != tkInt64 && kind != tkChar)
        Fail(where, line, "Invalid property value: a number for a non-integer property");
      CheckRange(prop, t.Value, where, line);
      SetOrdProp(target, prop, t.Value);
      return;
    }
    if (t.Kind == Tok::Ident) {
      const std::string ident = FLex.Take().Text;
      switch (kind) {
        case tkEnumeration: {
          const std::int64_t v = GetEnumValue(prop->PropType, ident);
          if (v < 0) Fail(where, line, "Invalid property value " + ident);
          SetOrdProp(target, prop, v);
          return;
        }
        case tkInteger:
        case tkInt64: {
          std::int64_t v = 0;
          if (!IdentToInt(prop->PropType, ident, v))
            Fail(where, line, "Invalid property value " + ident);
          SetOrdProp(target, prop, v);
          return;
        }
        case tkClass:
          if (!prop->SetObj) Fail(where, line, "Property is read-only");
          FFixups.push_back({target, prop, ident, where + " at line " + IntToStr(line)});
          return;
        case tkMethod:
          BindMethod(target, prop, ident, where, line);
          return;
        default:
          Fail(where, line, "Invalid property value " + ident);
      }
    }
    FLex.Fail("property value expected");
  }

  void CheckRange(PPropInfo prop, std::int64_t v, const std::string& where, int line) {
    const TTypeData& d = prop->PropType->Data;
    if (d.MaxValue > d.MinValue && (v < d.MinValue || v > d.MaxValue))
      Fail(where, line, "Value " + IntToStr(v) + " is out of range");
  }

  std::int64_t ReadSet(PPropInfo prop, const std::string& where, int line) {
    Expect('[');
    PTypeInfo comp = prop->PropType->Data.CompType;
    std::int64_t bits = 0;
    if (!IsSymbol(FLex.Peek(), ']')) {
      for (;;) {
        const std::string member = ExpectIdent("set member");
        const std::int64_t v = comp ? GetEnumValue(comp, member) : -1;
        if (v < 0 || v > 62) Fail(where, line, "Invalid set member " + member);
        bits |= std::int64_t{1} << v;
        if (!IsSymbol(FLex.Peek(), ',')) break;
        FLex.Take();
      }
    }
    Expect(']');
    return bits;
  }

  void ReadCollection(TPersistent* target, PPropInfo prop, const std::string& where, int line) {
    auto* collection = ObjectAs<TCollection>(
        prop->PropType->Kind == tkClass ? GetObjectProp(target, prop) : nullptr);
    if (!collection) Fail(where, line, "Property is not a collection");
    Expect('<');
    DepthGuard depth(*this);
    collection->Clear();
    int index = 0;
    while (!IsSymbol(FLex.Peek(), '>')) {
      const Token item = FLex.Take();
      if (!IsKeyword(item, "item")) FLex.Fail("'item' expected");
      TCollectionItem* entry = collection->Add();
      const std::string path = where + "[" + IntToStr(index++) + "]";
      while (!IsKeyword(FLex.Peek(), "end")) {
        if (FLex.Peek().Kind == Tok::End) FLex.Fail("'end' expected");
        ReadProperty(entry, path);
      }
      FLex.Take();
    }
    Expect('>');
  }

  void ReadStrings(TPersistent* target, PPropInfo prop, const std::string& where, int line) {
    auto* strings =
        ObjectAs<TStrings>(prop->PropType->Kind == tkClass ? GetObjectProp(target, prop) : nullptr);
    if (!strings) Fail(where, line, "Property is not a string list");
    Expect('(');
    strings->Clear();
    while (!IsSymbol(FLex.Peek(), ')')) {
      if (FLex.Peek().Kind != Tok::String) FLex.Fail("string expected");
      strings->Add(FLex.Take().Text);
    }
    Expect(')');
  }

  void BindMethod(TPersistent* target, PPropInfo prop, const std::string& name,
                  const std::string& where, int line) {
    const TMethodEntry* method = FindPublishedMethod(FRoot->ClassType(), name);
    if (!method) Fail(where, line, "Method " + name + " not found in " + FRoot->ClassName());
    if (!SameType(method->EventType, prop->PropType))
      Fail(where, line,
           "Method " + name + " is a " + method->EventType->Name + ", not a " +
               prop->PropType->Name);
    SetMethodProp(target, prop, TMethod{method->Code, FRoot});
  }

  void ResolveFixups() {
    for (const Fixup& f : FFixups) {
      TComponent* found = SameText(f.Name, FRoot->Name()) ? FRoot : Lookup(f.Name);
      if (!found)
        throw EReadError("Error reading " + f.Where + ": Component " + f.Name + " not found");
      try {
        SetObjectProp(f.Instance, f.Prop, found);
      } catch (const Exception& e) {
        throw EReadError("Error reading " + f.Where + ": " + e.Message());
      }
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

  Lexer FLex;
  TComponent* FRoot;
  std::vector<TComponent*> FCreated;
  std::vector<TComponent*> FLoaded;
  std::vector<Fixup> FFixups;
  NameTable FByName;
  bool FIndexed = false;
  int FDepth = 0;
};

}  // namespace

void ReadComponentText(std::string_view text, TComponent* root) {
  if (!root) throw EReadError("No component to read the form file into");
  Reader(text, root).Run();
}

bool ReadComponentResource(TComponent* instance, TClass cls) {
  const TResourceEntry* res = FindResource(cls->Module, RT_RCDATA, UpperCase(cls->Name));
  if (!res) return false;
  ReadComponentText(ResourceText(*res), instance);
  return true;
}
