// The package loader's side of a package: the ordered unit table that Initialize and
// Finalize walk, and the per-unit counters that make a unit shared by several packages
// initialize once and finalize once.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "rtl/system.h"

// A unit's initialization and finalization, guarded by a counter that lives with the unit:
// the body runs when the counter goes from 0 to 1 and from 1 to 0.
class PLATFORM_API TUnit {
 public:
  using Body = void (*)();
  constexpr TUnit(const char* name, Body init, Body fini) noexcept
      : FName(name), FInit(init), FFini(fini) {}

  const char* Name() const noexcept { return FName; }
  int Count() const noexcept { return FCount; }
  // Throws whatever the body throws; the counter then stays unchanged.
  void Initialize();
  void Finalize();

 private:
  const char* FName;
  Body FInit;
  Body FFini;
  int FCount = 0;
};

struct TPackageInfoTable {
  std::size_t UnitCount;
  TUnit* const* Units;  // in initialization order
};

// Runs every unit's initialization in table order. When one throws, the units this call
// initialized are finalized again in reverse before the exception passes on.
PLATFORM_API void InitializePackageUnits(const TPackageInfoTable& table);
// Runs every unit's finalization in reverse table order; a throwing finalization does not
// stop the others, and the first exception passes on at the end.
PLATFORM_API void FinalizePackageUnits(const TPackageInfoTable& table);

// The platform's own units, in initialization order ("System" first). A package lists
// them at the start of its table, after "System" its own "SysInit".
PLATFORM_API std::span<TUnit* const> PlatformUnits();

// Builds a package's unit table: System, the package's SysInit, the rest of the platform's
// units, then each further group in order.
PLATFORM_API std::vector<TUnit*> ComposeUnitTable(
    TUnit& sysInit, std::initializer_list<std::span<TUnit* const>> groups);

// The host may watch units run: called after a unit's body ran (the counter went 0 to 1
// or 1 to 0), with true for an initialization.
using TUnitTraceHook = void (*)(const char* unit, bool initialization);
PLATFORM_API void SetUnitTraceHook(TUnitTraceHook hook) noexcept;

// The package-loader entry points, with C linkage, exported by every package.
#define PACKAGE_ENTRY extern "C" __attribute__((visibility("default")))

// Defines a package's unit table and its three entry points. The table is the platform's
// units (with the package's own SysInit after System), then the groups given in order.
#define DEFINE_PACKAGE_ENTRY_POINTS(sysInit, ...)                                      \
  namespace {                                                                          \
  const TPackageInfoTable& PackageUnitTable() {                                        \
    static const std::vector<TUnit*> units = ComposeUnitTable(sysInit, {__VA_ARGS__}); \
    static const TPackageInfoTable table{units.size(), units.data()};                  \
    return table;                                                                      \
  }                                                                                    \
  }                                                                                    \
  PACKAGE_ENTRY const TPackageInfoTable* GetPackageInfoTable() {                       \
    return &PackageUnitTable();                                                        \
  }                                                                                    \
  PACKAGE_ENTRY void Initialize() {                                                    \
    InitializePackageUnits(PackageUnitTable());                                        \
  }                                                                                    \
  PACKAGE_ENTRY void Finalize() {                                                      \
    FinalizePackageUnits(PackageUnitTable());                                          \
  }
