// The design session's values as JSON, for the command line's --json and the web page.
#pragma once

#include <nlohmann/json.hpp>

#include "session/design_session.h"

namespace host::session {

nlohmann::ordered_json ToJson(const DesignState& state);
nlohmann::ordered_json ToJson(const Change& change);
// The step's gesture is given as text by the caller (the script's form of it).
nlohmann::ordered_json ToJson(const StepResult& step);
const char* ChangeKindName(ChangeKind kind);
// An editor window's tool bar: [{"separator": true}, {"separator": false, "caption",
// "hint", "imageIndex", "enabled", "gesture"}, ...].
nlohmann::ordered_json ToJson(const std::vector<ToolButtonState>& buttons);
// The gesture as the web takes it: {"kind": wire name, and the keys its arguments use}.
nlohmann::ordered_json ToJson(const Gesture& gesture);
// The gesture table: [{"kind", "verb", "usage", "arguments": [keys], "help"}], for a front
// that offers the gestures.
nlohmann::ordered_json GesturesJson();

}  // namespace host::session
