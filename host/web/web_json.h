// The web front's JSON: gestures read from request bodies (validated, one error message
// naming what is wrong) and the session's values written compactly, so a window on
// 100,000 items costs a row count in every answer rather than its rows.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "session/design_session.h"

namespace host::web {

// A request body that is not what the API takes; the message says why.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// {"kind": "editorSelect", "window": "LumoListview1.Items", "rows": {"ranges": [[1,2]]}}.
// Raises BadRequest for bad JSON, an unknown kind or key, or a value of the wrong type.
session::Gesture GestureFromJson(const std::string& body);
const char* GestureKindName(session::GestureKind kind);

// Selected rows as ascending, inclusive [first, last] ranges.
nlohmann::ordered_json RowRanges(const std::vector<int>& selected);

// The state without the editors' rows: each editor gives rowCount, selected ranges and
// selectedCount instead, and the steps undo and redo can take (undoSteps, redoSteps).
nlohmann::ordered_json CompactState(const session::DesignState& state);
// The step's changes, rows of editor windows again as counts.
nlohmann::ordered_json CompactStep(const session::StepResult& step);

}  // namespace host::web
