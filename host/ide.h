// The IDE as the packages see it: one object that installs the services, the desktop and
// the registration hooks, loads packages and drives designers, the inspector and the New
// Items flow. One Ide exists at a time in a process.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "designer/designer_host.h"
#include "desktop/desktop.h"
#include "inspector/inspector.h"
#include "loader/package_loader.h"
#include "registry/registries.h"
#include "resources/ide_strings.h"
#include "services/ide_services.h"

namespace host {

struct IdeSettings {
  // The identifier of the current personality.
  std::string Personality = kDelphiPersonality;
  // A fresh session has one project group with one active project; false starts with none.
  bool OpenProjectGroup = true;
  // The language of the IDE's own resource strings.
  std::string ResourceLanguage = "en";
};

class Ide : private PackageEvents {
 public:
  explicit Ide(IdeSettings settings = {});
  // Unloads every package (the last loaded first), then takes the services down.
  ~Ide() override;
  Ide(const Ide&) = delete;
  Ide& operator=(const Ide&) = delete;

  const IdeSettings& settings() const noexcept { return FSettings; }
  const IdeStrings& strings() const noexcept { return FStrings; }
  PackageLoader& packages() noexcept { return FPackages; }
  Desktop& desktop() noexcept { return FDesktop; }
  IdeServices& services() noexcept { return *FServices; }
  Registries& registries() noexcept { return *FRegistries; }
  DesignerHost& designers() noexcept { return *FDesigners; }
  Inspector& inspector() noexcept { return *FInspector; }

  // Loads the two design packages of this build, CVCommonLibD10D first, from folder
  // (default: the running program's folder).
  void LoadDefaultPackages(const std::filesystem::path& folder = ProgramFolder());

  static constexpr const char* kDefaultPackages[] = {"CVCommonLibD10D", "LumoListviewD10D"};
  static std::filesystem::path PackageFile(const std::filesystem::path& folder,
                                           std::string_view name);

 private:
  void PackageUnloading(const LoadedPackage& package) override;
  void PackageFinalized(const LoadedPackage& package) override;

  IdeSettings FSettings;
  IdeStrings FStrings;
  Desktop FDesktop;
  std::unique_ptr<IdeServices> FServices;
  PackageLoader FPackages;
  std::unique_ptr<Registries> FRegistries;
  std::unique_ptr<DesignerHost> FDesigners;
  std::unique_ptr<Inspector> FInspector;
};

}  // namespace host
