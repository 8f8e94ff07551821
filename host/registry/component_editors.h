// Component editors registered by packages. Owner: the collection editor's helper.
#pragma once

namespace host {

struct LoadedPackage;
class PackageLoader;

class ComponentEditorRegistry {
 public:
  explicit ComponentEditorRegistry(const PackageLoader& loader);
  ~ComponentEditorRegistry();
  void DropPackage(const LoadedPackage& package);
};

}  // namespace host
