#include "toolsapi/toolsapi.h"

#include <utility>

namespace {
constinit IntfPtr<IBorlandIDEServices> gServices;
TRegisterPackageWizardHook gWizardHook;
}  // namespace

constinit const IntfPtr<IBorlandIDEServices>& BorlandIDEServices = gServices;

IntfPtr<IBorlandIDEServices> SetBorlandIDEServices(IntfPtr<IBorlandIDEServices> services) {
  std::swap(gServices, services);
  return services;
}

void RegisterPackageWizard(IOTAWizard* wizard) {
  // Taken before the hook runs: a wizard handed over with no reference of its own is freed
  // here when nobody keeps it.
  IntfPtr<IOTAWizard> reference(wizard);
  if (reference && gWizardHook) gWizardHook(reference);
}

TRegisterPackageWizardHook SetRegisterPackageWizardHook(TRegisterPackageWizardHook hook) {
  std::swap(gWizardHook, hook);
  return hook;
}

IMPLEMENT_CLASS(TNotifierObject);

TNotifierObject::~TNotifierObject() = default;
void TNotifierObject::AfterSave() {}
void TNotifierObject::BeforeSave() {}
void TNotifierObject::Destroyed() {}
void TNotifierObject::Modified() {}

IMPLEMENT_CLASS(TOTAFile);

TOTAFile::TOTAFile(std::string source, TDateTime age) : FSource(std::move(source)), FAge(age) {}
TOTAFile::~TOTAFile() = default;
std::string TOTAFile::GetSource() {
  return FSource;
}
TDateTime TOTAFile::GetAge() {
  return FAge;
}
