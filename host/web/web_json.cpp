/*
 * Reads gesture request bodies into session gestures and writes session states and step results as
 * JSON. GestureFromJson looks the kind up by its wire name, reads each key through a small typed
 * reader that throws BadRequest, and then checks that the keys this kind needs are there.
 * CompactState and CompactStep work the other way: they copy a session value without its bulky
 * parts, let session::ToJson write the copy, and add counts and RowRanges in place of what was
 * left out. The functions share no state.
 */
#include "web/web_json.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "session/gestures.h"
#include "session/session_json.h"

namespace host::web {

using json = nlohmann::ordered_json;
using session::GestureKind;

namespace {

// No gesture names more objects or row ranges than a person could pick.
constexpr std::size_t kMaxNames = 10000;
// Both limits are checked before the loops that copy the entries, so an oversized array is refused
// without being copied.
constexpr std::size_t kMaxRanges = 100000;

// The reference points into j, so j must outlive it. The key serves only the error message.
const std::string& String(const json& j, const char* key) {
  if (!j.is_string()) throw BadRequest(std::string("\"") + key + "\" must be a string");
  return j.get_ref<const std::string&>();
}

// The number is read as 64 bits and checked before it is narrowed: 2147483648 is refused here
// instead of turning into a negative row.
int RowNumber(const json& j) {
  if (!j.is_number_integer()) throw BadRequest("a row must be an integer");
  const auto n = j.get<std::int64_t>();
  if (n < 0 || n > INT_MAX) throw BadRequest("row " + j.dump() + " is out of range");
  return static_cast<int>(n);
}

// Takes the string "all" or an object with "all", "ranges" or both. A bare number stands for a
// range of one row: [3, [5, 7]] gives {3, 3} and {5, 7}. Ranges keep the order they were sent in
// and are not merged.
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

// One editor window with its row count in place of its rows. The selection goes out as ranges, so
// selectedCount is sent beside it for a reader that only needs the number.
json EditorJson(const session::EditorWindowState& e) {
  return {{"collection", e.Collection},
          {"caption", e.Caption},
          {"buttons", session::ToJson(e.Buttons)},
          {"rowCount", e.Rows.size()},
          {"selected", RowRanges(e.Selected)},
          {"selectedCount", e.Selected.size()},
          {"status", e.Status},
          {"foreground", e.Foreground}};
}

}  // namespace

const char* GestureKindName(GestureKind kind) {
  return session::SpecOf(kind).Wire;
}

namespace {

// Both bounds are inclusive, and one pair of limits serves positions and sizes alike.
int Pixels(const json& j, const std::string& key) {
  if (!j.is_number_integer()) throw BadRequest("\"" + key + "\" must be an integer");
  const auto n = j.get<std::int64_t>();
  if (n < -1000000 || n > 1000000) throw BadRequest("\"" + key + "\" is out of range");
  return static_cast<int>(n);
}

// "places": [[x, y], ...], "sizes": [[width, height], ...].
std::vector<session::GesturePoint> Points(const json& j, const std::string& key,
                                          const char* point) {
  // One text serves two failures: a value that is no array, and an entry that is not a pair.
  const std::string shape = "\"" + key + "\" must be an array of " + point + " points";
  if (!j.is_array()) throw BadRequest(shape);
  if (j.size() > kMaxNames) throw BadRequest("too many " + key);
  std::vector<session::GesturePoint> points;
  for (const json& p : j) {
    if (!p.is_array() || p.size() != 2) throw BadRequest(shape);
    points.push_back({Pixels(p[0], key), Pixels(p[1], key)});
  }
  return points;
}

}  // namespace

session::Gesture GestureFromJson(const std::string& body) {
  // The false turns the parser's exceptions off, so malformed text comes back as a discarded value
  // and leaves here as a BadRequest like the other errors.
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) throw BadRequest("the body is not JSON");
  if (!j.is_object()) throw BadRequest("a gesture is a JSON object");
  const auto kind = j.find("kind");
  if (kind == j.end()) throw BadRequest("a gesture needs a \"kind\"");
  const std::string& kindName = String(*kind, "kind");
  const session::GestureSpec* gesture = session::FindWire(kindName);
  if (!gesture) throw BadRequest("unknown gesture kind \"" + kindName + "\"");
  session::Gesture g;
  g.Kind = gesture->Kind;
  // Keys can come in any order, so x and y wait here until the whole body has been read and it is
  // known whether both were given.
  std::optional<int> x, y;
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
    } else if (key == "x") {
      x = Pixels(value, key);
    } else if (key == "y") {
      y = Pixels(value, key);
    } else if (key == "places") {
      g.Places = Points(value, key, "[x, y]");
    } else if (key == "sizes") {
      g.Extents = Points(value, key, "[width, height]");
    } else if (key == "count") {
      // The type test comes first, since get is meant for a number; values from 1 to 1000000 pass.
      if (!value.is_number_integer() || value.get<std::int64_t>() < 1 ||
          value.get<std::int64_t>() > 1000000)
        throw BadRequest("\"count\" must be a whole number from 1");
      g.Count = static_cast<int>(value.get<std::int64_t>());
    } else if (key == "width") {
      g.Extent.X = Pixels(value, key);
    } else if (key == "height") {
      g.Extent.Y = Pixels(value, key);
    } else {
      throw BadRequest("unknown key \"" + key + "\"");
    }
  }
  // {"x": 5} alone is refused. With neither key, g.At keeps its default.
  if (x.has_value() != y.has_value()) throw BadRequest("a point needs both \"x\" and \"y\"");
  if (x) g.At = session::GesturePoint{*x, *y};
  // What the script's reader requires of a line, the JSON reader requires of a body.
  const auto keys = session::WireKeys(gesture->Args);
  // The gesture's argument shape names the keys it takes, and those not listed as optional must be
  // present. A Drop may leave out its point, but the check above still refuses half of one.
  for (const char* key : keys) {
    const std::string_view k = key;
    const bool optional = k == "parent" || k == "window" || k == "text" || k == "places" ||
                          k == "sizes" || k == "count" ||
                          (gesture->Args == session::GestureArgs::Drop && (k == "x" || k == "y"));
    if (!optional && !j.contains(k))
      throw BadRequest(std::string("a ") + gesture->Wire + " gesture needs \"" + key + "\"");
  }
  return g;
}

// Expects ascending rows: each pass stretches a range while the next row is one higher, then
// starts again behind it. {1, 2, 3, 7} gives [[1,3],[7,7]]. An empty selection gives [] and not
// null.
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

// Copied field by field so that the editors' rows never reach ToJson. A field added to DesignState
// stays out of the answer until it is copied here too.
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
  head.Grid = s.Grid;
  head.Inspector = s.Inspector;
  json j = session::ToJson(head);
  j["undoSteps"] = s.UndoSteps;
  j["redoSteps"] = s.RedoSteps;
  json editors = json::array();
  for (const auto& e : s.Editors) editors.push_back(EditorJson(e));
  j["editors"] = std::move(editors);
  return j;
}

json CompactStep(const session::StepResult& step) {
  // The session's own step, written without the editors' rows (counts and ranges instead)
  // and without the state (the answer carries the compact state beside it).
  auto large = [](const session::Change& c) {
    // The kinds whose rows or items are replaced by counts and ranges; the other kinds are copied
    // whole.
    return c.Kind == session::ChangeKind::EditorRows ||
           c.Kind == session::ChangeKind::EditorOpened ||
           c.Kind == session::ChangeKind::EditorSelection;
  };
  session::StepResult head;
  head.Done = step.Done;
  head.Rows = step.Rows;
  head.Values = step.Values;
  for (const session::Change& c : step.Changes) {
    if (!large(c)) {
      head.Changes.push_back(c);
      continue;
    }
    // Exactly one change is pushed for each change of the step, light or whole, so both lists keep
    // the same indexes. The loop below depends on that.
    session::Change light;
    light.Kind = c.Kind;
    light.Subject = c.Subject;
    light.Value = c.Value;
    light.Caption = c.Caption;
    head.Changes.push_back(std::move(light));
  }
  json full = session::ToJson(head);
  for (std::size_t i = 0; i < step.Changes.size(); ++i) {
    const session::Change& c = step.Changes[i];
    if (!large(c)) continue;
    json& change = full["changes"][i];
    // The light copy left these lists empty, so they would tell the page nothing true; the real
    // figures come from step.Changes[i].
    change.erase("rows");
    change.erase("edits");  // the page asks for the rows it shows
    // EditorRows gets only rowCount, EditorSelection only selected, and EditorOpened both.
    if (c.Kind != session::ChangeKind::EditorSelection) change["rowCount"] = c.Items.size();
    if (c.Kind != session::ChangeKind::EditorRows) change["selected"] = RowRanges(c.Rows);
  }
  // An ordered_json keeps insertion order, so "gesture" is written ahead of the step's own keys.
  // The values are moved out of full, which is not used afterwards.
  json j{{"gesture", GestureKindName(step.Done.Kind)}};
  for (auto it = full.begin(); it != full.end(); ++it) j[it.key()] = std::move(it.value());
  return j;
}

}  // namespace host::web
