#include "designer/designer_host.h"

namespace host {

DesignerHost::DesignerHost(Desktop&) {}
DesignerHost::~DesignerHost() = default;

}  // namespace host
