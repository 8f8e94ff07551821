#include "loader/package_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <unistd.h>
#include <algorithm>
#include <array>

#include "loader/shared_object.h"
#include "rtl/system.h"

namespace host {

namespace {

using EntryPoint = void (*)();
using InfoTableQuery = const TPackageInfoTable* (*)();

constexpr std::array<std::string_view, 5> kPlatformPackages = {"rtl100", "vcl100", "vclx100",
                                                               "vclactnband100", "designide100"};

// The loader that currently receives unit traces; the platform's hook is a plain function.
PackageLoader::UnitTrace* gActiveTrace = nullptr;
void TraceThunk(const char* unit, bool initialization) {
  if (gActiveTrace && *gActiveTrace) (*gActiveTrace)(unit, initialization);
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    if (!item.empty()) out.emplace_back(item);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

// A symbol of this very library: dlsym on a handle also searches the libraries it
// depends on, so an entry point found in one of those does not count.
void* OwnSymbol(void* handle, const char* name) {
  void* sym = dlsym(handle, name);
  if (!sym) return nullptr;
  struct link_map* map = nullptr;
  Dl_info info{};
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !dladdr(sym, &info)) return nullptr;
  return info.dli_fbase == reinterpret_cast<void*>(map->l_addr) ||
                 (map->l_name && info.dli_fname && std::string_view(map->l_name) == info.dli_fname)
             ? sym
             : nullptr;
}

HINSTANCE ModuleOf(void* handle) {
  auto query = reinterpret_cast<HINSTANCE (*)()>(OwnSymbol(handle, "ResourceDirectory"));
  return query ? query() : nullptr;
}

std::string PackageNameOf(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  if (name.starts_with("lib")) name.erase(0, 3);
  if (const auto dot = name.find('.'); dot != std::string::npos) name.erase(dot);
  return name;
}

// dlerror's text on one line, without the file name it starts with.
std::string LoaderMessage(const char* text, const std::filesystem::path& file) {
  std::string s = text ? text : "unknown error";
  if (const std::string prefix = file.string() + ": "; s.starts_with(prefix))
    s.erase(0, prefix.size());
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// The library a failed dlopen could not find among the file's own dependencies (dlerror
// says "<library>: cannot open shared object file: ..."), or empty when it failed for
// another reason.
std::string MissingDependency(std::string_view message, const std::filesystem::path& file) {
  const auto at = message.find(": cannot open shared object file");
  if (at == std::string_view::npos) return {};
  const std::string_view library = message.substr(0, at);
  return library == file.string() ? std::string() : std::string(library);
}

// A required library named as the package it is ("libX.so" is package X).
std::string RequiredName(const std::string& library) {
  if (library.starts_with("lib") && library.ends_with(".so") && library.size() > 6)
    return library.substr(3, library.size() - 6);
  return library;
}

// Puts every unit counter of the table back to where it was before a failed
// initialization, the last unit first, so each unit the package initialized is finalized
// again even when its Initialize did not do so itself.
void RestoreUnitCounters(const TPackageInfoTable& table, const std::vector<int>& before) {
  for (std::size_t i = table.UnitCount; i > 0; --i) {
    TUnit& unit = *table.Units[i - 1];
    while (unit.Count() > before[i - 1]) {
      try {
        unit.Finalize();
      } catch (...) {
        // The counter moved all the same; the initialization's error is the one reported.
      }
    }
  }
}

// Closes a dlopen handle unless released, so every early exit unloads the library.
struct LibraryHandle {
  void* Handle = nullptr;
  ~LibraryHandle() {
    if (Handle) dlclose(Handle);
  }
  void* Release() { return std::exchange(Handle, nullptr); }
};

// The mangled name of `void Unit::Register()`.
std::string RegisterSymbol(std::string_view unit) {
  return "_ZN" + std::to_string(unit.size()) + std::string(unit) + "8RegisterEv";
}

}  // namespace

std::optional<PackageInfo> ReadPackageInfo(HINSTANCE module) {
  const TResourceEntry* info = FindResource(module, RT_RCDATA, "PACKAGEINFO");
  if (!info) return std::nullopt;
  const TResourceEntry* description = FindResource(module, RT_RCDATA, "DESCRIPTION");
  PackageInfo result =
      ParsePackageInfo(ResourceText(*info), description ? ResourceText(*description) : "");
  if (const TResourceEntry* version = FindResource(module, RT_VERSION, "1"))
    result.Version = ParsePackageInfo(ResourceText(*version), {}).Version;
  return result;
}

PackageLoadError::PackageLoadError(const std::filesystem::path& file, const std::string& reason)
    : std::runtime_error(file.string() + ": " + reason), FFile(file), FReason(reason) {}

PackageInfo ParsePackageInfo(std::string_view text, std::string_view description) {
  PackageInfo info;
  info.Description = std::string(description);
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "Flags") info.Flags = std::string(value);
    if (key == "Requires") info.Requires = SplitList(value);
    if (key == "Contains") info.Contains = SplitList(value);
    if (key == "FileVersion") info.Version = std::string(value);
  }
  return info;
}

std::filesystem::path ProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

// The loader receives the platform's unit traces for its lifetime.
PackageLoader::PackageLoader(PackageEvents* events) : FEvents(events) {
  gActiveTrace = &FTrace;
  SetUnitTraceHook(&TraceThunk);
}

PackageLoader::~PackageLoader() {
  UnloadAll();
  SetUnitTraceHook(nullptr);
  gActiveTrace = nullptr;
}

std::span<const std::string_view> PackageLoader::PlatformPackages() noexcept {
  return kPlatformPackages;
}

void PackageLoader::SetUnitTrace(UnitTrace trace) {
  FTrace = std::move(trace);
}

const LoadedPackage* PackageLoader::Find(std::string_view name) const noexcept {
  for (const auto& p : FPackages)
    if (p->Name == name) return p.get();
  return nullptr;
}

const LoadedPackage& PackageLoader::Load(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw PackageLoadError(file, std::filesystem::exists(file, ec) ? "not a file" : "no such file");
  auto package = std::make_unique<LoadedPackage>();
  package->File = std::filesystem::absolute(file, ec);
  package->Name = PackageNameOf(file);
  if (Find(package->Name))
    throw PackageLoadError(file, "package " + package->Name + " is already loaded");

  // The dynamic loader maps the file as its headers describe it and faults on a file cut
  // short, so those are checked first.
  if (const std::string problem = SharedObjectProblem(package->File); !problem.empty())
    throw PackageLoadError(file, "not a package: " + problem);
  LibraryHandle library{dlopen(package->File.c_str(), RTLD_NOW | RTLD_LOCAL)};
  if (!library.Handle) {
    const std::string message = LoaderMessage(dlerror(), package->File);
    if (const std::string missing = MissingDependency(message, package->File); !missing.empty())
      throw PackageLoadError(file, "requires " + RequiredName(missing) + ", which is not found");
    throw PackageLoadError(file, "not a package: cannot load the library (" + message + ")");
  }
  package->Handle = library.Handle;

  package->Module = ModuleOf(library.Handle);
  std::optional<PackageInfo> info = ReadPackageInfo(package->Module);
  if (!info) throw PackageLoadError(file, "not a package: it carries no package information");
  package->Info = std::move(*info);

  auto query = reinterpret_cast<InfoTableQuery>(OwnSymbol(library.Handle, "GetPackageInfoTable"));
  auto initialize = reinterpret_cast<EntryPoint>(OwnSymbol(library.Handle, "Initialize"));
  auto finalize = reinterpret_cast<EntryPoint>(OwnSymbol(library.Handle, "Finalize"));
  if (!query) throw PackageLoadError(file, "not a package: it exports no GetPackageInfoTable");
  if (!initialize || !finalize)
    throw PackageLoadError(file, "not a package: it exports no Initialize or Finalize");

  for (const std::string& required : package->Info.Requires) {
    if (std::find(kPlatformPackages.begin(), kPlatformPackages.end(), required) !=
            kPlatformPackages.end() ||
        Find(required))
      continue;
    // A runtime package comes along with the library that links against it; a design
    // package must have been loaded by the IDE itself.
    LibraryHandle dep{dlopen(("lib" + required + ".so").c_str(), RTLD_LAZY | RTLD_NOLOAD)};
    const std::optional<PackageInfo> depInfo =
        dep.Handle ? ReadPackageInfo(ModuleOf(dep.Handle)) : std::nullopt;
    if (!depInfo || depInfo->Flags != "runonly")
      throw PackageLoadError(file, "requires " + required + ", which is not loaded");
  }

  const TPackageInfoTable* table = query();
  std::vector<int> countsBefore;
  for (std::size_t i = 0; table && i < table->UnitCount; ++i) {
    package->Units.emplace_back(table->Units[i]->Name());
    countsBefore.push_back(table->Units[i]->Count());
  }

  // A failed initialization leaves nothing of the package behind: its units are
  // finalized, what they registered is dropped, then the library goes.
  auto forget = [&] {
    FRegistering = nullptr;
    if (table) RestoreUnitCounters(*table, countsBefore);
    if (FEvents) {
      FEvents->PackageUnloading(*package);
      FEvents->PackageFinalized(*package);
    }
  };
  FRegistering = package.get();
  try {
    initialize();
  } catch (const std::exception& e) {
    const std::string reason = std::string("initialization failed: ") + e.what();
    forget();
    throw PackageLoadError(file, reason);
  } catch (...) {
    forget();
    throw PackageLoadError(file, "initialization failed");
  }

  // The IDE calls Register of every contained unit that has one, in the contains order.
  LoadedPackage& loaded = *package;
  library.Release();
  FPackages.push_back(std::move(package));
  for (const std::string& unit : loaded.Info.Contains) {
    auto reg = reinterpret_cast<EntryPoint>(OwnSymbol(loaded.Handle, RegisterSymbol(unit).c_str()));
    if (!reg) continue;
    try {
      reg();
      loaded.Registered.push_back(unit);
    } catch (const std::exception& e) {
      loaded.RegisterError = unit + ".Register raised: " + e.what();
      break;
    } catch (...) {
      loaded.RegisterError = unit + ".Register raised an exception";
      break;
    }
  }
  FRegistering = nullptr;
  return loaded;
}

void PackageLoader::Unload(LoadedPackage& package) {
  if (FEvents) FEvents->PackageUnloading(package);
  auto finalize = reinterpret_cast<EntryPoint>(OwnSymbol(package.Handle, "Finalize"));
  try {
    if (finalize) finalize();
  } catch (...) {
    // Unloading goes on: the library's units are as finalized as they can be.
  }
  if (FEvents) FEvents->PackageFinalized(package);
  dlclose(package.Handle);
  package.Handle = nullptr;
}

void PackageLoader::UnloadAll() {
  while (!FPackages.empty()) {
    Unload(*FPackages.back());
    FPackages.pop_back();
  }
}

}  // namespace host
