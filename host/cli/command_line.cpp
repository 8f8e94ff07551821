#include "cli/command_line.h"

#include <algorithm>
#include <limits>
#include <map>

#include "cli/personalities.h"
#include "resources/ide_strings.h"

namespace host::cli {

namespace {

constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();

struct OptionSpec {
  std::string Name;   // "--project"
  std::string Value;  // what the value is, "DIR"; empty: a flag
  std::string Help;
  std::vector<std::string> Choices;  // the values allowed; empty: any
  std::string Short = {};            // "-h"
  // The value may be left out: it is given as --name=VALUE, or as the next word when that
  // is no option and the command has all its arguments before it (design FORM --save FILE).
  bool OptionalValue = false;
};

// What the parser found on the line for one command.
struct Words {
  std::vector<std::string> Arguments;
  std::map<std::string, std::optional<std::string>, std::less<>> Options;

  bool Has(std::string_view name) const { return Options.find(name) != Options.end(); }
  std::optional<std::string> Value(std::string_view name) const {
    auto it = Options.find(name);
    return it == Options.end() ? std::nullopt : it->second;
  }
};

// A usage error found while building a command from its words.
struct Refused {
  std::string Message;
};

struct CommandSpec {
  std::string Name;
  std::string Synopsis;  // the arguments, "WIZARD"
  std::string Summary;   // one line for the command list
  std::string Details;   // the paragraph of the command's own help
  std::size_t MinArguments = 0;
  std::size_t MaxArguments = 0;
  std::vector<OptionSpec> Options;  // besides those of every command
  CommandValue (*Build)(const Words&);
};

const OptionSpec kNoProjectGroup{
    "--no-project-group", "", "start with no project group open (a fresh IDE has one)", {}};

// Options every command takes; the parser handles them before the command's own.
const std::vector<OptionSpec>& CommonOptions() {
  static const std::vector<OptionSpec> options = {
      {"--json", "", "print JSON (schema idehost/1) instead of text, errors included", {}},
      {"--help", "", "show the help (of the command named) and exit", {}, "-h"},
      {"--version", "", "show the version and exit", {}},
  };
  return options;
}

SessionOptions Session(const Words& w) {
  return SessionOptions{.NoProjectGroup = w.Has("--no-project-group")};
}

CommandValue BuildLoad(const Words& w) {
  return LoadCommand{.Session = Session(w), .Trace = w.Has("--trace"), .Packages = w.Arguments};
}

CommandValue BuildReport(const Words& w) {
  return ReportCommand{.Session = Session(w),
                       .Language = w.Value("--language").value_or("en"),
                       .Personality = w.Value("--personality"),
                       .Pictures = w.Value("--pictures")};
}

CommandValue BuildNew(const Words& w) {
  return NewCommand{.Session = Session(w),
                    .Wizard = w.Arguments.at(0),
                    .Personality = w.Value("--personality").value_or("delphi"),
                    .Project = w.Value("--project").value_or("."),
                    .Unit = w.Value("--unit"),
                    .Form = w.Value("--form")};
}

CommandValue BuildDesign(const Words& w) {
  return DesignCommand{.Session = Session(w),
                       .Form = w.Arguments.at(0),
                       .Script = w.Value("--script"),
                       .Save = w.Has("--save"),
                       .SaveFile = w.Value("--save"),
                       .Pictures = w.Value("--pictures")};
}

CommandValue BuildServe(const Words& w) {
  ServeCommand serve{.Session = Session(w), .Form = w.Arguments.at(0)};
  if (auto host = w.Value("--host")) {
    if (host->empty()) throw Refused{"serve: --host needs an address"};
    serve.Host = *host;
  }
  if (auto port = w.Value("--port")) {
    const bool digits =
        !port->empty() && port->size() <= 5 &&
        std::all_of(port->begin(), port->end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(*port) > 65535)
      throw Refused{"serve: --port " + Quoted(*port) + " is not a port (0 to 65535)"};
    serve.Port = std::stoi(*port);
  }
  return serve;
}

CommandValue BuildHelp(const Words& w) {
  HelpCommand help;
  if (!w.Arguments.empty()) {
    help.Topic = w.Arguments[0];
    const auto names = CommandNames();
    if (std::find(names.begin(), names.end(), help.Topic) == names.end())
      throw Refused{"help: unknown command " + Quoted(help.Topic)};
  }
  return help;
}

const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = [] {
    std::vector<std::string> personalities;
    for (const auto& p : Personalities()) personalities.emplace_back(p.Name);
    return std::vector<CommandSpec>{
        {"load",
         "[PACKAGE...]",
         "load packages, list what loaded, unload (the command when none is named)",
         "Loads the package files in order (default: the two design packages of this "
         "build),\nruns their unit initializations and Register as the IDE does, lists each "
         "package's\nfile, description, requires and units in initialization order, then "
         "unloads them,\nthe last loaded first. `idehost PACKAGE...` is the same.",
         0,
         kAny,
         {{"--trace", "", "print every unit initialization and finalization as it runs", {}},
          kNoProjectGroup},
         BuildLoad},
        {"report",
         "",
         "load both design packages and print everything the IDE holds from them",
         "Loads both design packages and prints what the IDE holds from them: packages,\n"
         "palette, property and component editors, custom modules, wizards, the New Items\n"
         "gallery and the property categories.",
         0,
         0,
         {{"--language", "LANG", "the language of the IDE's resources",
           host::IdeStrings::Languages()},
          {"--personality", "NAME", "only the gallery and wizards of this personality",
           personalities},
          {"--pictures",
           "DIR",
           "also write the palette pages, palette bitmaps and wizard glyphs as PNG files into DIR",
           {}},
          kNoProjectGroup},
         BuildReport},
        {"new",
         "WIZARD",
         "run a New Items wizard and write the new module's files",
         "Runs the New Items wizard WIZARD (its identifier or name) and writes the new\n"
         "module's files into the project folder. A file is never replaced; a name that is\n"
         "taken or cannot compile is refused before anything is written.",
         1,
         1,
         {{"--personality", "NAME", "the personality of the session (default: delphi)",
           personalities},
          {"--project", "DIR", "the project folder (default: the current one)", {}},
          {"--unit", "NAME", "the new unit's name (default: the next free UnitN)", {}},
          {"--form", "NAME", "the new form's name (default: the next free FormN)", {}},
          kNoProjectGroup},
         BuildNew},
        {"design",
         "FORM",
         "open a form file in a designer and run gestures from a script or a prompt",
         "Opens the form file FORM in a form designer with both design packages loaded and\n"
         "runs gestures, one a line: from the script FILE (- for the standard input), or\n"
         "typed at a prompt when no script is given on a terminal. Each step prints what it\n"
         "changed. A gesture that cannot run stops the script with exit code 1 and nothing\n"
         "is saved. The form file is written only by the gesture save or by --save, which\n"
         "writes it (or FILE) atomically once every gesture ran.",
         1,
         1,
         {{"--script",
           "FILE",
           "run the gestures of FILE, one a line (- for the standard input)",
           {}},
          {"--save", "FILE", "when every gesture ran, write the form file (or FILE)", {}, {}, true},
          {"--pictures", "DIR", "after every step, write a picture of each window into DIR", {}},
          kNoProjectGroup},
         BuildDesign},
        {"serve",
         "FORM",
         "open a form file in a designer and serve it as a web page on this machine",
         "Opens the form file FORM in a form designer with both design packages loaded and\n"
         "serves it as a web page: prints its address with a random token and serves until\n"
         "interrupted (Ctrl+C). It listens on 127.0.0.1 unless --host says otherwise; every\n"
         "request needs the token. The only file it writes is FORM, when the page saves.",
         1,
         1,
         {{"--port", "N", "the port to listen on (default: a free one)", {}},
          {"--host", "ADDRESS", "the address to listen on (default: 127.0.0.1)", {}},
          kNoProjectGroup},
         BuildServe},
        {"help",
         "[COMMAND]",
         "show this help, or a command's",
         "Shows the help of the program, or of COMMAND.",
         0,
         1,
         {},
         BuildHelp},
    };
  }();
  return commands;
}

const CommandSpec* FindCommand(std::string_view name) {
  for (const auto& c : Commands())
    if (c.Name == name) return &c;
  return nullptr;
}

const OptionSpec* FindOption(const std::vector<OptionSpec>& options, std::string_view name) {
  for (const auto& o : options)
    if (o.Name == name) return &o;
  return nullptr;
}

// The option of that name in any command: how its value is written is the same in all.
const OptionSpec* FindAnyOption(std::string_view name) {
  if (const OptionSpec* o = FindOption(CommonOptions(), name)) return o;
  for (const auto& c : Commands())
    if (const OptionSpec* o = FindOption(c.Options, name)) return o;
  return nullptr;
}

bool IsOptionWord(std::string_view word) {
  return word.size() > 1 && word[0] == '-';
}

std::string_view OptionName(std::string_view word) {
  return word.substr(0, word.find('='));
}

// Whether the option in args[i] takes args[i + 1] as its value.
bool TakesNextWord(const OptionSpec& option, const std::vector<std::string>& args, std::size_t i) {
  return !option.Value.empty() && !option.OptionalValue && args[i].find('=') == std::string::npos &&
         i + 1 < args.size();
}

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : std::string(separator)) + s;
  return out;
}

// The word the command comes from: the first word that is no option, no option's value
// and not after "--"; none when there is no such word.
std::optional<std::size_t> CommandWord(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") return std::nullopt;
    if (!IsOptionWord(a)) return i;
    if (const OptionSpec* o = FindAnyOption(OptionName(a)); o && TakesNextWord(*o, args, i)) ++i;
  }
  return std::nullopt;
}

ParseResult Parse(const std::vector<std::string>& args) {
  bool json = false, help = false, version = false;
  for (const auto& a : args) {
    if (a == "--") break;
    json = json || a == "--json";
    help = help || a == "--help" || a == "-h";
    version = version || a == "--version";
  }
  auto usage = [&](std::string message) { return UsageError{std::move(message), json}; };

  const CommandSpec* command = FindCommand("load");
  const std::optional<std::size_t> commandAt = CommandWord(args);
  bool named = false;
  if (commandAt) {
    const std::string& word = args[*commandAt];
    if (const CommandSpec* c = FindCommand(word)) {
      command = c;
      named = true;
    } else if (word.find_first_of("/.") == std::string::npos) {
      return usage("unknown command " + Quoted(word));
    }
  }
  if (version) return Command{json, VersionCommand{}};
  if (help) return Command{json, HelpCommand{named ? command->Name : std::string()}};

  Words words;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (named && commandAt && i == *commandAt) continue;
    if (optionsEnd || !IsOptionWord(a)) {
      words.Arguments.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    const std::string_view name = OptionName(a);
    const OptionSpec* option = FindOption(CommonOptions(), name);
    if (!option) option = FindOption(command->Options, name);
    if (option && option->OptionalValue && a.find('=') == std::string::npos) {
      // Its value is the next word only once the command has its arguments.
      const bool next = i + 1 < args.size() && !IsOptionWord(args[i + 1]) &&
                        words.Arguments.size() >= command->MaxArguments &&
                        !(named && commandAt && i + 1 == *commandAt);
      if (words.Has(name)) return usage(option->Name + " is given more than once");
      words.Options[option->Name] =
          next ? std::optional<std::string>(args[++i]) : std::optional<std::string>();
      continue;
    }
    if (!option) {
      if (FindAnyOption(name)) return usage(command->Name + " does not take " + std::string(name));
      return usage("unknown option " + Quoted(name));
    }
    std::optional<std::string> value;
    if (const auto eq = a.find('='); eq != std::string::npos) {
      if (option->Value.empty()) return usage(option->Name + " takes no value");
      value = a.substr(eq + 1);
    } else if (TakesNextWord(*option, args, i)) {
      value = args[++i];
    } else if (!option->Value.empty()) {
      return usage(option->Name + " needs a value (" + option->Value + ")");
    }
    if (value && !option->Choices.empty() &&
        std::find(option->Choices.begin(), option->Choices.end(), *value) == option->Choices.end())
      return usage(option->Name + ": " + Quoted(*value) + " is not one of " +
                   Join(option->Choices, ", "));
    if (FindOption(CommonOptions(), name)) continue;  // --json: read above
    if (words.Has(name) && !option->Value.empty())
      return usage(option->Name + " is given more than once");
    words.Options[option->Name] = value;
  }

  if (words.Arguments.size() < command->MinArguments)
    return usage(command->Name + " needs " + command->Synopsis);
  if (words.Arguments.size() > command->MaxArguments) {
    const std::string& extra = words.Arguments[command->MaxArguments];
    if (command->MaxArguments == 0)
      return usage(command->Name + " takes no arguments, not " + Quoted(extra));
    return usage(command->Name + " takes " + command->Synopsis + ", not also " + Quoted(extra));
  }
  try {
    return Command{json, command->Build(words)};
  } catch (const Refused& r) {
    return usage(r.Message);
  }
}

std::string OptionLine(const OptionSpec& o) {
  std::string head = o.Short.empty() ? o.Name : o.Short + ", " + o.Name;
  if (!o.Value.empty()) {
    const std::string value = o.Choices.empty() ? o.Value : Join(o.Choices, "|");
    head += o.OptionalValue ? " [" + value + "]" : " " + value;
  }
  return head;
}

void AppendOptions(std::string& out, const std::vector<OptionSpec>& options) {
  std::size_t width = 0;
  for (const auto& o : options) width = std::max(width, OptionLine(o).size());
  for (const auto& o : options) {
    const std::string head = OptionLine(o);
    out += "  " + head + std::string(width - head.size() + 2, ' ') + o.Help + "\n";
  }
}

}  // namespace

std::string Quoted(std::string_view word) {
  static const char* const kHex = "0123456789abcdef";
  std::string out = "'";
  for (const char c : word) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "'";
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  return Parse(args);
}

std::vector<std::string_view> CommandNames() {
  std::vector<std::string_view> names;
  for (const auto& c : Commands()) names.push_back(c.Name);
  return names;
}

std::string HelpText(std::string_view topic) {
  std::string out;
  if (const CommandSpec* c = topic.empty() ? nullptr : FindCommand(topic)) {
    out += "Usage: idehost " + c->Name + (c->Synopsis.empty() ? "" : " " + c->Synopsis) +
           " [OPTION...]\n\n" + c->Details + "\n\nOptions:\n";
    std::vector<OptionSpec> options = c->Options;
    options.insert(options.end(), CommonOptions().begin(), CommonOptions().end());
    AppendOptions(out, options);
    return out;
  }
  out +=
      "Usage: idehost [COMMAND] [OPTION...] [ARGUMENT...]\n\n"
      "Plays the IDE for the design packages of this build, headlessly: loads them as the\n"
      "IDE does, runs their registration and drives what they registered.\n\n"
      "Commands:\n";
  std::size_t width = 0;
  for (const auto& c : Commands()) width = std::max(width, c.Name.size() + 1 + c.Synopsis.size());
  for (const auto& c : Commands()) {
    const std::string head = c.Name + (c.Synopsis.empty() ? "" : " " + c.Synopsis);
    out += "  " + head + std::string(width - head.size() + 2, ' ') + c.Summary + "\n";
  }
  out += "\nOptions of every command:\n";
  AppendOptions(out, CommonOptions());
  out +=
      "\nExit status: 0 success, 1 failure, 2 usage error.\n"
      "'idehost help COMMAND' shows a command's options.\n";
  return out;
}

}  // namespace host::cli
