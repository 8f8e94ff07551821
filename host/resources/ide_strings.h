// The IDE's own resource strings in the language it runs in; installed as the platform's
// resource-string hook for the IDE's lifetime.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/registration.h"

namespace host {

class IdeStrings {
 public:
  // Throws std::invalid_argument for a language the IDE has no resources in.
  explicit IdeStrings(std::string language);
  ~IdeStrings();
  IdeStrings(const IdeStrings&) = delete;
  IdeStrings& operator=(const IdeStrings&) = delete;

  const std::string& Language() const noexcept { return FLanguage; }
  // The text of a resource string in this language; none for an unknown identifier.
  std::optional<std::string> Find(std::string_view identifier) const;

  // The languages the IDE has resources in; "en" first.
  static std::vector<std::string> Languages();

 private:
  std::string FLanguage;
  TResourceStringHook FPrevious;
};

}  // namespace host
