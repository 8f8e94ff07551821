// `idehost new`: runs a wizard through the New Items path and writes the new module's
// files into a project folder as the IDE would.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "cli/command_line.h"
#include "cli/output.h"

namespace host::cli {

// Writes the files and describes them (the "new" document of the schema): the wizard,
// the module and form names and each file written. Throws CommandError, with nothing
// written, for a name that is taken in the folder or cannot compile (not an identifier,
// a reserved word of Delphi or C++, a unit the new module uses, the ancestor); an
// existing file is never replaced.
nlohmann::ordered_json NewModule(const NewCommand& command);
void PrintNewModule(std::ostream& out, const nlohmann::ordered_json& made);

// The IDE's own files for a new form module where the creator offers none.
std::string DefaultFormFile(const std::string& formIdent);
std::string DefaultBuilderHeader(const std::string& moduleIdent, const std::string& formIdent,
                                 const std::string& ancestorIdent);

}  // namespace host::cli
