// The command line's parse step on arbitrary argument vectors: the input is split at its
// zero bytes into the words after the program's name. A crash, an exception, undefined
// behaviour, or a result that breaks the parse step's promises is a finding: a usage
// error is one non-empty line that knows whether --json was asked for; a command holds
// only values its options allow; every help text it can ask for exists.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "resources/ide_strings.h"

namespace {

using namespace host::cli;

constexpr std::size_t kMaxWords = 64;

void Check(bool ok) {
  if (!ok) std::abort();
}

bool JsonAsked(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--") return false;
    if (a == "--json") return true;
  }
  return false;
}

bool IsPersonality(std::string_view name) {
  return name == "delphi" || name == "cbuilder";
}

void CheckCommand(const Command& command) {
  if (const auto* help = std::get_if<HelpCommand>(&command.What)) {
    const auto names = CommandNames();
    Check(help->Topic.empty() || std::find(names.begin(), names.end(), help->Topic) != names.end());
    const std::string text = HelpText(help->Topic);
    Check(!text.empty() && text.back() == '\n');
  } else if (const auto* report = std::get_if<ReportCommand>(&command.What)) {
    const auto languages = host::IdeStrings::Languages();
    Check(std::find(languages.begin(), languages.end(), report->Language) != languages.end());
    Check(!report->Personality || IsPersonality(*report->Personality));
  } else if (const auto* made = std::get_if<NewCommand>(&command.What)) {
    Check(IsPersonality(made->Personality));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && args.size() < kMaxWords) {
    const auto zero = rest.find('\0');
    args.emplace_back(rest.substr(0, zero));
    rest = zero == std::string_view::npos ? std::string_view{} : rest.substr(zero + 1);
  }
  const ParseResult parsed = ParseCommandLine(args);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    Check(!usage->Message.empty());
    Check(usage->Message.find_first_of("\r\n") == std::string::npos);
    Check(usage->Json == JsonAsked(args));
  } else {
    const Command& command = std::get<Command>(parsed);
    Check(command.Json == JsonAsked(args));
    CheckCommand(command);
  }
  return 0;
}
