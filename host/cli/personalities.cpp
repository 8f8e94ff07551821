/*
 * Maps command-line personality names to the IDE's identifiers by an exact, case-sensitive search
 * of one fixed table.
 */
#include "cli/personalities.h"

#include <stdexcept>
#include <string>

#include "toolsapi/toolsapi.h"

namespace host::cli {

const std::vector<PersonalityName>& Personalities() {
  // Static, so references returned by both functions stay valid until the program ends.
  static const std::vector<PersonalityName> all = {
      {"delphi", kDelphiPersonality, kDelphiNewCategory},
      {"cbuilder", kBuilderPersonality, kBuilderNewCategory},
  };
  return all;
}

const PersonalityName& PersonalityNamed(std::string_view name) {
  for (const auto& p : Personalities())
    if (p.Name == name) return p;
  throw std::invalid_argument("unknown personality '" + std::string(name) + "'");
}

}  // namespace host::cli
