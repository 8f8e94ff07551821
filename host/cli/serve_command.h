// `idehost serve FORM [--port N] [--host ADDRESS]`: a design session on a form file behind a
// local web page (host/web). Prints the page's address with its token and serves until
// interrupted (Ctrl+C or SIGTERM).
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "ide.h"

namespace host::cli {

struct ServeOptions {
  std::filesystem::path Form;
  std::string Host = "127.0.0.1";
  int Port = 0;  // 0: a free port
  bool Json = false;
  IdeSettings Settings;
};

// Declares the command and its options on app; parsing fills options.
CLI::App* AddServeCommand(CLI::App& app, ServeOptions& options);

// Loads the packages, opens the form and serves until interrupted. The address goes to out
// (one JSON document with --json); a form that cannot be opened or an address that cannot
// be bound is one line on err and gives 1.
int RunServe(const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace host::cli
