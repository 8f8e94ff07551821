// `idehost load` (and `idehost PACKAGE...`): loads packages, lists what loaded, unloads.
#pragma once

#include "cli/command_line.h"
#include "cli/output.h"

namespace host::cli {

// Throws CommandError when a package did not load or its Register threw; the packages
// that did load are listed (as text) all the same.
void RunLoad(const LoadCommand& command, Output& out);

}  // namespace host::cli
