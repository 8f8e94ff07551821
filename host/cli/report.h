// What the IDE holds from the loaded packages, as one JSON document and as text for people.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

#include "ide.h"

namespace host::cli {

// The packages, palette, property editors, component editors, custom modules, wizards
// with their identity, the gallery tree and the property categories.
nlohmann::json Report(Ide& ide);
void PrintReport(std::ostream& out, const nlohmann::json& report);

// The class name of a metaclass, or "(any)" for none.
std::string ClassNameOf(TClass cls);

}  // namespace host::cli
