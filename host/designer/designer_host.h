// The form designers of the IDE: forms under design, their selections and the design
// windows they notify. Owner: the collection editor's helper fills this in.
#pragma once

namespace host {

class Desktop;

class DesignerHost {
 public:
  explicit DesignerHost(Desktop& desktop);
  ~DesignerHost();
};

}  // namespace host
