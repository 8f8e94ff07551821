#include "ide.h"

#include "designer/collection_editor.h"

namespace host {

Ide::Ide(IdeSettings settings)
    : FSettings(std::move(settings)),
      FStrings(FSettings.ResourceLanguage),
      FServices(std::make_unique<IdeServices>(FSettings)),
      FPackages(this),
      FRegistries(std::make_unique<Registries>(FPackages)),
      FDesigners(std::make_unique<DesignerHost>(FDesktop)),
      FInspector(std::make_unique<Inspector>(*FRegistries)) {
  // The IDE's own collection editor opens every collection no package has an editor for.
  FRegistries->PropertyEditors.SetIdeDefault(ClassTypeInfoOf<TCollection>(),
                                             TPropertyEditorClass::Of<TCollectionProperty>());
}

Ide::~Ide() {
  FPackages.UnloadAll();
  FInspector.reset();
  FDesigners.reset();
  FRegistries.reset();
  FServices.reset();
}

std::filesystem::path Ide::PackageFile(const std::filesystem::path& folder, std::string_view name) {
  return folder / ("lib" + std::string(name) + ".so");
}

void Ide::LoadDefaultPackages(const std::filesystem::path& folder) {
  for (const char* name : kDefaultPackages) FPackages.Load(PackageFile(folder, name));
}

void Ide::PackageUnloading(const LoadedPackage& package) {
  FRegistries->DropPackage(package);
}

// The designers free released windows and close the forms that hold the package's
// components, both before the library's code goes away.
void Ide::PackageFinalized(const LoadedPackage& package) {
  FDesigners->PackageFinalized(package);
}

}  // namespace host
