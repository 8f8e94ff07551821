/*
 * Runs the start and end code of units that several packages may share, using a use count in each
 * unit. A package's table is initialized from front to back and finalized from back to front, so a
 * unit can rely on those before it.
 */
#include "rtl/packages.h"

#include <exception>

namespace {
TUnitTraceHook gTraceHook = nullptr;
}

void SetUnitTraceHook(TUnitTraceHook hook) noexcept {
  gTraceHook = hook;
}

// The count rises only after the body returns, so a body that throws leaves it at 0. With two
// users the count goes 1, 2, 1, 0, and the bodies run only at the first and last step.
void TUnit::Initialize() {
  if (FCount == 0) {
    if (FInit) FInit();
    if (gTraceHook) gTraceHook(FName, true);
  }
  ++FCount;
}

void TUnit::Finalize() {
  if (FCount == 0) return;
  if (FCount == 1) {
    // The counter drops even when the body throws: the unit is not left half alive.
    FCount = 0;
    if (FFini) FFini();
    if (gTraceHook) gTraceHook(FName, false);
    return;
  }
  --FCount;
}

void InitializePackageUnits(const TPackageInfoTable& table) {
  std::size_t done = 0;
  try {
    for (; done < table.UnitCount; ++done) table.Units[done]->Initialize();
  } catch (...) {
    // Only units before the failing one are undone, newest first. Decrementing before the call
    // keeps the loop moving when Finalize throws.
    while (done > 0) {
      try {
        table.Units[--done]->Finalize();
      } catch (...) {
        // The first failure is the one reported.
      }
    }
    throw;
  }
}

void FinalizePackageUnits(const TPackageInfoTable& table) {
  // A failure doesn't stop the remaining units; the first exception is rethrown once all have had
  // their turn.
  std::exception_ptr first;
  for (std::size_t i = table.UnitCount; i > 0; --i) {
    try {
      table.Units[i - 1]->Finalize();
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

// The table holds pointers, so sysInit and the units in the groups must outlive it.
std::vector<TUnit*> ComposeUnitTable(TUnit& sysInit,
                                     std::initializer_list<std::span<TUnit* const>> groups) {
  std::vector<TUnit*> units;
  const auto platform = PlatformUnits();
  units.push_back(platform.front());  // System
  units.push_back(&sysInit);
  units.insert(units.end(), platform.begin() + 1, platform.end());
  for (auto group : groups) units.insert(units.end(), group.begin(), group.end());
  return units;
}
