// Property categories registered by packages (RegisterPropertiesInCategory): which
// categories list a given property of a given class in the Object Inspector.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rtl/system.h"

namespace host {

struct LoadedPackage;

struct PropertyCategoryRow {
  std::string Category;
  TClass ComponentClass = nullptr;  // null: any class
  std::vector<std::string> Filters;
  const LoadedPackage* Package = nullptr;
};

// Rules:
//   - a row lists a property when the object's class is the row's class or inherits from
//     it (a row without class applies to every class) and one of its filters matches the
//     property's name;
//   - a filter matches the whole name, ignoring letter case; "*" matches any run of
//     characters, the empty run included;
//   - a property may be listed under several categories; CategoriesOf gives each name
//     once, in the order of the first row that lists it. Rows are kept in registration
//     order, several rows may share one category.
class PropertyCategoryRegistry {
 public:
  void Register(const std::string& category, TClass componentClass,
                std::vector<std::string> filters, const LoadedPackage* package);
  std::vector<std::string> CategoriesOf(TClass cls, std::string_view propertyName) const;
  const std::vector<PropertyCategoryRow>& Rows() const noexcept { return FRows; }
  void DropPackage(const LoadedPackage& package);

  static bool FilterMatches(std::string_view filter, std::string_view name) noexcept;

 private:
  std::vector<PropertyCategoryRow> FRows;
};

}  // namespace host
