#include "session/session_json.h"

namespace host::session {

using json = nlohmann::ordered_json;

namespace {

json RowJson(const InspectorRowState& r) {
  return {{"name", r.Name}, {"type", r.Type}, {"value", r.Value}, {"attributes", r.Attributes}};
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
  return "";
}

json ToJson(const DesignState& s) {
  json components = json::array();
  for (const auto& c : s.Components)
    components.push_back({{"name", c.Name}, {"class", c.Class}, {"parent", c.Parent}});
  json editors = json::array();
  for (const auto& e : s.Editors)
    editors.push_back({{"collection", e.Collection},
                       {"caption", e.Caption},
                       {"rows", e.Rows},
                       {"selected", e.Selected},
                       {"status", e.Status},
                       {"foreground", e.Foreground}});
  return {{"file", s.File},
          {"form", s.Form},
          {"formClass", s.FormClass},
          {"designedOn", s.DesignedOn},
          {"open", s.Open},
          {"modified", s.Modified},
          {"components", components},
          {"selection", s.Selection},
          {"inspector", RowsJson(s.Inspector)},
          {"editors", editors}};
}

json ToJson(const Change& c) {
  json j{{"kind", ChangeKindName(c.Kind)}};
  switch (c.Kind) {
    case ChangeKind::ComponentAdded:
      j["name"] = c.Subject;
      j["class"] = c.Value;
      j["parent"] = c.Old;
      break;
    case ChangeKind::ComponentRemoved:
      j["name"] = c.Subject;
      break;
    case ChangeKind::Selection:
      j["selection"] = c.Items;
      break;
    case ChangeKind::Inspector:
      j["rows"] = c.Items;
      break;
    case ChangeKind::Property:
      j["name"] = c.Subject;
      j["value"] = c.Value;
      j["old"] = c.Old;
      break;
    case ChangeKind::EditorOpened:
      j["collection"] = c.Subject;
      j["caption"] = c.Old;
      j["rows"] = c.Items;
      j["selected"] = c.Rows;
      j["status"] = c.Value;
      break;
    case ChangeKind::EditorClosed:
    case ChangeKind::Foreground:
      j["collection"] = c.Subject;
      break;
    case ChangeKind::EditorRows:
      j["collection"] = c.Subject;
      j["rows"] = c.Items;
      break;
    case ChangeKind::EditorSelection:
      j["collection"] = c.Subject;
      j["selected"] = c.Rows;
      break;
    case ChangeKind::EditorStatus:
      j["collection"] = c.Subject;
      j["status"] = c.Value;
      break;
    case ChangeKind::ModalEdit:
      j["keys"] = c.Value;
      break;
    case ChangeKind::Modified:
      j["modified"] = c.Value == "true";
      break;
    case ChangeKind::DesignerClosed:
      break;
    case ChangeKind::Saved:
      j["file"] = c.Value;
      break;
  }
  return j;
}

json ToJson(const StepResult& step) {
  json changes = json::array();
  for (const auto& c : step.Changes) changes.push_back(ToJson(c));
  json j{{"changes", changes}};
  if (step.Done.Kind == GestureKind::Inspect) j["rows"] = RowsJson(step.Rows);
  if (step.Done.Kind == GestureKind::Values || step.Done.Kind == GestureKind::Pick)
    j["values"] = step.Values;
  if (step.State) j["state"] = ToJson(*step.State);
  return j;
}

}  // namespace host::session
