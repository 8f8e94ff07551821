// Shared by the wizard framework's tests: an IDE with the framework's package loaded, the
// expected-output fixtures, and small recording doubles.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ide.h"
#include "wizard/CVCommonWizardHelpers.h"

namespace wizard_test {

inline constexpr const char* kDelphi = "Delphi.Personality";
inline constexpr const char* kBuilder = "CPlusPlusBuilder.Personality";

inline const std::filesystem::path kBin = IDE_BIN_DIR;

// The bytes of a fixture file, exactly as stored.
inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(WIZARD_FIXTURES_DIR) / name, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> Entries(const TStrings& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
  return out;
}

inline const std::vector<std::string> kDelphiDefaults = {
    "Windows", "Messages", "SysUtils", "Classes", "Controls", "Forms", "Dialogs", "Graphics"};
inline const std::vector<std::string> kBuilderDefaults = {"vcl.h"};

// A running IDE with CVCommonLibD10D loaded the way the IDE loads it.
class IdeFixture : public testing::Test {
 protected:
  explicit IdeFixture(host::IdeSettings settings = {}) : FIde(std::move(settings)) {
    FCommon = &FIde.packages().Load(host::Ide::PackageFile(kBin, "CVCommonLibD10D"));
  }

  host::Ide& ide() { return FIde; }
  host::IdeServices& services() { return FIde.services(); }
  const host::LoadedPackage& common() { return *FCommon; }
  void SetPersonality(const std::string& personality) {
    services().personalities().SetCurrentPersonality(personality);
  }

 private:
  host::Ide FIde;
  const host::LoadedPackage* FCommon;
};

}  // namespace wizard_test
