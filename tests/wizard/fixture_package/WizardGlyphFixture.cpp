// A package of its own resources only: it carries the icon "FIXTUREICON", which the
// wizard framework's library does not, and declares wizards whose class lives here.
#include "rtl/packages.h"
#include "wizard/CVCommonWizardHelpers.h"

namespace {

// Names an icon only this package holds.
class TFixtureIconWizard : public TCommonWizardDelphiForm {
  DECLARE_CLASS(TFixtureIconWizard, TCommonWizardDelphiForm)

 public:
  void InitializeWizard() override {
    inherited::InitializeWizard();
    FGlyphResourceID = "FIXTUREICON";
  }
};
IMPLEMENT_CLASS(TFixtureIconWizard);

// Leaves the field alone and overrides the lookup instead.
class TFixtureMainIconWizard : public TCommonWizardDelphiForm {
  DECLARE_CLASS(TFixtureMainIconWizard, TCommonWizardDelphiForm)

 public:
  std::string GetGlpyhResourceID() override { return "MAINICON"; }
};
IMPLEMENT_CLASS(TFixtureMainIconWizard);

constinit TUnit SysInit{"SysInit", nullptr, nullptr};
constinit TUnit FixtureUnit{"WizardGlyphFixture", nullptr, nullptr};
TUnit* const kUnits[] = {&FixtureUnit};

}  // namespace

// A new wizard of the named kind ("icon" or "main"), with one reference for the caller.
PACKAGE_ENTRY IOTAWizard* MakeFixtureWizard(const char* kind) {
  IntfPtr<IOTAWizard> wizard = std::string_view(kind) == "icon"
                                   ? AsIntf<IOTAWizard>(New<TFixtureIconWizard>())
                                   : AsIntf<IOTAWizard>(New<TFixtureMainIconWizard>());
  IOTAWizard* raw = wizard.get();
  raw->_AddRef();
  return raw;
}

DEFINE_PACKAGE_ENTRY_POINTS(SysInit, kUnits)
