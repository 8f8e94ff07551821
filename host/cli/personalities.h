// The personalities as the command line names them.
#pragma once

#include <string_view>
#include <vector>

namespace host::cli {

struct PersonalityName {
  std::string_view Name;         // on the command line: "delphi"
  std::string_view Id;           // the IDE's identifier: "Delphi.Personality"
  std::string_view GalleryRoot;  // the IDE's New Items category of the personality
};

// Every personality, Delphi first.
const std::vector<PersonalityName>& Personalities();
// The personality of that command-line name; std::invalid_argument for another.
const PersonalityName& PersonalityNamed(std::string_view name);

}  // namespace host::cli
