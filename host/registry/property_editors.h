// Property editors registered by packages. Owner: the image-index editor's helper.
#pragma once

namespace host {

struct LoadedPackage;
class PackageLoader;

class PropertyEditorRegistry {
 public:
  explicit PropertyEditorRegistry(const PackageLoader& loader);
  ~PropertyEditorRegistry();
  void DropPackage(const LoadedPackage& package);
};

}  // namespace host
