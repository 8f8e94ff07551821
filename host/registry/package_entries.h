// The one rule by which every registry forgets a package: its entries go, the others keep
// their order.
#pragma once

#include <algorithm>
#include <iterator>
#include <vector>

namespace host {

struct LoadedPackage;

// Removes the entries the package made (those whose Package is it). They are moved out
// of the list before they are destroyed: destroying one may release an object of the
// package (a wizard) whose destructor must find the list consistent.
template <class Entry>
void DropPackageEntries(std::vector<Entry>& entries, const LoadedPackage& package) {
  auto kept = std::stable_partition(entries.begin(), entries.end(),
                                    [&](const Entry& e) { return e.Package != &package; });
  std::vector<Entry> dropped(std::make_move_iterator(kept), std::make_move_iterator(entries.end()));
  entries.erase(kept, entries.end());
}

}  // namespace host
