// Design scripts: gestures as text, one a line, turned into design-session calls. The
// prompt reads the same language a line at a time. The verbs and their arguments are the
// session's gesture table (session/gestures.h); a few lines of it:
//
//   drop TLumoListview [at 8 16] [on Panel1]   put a palette component on the form
//   move LumoListview1 24 40           its Left and Top; size LumoListview1 200 120
//   select LumoListview1 [more...]     select objects by name path (Groups[0], ...)
//   set Caption 'Two words'            set a property's value
//   editor [COLLECTION] add | delete | up | down | close
//   editor [COLLECTION] select 1,2,4 | 1-3 | all | none
//   save [FILE]                        write the form file (atomically)
//
// Words are separated by blanks; a word with blanks is quoted, 'like this' (a quote inside
// doubled: 'it''s') or "like this". A # starts a comment; blank lines are skipped. An
// editor gesture without COLLECTION acts on the window in front.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "session/design_session.h"

namespace host::script {

// Raised for a line that is not a gesture; the message says what is wrong with it.
class SyntaxError : public std::runtime_error {
 public:
  explicit SyntaxError(const std::string& message)
      : std::runtime_error(session::EscapeControls(message)) {}
};

// The gesture a line holds, or none for a blank or comment line. Raises SyntaxError.
std::optional<session::Gesture> ParseGesture(std::string_view line);
// The gesture as a script line that parses back to it.
std::string FormatGesture(const session::Gesture& gesture);

// A step of a script that could not run: where, and what the session or the parser said.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(std::string file, int line, std::string message, std::string exceptionClass = {});
  const std::string& File() const noexcept { return FFile; }
  int Line() const noexcept { return FLine; }
  // What went wrong, without the place; for an exception of package code "EClass: text".
  const std::string& Message() const noexcept { return FMessage; }
  // The class of the exception package code raised; empty for gestures that cannot run.
  const std::string& ExceptionClass() const noexcept { return FClass; }

 private:
  std::string FFile;
  int FLine;
  std::string FMessage;
  std::string FClass;
};

// Parses and runs one line (numbered line of file) in the session: false for a blank or
// comment line, true when a gesture ran and step holds what it changed. Raises ScriptError.
bool RunLine(session::DesignSession& session, std::string_view text, const std::string& file,
             int line, session::StepResult& step);

using StepHandler = std::function<void(int line, const session::StepResult& step)>;
// Runs every line of in; onStep hears each gesture's result as it ran. Stops at the first
// line that cannot run, raising its ScriptError.
void RunScript(session::DesignSession& session, std::istream& in, const std::string& file,
               const StepHandler& onStep);

}  // namespace host::script
