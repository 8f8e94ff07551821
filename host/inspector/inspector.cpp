#include "inspector/inspector.h"

namespace host {

Inspector::Inspector(Registries&) {}
Inspector::~Inspector() = default;

}  // namespace host
