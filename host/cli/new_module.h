// `idehost new`: runs a wizard through the New Items path and writes the new module's
// files into a project folder as the IDE would.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace host::cli {

struct NewOptions {
  std::string Wizard;       // identifier or name
  std::string Personality;  // "delphi" or "cbuilder"
  std::filesystem::path Project;
  std::optional<std::string> Unit;
  std::optional<std::string> Form;
  std::string Language = "en";
  bool OpenProjectGroup = true;
};

// A request the command refuses: what and why, in one line.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the files and describes them: the wizard, the module and form names and each
// file written. Nothing is written when it throws; an existing file is never replaced.
nlohmann::json NewModule(const NewOptions& options);

// The IDE's own files for a new form module where the creator offers none.
std::string DefaultFormFile(const std::string& formIdent);
std::string DefaultBuilderHeader(const std::string& moduleIdent, const std::string& formIdent,
                                 const std::string& ancestorIdent);

}  // namespace host::cli
