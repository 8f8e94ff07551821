/*
 * Turns the session's states, changes, step results and gestures into JSON values. Small helpers
 * build the pieces that recur, such as inspector rows, geometry and tool buttons, and the ToJson
 * overloads assemble them; the one for a step calls those for a change and for a state. Gestures
 * are written by walking the keys WireKeys gives for their argument shape, and GesturesJson
 * publishes the same keys. The JSON type keeps insertion order, so the order of the statements is
 * the order of the keys in the output.
 */
#include "session/session_json.h"

#include <algorithm>

#include "session/gestures.h"

namespace host::session {

using json = nlohmann::ordered_json;

namespace {

json RowJson(const InspectorRowState& r) {
  // The flag is derived from the attribute list, which is still written in full: attributes
  // ["readOnly"] give "readOnly": true as well.
  const bool readOnly =
      std::find(r.Attributes.begin(), r.Attributes.end(), "readOnly") != r.Attributes.end();
  // "values" is null when the row has no list of values, which differs from an empty list, written
  // as []. Both arms are wrapped in json because the conditional needs one common type.
  return {{"name", r.Name},
          {"type", r.Type},
          {"value", r.Value},
          {"readOnly", readOnly},
          {"values", r.Values ? json(*r.Values) : json(nullptr)},
          {"attributes", r.Attributes},
          {"categories", r.Categories},
          {"depth", r.Depth},
          {"expanded", r.Expanded}};
}

json GeometryJson(const Geometry& g) {
  return {{"left", g.Left},     {"top", g.Top},       {"width", g.Width},
          {"height", g.Height}, {"visual", g.Visual}, {"align", g.Align}};
}

json ButtonsJson(const std::vector<ToolButtonState>& buttons) {
  // Starts as an array because a default json value is null; with no buttons the result is then
  // []. A separator gets no key besides "separator", so a reader has to test that before reading a
  // caption.
  json out = json::array();
  for (const auto& b : buttons)
    out.push_back(b.Separator ? json{{"separator", true}}
                              : json{{"separator", false},
                                     {"caption", b.Caption},
                                     {"hint", b.Hint},
                                     {"imageIndex", b.ImageIndex},
                                     {"enabled", b.Enabled},
                                     {"gesture", b.Gesture}});
  return out;
}

const char* RowEditName(RowEdit::What what) {
  switch (what) {
    case RowEdit::What::Added:
      return "added";
    case RowEdit::What::Removed:
      return "removed";
    case RowEdit::What::Relabelled:
      return "relabelled";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

json RowsJson(const std::vector<InspectorRowState>& rows) {
  json out = json::array();
  for (const auto& r : rows) out.push_back(RowJson(r));
  return out;
}

}  // namespace

const char* ChangeKindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::ComponentAdded:
      return "componentAdded";
    case ChangeKind::Bounds:
      return "bounds";
    case ChangeKind::ComponentRemoved:
      return "componentRemoved";
    case ChangeKind::Selection:
      return "selection";
    case ChangeKind::Inspector:
      return "inspector";
    case ChangeKind::Property:
      return "property";
    case ChangeKind::EditorOpened:
      return "editorOpened";
    case ChangeKind::EditorClosed:
      return "editorClosed";
    case ChangeKind::EditorRows:
      return "editorRows";
    case ChangeKind::EditorSelection:
      return "editorSelection";
    case ChangeKind::EditorButtons:
      return "editorButtons";
    case ChangeKind::EditorStatus:
      return "editorStatus";
    case ChangeKind::Foreground:
      return "foreground";
    case ChangeKind::ModalEdit:
      return "modalEdit";
    case ChangeKind::Modified:
      return "modified";
    case ChangeKind::DesignerClosed:
      return "designerClosed";
    case ChangeKind::Saved:
      return "saved";
  }
  // A kind without a case above yields an empty name, which ToJson(const Change&) would write as
  // its "kind"; a new kind needs a case in both switches.
  return "";
}

json ToJson(const DesignState& s) {
  json components = json::array();
  for (const auto& c : s.Components)
    components.push_back({{"name", c.Name},
                          {"class", c.Class},
                          {"parent", c.Parent},
                          {"bounds", GeometryJson(c.Bounds)}});
  json editors = json::array();
  for (const auto& e : s.Editors)
    editors.push_back({{"collection", e.Collection},
                       {"caption", e.Caption},
                       {"buttons", ButtonsJson(e.Buttons)},
                       {"rows", e.Rows},
                       {"selected", e.Selected},
                       {"status", e.Status},
                       {"foreground", e.Foreground}});
  // A braced list whose elements are all pairs starting with a string becomes an object, which is
  // how both the outer value and "grid" come out as objects.
  return {{"file", s.File},
          {"form", s.Form},
          {"formClass", s.FormClass},
          {"designedOn", s.DesignedOn},
          {"open", s.Open},
          {"modified", s.Modified},
          {"components", components},
          {"selection", s.Selection},
          {"grid", {{"step", s.Grid.Step}, {"show", s.Grid.Show}, {"snap", s.Grid.Snap}}},
          {"inspector", RowsJson(s.Inspector)},
          {"editors", editors}};
}

// The kind decides which fields of the change are read and what they mean. Subject is a component,
// a property or an editor's collection, and Value may be a class, a property's value, a status
// text, keys or a file name, so the JSON key is what tells a reader which it is.
json ToJson(const Change& c) {
  json j{{"kind", ChangeKindName(c.Kind)}};
  switch (c.Kind) {
    case ChangeKind::ComponentAdded:
      j["name"] = c.Subject;
      j["class"] = c.Value;
      j["parent"] = c.Parent;
      break;
    case ChangeKind::Bounds:
      j["name"] = c.Subject;
      j["bounds"] = GeometryJson(c.Bounds);
      j["oldBounds"] = GeometryJson(c.OldBounds);
      break;
    case ChangeKind::ComponentRemoved:
      j["name"] = c.Subject;
      break;
    case ChangeKind::Selection:
      j["selection"] = c.Items;
      break;
    case ChangeKind::Inspector:
      j["rows"] = RowsJson(c.Inspector);
      break;
    case ChangeKind::Property:
      j["name"] = c.Subject;
      j["value"] = c.Value;
      j["old"] = c.Old;
      break;
    // An opened editor is sent whole, with its rows, selection, status and buttons; the later
    // editor kinds each send just the part that changed.
    case ChangeKind::EditorOpened:
      j["collection"] = c.Subject;
      j["caption"] = c.Caption;
      j["rows"] = c.Items;
      j["selected"] = c.Rows;
      j["status"] = c.Value;
      j["buttons"] = ButtonsJson(c.Buttons);
      break;
    case ChangeKind::EditorClosed:
    case ChangeKind::Foreground:
      j["collection"] = c.Subject;
      break;
    case ChangeKind::EditorRows: {
      j["collection"] = c.Subject;
      // The count is of the whole list after the change, not of the edits.
      j["rowCount"] = c.Items.size();
      // For rows as RowEditsBetween compares them, [a, b, c] becoming [a, c] gives one edit:
      // removed, row 1, caption "b", old null. A removed row is numbered in the old list and an
      // added one in the new list. "old" is text for a relabelled row alone, so null cannot be
      // mistaken for a row whose text used to be empty.
      json edits = json::array();
      for (const RowEdit& e : c.RowEdits)
        edits.push_back(
            {{"edit", RowEditName(e.Edit)},
             {"row", e.Row},
             {"caption", e.Caption},
             {"old", e.Edit == RowEdit::What::Relabelled ? json(e.Old) : json(nullptr)}});
      j["edits"] = std::move(edits);
      break;
    }
    case ChangeKind::EditorSelection:
      j["collection"] = c.Subject;
      j["selected"] = c.Rows;
      break;
    case ChangeKind::EditorButtons:
      j["collection"] = c.Subject;
      j["buttons"] = ButtonsJson(c.Buttons);
      break;
    case ChangeKind::EditorStatus:
      j["collection"] = c.Subject;
      j["status"] = c.Value;
      j["old"] = c.Old;
      break;
    case ChangeKind::ModalEdit:
      j["keys"] = c.Value;
      break;
    case ChangeKind::Modified:
      // The flag arrives as text and leaves as a JSON boolean; anything but exactly "true" becomes
      // false.
      j["modified"] = c.Value == "true";
      break;
    // The kind alone says it all, so no key is added.
    case ChangeKind::DesignerClosed:
      break;
    case ChangeKind::Saved:
      j["file"] = c.Value;
      break;
  }
  return j;
}

json ToJson(const std::vector<ToolButtonState>& buttons) {
  return ButtonsJson(buttons);
}

// Writes the keys of the gesture's argument shape and no others, so a field that is set but does
// not belong to the shape is dropped. SpecOf throws for a kind without a row. Optional parts that
// are unset are left out: a drop of TButton with no point or parent gives {"kind": "drop",
// "names": ["TButton"]}.
json ToJson(const Gesture& g) {
  const GestureSpec& gesture = SpecOf(g.Kind);
  json j{{"kind", gesture.Wire}};
  for (std::string_view key : WireKeys(gesture.Args)) {
    if (key == "names") {
      j["names"] = g.Names;
    } else if (key == "parent") {
      if (!g.Parent.empty()) j["parent"] = g.Parent;
    } else if (key == "x") {
      // Without a point both x and y are missing, so a reader can tell "no place given" from the
      // point 0, 0.
      if (g.At) j["x"] = g.At->X;
    } else if (key == "y") {
      if (g.At) j["y"] = g.At->Y;
    } else if (key == "places" || key == "sizes") {
      // The points of the names after the first: [[x, y], ...] or [[width, height], ...].
      const std::vector<GesturePoint>& points = key == "places" ? g.Places : g.Extents;
      // Empty when the gesture has a single name, whose own point is already in x and y or width
      // and height.
      if (!points.empty()) {
        json list = json::array();
        // Two numbers in braces become an inner array; for "sizes" X holds the width and Y the
        // height, as in Extent below.
        for (const GesturePoint& p : points) list.push_back({p.X, p.Y});
        j[std::string(key)] = std::move(list);
      }
    } else if (key == "count") {
      // One place is the default that the help text shows, so it is implied by the missing key.
      if (g.Count != 1) j["count"] = g.Count;
    } else if (key == "width") {
      j["width"] = g.Extent.X;
    } else if (key == "height") {
      j["height"] = g.Extent.Y;
    } else if (key == "property") {
      j["property"] = g.Property;
    } else if (key == "text") {
      // Written even when empty, unlike parent and window: a copy without a file gives "text": "".
      j["text"] = g.Text;
    } else if (key == "window") {
      if (!g.Window.empty()) j["window"] = g.Window;
    } else if (key == "rows") {
      // "rows" has two forms, the string "all" or an object with a list of [first, last] pairs.
      // With no ranges it is {"ranges": []}, which keeps an empty choice distinct from all rows.
      if (g.Rows.All) {
        j["rows"] = "all";
      } else {
        json ranges = json::array();
        for (const RowRange& r : g.Rows.Ranges) ranges.push_back({r.First, r.Last});
        j["rows"] = {{"ranges", ranges}};
      }
    }
  }
  return j;
}

// "arguments" names all keys of the shape, including those ToJson leaves out of a particular
// gesture when unset; undo has an empty list. Aliases are not part of the output, so a front sees
// just the main verb.
json GesturesJson() {
  json out = json::array();
  for (const GestureSpec& g : Gestures()) {
    json keys = json::array();
    for (const char* key : WireKeys(g.Args)) keys.push_back(key);
    out.push_back({{"kind", g.Wire},
                   {"verb", g.Verb},
                   {"usage", Usage(g)},
                   {"arguments", keys},
                   {"help", g.Help}});
  }
  return out;
}

// "changes" is present even when empty, while the other keys depend on the gesture done or on what
// the step carries.
json ToJson(const StepResult& step) {
  json changes = json::array();
  for (const auto& c : step.Changes) changes.push_back(ToJson(c));
  json j{{"changes", changes}};
  // Chosen by the gesture and not by whether there are rows, so an inspect that finds nothing
  // still answers with "rows": []. The values below follow the same rule.
  if (step.Done.Kind == GestureKind::Inspect) j["rows"] = RowsJson(step.Rows);
  if (step.Done.Kind == GestureKind::Values || step.Done.Kind == GestureKind::Pick)
    j["values"] = step.Values;
  // The full state is written just for steps that carry one; otherwise a reader has the changes to
  // go by.
  if (step.State) j["state"] = ToJson(*step.State);
  if (!step.Notes.empty()) j["notes"] = step.Notes;
  return j;
}

}  // namespace host::session
