#include "inspector/inspector.h"

#include <algorithm>

#include "design/vcleditors.h"
#include "inspector/stand_in_property.h"
#include "registry/property_editors.h"
#include "registry/registries.h"
#include "rtl/sysutils.h"

namespace host {

namespace {

[[noreturn]] void NotFound(std::string_view name) {
  throw EPropertyError("Property " + std::string(name) + " not found");
}

// Colours of the inspector's cells.
constexpr TColor kNameBack = clBtnFace;
constexpr TColor kValueBack = clWindow;
constexpr TColor kText = clWindowText;

void SetCellColors(TCanvas* canvas, bool selected, TColor back) {
  canvas->Brush()->SetColor(selected ? clHighlight : back);
  canvas->Font()->SetColor(selected ? clHighlightText : kText);
  canvas->Pen()->SetColor(kText);
}

}  // namespace

// One property that the whole selection shares. Editor stays null when a single object is selected
// and the caller wants names alone.
struct Inspector::Candidate {
  PPropInfo Prop = nullptr;  // of the first selected object; null for a stand-in's
  TPropertyEditorClass EditorClass;
  IntfPtr<TPropertyEditor> Editor;
  std::string Name;      // a stand-in's property
  std::string TypeName;  // a stand-in's property: the kind of its value
};

// Stand-ins show the properties their file gave them, by name: those every selected
// stand-in has. A selection that mixes them with known components shows none.
std::vector<Inspector::Candidate> Inspector::StandInCandidates(
    const std::vector<TPersistent*>& selection, std::string_view only) {
  std::vector<Candidate> out;
  for (TPersistent* p : selection)
    if (!IsStandIn(p)) return out;
  const std::vector<TPersistent*>& standIns = selection;
  const int count = static_cast<int>(standIns.size());
  std::vector<std::vector<TUnknownProperty>> props;
  for (TPersistent* s : standIns) props.push_back(StandInProperties(s));
  for (const TUnknownProperty& p : props.front()) {
    if (!only.empty() && !SameText(p.Name, only)) continue;
    bool common = true;
    for (std::size_t i = 1; common && i < props.size(); ++i)
      common = std::any_of(props[i].begin(), props[i].end(),
                           [&](const TUnknownProperty& q) { return SameText(q.Name, p.Name); });
    if (!common) continue;
    Candidate c{nullptr, TPropertyEditorClass::Of<TStandInProperty>(), nullptr, p.Name,
                TStandInProperty::KindName(p.Kind)};
    c.Editor = TPropertyEditor::CreateEditor(c.EditorClass, FDesigner, count);
    // No property information can tell this editor its name, so it gets it before its entries are
    // set and Initialize runs.
    static_cast<TStandInProperty*>(c.Editor.get())->SetPropertyName(p.Name);
    for (int i = 0; i < count; ++i)
      c.Editor->SetPropEntry(i, standIns[static_cast<std::size_t>(i)], nullptr);
    c.Editor->Initialize();
    out.push_back(std::move(c));
  }
  return out;
}

Inspector::Inspector(Registries& registries) : FEditors(registries.PropertyEditors) {}
Inspector::~Inspector() = default;

void Inspector::SetDesigner(IntfPtr<IDesigner> designer) {
  FDesigner = std::move(designer);
}

std::vector<TPersistent*> Inspector::Selection() const {
  if (!FDesigner) return {};
  IntfPtr<IDesignerSelections> list = CreateSelectionList();
  FDesigner->GetSelections(list.get());
  std::vector<TPersistent*> items;
  const int count = list->GetCount();
  items.reserve(static_cast<std::size_t>(count));
  // SetSelections keeps nulls that a list hands it, so they are left out here; Candidates asks
  // each object for its class.
  for (int i = 0; i < count; ++i)
    if (TPersistent* p = list->Get(i)) items.push_back(p);
  return items;
}

// Groups the selection by class, then goes through the first class's properties and keeps those
// the other classes have with the same type and editor class. A non-empty only limits the search
// to one name. The result follows the order of the first class's property list.
std::vector<Inspector::Candidate> Inspector::Candidates(const std::vector<TPersistent*>& selection,
                                                        bool makeEditors, std::string_view only) {
  std::vector<Candidate> out;
  if (selection.empty()) return out;
  // What a property is for an object follows from its class alone: each class of the
  // selection is looked at once, however many of its objects are selected (a multi-selection
  // of a collection's items is mostly of one class).
  std::vector<TClass> classes;        // the selection's classes, in the order they come
  std::vector<TPersistent*> samples;  // an object of each class
  // Each object's place in classes, listed once a second class comes (until then: 0).
  std::vector<std::size_t> classOf;
  std::size_t last = 0;  // the place of the object before
  for (std::size_t i = 0; i < selection.size(); ++i) {
    TPersistent* p = selection[i];
    const TClass cls = p->ClassType();
    std::size_t at = last;
    // The class of the object before is tried first, so a run of one class needs no search. The
    // size test covers the first object, when classes is still empty.
    if (at >= classes.size() || classes[at] != cls)
      at = static_cast<std::size_t>(std::find(classes.begin(), classes.end(), cls) -
                                    classes.begin());
    if (at == classes.size()) {
      classes.push_back(cls);
      samples.push_back(p);
      if (classes.size() == 2) {
        classOf.reserve(selection.size());
        // Say a column, a column and a panel are selected: the panel comes at i = 2, two zeros are
        // filled in here and the push below adds 1, so classOf is 0, 0, 1.
        classOf.assign(i, 0);
      }
    }
    if (classes.size() > 1) classOf.push_back(at);
    last = at;
  }
  if (std::any_of(samples.begin(), samples.end(), [](TPersistent* p) { return IsStandIn(p); }))
    return StandInCandidates(selection, only);
  const int count = static_cast<int>(selection.size());
  TClass first = classes.front();
  std::vector<PPropInfo> props(classes.size());
  for (PPropInfo prop : GetPropList(first)) {
    if (!only.empty() && !SameText(prop->Name, only)) continue;
    // A redeclared property shows once, as its nearest declaration.
    if (GetPropInfo(first, prop->Name) != prop) continue;
    props[0] = prop;
    TPropertyEditorClass editorClass = FEditors.EditorClassFor(prop->PropType, first, prop->Name);
    bool common = static_cast<bool>(editorClass);
    for (std::size_t k = 1; common && k < classes.size(); ++k) {
      PPropInfo other = GetPropInfo(classes[k], prop->Name);
      // A shared name is not enough: one editor serves all the objects, so type and editor class
      // must match as well.
      common = other && other->PropType == prop->PropType &&
               FEditors.EditorClassFor(other->PropType, classes[k], other->Name) == editorClass;
      props[k] = other;
    }
    if (!common) continue;
    Candidate c{prop, editorClass, nullptr, {}, {}};
    // With several objects an editor is made even for names alone, because its attributes decide
    // whether the property shows at all (paMultiSelect).
    if (makeEditors || count > 1) {
      c.Editor = TPropertyEditor::CreateEditor(editorClass, FDesigner, count);
      for (int i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Each object gets the property information of its own class, not the first one's; with a
        // single class classOf is empty and props[0] serves all.
        c.Editor->SetPropEntry(i, selection[at], props[classOf.empty() ? 0 : classOf[at]]);
      }
      c.Editor->Initialize();
      if (count > 1 && !c.Editor->GetAttributes().Contains(paMultiSelect)) continue;
    }
    out.push_back(std::move(c));
  }
  return out;
}

namespace {

// Sub-properties nest no deeper than this, so a value that holds itself ends.
constexpr int kMaxDepth = 8;

std::string TypeNameOf(TPropertyEditor* editor) {
  PTypeInfo type = editor->GetPropType();
  return type && type->Name ? type->Name : "";
}

std::string_view FirstSegment(std::string_view path) {
  return path.substr(0, path.find('.'));
}

// "Font.Size" is under "Font", "FontName" is not: what follows the top must be a dot.
bool UnderOrAt(std::string_view path, std::string_view top) {
  return path.size() >= top.size() && SameText(path.substr(0, top.size()), top) &&
         (path.size() == top.size() || path[top.size()] == '.');
}

}  // namespace

std::vector<IntfPtr<TPropertyEditor>> Inspector::SubEditors(TPropertyEditor* editor) {
  std::vector<IntfPtr<TPropertyEditor>> out;
  if (!editor->GetAttributes().Contains(paSubProperties)) return out;
  PTypeInfo type = editor->GetPropType();
  if (type && type->Kind == tkClass && editor->GetPropInfo()) {
    // The values' own published properties, as if they were the selection.
    std::vector<TPersistent*> values;
    for (int i = 0; i < editor->PropCount(); ++i) {
      auto* value = ObjectAs<TPersistent>(editor->GetObjValueAt(i));
      if (!value || IsStandIn(value)) return out;
      values.push_back(value);
    }
    for (Candidate& c : Candidates(values, true, {})) out.push_back(std::move(c.Editor));
    return out;
  }
  editor->GetProperties([&](const IntfPtr<TPropertyEditor>& e) {
    if (e) out.push_back(e);
  });
  return out;
}

bool Inspector::IsExpanded(std::string_view path) const {
  return std::any_of(FExpanded.begin(), FExpanded.end(),
                     [&](const std::string& p) { return SameText(p, path); });
}

// Lists a row and then, when it is open, its sub-rows one level deeper, so rows come in display
// order. A row at depth kMaxDepth shows closed even when its path is in FExpanded.
void Inspector::AddRows(TPropertyEditor* editor, const std::string& path, const std::string& type,
                        const std::string& editorClass, int depth,
                        std::vector<InspectorRow>& rows) {
  const TPropertyAttributes attributes = editor->GetAttributes();
  const bool expanded =
      attributes.Contains(paSubProperties) && depth < kMaxDepth && IsExpanded(path);
  rows.push_back(
      InspectorRow{path, type, editorClass, editor->GetVisualValue(), attributes, depth, expanded});
  if (!expanded) return;
  for (const IntfPtr<TPropertyEditor>& sub : SubEditors(editor))
    AddRows(sub.get(), path + "." + sub->GetName(), TypeNameOf(sub.get()), sub->ClassName(),
            depth + 1, rows);
}

std::vector<InspectorRow> Inspector::Rows() {
  return Rows(Selection());
}

std::vector<InspectorRow> Inspector::Rows(const std::vector<TPersistent*>& selection) {
  if (std::find(selection.begin(), selection.end(), nullptr) != selection.end()) {
    std::vector<TPersistent*> present;
    for (TPersistent* p : selection)
      if (p) present.push_back(p);
    return Rows(present);
  }
  if (!FDesigner) return {};
  std::vector<InspectorRow> rows;
  for (Candidate& c : Candidates(selection, true, {})) {
    const std::string type = !c.Prop ? c.TypeName : c.Prop->PropType ? c.Prop->PropType->Name : "";
    AddRows(c.Editor.get(), c.Editor->GetName(), type, std::string(c.EditorClass.get()->Name), 0,
            rows);
  }
  return rows;
}

// Follows a dotted path with new editors at each level; null when a segment does not lead on. For
// "font.size" the first segment is "font" and rest is ".size"; the loop drops the dot, finds the
// sub-editor and leaves "Font.Size" in canonical, spelled as the editors have it. On a null return
// canonical is untouched.
IntfPtr<TPropertyEditor> Inspector::FindEditor(std::string_view path, std::string* canonical) {
  std::vector<Candidate> found = Candidates(Selection(), true, FirstSegment(path));
  if (found.empty()) return nullptr;
  IntfPtr<TPropertyEditor> editor = std::move(found.front().Editor);
  std::string name = editor->GetName();
  std::string_view rest = path.substr(std::min(path.size(), FirstSegment(path).size()));
  for (int depth = 1; !rest.empty(); ++depth) {
    rest.remove_prefix(1);  // the dot
    const std::string_view segment = FirstSegment(rest);
    rest.remove_prefix(segment.size());
    // A trailing or doubled dot gives an empty segment: "Font." leaves nothing after its dot and
    // finds no editor.
    if (segment.empty() || depth > kMaxDepth) return nullptr;
    IntfPtr<TPropertyEditor> next;
    for (IntfPtr<TPropertyEditor>& sub : SubEditors(editor.get()))
      if (SameText(sub->GetName(), segment)) {
        next = std::move(sub);
        break;
      }
    if (!next) return nullptr;
    editor = std::move(next);
    name += '.';
    name += editor->GetName();
  }
  if (canonical) *canonical = std::move(name);
  return editor;
}

bool Inspector::Shows(std::string_view path) {
  if (path.empty()) return false;
  for (const std::string& name : PropertyNames())
    if (SameText(name, path)) return true;
  return path.find('.') != std::string_view::npos && FindEditor(path, nullptr);
}

// The editor of an expander's row: a sub-property by its path, else a row of depth 0 (a
// stand-in's property may hold a dot).
IntfPtr<TPropertyEditor> Inspector::ExpanderEditor(std::string_view path, std::string& canonical) {
  IntfPtr<TPropertyEditor> editor = FindEditor(path, &canonical);
  if (!editor) {
    editor = MakeEditor(path);
    canonical = editor->GetName();
  }
  if (!editor->GetAttributes().Contains(paSubProperties))
    throw EPropertyError("Property " + canonical + " has no sub-properties");
  return editor;
}

void Inspector::Expand(std::string_view path) {
  std::string canonical;
  IntfPtr<TPropertyEditor> editor = ExpanderEditor(path, canonical);
  // The rows it is under are expanded with it, so that it shows.
  if (!FindEditor(path, nullptr)) {
    // Here the path is a single row's name, so its dots separate no parents and just the name
    // itself is added.
    if (!IsExpanded(canonical)) FExpanded.push_back(canonical);
    ++FExpansionChanges;
    return;
  }
  // For "Item.Font.Style" the dots at 4 and 9 add "Item" and "Item.Font", and the line after the
  // loop adds the whole path.
  for (std::size_t dot = canonical.find('.'); dot != std::string::npos;
       dot = canonical.find('.', dot + 1))
    if (!IsExpanded(canonical.substr(0, dot))) FExpanded.push_back(canonical.substr(0, dot));
  if (!IsExpanded(canonical)) FExpanded.push_back(canonical);
  ++FExpansionChanges;
}

void Inspector::Collapse(std::string_view path) {
  std::string canonical;
  ExpanderEditor(path, canonical);
  // Rows open below this one are forgotten with it, so it shows them closed when it is expanded
  // again.
  std::erase_if(FExpanded, [&](const std::string& p) { return UnderOrAt(p, canonical); });
  ++FExpansionChanges;
}

std::vector<std::string> Inspector::PropertyNames() {
  std::vector<std::string> names;
  for (const Candidate& c : Candidates(Selection(), false, {}))
    names.emplace_back(c.Prop ? c.Prop->Name : c.Name);
  return names;
}

IntfPtr<TPropertyEditor> Inspector::MakeEditor(std::string_view name) {
  if (name.empty()) NotFound(name);
  const std::vector<TPersistent*> selection = Selection();
  std::vector<Candidate> found = Candidates(selection, true, name);
  if (found.empty() && TakesNewProperty(name)) {
    // A property the stand-ins' file does not give: set, it is written after the others.
    const int count = static_cast<int>(selection.size());
    IntfPtr<TPropertyEditor> editor = TPropertyEditor::CreateEditor(
        TPropertyEditorClass::Of<TStandInProperty>(), FDesigner, count);
    static_cast<TStandInProperty*>(editor.get())->SetPropertyName(std::string(name));
    for (int i = 0; i < count; ++i)
      editor->SetPropEntry(i, selection[static_cast<std::size_t>(i)], nullptr);
    editor->Initialize();
    return editor;
  }
  if (!found.empty()) return std::move(found.front().Editor);
  if (name.find('.') != std::string_view::npos)
    if (IntfPtr<TPropertyEditor> sub = FindEditor(name, nullptr)) return sub;
  NotFound(name);
}

bool Inspector::TakesNewProperty(std::string_view name) {
  const std::vector<TPersistent*> selection = Selection();
  if (selection.empty() || name.empty()) return false;
  for (TPersistent* p : selection) {
    if (!IsStandIn(p)) return false;
    for (const TUnknownProperty& prop : StandInProperties(p))
      if (SameText(prop.Name, name)) return false;
  }
  return true;
}

std::string Inspector::Value(std::string_view name) {
  return MakeEditor(name)->GetVisualValue();
}

TPropertyAttributes Inspector::Attributes(std::string_view name) {
  return MakeEditor(name)->GetAttributes();
}

std::vector<std::string> Inspector::Values(std::string_view name) {
  IntfPtr<TPropertyEditor> editor = MakeEditor(name);
  const TPropertyAttributes attrs = editor->GetAttributes();
  std::vector<std::string> values;
  if (!attrs.Contains(paValueList)) return values;
  editor->GetValues([&](const std::string& v) { values.push_back(v); });
  // The order goes by character codes, so "Zebra" comes before "apple".
  if (attrs.Contains(paSortList)) std::stable_sort(values.begin(), values.end());
  return values;
}

void Inspector::SetValue(std::string_view name, const std::string& text) {
  IntfPtr<TPropertyEditor> editor = MakeEditor(name);
  if (editor->GetAttributes().Contains(paReadOnly))
    throw EPropertyError("Property " + editor->GetName() + " is read-only");
  editor->SetValue(text);
}

void Inspector::Edit(std::string_view name) {
  MakeEditor(name)->Edit();
}

void Inspector::DrawRow(std::string_view name, TCanvas* canvas, const TRect& nameRect,
                        const TRect& valueRect, bool selected) {
  if (!canvas) throw EInvalidOperation("Inspector: no canvas to draw on");
  IntfPtr<TPropertyEditor> editor = MakeEditor(name);
  IntfPtr<ICustomPropertyDrawing> drawing;
  Supports<ICustomPropertyDrawing>(editor.get(), drawing);

  SetCellColors(canvas, selected, kNameBack);
  canvas->FillRect(nameRect);
  if (drawing)
    drawing->PropDrawName(canvas, nameRect, selected);
  else
    DefaultPropertyDrawName(editor.get(), canvas, nameRect);

  // The colours are set again because drawing the name may have changed them. The value cell keeps
  // its plain colours even when selected; only an editor's own drawing is told of the selection.
  SetCellColors(canvas, false, kValueBack);
  canvas->FillRect(valueRect);
  if (drawing)
    drawing->PropDrawValue(canvas, valueRect, selected);
  else
    DefaultPropertyDrawValue(editor.get(), canvas, valueRect);
}

// Measures all entries before it draws the first, because the widest sets the width for all;
// returns them in the order drawn, with their rectangles. A property without paValueList draws
// nothing.
std::vector<DropDownEntry> Inspector::DrawDropDown(std::string_view name, TCanvas* canvas, int left,
                                                   int top, int minWidth, int selectedIndex) {
  if (!canvas) throw EInvalidOperation("Inspector: no canvas to draw on");
  IntfPtr<TPropertyEditor> editor = MakeEditor(name);
  const TPropertyAttributes attrs = editor->GetAttributes();
  std::vector<DropDownEntry> entries;
  if (!attrs.Contains(paValueList)) return entries;
  editor->GetValues([&](const std::string& v) { entries.push_back(DropDownEntry{v, {}}); });
  if (attrs.Contains(paSortList))
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const DropDownEntry& a, const DropDownEntry& b) { return a.Value < b.Value; });

  IntfPtr<ICustomPropertyListDrawing> drawing;
  Supports<ICustomPropertyListDrawing>(editor.get(), drawing);
  SetCellColors(canvas, false, kValueBack);
  int width = minWidth;
  std::vector<int> heights;
  for (const DropDownEntry& e : entries) {
    // With minWidth 100 and texts 60 and 120 wide, w is 64 and 124, so every entry is 124 wide
    // unless the editor's own measure changes w.
    int w = canvas->TextWidth(e.Value) + 4;
    int h = canvas->TextHeight(e.Value) + 2;
    if (drawing) {
      drawing->ListMeasureWidth(e.Value, canvas, w);
      drawing->ListMeasureHeight(e.Value, canvas, h);
    }
    width = std::max(width, w);
    heights.push_back(h);
  }
  int y = top;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    DropDownEntry& e = entries[i];
    e.Rect = Rect(left, y, left + width, y + heights[i]);
    y = e.Rect.Bottom;
    // selectedIndex counts in the sorted order; -1 or an index past the end highlights nothing.
    const bool selected = static_cast<int>(i) == selectedIndex;
    SetCellColors(canvas, selected, kValueBack);
    canvas->FillRect(e.Rect);
    if (drawing)
      drawing->ListDrawValue(e.Value, canvas, e.Rect, selected);
    else
      DefaultPropertyListDrawValue(e.Value, canvas, e.Rect, selected);
  }
  return entries;
}

}  // namespace host
