// `idehost serve FORM [--port N] [--host ADDRESS]`: a design session on a form file behind
// a local web page (host/web). Prints the page's address with its token and serves until
// interrupted (Ctrl+C or SIGTERM).
#pragma once

#include "cli/command_line.h"
#include "cli/output.h"

namespace host::cli {

// Loads the packages, opens the form and serves until interrupted. The address goes to out
// (a "serve" document with --json). A form that cannot be opened or an address that cannot
// be bound raises CommandError; leaving a modified form unsaved is said on stderr.
void RunServe(const ServeCommand& command, Output& out);

}  // namespace host::cli
