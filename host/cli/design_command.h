// `idehost design FORM [--script FILE|-] [--save [FILE]]`: a design session on a form file,
// driven by a script, or typed at a prompt when no script is given on a terminal.
#pragma once

#include "cli/command_line.h"
#include "cli/output.h"

namespace host::cli {

// Each step prints what it changed (one JSON document a line with --json). A step that
// cannot run raises CommandError "FILE:LINE: message", and nothing is saved; leaving a
// modified form unsaved is said on stderr.
void RunDesign(const DesignCommand& command, Output& out);

}  // namespace host::cli
