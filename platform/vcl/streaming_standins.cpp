/*
 * Holds, lists and edits the properties of objects known only from their form file text. The
 * parsed node is only read; changes to a component are kept beside it in FEdits, and Properties
 * lays them over the node's values. Typed text is checked by wrapping it in a tiny form and
 * running the form parser on it, and a change is stored only after that check has passed.
 * Collection turns a collection value into an object with editable items on first request, after
 * which the component refuses that property as text. Items own copies of their values and mark
 * their collection when one is set.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "rtl/typinfo.h"
#include "streaming_internal.h"
#include "vcl/streaming.h"

// Stand-ins: what a design session makes of an object whose class the host does not know.

using form_streaming::ErrorContext;
using form_streaming::FObject;
using form_streaming::FProp;
using form_streaming::FValue;
using form_streaming::Tree;
using form_streaming::VKind;

IMPLEMENT_CLASS(TUnknownComponent);

TUnknownComponent::TUnknownComponent() : TWinControl(nullptr) {}
// The collections handed out by Collection belong to the component, so pointers to them end with
// it.
TUnknownComponent::~TUnknownComponent() {
  for (TUnknownCollection* c : FCollections) TObject::Free(c);
}

// Gives the values as read: edits do not show here, and a name that occurs twice in the node is
// listed twice.
std::vector<std::pair<std::string, std::string>> TUnknownComponent::PropertyTexts() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (const FObject* node = TUnknownAccess::Node(this))
    for (const FProp& p : node->Props) out.emplace_back(p.Name, p.Value.Text);
  return out;
}

namespace {

TUnknownValueKind KindOf(VKind k) {
  switch (k) {
    case VKind::Integer:
      return TUnknownValueKind::Integer;
    case VKind::Float:
      return TUnknownValueKind::Float;
    case VKind::String:
      return TUnknownValueKind::String;
    case VKind::Ident:
      return TUnknownValueKind::Identifier;
    case VKind::Set:
      return TUnknownValueKind::Set;
    case VKind::List:
      return TUnknownValueKind::List;
    case VKind::Collection:
      return TUnknownValueKind::Collection;
    case VKind::Binary:
      break;
  }
  return TUnknownValueKind::Binary;
}

// The article is part of each phrase because CheckText puts it straight into its messages.
const char* KindName(TUnknownValueKind k) {
  switch (k) {
    case TUnknownValueKind::Integer:
      return "an integer";
    case TUnknownValueKind::Float:
      return "a number";
    case TUnknownValueKind::String:
      return "a string";
    case TUnknownValueKind::Identifier:
      return "an identifier";
    case TUnknownValueKind::Set:
      return "a set";
    case TUnknownValueKind::List:
      return "a list";
    case TUnknownValueKind::Collection:
      return "a collection";
    case TUnknownValueKind::Binary:
      break;
  }
  return "binary data";
}

// Runs of blanks and line breaks as one blank: a value of several lines on one.
std::string OneLine(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = true;
      continue;
    }
    // The blank is written only once another character follows, so leading and trailing blanks
    // vanish: a list read as "(", line break, "  1", line break, "  2)" shows as "( 1 2)".
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

// Expects the value twice: text in file syntax and str as the bare string. Callers with a stored
// edit or item value pass the same text for both, since a string is kept there in its bare form
// already.
std::string Shown(TUnknownValueKind kind, std::string_view text, std::string_view str) {
  switch (kind) {
    case TUnknownValueKind::String:
      return std::string(str);
    case TUnknownValueKind::Binary:
      return "(Binary)";
    case TUnknownValueKind::Collection:
      return "(Collection)";
    case TUnknownValueKind::Set:
    case TUnknownValueKind::List:
      return OneLine(text);
    default:
      return std::string(text);
  }
}

// Accepts dotted identifiers in ASCII letters, digits and underscores. start is true wherever a
// part must begin, so "Font.Size" passes, while an empty name, "Font.", "A..B" and "2D" fail.
bool IsPropertyName(std::string_view name) {
  bool start = true;
  for (char c : name) {
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (c == '.') {
      if (start) return false;
      start = true;
    } else if (alpha || (digit && !start)) {
      start = false;
    } else {
      return false;
    }
  }
  return !start;
}

// The value the text is in form-file syntax, alone: its kind and its text, or false.
bool ParseValue(const std::string& text, TUnknownValueKind& kind, std::string& written) {
  // The cast keeps bytes from 128 up, as in UTF-8 text, from counting as negative and being
  // refused.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32) return false;  // a value typed on one line
  // The tree holds views into the source, which therefore lives as long as the tree.
  const std::string source = "object A: T\n  P = " + text + "\nend\n";
  Tree tree;
  try {
    form_streaming::ParseFormText(source, tree, ErrorContext{});
  } catch (const EReadError&) {
    return false;
  }
  const FObject& root = tree.Root;
  // Refuses text that ends the value and goes on with a second property or a child object.
  if (root.Props.size() != 1 || !root.Children.empty()) return false;
  const FValue& v = root.Props.front().Value;
  kind = KindOf(v.Kind);
  // Copied out because the views die with source and tree on return. A string is given bare, other
  // kinds as written.
  written = kind == TUnknownValueKind::String ? std::string(v.Str) : std::string(v.Text);
  return true;
}

}  // namespace

// File properties come first, in file order, then the properties that exist only as edits. Names
// are compared without regard to case and the first of a repeated name is the one listed; the last
// field tells whether the value is an edit.
std::vector<TUnknownProperty> TUnknownComponent::Properties() const {
  std::vector<TUnknownProperty> out;
  auto listed = [&](std::string_view name) {
    return std::any_of(out.begin(), out.end(),
                       [&](const TUnknownProperty& p) { return SameText(p.Name, name); });
  };
  auto add = [&](std::string_view name, TUnknownValueKind kind, std::string_view text,
                 std::string_view str) {
    if (const Edit* e = EditOf(name))
      out.push_back({std::string(name), e->Kind, Shown(e->Kind, e->Value, e->Value), true});
    else
      out.push_back({std::string(name), kind, Shown(kind, text, str), false});
  };
  if (const FObject* node = TUnknownAccess::Node(this))
    for (const FProp& p : node->Props)
      if (!listed(p.Name)) add(p.Name, KindOf(p.Value.Kind), p.Value.Text, p.Value.Str);
  for (const Edit& e : FEdits)
    if (!listed(e.Name)) add(e.Name, e.Kind, e.Value, e.Value);
  return out;
}

// The pointer leads into FEdits and holds only until that vector changes.
const TUnknownComponent::Edit* TUnknownComponent::EditOf(std::string_view name) const noexcept {
  for (const Edit& e : FEdits)
    if (SameText(e.Name, name)) return &e;
  return nullptr;
}

namespace {

// The value a text sets: for a property that exists (kind given), checked against its kind;
// for a new one, the kind its text has. EPropertyError when the text does not fit.
void CheckText(const std::string& name, const TUnknownValueKind* kind, const std::string& text,
               TUnknownValueKind& got, std::string& value) {
  // Without a known kind the text itself has to show it, so a new string property must be typed
  // with quotes: 'OK' stores OK.
  if (!kind) {
    if (!IsPropertyName(name)) throw EPropertyError("'" + name + "' is not a property name");
    if (!ParseValue(text, got, value))
      throw EPropertyError(name + " is not in the file, and '" + text +
                           "' is not a form file value (a string is quoted: 'text')");
    return;
  }
  got = *kind;
  // For an existing string the text is the value itself, without quotes or parsing, so any text
  // fits, and quotes typed around it become part of it.
  if (*kind == TUnknownValueKind::String) {
    value = text;
    return;
  }
  TUnknownValueKind parsed = *kind;
  const bool ok = ParseValue(text, parsed, value);
  // A whole number is fine where a float is held: 3 is accepted and the property stays a float.
  // The reverse is refused, so 2.5 does not fit an integer.
  const bool fits = ok && (parsed == *kind || (*kind == TUnknownValueKind::Float &&
                                               parsed == TUnknownValueKind::Integer));
  if (!fits)
    throw EPropertyError(name + " holds " + KindName(*kind) + ", and '" + text + "' is not " +
                         (*kind == TUnknownValueKind::Float ? "one" : KindName(*kind)));
}

}  // namespace

// Works out the edit without changing the component and throws EPropertyError if the text does not
// fit. CheckProperty and SetProperty both go through here, so they refuse the same texts.
TUnknownComponent::Edit TUnknownComponent::Checked(const std::string& name,
                                                   const std::string& text) const {
  const FProp* read = nullptr;
  if (const FObject* node = TUnknownAccess::Node(this))
    for (const FProp& p : node->Props)
      if (SameText(p.Name, name)) {
        read = &p;
        break;
      }
  const Edit* edited = EditOf(name);
  if (!read && !edited) {
    Edit e{name, TUnknownValueKind::String, {}};
    CheckText(name, nullptr, text, e.Kind, e.Value);
    return e;
  }
  // The spelling already in use wins over the caller's, so setting "caption" edits "Caption".
  const std::string own = read ? std::string(read->Name) : edited->Name;
  // Once the collection object exists, its items carry the value, and a text edit beside them
  // would be a second, conflicting one.
  if (MadeCollection(own))
    throw EPropertyError(own + " is edited item by item in its collection editor");
  // The kind is fixed by the file or, for a new property, by its first edit: one added as 5 stays
  // an integer.
  const TUnknownValueKind kind = edited ? edited->Kind : KindOf(read->Value.Kind);
  Edit e{own, kind, {}};
  CheckText(own, &kind, text, e.Kind, e.Value);
  return e;
}

void TUnknownComponent::CheckProperty(const std::string& name, const std::string& text) const {
  (void)Checked(name, text);
}

void TUnknownComponent::SetProperty(const std::string& name, const std::string& text) {
  // Throws before FEdits is touched, so a refused text leaves the earlier value in place.
  Edit e = Checked(name, text);
  // A value set back to what the file holds is the file's again, written as it was read.
  if (const FObject* node = TUnknownAccess::Node(this))
    for (const FProp& p : node->Props)
      if (SameText(p.Name, e.Name) && KindOf(p.Value.Kind) == e.Kind &&
          (e.Kind == TUnknownValueKind::String ? p.Value.Str == e.Value
                                               : p.Value.Text == e.Value)) {
        // Dropping the edit uncovers the file's value again: with 5 in the file, setting 7 adds an
        // edit and setting 5 removes it. Texts are compared, not numbers, so 1 typed over 1.0
        // remains an edit.
        std::erase_if(FEdits, [&](const Edit& x) { return SameText(x.Name, e.Name); });
        return;
      }
  for (Edit& x : FEdits)
    if (SameText(x.Name, e.Name)) {
      x = std::move(e);
      return;
    }
  FEdits.push_back(std::move(e));
}

TUnknownCollection* TUnknownComponent::MadeCollection(std::string_view name) const noexcept {
  for (TUnknownCollection* c : FCollections)
    if (SameText(c->PropertyName(), name)) return c;
  return nullptr;
}

// Builds the collection on the first call and returns the same object afterwards. An edited value
// takes precedence over the one in the file. Null means there is no such property or it is of
// another kind.
TUnknownCollection* TUnknownComponent::Collection(const std::string& name) {
  if (TUnknownCollection* made = MadeCollection(name)) return made;
  const FProp* read = nullptr;
  if (const FObject* node = TUnknownAccess::Node(this))
    for (const FProp& p : node->Props)
      if (SameText(p.Name, name)) {
        read = &p;
        break;
      }
  const Edit* edited = EditOf(name);
  // Declared out here because items may point into this tree until the loop below has copied them.
  Tree parsed;
  const std::vector<form_streaming::FItem>* items = nullptr;
  std::string own;
  if (edited) {
    if (edited->Kind != TUnknownValueKind::Collection) return nullptr;
    // The tree's views refer to its own Source, so the text must be stored there before parsing.
    // Checked has parsed the value in the same frame before, which is why one property can be
    // expected.
    parsed.Source = "object A: T\n  P = " + edited->Value + "\nend\n";
    form_streaming::ParseFormText(parsed.Source, parsed, ErrorContext{});
    items = &parsed.Root.Props.front().Value.Parts().Items;
    own = edited->Name;
  } else if (read && read->Value.Kind == VKind::Collection) {
    items = &read->Value.Parts().Items;
    own = std::string(read->Name);
  } else {
    return nullptr;
  }
  auto* collection = new TUnknownCollection(this, own);
  try {
    for (const form_streaming::FItem& item : *items) {
      form_streaming::FillUnknownItem(static_cast<TUnknownItem*>(collection->Add()), item);
    }
    // Registered last: until then the handler below is the sole owner, so a failure while filling
    // frees the collection once and leaves no half-filled one to be found.
    FCollections.push_back(collection);
  } catch (...) {
    TObject::Free(collection);
    throw;
  }
  // Filling only copies values already held, so it must not count as a change; setting a property
  // on an item does.
  collection->Untouch();
  return collection;
}

// --- stand-ins' collections ----------------------------------------------------------------

void form_streaming::FillUnknownItem(TUnknownItem* item, const FItem& read) {
  for (const FProp& p : read.Props) {
    const TUnknownValueKind kind = KindOf(p.Value.Kind);
    TUnknownAccess::Values(item).push_back(
        {std::string(p.Name), kind,
         std::string(kind == TUnknownValueKind::String ? p.Value.Str : p.Value.Text),
         std::string(p.Tail)});
  }
}

IMPLEMENT_CLASS(TUnknownItem);
IMPLEMENT_CLASS(TUnknownCollection);

// The item class passed here is what makes the cast of Add's result in Collection valid.
TUnknownCollection::TUnknownCollection(TUnknownComponent* owner, std::string propertyName)
    : TCollection(owner, TCollectionItemClass::Of<TUnknownItem>()),
      FPropertyName(std::move(propertyName)) {}

TUnknownCollection::~TUnknownCollection() = default;

TUnknownItem::~TUnknownItem() = default;

// An empty Read marks a value as set since it was read, which the last field reports. As in the
// component, the first of a repeated name is the one listed.
std::vector<TUnknownProperty> TUnknownItem::Properties() const {
  std::vector<TUnknownProperty> out;
  for (const Value& v : FValues)
    if (std::none_of(out.begin(), out.end(),
                     [&](const TUnknownProperty& p) { return SameText(p.Name, v.Name); }))
      out.push_back({v.Name, v.Kind, Shown(v.Kind, v.Text, v.Text), v.Read.empty()});
  return out;
}

void TUnknownItem::CheckProperty(const std::string& name, const std::string& text) const {
  TUnknownValueKind got = TUnknownValueKind::String;
  std::string value;
  for (const Value& v : FValues)
    if (SameText(v.Name, name)) {
      CheckText(v.Name, &v.Kind, text, got, value);
      return;
    }
  // No value has this name, so the text must be valid as a new property, as in SetProperty.
  CheckText(name, nullptr, text, got, value);
}

void TUnknownItem::SetProperty(const std::string& name, const std::string& text) {
  TUnknownValueKind got = TUnknownValueKind::String;
  std::string value;
  Value* found = nullptr;
  for (Value& v : FValues)
    if (SameText(v.Name, name)) {
      found = &v;
      break;
    }
  // Comes before the item is changed, so an exception leaves it as it was.
  CheckText(found ? found->Name : name, found ? &found->Kind : nullptr, text, got, value);
  if (found) {
    found->Text = std::move(value);
    // Read belongs to the old text and would make Properties report the new one as unchanged. It
    // is cleared even if the text is the same as before.
    found->Read.clear();
  } else {
    FValues.push_back({name, got, std::move(value), {}});
  }
  if (auto* c = ObjectAs<TUnknownCollection>(Collection())) c->Touch();
}

// Shows the first string value that is not empty, in stored order, whatever its property is
// called, or else the class name.
std::string TUnknownItem::GetDisplayName() {
  for (const Value& v : FValues)
    if (v.Kind == TUnknownValueKind::String && !v.Text.empty()) return v.Text;
  return ClassName();
}
