#include "registry/component_editors.h"

namespace host {

ComponentEditorRegistry::ComponentEditorRegistry(const PackageLoader&) {}
ComponentEditorRegistry::~ComponentEditorRegistry() = default;
void ComponentEditorRegistry::DropPackage(const LoadedPackage&) {}

}  // namespace host
