// `idehost report`: what the IDE holds from the loaded packages, as one JSON document and
// as text for people.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "cli/personalities.h"
#include "ide.h"

namespace host::cli {

// The packages, palette, property editors, component editors, custom modules, wizards
// with their identity, the gallery tree and the property categories (the "report"
// document of the schema). With a personality, the wizards and the gallery are those of
// that personality only: the wizards the New Items dialog offers in it and the gallery
// categories under its New Items root.
nlohmann::ordered_json Report(Ide& ide, const PersonalityName* personality = nullptr);
void PrintReport(std::ostream& out, const nlohmann::ordered_json& report);

}  // namespace host::cli
