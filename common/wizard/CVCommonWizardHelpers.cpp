// The unit itself and its IDE queries and gallery-category routines.
#include "wizard/CVCommonWizardHelpers.h"

namespace CVCommonWizardHelpers {
// The default-list tables are constant data of the library, so the unit has no
// initialization or finalization work of its own.
constinit TUnit Unit{"CVCommonWizardHelpers", nullptr, nullptr};
}  // namespace CVCommonWizardHelpers

namespace {
// Both public Add functions end here. The parent is looked up afresh on each call, and a missing
// manager or parent returns empty before anything is added.
IntfPtr<IOTAGalleryCategory> AddCategoryUnder(const char* parentId, const std::string& idString,
                                              const std::string& displayName) {
  IntfPtr<IOTAGalleryCategoryManager> manager = As<IOTAGalleryCategoryManager>(BorlandIDEServices);
  if (!manager) return {};
  IntfPtr<IOTAGalleryCategory> parent = manager->FindCategory(parentId);
  if (!parent) return {};
  return manager->AddCategory(parent, idString, displayName, nullptr);
}
}  // namespace

// Walks the modules in index order and stops at the first group: with a unit at 0 and groups at 1
// and 2, the one at 1 is returned.
IntfPtr<IOTAProjectGroup> GetCurrentProjectGroup() {
  IntfPtr<IOTAModuleServices> services = As<IOTAModuleServices>(BorlandIDEServices);
  if (!services) return {};
  const int count = services->GetModuleCount();
  IntfPtr<IOTAProjectGroup> group;
  for (int i = 0; i < count; ++i) {
    // Supports both tests the module and fills group, so group is meaningful only when it answers
    // true.
    if (Supports(services->GetModule(i), group)) return group;
  }
  return {};
}

IntfPtr<IOTAProject> GetCurrentProject() {
  IntfPtr<IOTAProjectGroup> group = GetCurrentProjectGroup();
  // The count is tested first so that a group without projects gives empty instead of being asked
  // for its active project.
  if (group && group->GetProjectCount() > 0) return group->GetActiveProject();
  return {};
}

IntfPtr<IOTAGalleryCategory> AddDelphiCategory(const std::string& idString,
                                               const std::string& displayName) {
  return AddCategoryUnder(kDelphiNewCategory, idString, displayName);
}

IntfPtr<IOTAGalleryCategory> AddBuilderCategory(const std::string& idString,
                                                const std::string& displayName) {
  return AddCategoryUnder(kBuilderNewCategory, idString, displayName);
}

void RemoveCategory(const IntfPtr<IOTAGalleryCategory>& category) {
  IntfPtr<IOTAGalleryCategoryManager> manager = As<IOTAGalleryCategoryManager>(BorlandIDEServices);
  // Both references are tested because either can be empty: the manager outside an IDE, the
  // category after a failed add.
  if (manager && category) manager->DeleteCategory(category);
}

bool IsDelphiPersonality() {
  IntfPtr<IOTAPersonalityServices> services = As<IOTAPersonalityServices>(BorlandIDEServices);
  // Missing services count as false, so callers that branch on this take their C++Builder side.
  return services && services->GetCurrentPersonality() == kDelphiPersonality;
}
