// The idehost command line: argv turned into one command value, or into a usage error,
// without running anything. main() parses, then dispatches on the value.
//
// Conventions every command follows:
//   idehost [COMMAND] [OPTION | ARGUMENT]...
//   - options may come before or after the command and its arguments; `--name VALUE` and
//     `--name=VALUE` are the same (the word after an option that needs a value is its value,
//     even one that looks like an option); `--` ends the options; `-h`/`--help` and
//     `--version` win over everything else on the line, but for an option whose value is
//     missing at the end of the line; `-h` wins over `--version`;
//   - an option or argument the command does not use is a usage error, as is a value given
//     to a flag, an option given twice, a missing argument or a value outside the option's
//     fixed choices;
//   - without a command the arguments are package files (the `load` command); a word that
//     names no command and no file path (no '/' or '.') is an unknown command.
//
// Adding a command: a struct below, an alternative of CommandValue, a row of the command
// table in command_line.cpp and a case in main's dispatch. The row holds the command's name,
// its line in the command list, the paragraph of its help and its Declare routine, which
// puts the struct into the value and binds its fields to CLI11 arguments and options; the
// synopsis and the help's option lines come from them. serve's, for instance:
//   void DeclareServe(CLI::App& app, CommandValue& value) {
//     auto& c = value.emplace<ServeCommand>();
//     app.add_option("FORM", c.Form, "the form file")->required();
//     Value(app, "--port", c.Port, "N", "the port to listen on (default: a free one)", 0,
//           65535, "a port");
//     NotEmpty(Value(app, "--host", c.Host, "ADDRESS", "the address to listen on (...)"));
//     Session(app, c.Session);
//   }
// Value binds a std::string, a std::optional<std::string> or an int (with its range); Flag
// a bool; OneOf, InRange and NotEmpty check a value with messages in idehost's words.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host::cli {

// The exit codes of idehost.
enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,  // the command ran and failed or refused what was asked
  kExitUsage = 2,    // the command line cannot be understood
};

// What every command that starts an IDE session shares.
struct SessionOptions {
  // Start with no project group open (a fresh IDE session has one).
  bool NoProjectGroup = false;
};

// `idehost [load] [--trace] [PACKAGE...]`
struct LoadCommand {
  SessionOptions Session;
  bool Trace = false;
  std::vector<std::string> Packages;  // empty: the two design packages of this build
};

// `idehost report [--language LANG] [--personality delphi|cbuilder] [--pictures DIR]`
struct ReportCommand {
  SessionOptions Session;
  std::string Language = "en";
  std::optional<std::string> Personality;  // "delphi" or "cbuilder"; none: both
  std::optional<std::string> Pictures;     // the folder for the pictures; none: no pictures
};

// `idehost new WIZARD [--personality P] [--project DIR] [--unit NAME] [--form NAME]`
struct NewCommand {
  SessionOptions Session;
  std::string Wizard;                  // identifier or name
  std::string Personality = "delphi";  // "delphi" or "cbuilder"
  std::string Project = ".";
  std::optional<std::string> Unit;
  std::optional<std::string> Form;
};

// `idehost design FORM [--script FILE|-] [--save [FILE]]`
struct DesignCommand {
  SessionOptions Session;
  std::string Form;
  std::optional<std::string> Script;    // a file, or "-" for the standard input
  bool Save = false;                    // --save: write the form when every gesture ran
  std::optional<std::string> SaveFile;  // --save FILE: write there instead
};

// `idehost serve FORM [--port N] [--host ADDRESS]`
struct ServeCommand {
  SessionOptions Session;
  std::string Form;
  std::string Host = "127.0.0.1";  // the address to listen on
  int Port = 0;                    // 0: a free port
};

// `idehost help [COMMAND]`, `--help`, `-h`
struct HelpCommand {
  std::string Topic;  // a command's name; empty: the whole program
};

// `idehost --version`
struct VersionCommand {};

using CommandValue = std::variant<LoadCommand, ReportCommand, NewCommand, DesignCommand,
                                  ServeCommand, HelpCommand, VersionCommand>;

struct Command {
  bool Json = false;  // --json: one JSON document (or one a line) on stdout
  CommandValue What;
};

struct UsageError {
  std::string Message;  // one line, without the "idehost: " prefix
  bool Json = false;    // --json was on the line: the error is a JSON document too
};

using ParseResult = std::variant<Command, UsageError>;

// args: the words after the program's name.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The help of the whole program (topic empty) or of one command; ends with a newline.
// Topic must be empty or a command's name (ParseCommandLine checks it).
std::string HelpText(std::string_view topic = {});

// A word of the command line inside a message: quoted, with control characters written
// as escapes, so the message stays one line whatever the word holds.
std::string Quoted(std::string_view word);

// The names of the commands, in the order the help lists them.
std::vector<std::string_view> CommandNames();

}  // namespace host::cli
