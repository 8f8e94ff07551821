// idehost: plays the IDE for people and tests. The command line is parsed into one
// command value (cli/command_line.h), which is then run here; what it prints goes to
// stdout as text or JSON, what went wrong to stderr as one line.
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "cli/command_line.h"
#include "cli/design_command.h"
#include "cli/documents.h"
#include "cli/load.h"
#include "cli/new_module.h"
#include "cli/output.h"
#include "cli/personalities.h"
#include "cli/pictures.h"
#include "cli/report.h"
#include "cli/serve_command.h"
#include "cli/version.h"
#include "ide.h"

namespace {

using namespace host::cli;
using json = nlohmann::ordered_json;

// A message as one line: a line break inside it would read as two messages.
std::string OneLine(std::string message) {
  for (char& c : message)
    if (c == '\n' || c == '\r') c = ' ';
  return message;
}

void RunReport(const ReportCommand& command, Output& out) {
  json report;
  {
    host::IdeSettings settings;
    settings.ResourceLanguage = command.Language;
    settings.OpenProjectGroup = !command.Session.NoProjectGroup;
    host::Ide ide(settings);
    ide.LoadDefaultPackages();
    for (const auto& p : ide.packages().Packages())
      if (!p->RegisterError.empty()) throw CommandError(p->File.string() + ": " + p->RegisterError);
    report = Report(ide, command.Personality ? &PersonalityNamed(*command.Personality) : nullptr);
    report["pictures"] = command.Pictures ? WriteReportPictures(ide, *command.Pictures) : json();
  }
  if (out.Json()) {
    out.Document(report);
  } else {
    PrintReport(out.Text(), report);
    if (command.Pictures) PrintPictures(out.Text(), report["pictures"]);
  }
}

void RunNew(const NewCommand& command, Output& out) {
  const json made = NewModule(command);
  if (out.Json())
    out.Document(made);
  else
    PrintNewModule(out.Text(), made);
}

void RunHelp(const HelpCommand& command, Output& out) {
  if (out.Json()) {
    json doc = Document("help");
    doc["topic"] = TextOrNull(command.Topic);
    doc["text"] = HelpText(command.Topic);
    out.Document(doc);
  } else {
    out.Text() << HelpText(command.Topic);
  }
}

void RunVersion(Output& out) {
  if (out.Json()) {
    json doc = Document("version");
    doc["version"] = IDEHOST_VERSION;
    out.Document(doc);
  } else {
    out.Text() << "idehost " << IDEHOST_VERSION << "\n";
  }
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

void Run(const Command& command, Output& out) {
  std::visit(Overloaded{[&](const LoadCommand& c) { RunLoad(c, out); },
                        [&](const ReportCommand& c) { RunReport(c, out); },
                        [&](const NewCommand& c) { RunNew(c, out); },
                        [&](const DesignCommand& c) { RunDesign(c, out); },
                        [&](const ServeCommand& c) { RunServe(c, out); },
                        [&](const HelpCommand& c) { RunHelp(c, out); },
                        [&](const VersionCommand&) { RunVersion(out); }},
             command.What);
}

// Prints the failure on stderr, and with --json as an error document on stdout.
int Fail(Output& out, int code, const std::string& message, const std::string& file = {},
         int atLine = 0) {
  const std::string line = OneLine(message);
  std::cerr << "idehost: " << line << "\n";
  if (code == kExitUsage) std::cerr << "Try 'idehost --help'.\n";
  if (out.Json()) out.Document(ErrorDocument(line, code, file, atLine));
  return code;
}

// Whatever went to stdout must have been written: a full disk or a closed pipe is a
// failure of the command, not a silent loss.
int Finish(std::ostream& stream, const DescriptorBuf& buf, int code) {
  stream.flush();
  if (buf.Error() == 0) return code;
  std::cerr << "idehost: cannot write the output: " << std::strerror(buf.Error()) << "\n";
  return code == kExitOk ? kExitFailure : code;
}

}  // namespace

int main(int argc, char** argv) {
  DescriptorBuf stdoutBuf(STDOUT_FILENO);
  std::ostream stdoutStream(&stdoutBuf);
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const ParseResult parsed = ParseCommandLine(args);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    Output out(usage->Json, stdoutStream);
    return Finish(stdoutStream, stdoutBuf, Fail(out, kExitUsage, usage->Message));
  }
  const Command& command = std::get<Command>(parsed);
  Output out(command.Json, stdoutStream);
  int code = kExitOk;
  try {
    Run(command, out);
  } catch (const CommandError& e) {
    code = Fail(out, e.ExitCode(), e.what(), e.File(), e.Line());
  } catch (const std::exception& e) {
    code = Fail(out, kExitFailure, e.what());
  } catch (...) {
    code = Fail(out, kExitFailure, "an exception of unknown type");
  }
  return Finish(stdoutStream, stdoutBuf, code);
}
