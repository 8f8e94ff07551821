#include "web/web_json.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "session/session_json.h"

namespace host::web {

using json = nlohmann::ordered_json;
using session::GestureKind;

namespace {

constexpr std::pair<GestureKind, const char*> kKinds[] = {
    {GestureKind::Drop, "drop"},
    {GestureKind::Select, "select"},
    {GestureKind::DoubleClick, "doubleClick"},
    {GestureKind::Delete, "delete"},
    {GestureKind::CloseDesigner, "closeDesigner"},
    {GestureKind::Inspect, "inspect"},
    {GestureKind::Set, "set"},
    {GestureKind::Values, "values"},
    {GestureKind::Ellipsis, "ellipsis"},
    {GestureKind::EditorAdd, "editorAdd"},
    {GestureKind::EditorDelete, "editorDelete"},
    {GestureKind::EditorUp, "editorUp"},
    {GestureKind::EditorDown, "editorDown"},
    {GestureKind::EditorSelect, "editorSelect"},
    {GestureKind::EditorKey, "editorKey"},
    {GestureKind::EditorType, "editorType"},
    {GestureKind::EditorClose, "editorClose"},
    {GestureKind::Show, "show"},
    {GestureKind::Save, "save"},
    {GestureKind::Undo, "undo"},
    {GestureKind::Redo, "redo"},
};

// No gesture names more objects or row ranges than a person could pick.
constexpr std::size_t kMaxNames = 10000;
constexpr std::size_t kMaxRanges = 100000;

const std::string& String(const json& j, const char* key) {
  if (!j.is_string()) throw BadRequest(std::string("\"") + key + "\" must be a string");
  return j.get_ref<const std::string&>();
}

int RowNumber(const json& j) {
  if (!j.is_number_integer()) throw BadRequest("a row must be an integer");
  const auto n = j.get<std::int64_t>();
  if (n < 0 || n > INT_MAX) throw BadRequest("row " + j.dump() + " is out of range");
  return static_cast<int>(n);
}

session::RowSelection Rows(const json& j) {
  session::RowSelection rows;
  if (j.is_string() && j.get_ref<const std::string&>() == "all") {
    rows.All = true;
    return rows;
  }
  if (!j.is_object()) throw BadRequest("\"rows\" must be \"all\" or {\"ranges\": [[first, last]]}");
  for (const auto& [key, value] : j.items()) {
    if (key == "all") {
      if (!value.is_boolean()) throw BadRequest("\"rows.all\" must be true or false");
      rows.All = value.get<bool>();
    } else if (key == "ranges") {
      if (!value.is_array()) throw BadRequest("\"rows.ranges\" must be an array");
      if (value.size() > kMaxRanges) throw BadRequest("too many row ranges");
      for (const json& r : value) {
        if (r.is_number_integer()) {
          const int row = RowNumber(r);
          rows.Ranges.push_back({row, row});
        } else if (r.is_array() && r.size() == 2) {
          rows.Ranges.push_back({RowNumber(r[0]), RowNumber(r[1])});
        } else {
          throw BadRequest("a row range must be a row or [first, last]");
        }
      }
    } else {
      throw BadRequest("unknown key \"rows." + key + "\"");
    }
  }
  return rows;
}

json EditorJson(const session::EditorWindowState& e) {
  return {{"collection", e.Collection},         {"caption", e.Caption},
          {"rowCount", e.Rows.size()},          {"selected", RowRanges(e.Selected)},
          {"selectedCount", e.Selected.size()}, {"status", e.Status},
          {"foreground", e.Foreground}};
}

}  // namespace

const char* GestureKindName(GestureKind kind) {
  for (const auto& [k, name] : kKinds)
    if (k == kind) return name;
  return "";
}

session::Gesture GestureFromJson(const std::string& body) {
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) throw BadRequest("the body is not JSON");
  if (!j.is_object()) throw BadRequest("a gesture is a JSON object");
  const auto kind = j.find("kind");
  if (kind == j.end()) throw BadRequest("a gesture needs a \"kind\"");
  const std::string& kindName = String(*kind, "kind");
  session::Gesture g;
  const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                   [&](const auto& k) { return kindName == k.second; });
  if (found == std::end(kKinds)) throw BadRequest("unknown gesture kind \"" + kindName + "\"");
  g.Kind = found->first;
  for (const auto& [key, value] : j.items()) {
    if (key == "kind") continue;
    if (key == "names") {
      if (!value.is_array()) throw BadRequest("\"names\" must be an array of strings");
      if (value.size() > kMaxNames) throw BadRequest("too many names");
      for (const json& n : value) g.Names.push_back(String(n, "names"));
    } else if (key == "parent") {
      g.Parent = String(value, "parent");
    } else if (key == "property") {
      g.Property = String(value, "property");
    } else if (key == "text") {
      g.Text = String(value, "text");
    } else if (key == "window") {
      g.Window = String(value, "window");
    } else if (key == "rows") {
      g.Rows = Rows(value);
    } else {
      throw BadRequest("unknown key \"" + key + "\"");
    }
  }
  return g;
}

json RowRanges(const std::vector<int>& selected) {
  json out = json::array();
  for (std::size_t i = 0; i < selected.size();) {
    std::size_t j = i;
    while (j + 1 < selected.size() && selected[j + 1] == selected[j] + 1) ++j;
    out.push_back({selected[i], selected[j]});
    i = j + 1;
  }
  return out;
}

json CompactState(const session::DesignState& s) {
  session::DesignState head;
  head.File = s.File;
  head.Form = s.Form;
  head.FormClass = s.FormClass;
  head.DesignedOn = s.DesignedOn;
  head.Open = s.Open;
  head.Modified = s.Modified;
  head.Components = s.Components;
  head.Selection = s.Selection;
  head.Inspector = s.Inspector;
  json j = session::ToJson(head);
  json editors = json::array();
  for (const auto& e : s.Editors) editors.push_back(EditorJson(e));
  j["editors"] = std::move(editors);
  return j;
}

json CompactStep(const session::StepResult& step) {
  json changes = json::array();
  for (const session::Change& c : step.Changes) {
    if (c.Kind == session::ChangeKind::EditorRows || c.Kind == session::ChangeKind::EditorOpened) {
      session::Change head = c;
      head.Items.clear();
      head.Rows.clear();
      json j = session::ToJson(head);
      j.erase("rows");
      j["rowCount"] = c.Items.size();
      if (c.Kind == session::ChangeKind::EditorOpened) j["selected"] = RowRanges(c.Rows);
      changes.push_back(std::move(j));
    } else if (c.Kind == session::ChangeKind::EditorSelection) {
      json j = session::ToJson(session::Change{c.Kind, c.Subject, {}, {}, {}, {}});
      j["selected"] = RowRanges(c.Rows);
      changes.push_back(std::move(j));
    } else {
      changes.push_back(session::ToJson(c));
    }
  }
  json j{{"gesture", GestureKindName(step.Done.Kind)}, {"changes", std::move(changes)}};
  if (step.Done.Kind == session::GestureKind::Inspect) {
    session::DesignState rows;
    rows.Inspector = step.Rows;
    j["rows"] = session::ToJson(rows)["inspector"];
  }
  if (step.Done.Kind == session::GestureKind::Values) j["values"] = step.Values;
  return j;
}

}  // namespace host::web
