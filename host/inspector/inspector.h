// The Object Inspector: the published properties common to the objects selected in a
// designer, each shown and edited through the property editor registered for it (or the
// platform's default for its kind), and painted through the editor's custom drawing when
// it offers one.
//
// Nothing is cached: every call reads the designer's selection afresh, makes the editor,
// uses it and releases it, so a selection or value changed in between shows at once and no
// editor outlives the package that provided it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "design/designintf.h"
#include "design/propedit.h"
#include "rtl/types.h"
#include "vcl/graphics.h"

namespace host {

struct Registries;
class PropertyEditorRegistry;

struct InspectorRow {
  // The property's path: its name, after the names of the rows it is a sub-property of,
  // joined by dots (Font, Font.Size, Font.Style.fsBold).
  std::string Name;
  std::string TypeName;
  std::string EditorClass;
  // The visual value: empty when the selected objects hold different values.
  std::string Value;
  TPropertyAttributes Attributes;
  int Depth = 0;          // 0: a property of the selection; 1: of such a property's value, ...
  bool Expanded = false;  // a row with sub-properties shown under it
};

struct DropDownEntry {
  std::string Value;
  TRect Rect;
};

class Inspector {
 public:
  explicit Inspector(Registries& registries);
  ~Inspector();
  Inspector(const Inspector&) = delete;
  Inspector& operator=(const Inspector&) = delete;

  // The designer whose selection is shown; an empty reference shows nothing.
  void SetDesigner(IntfPtr<IDesigner> designer);
  const IntfPtr<IDesigner>& Designer() const noexcept { return FDesigner; }
  // The designer's selection as it is now, in selection order.
  std::vector<TPersistent*> Selection() const;

  // One row per property that every selected object publishes with the same name and
  // type, in the first object's property order. A property is left out when the objects
  // would get different editor classes, when a registration hides it, or when several
  // objects are selected and its editor lacks paMultiSelect. Under a row with
  // paSubProperties that is expanded follow its sub-properties, one level deeper: an
  // object property's are the published properties its values have in common (by the same
  // rules, each with the editor it has on the value's class), another editor's are those
  // its GetProperties gives (a set's members).
  std::vector<InspectorRow> Rows();
  // The same for the designer's selection as the caller holds it (its designer's own list),
  // not copied out through the designer's interface again; null entries are passed over.
  std::vector<InspectorRow> Rows(const std::vector<TPersistent*>& selection);
  // The names of the rows of depth 0.
  std::vector<std::string> PropertyNames();

  // The calls below take the property's path (any letter case; Font.Size is the Size row
  // under Font, expanded or not) and raise EPropertyError "Property <path> not found" when
  // no row has it. Errors of the editor pass on as they come.

  // Whether a row has that path.
  bool Shows(std::string_view path);
  // The expander of a row: its sub-properties shown under it, or no longer. Expanding a
  // sub-property expands the rows it is under too; the rows expanded stay so by their paths
  // while other objects are selected, as the IDE's inspector keeps them; collapsing a row
  // collapses those under it too. A row without
  // paSubProperties raises EPropertyError "Property <path> has no sub-properties".
  void Expand(std::string_view path);
  void Collapse(std::string_view path);
  // How often the rows expanded changed (Expand, Collapse): rows taken at the same count,
  // the same selection and the same values are the rows now.
  std::uint64_t ExpansionChanges() const noexcept { return FExpansionChanges; }

  // The property's editor for the current selection, set up and initialized; the caller's
  // reference is the only one.
  IntfPtr<TPropertyEditor> MakeEditor(std::string_view name);
  std::string Value(std::string_view name);
  TPropertyAttributes Attributes(std::string_view name);
  // The drop-down values (sorted when the editor asks for paSortList); none unless the
  // editor has paValueList.
  std::vector<std::string> Values(std::string_view name);
  // Whether name is a property the selection does not show that typing a value adds: so
  // for stand-ins, which take any property their class might have.
  bool TakesNewProperty(std::string_view name);
  // Typing a value and pressing Enter. A property whose editor has paReadOnly raises
  // EPropertyError "Property <name> is read-only".
  void SetValue(std::string_view name, const std::string& text);
  // The ellipsis button of the row.
  void Edit(std::string_view name);

  // Paints the row: the name cell and the value cell, each filled with its background
  // first, then drawn by the editor's ICustomPropertyDrawing or the default routines.
  void DrawRow(std::string_view name, TCanvas* canvas, const TRect& nameRect,
               const TRect& valueRect, bool selected);
  // Paints the drop-down list below (left, top): each entry measured (ICustomPropertyList-
  // Drawing or the text's size), the list as wide as its widest entry and at least
  // minWidth, entries stacked; entry `selectedIndex` (or none, -1) highlighted. Gives the
  // entries with their rectangles.
  std::vector<DropDownEntry> DrawDropDown(std::string_view name, TCanvas* canvas, int left, int top,
                                          int minWidth, int selectedIndex);

 private:
  struct Candidate;
  std::vector<Candidate> Candidates(const std::vector<TPersistent*>& selection, bool makeEditors,
                                    std::string_view only);
  std::vector<Candidate> StandInCandidates(const std::vector<TPersistent*>& selection,
                                           std::string_view only);
  // The editors of the sub-properties of the row `editor` edits.
  std::vector<IntfPtr<TPropertyEditor>> SubEditors(TPropertyEditor* editor);
  void AddRows(TPropertyEditor* editor, const std::string& path, const std::string& type,
               const std::string& editorClass, int depth, std::vector<InspectorRow>& rows);
  // The editor of the row at path, and the path as the rows name it.
  IntfPtr<TPropertyEditor> FindEditor(std::string_view path, std::string* canonical);
  IntfPtr<TPropertyEditor> ExpanderEditor(std::string_view path, std::string& canonical);
  bool IsExpanded(std::string_view path) const;

  PropertyEditorRegistry& FEditors;
  IntfPtr<IDesigner> FDesigner;
  std::vector<std::string> FExpanded;  // paths of the rows expanded
  std::uint64_t FExpansionChanges = 0;
};

}  // namespace host
