// `idehost design FORM [--script FILE|-] [--save [FILE]] [--json]`: a design session on a
// form file, driven by a script, or typed at a prompt when no script is given on a terminal.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "ide.h"

namespace host::cli {

struct DesignOptions {
  std::filesystem::path Form;
  std::optional<std::string> Script;  // a file, or "-" for the standard input
  bool Save = false;                  // --save: write the form when the script is done
  std::string SaveFile;               // --save FILE: write there instead of the form file
  bool Json = false;
  IdeSettings Settings;
};

// Declares the command and its options on app; parsing fills options.
CLI::App* AddDesignCommand(CLI::App& app, DesignOptions& options);

// Runs the command: each step prints what it changed on out (one JSON document a line with
// --json); a step that cannot run prints one line on err and gives 1, and nothing is saved.
int RunDesign(const DesignOptions& options, std::ostream& out, std::ostream& err);

}  // namespace host::cli
