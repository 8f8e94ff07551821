// The IDE's package loader: loads design packages as shared libraries in order, checks
// what they require, runs their unit initializations and their units' Register
// procedures, and unloads them in reverse.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/packages.h"
#include "rtl/resources.h"

namespace host {

// What a package's information resources say of it.
struct PackageInfo {
  std::string Description;
  std::string Flags;  // "designonly", "runonly" or empty
  std::vector<std::string> Requires;
  std::vector<std::string> Contains;
  std::string Version;  // the version resource's FileVersion
};

struct LoadedPackage {
  std::string Name;  // the file name without "lib" and ".so"
  std::filesystem::path File;
  void* Handle = nullptr;
  HINSTANCE Module = nullptr;
  PackageInfo Info;
  std::vector<std::string> Units;       // in initialization order
  std::vector<std::string> Registered;  // units whose Register ran
  std::string RegisterError;            // what a throwing Register said, if one threw
};

// A package that cannot be loaded: which file and why, in one line.
class PackageLoadError : public std::runtime_error {
 public:
  PackageLoadError(const std::filesystem::path& file, const std::string& reason);
  const std::filesystem::path& File() const noexcept { return FFile; }
  const std::string& Reason() const noexcept { return FReason; }

 private:
  std::filesystem::path FFile;
  std::string FReason;
};

// The moments of a package's life the rest of the IDE takes part in.
class PackageEvents {
 public:
  virtual ~PackageEvents() = default;
  // Before the package's Finalize: drop whatever the IDE holds of it (registrations).
  // After a failed initialization it comes once the units are finalized again.
  virtual void PackageUnloading(const LoadedPackage&) {}
  // After Finalize, before the library's code goes away.
  virtual void PackageFinalized(const LoadedPackage&) {}
};

class PackageLoader {
 public:
  explicit PackageLoader(PackageEvents* events = nullptr);
  ~PackageLoader();
  PackageLoader(const PackageLoader&) = delete;
  PackageLoader& operator=(const PackageLoader&) = delete;

  // Loads, initializes and registers one package. The file must be a whole shared
  // library of this machine; every required package must be one of the IDE's own
  // platform packages, a package loaded before, or a runtime package the library brought
  // in with it. On failure nothing of this package stays loaded, initialized or
  // registered (a failed initialization finalizes, last first, every unit it initialized)
  // and PackageLoadError says why. A Register that throws leaves the package loaded with
  // what it registered so far; the error is kept in RegisterError.
  const LoadedPackage& Load(const std::filesystem::path& file);
  // Unloads every package, the last loaded first.
  void UnloadAll();

  const std::vector<std::unique_ptr<LoadedPackage>>& Packages() const noexcept { return FPackages; }
  const LoadedPackage* Find(std::string_view name) const noexcept;
  // The package whose initialization or Register is running, or null.
  const LoadedPackage* Registering() const noexcept { return FRegistering; }

  // Called after a unit's initialization or finalization ran (not when its counter only
  // moved), with the package being loaded or unloaded.
  using UnitTrace = std::function<void(std::string_view unit, bool initialization)>;
  void SetUnitTrace(UnitTrace trace);

  // The IDE's own packages, always present.
  static std::span<const std::string_view> PlatformPackages() noexcept;

 private:
  void Unload(LoadedPackage& package);
  PackageEvents* FEvents;
  std::vector<std::unique_ptr<LoadedPackage>> FPackages;
  const LoadedPackage* FRegistering = nullptr;
  UnitTrace FTrace;
};

// What a module's information resources say of it (PACKAGEINFO, DESCRIPTION and the
// version), or none when the module carries no PACKAGEINFO: it is no package.
std::optional<PackageInfo> ReadPackageInfo(HINSTANCE module);

// Parses the text of a PACKAGEINFO resource ("Key=value" lines, lists comma-separated).
PackageInfo ParsePackageInfo(std::string_view text, std::string_view description);

// The folder the running program lives in, where the packages of its build are.
std::filesystem::path ProgramFolder();

}  // namespace host
