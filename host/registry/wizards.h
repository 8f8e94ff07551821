// Wizards registered by packages (RegisterPackageWizard), and the New Items dialog that
// lists the repository wizards among them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolsapi/toolsapi.h"

namespace host {

struct LoadedPackage;

struct WizardRegistration {
  IntfPtr<IOTAWizard> Wizard;
  const LoadedPackage* Package = nullptr;
};

// One group of the New Items dialog: a gallery category and the wizards listed in it.
struct NewItemsGroup {
  std::string CategoryId;  // empty for wizards without a gallery category
  std::string CategoryName;
  std::vector<IntfPtr<IOTARepositoryWizard>> Wizards;
};

// Rules:
//   - wizards are kept in registration order; an empty reference registers nothing;
//   - Find takes an identifier first (GetIDString, exact), then a name (GetName, exact);
//   - the New Items dialog lists the repository wizards (those offering
//     IOTARepositoryWizard) whose personality is the current one; a wizard that does not
//     say its personality (no IOTARepositoryWizard80) is listed for every personality;
//   - the dialog groups them by gallery category, groups in the order their first wizard
//     was registered; wizards without a category form one group with an empty identifier.
class WizardRegistry {
 public:
  void Register(IntfPtr<IOTAWizard> wizard, const LoadedPackage* package);
  const std::vector<WizardRegistration>& Registrations() const noexcept { return FWizards; }
  IntfPtr<IOTAWizard> Find(std::string_view idOrName) const;
  std::vector<NewItemsGroup> NewItems(std::string_view personality) const;
  // Releases the package's wizards: their code goes away with it.
  void DropPackage(const LoadedPackage& package);

 private:
  std::vector<WizardRegistration> FWizards;
};

}  // namespace host
