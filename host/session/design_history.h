// The session's undo history, as its two source files share it: a step is what one gesture
// changed, a capture what a gesture may touch, taken before it runs. Private to the session.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/design_session.h"
#include "vcl/streaming.h"

namespace host::session {

// The component a form file nests c in: a control's parent; null for the form.
TComponent* FileParent(TComponent* c);

// A component's form text before and after a step; none on one side: it did not exist.
struct ComponentChange {
  std::string Name;
  std::string Parent;  // the component that holds it in the form file (empty: the form)
  // Shared: a step's text after is the next step's text before when it touches the same
  // component.
  std::shared_ptr<const TComponentFragment> Before;
  std::shared_ptr<const TComponentFragment> After;
};

// A property of the selected objects set from one text to another, as the inspector shows
// and takes it; the objects' name paths before and after (a rename changes them).
struct PropertyChange {
  std::vector<std::string> Before;
  std::vector<std::string> After;
  std::string Property;
  std::string Old;
  std::string New;
};

// One step of the history: what a gesture changed, and the selection on either side.
struct DesignSession::Step {
  std::vector<ComponentChange> Components;  // in the order they are redone
  std::optional<PropertyChange> Property;
  std::vector<std::string> SelectionBefore;
  std::vector<std::string> SelectionAfter;
};

// What a gesture may touch, taken before it runs.
struct DesignSession::Capture {
  bool Active = false;
  bool Drop = false;
  std::vector<std::string> Selection;
  std::vector<std::string> Names;           // Drop: the components there were
  std::vector<ComponentChange> Components;  // Before filled
  std::optional<PropertyChange> Property;   // Before and Old filled
};

}  // namespace host::session
