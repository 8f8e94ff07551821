/*
 * Holds rows that tie name filters to a category, and collects the categories that list a given
 * property. CategoriesOf tests a row's class first, then its filters through FilterMatches, which
 * compares characters after Fold.
 */
#include "registry/property_categories.h"

#include <algorithm>

#include "registry/package_entries.h"

namespace host {

namespace {
// Only ASCII a to z are folded; other bytes compare as they are.
char Fold(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

bool PropertyCategoryRegistry::FilterMatches(std::string_view filter,
                                             std::string_view name) noexcept {
  // Greedy wildcard match with backtracking to the last "*": linear in practice.
  std::size_t f = 0, n = 0, star = std::string_view::npos, mark = 0;
  while (n < name.size()) {
    if (f < filter.size() && filter[f] == '*') {
      star = f++;
      mark = n;
    } else if (f < filter.size() && Fold(filter[f]) == Fold(name[n])) {
      ++f;
      ++n;
    } else if (star != std::string_view::npos) {
      // The last star takes one more character and the rest of the filter is retried. For *ab
      // against aab, b fails on the second a, so matching restarts at that a and succeeds.
      f = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (f < filter.size() && filter[f] == '*') ++f;
  // Filter text left over after trailing stars means the name ended too early.
  return f == filter.size();
}

void PropertyCategoryRegistry::Register(const std::string& category, TClass componentClass,
                                        std::vector<std::string> filters,
                                        const LoadedPackage* package) {
  FRows.push_back({category, componentClass, std::move(filters), package});
}

std::vector<std::string> PropertyCategoryRegistry::CategoriesOf(
    TClass cls, std::string_view propertyName) const {
  std::vector<std::string> out;
  for (const auto& row : FRows) {
    // With a null cls, only rows without a class can apply.
    if (row.ComponentClass && !(cls && cls->InheritsFrom(row.ComponentClass))) continue;
    const bool listed = std::any_of(row.Filters.begin(), row.Filters.end(),
                                    [&](const auto& f) { return FilterMatches(f, propertyName); });
    if (listed && std::find(out.begin(), out.end(), row.Category) == out.end())
      out.push_back(row.Category);
  }
  return out;
}

void PropertyCategoryRegistry::DropPackage(const LoadedPackage& package) {
  DropPackageEntries(FRows, package);
}

}  // namespace host
