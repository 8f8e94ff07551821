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
TUnknownComponent::~TUnknownComponent() = default;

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
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string Shown(TUnknownValueKind kind, std::string_view text, std::string_view str) {
  switch (kind) {
    case TUnknownValueKind::String:
      return std::string(str);
    case TUnknownValueKind::Binary:
      return "(Binary)";
    case TUnknownValueKind::Set:
    case TUnknownValueKind::List:
    case TUnknownValueKind::Collection:
      return OneLine(text);
    default:
      return std::string(text);
  }
}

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
  for (char c : text)
    if (static_cast<unsigned char>(c) < 32) return false;  // a value typed on one line
  Tree tree;
  try {
    form_streaming::ParseFormText("object A: T\n  P = " + text + "\nend\n", tree, ErrorContext{});
  } catch (const EReadError&) {
    return false;
  }
  const FObject& root = tree.Root;
  if (root.Props.size() != 1 || !root.Children.empty()) return false;
  const FValue& v = root.Props.front().Value;
  kind = KindOf(v.Kind);
  written = kind == TUnknownValueKind::String ? std::string(v.Str) : std::string(v.Text);
  return true;
}

}  // namespace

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

const TUnknownComponent::Edit* TUnknownComponent::EditOf(std::string_view name) const noexcept {
  for (const Edit& e : FEdits)
    if (SameText(e.Name, name)) return &e;
  return nullptr;
}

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
    if (!IsPropertyName(name)) throw EPropertyError("'" + name + "' is not a property name");
    Edit e{name, TUnknownValueKind::String, {}};
    if (!ParseValue(text, e.Kind, e.Value))
      throw EPropertyError(name + " is not in the file, and '" + text +
                           "' is not a form file value (a string is quoted: 'text')");
    return e;
  }
  const std::string own = read ? std::string(read->Name) : edited->Name;
  const TUnknownValueKind kind = edited ? edited->Kind : KindOf(read->Value.Kind);
  if (kind == TUnknownValueKind::String) return {own, kind, text};
  Edit e{own, kind, {}};
  TUnknownValueKind got = kind;
  const bool parsed = ParseValue(text, got, e.Value);
  const bool fits =
      parsed &&
      (got == kind || (kind == TUnknownValueKind::Float && got == TUnknownValueKind::Integer));
  if (!fits)
    throw EPropertyError(own + " holds " + KindName(kind) + ", and '" + text + "' is not " +
                         (kind == TUnknownValueKind::Float ? "one" : KindName(kind)));
  return e;
}

void TUnknownComponent::CheckProperty(const std::string& name, const std::string& text) const {
  (void)Checked(name, text);
}

void TUnknownComponent::SetProperty(const std::string& name, const std::string& text) {
  Edit e = Checked(name, text);
  // A value set back to what the file holds is the file's again, written as it was read.
  if (const FObject* node = TUnknownAccess::Node(this))
    for (const FProp& p : node->Props)
      if (SameText(p.Name, e.Name) && KindOf(p.Value.Kind) == e.Kind &&
          (e.Kind == TUnknownValueKind::String ? p.Value.Str == e.Value
                                               : p.Value.Text == e.Value)) {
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
