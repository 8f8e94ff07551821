#include "registry/property_editors.h"

namespace host {

PropertyEditorRegistry::PropertyEditorRegistry(const PackageLoader&) {}
PropertyEditorRegistry::~PropertyEditorRegistry() = default;
void PropertyEditorRegistry::DropPackage(const LoadedPackage&) {}

}  // namespace host
