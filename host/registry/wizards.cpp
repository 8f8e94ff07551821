/*
 * Keeps the wizards in one list whose order decides which match Find returns and how NewItems
 * arranges its groups. Find and NewItems hand out references of their own, which DropPackage does
 * not take back, so holders must release them before the package's code goes.
 */
#include "registry/wizards.h"

#include <algorithm>

#include "registry/package_entries.h"

namespace host {

void WizardRegistry::Register(IntfPtr<IOTAWizard> wizard, const LoadedPackage* package) {
  if (wizard) FWizards.push_back({std::move(wizard), package});
}

IntfPtr<IOTAWizard> WizardRegistry::Find(std::string_view idOrName) const {
  for (const auto& w : FWizards)
    if (w.Wizard->GetIDString() == idOrName) return w.Wizard;
  // Names get a separate pass so that an identifier match on a later wizard beats a name match on
  // an earlier one.
  for (const auto& w : FWizards)
    if (w.Wizard->GetName() == idOrName) return w.Wizard;
  return nullptr;
}

std::vector<NewItemsGroup> WizardRegistry::NewItems(std::string_view personality) const {
  std::vector<NewItemsGroup> groups;
  for (const auto& w : FWizards) {
    IntfPtr<IOTARepositoryWizard> repo;
    if (!Supports(w.Wizard, repo)) continue;
    IntfPtr<IOTARepositoryWizard80> w80;
    IntfPtr<IOTAGalleryCategory> category;
    if (Supports(w.Wizard, w80)) {
      if (w80->GetPersonality() != personality) continue;
      category = w80->GetGalleryCategory();
    }
    const std::string id = category ? category->GetIDString() : std::string();
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const NewItemsGroup& x) { return x.CategoryId == id; });
    // A new group takes its display name from this wizard; later ones with the same identifier
    // only join it.
    if (g == groups.end())
      g = groups.insert(groups.end(),
                        NewItemsGroup{id, category ? category->GetDisplayName() : "", {}});
    g->Wizards.push_back(repo);
  }
  return groups;
}

void WizardRegistry::DropPackage(const LoadedPackage& package) {
  DropPackageEntries(FWizards, package);
}

}  // namespace host
