#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <memory>

#include "cli/personalities.h"
#include "resources/ide_strings.h"
#include "session/gestures.h"

namespace host::cli {

namespace {

// The help lists a command's own options first, then those of every command.
const std::string kOwnOptions = "Options";
const std::string kCommonOptions = "Options of every command";

// A command: what the help says of it and how its words are read. Declare puts the
// command's arguments and options on a CLI11 app, bound to the fields of the command's
// struct, which it places into the value; the app is then parsed and the value is the
// command. The arguments (positionals) give the synopsis: a required one "FORM", an
// optional one "[COMMAND]", a list "[PACKAGE...]".
struct CommandSpec {
  std::string_view Name;
  std::string_view Summary;  // one line for the command list
  std::string_view Details;  // the paragraph of the command's own help
  void (*Declare)(CLI::App& app, CommandValue& value);
};

std::string Join(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (const auto& s : items) out.append(out.empty() ? "" : separator).append(s);
  return out;
}

// ---------------------------------------------------------------------------------------
// What the commands' declarations are made of

// A flag: runs given when it is on the line. It is an option of no value rather than a
// CLI11 flag, which takes --flag=true as the flag and lets an exception of the standard
// library out of the parse for a value such as --version=json: given, its result is the
// empty default (expected(0, 0); expected(0) would make it flag-like, "true"), and a value
// given with --flag=VALUE is kept for OptionProblem to refuse.
void Flag(CLI::App& app, const std::string& name, const std::string& help,
          std::function<void()> given) {
  app.add_option(
         name,
         [given = std::move(given)](const CLI::results_t& results) {
           if (std::all_of(results.begin(), results.end(), [](const auto& r) { return r.empty(); }))
             given();
           return true;
         },
         help)
      ->expected(0, 0);
}

void Flag(CLI::App& app, const std::string& name, bool& field, const std::string& help) {
  Flag(app, name, help, [&field] { field = true; });
}

CLI::Option* Value(CLI::App& app, const std::string& name, std::string& field,
                   const std::string& value, const std::string& help) {
  return app.add_option(name, field, help)->type_name(value);
}

CLI::Option* Value(CLI::App& app, const std::string& name, std::optional<std::string>& field,
                   const std::string& value, const std::string& help) {
  return app
      .add_option_function<std::string>(
          name, [&field](const std::string& v) { field = v; }, help)
      ->type_name(value);
}

// The value must be a whole number from min to max: "'70000' is not a port (0 to 65535)".
CLI::Validator InRange(long long min, long long max, const std::string& what) {
  return CLI::Validator(
      [min, max, what](std::string& value) -> std::string {
        long long n = 0;
        const char* end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, n);
        if (error == std::errc() && stop == end && n >= min && n <= max) return {};
        return Quoted(value) + " is not " + what + " (" + std::to_string(min) + " to " +
               std::to_string(max) + ")";
      },
      "");
}

// A number, its range checked with InRange: CLI11 converts only a value the checks let
// through, and the checks word the message.
CLI::Option* Value(CLI::App& app, const std::string& name, int& field, const std::string& value,
                   const std::string& help, int min, int max, const std::string& what) {
  return app.add_option(name, field, help)->type_name(value)->check(InRange(min, max, what));
}

// The value must not be empty: "--host: the value is empty".
CLI::Option* NotEmpty(CLI::Option* option) {
  return option->check(CLI::Validator(
      [](std::string& value) { return value.empty() ? "the value is empty" : std::string(); }, ""));
}

// The value must be one of the choices, which the help shows instead of the value's name.
CLI::Option* OneOf(CLI::Option* option, const std::vector<std::string>& choices) {
  return option->type_name(Join(choices, "|"))
      ->check(CLI::Validator(
          [choices](std::string& value) -> std::string {
            if (std::find(choices.begin(), choices.end(), value) != choices.end()) return {};
            return Quoted(value) + " is not one of " + Join(choices, ", ");
          },
          ""));
}

std::vector<std::string> PersonalityChoices() {
  std::vector<std::string> names;
  for (const auto& p : Personalities()) names.emplace_back(p.Name);
  return names;
}

void Session(CLI::App& app, SessionOptions& session) {
  Flag(app, "--no-project-group", session.NoProjectGroup,
       "start with no project group open (a fresh IDE has one)");
}

// The options every command takes. CLI11 runs the callbacks of the options given once the
// whole line is read, these first, and checks missing and left-over words after them: so
// help and version win over those and over the values of the other options.
void CommonOptions(CLI::App& app) {
  app.set_help_flag();  // the help is the project's own text, a command, not CLI11's output
  // Given twice, a value is refused after the parse (OptionProblem), a flag is the flag.
  app.option_defaults()
      ->group(kCommonOptions)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Whether --json is on is read from the words (JsonAsked): a usage error knows it too.
  Flag(app, "--json", "print JSON (schema idehost/2) instead of text, errors included", [] {});
  Flag(app, "-h,--help", "show the help (of the command named) and exit",
       [] { throw CLI::CallForHelp(); });
  Flag(app, "--version", "show the version and exit", [] { throw CLI::CallForVersion(); });
  app.option_defaults()->group(kOwnOptions);
}

// ---------------------------------------------------------------------------------------
// The commands

void DeclareLoad(CLI::App& app, CommandValue& value) {
  auto& c = value.emplace<LoadCommand>();
  Flag(app, "--trace", c.Trace, "print every unit initialization and finalization as it runs");
  Session(app, c.Session);
  app.add_option("PACKAGE", c.Packages, "a package file");
}

void DeclareReport(CLI::App& app, CommandValue& value) {
  auto& c = value.emplace<ReportCommand>();
  OneOf(Value(app, "--language", c.Language, "LANG", "the language of the IDE's resources"),
        host::IdeStrings::Languages());
  OneOf(Value(app, "--personality", c.Personality, "NAME",
              "only the gallery and wizards of this personality"),
        PersonalityChoices());
  Value(app, "--pictures", c.Pictures, "DIR",
        "also write the palette pages, palette bitmaps and wizard glyphs as PNG files into DIR");
  Session(app, c.Session);
}

void DeclareNew(CLI::App& app, CommandValue& value) {
  auto& c = value.emplace<NewCommand>();
  app.add_option("WIZARD", c.Wizard, "the wizard's identifier or name")->required();
  OneOf(Value(app, "--personality", c.Personality, "NAME",
              "the personality of the session (default: delphi)"),
        PersonalityChoices());
  Value(app, "--project", c.Project, "DIR", "the project folder (default: the current one)");
  Value(app, "--unit", c.Unit, "NAME", "the new unit's name (default: the next free UnitN)");
  Value(app, "--form", c.Form, "NAME", "the new form's name (default: the next free FormN)");
  Session(app, c.Session);
}

void DeclareDesign(CLI::App& app, CommandValue& value) {
  auto& c = value.emplace<DesignCommand>();
  // Required: an optional value before it (--save FORM) leaves the word to it.
  app.add_option("FORM", c.Form, "the form file")->required();
  Value(app, "--script", c.Script, "FILE",
        "run the gestures of FILE, one a line (- for the standard input)");
  app.add_option_function<std::string>(
         "--save",
         [&c](const std::string& file) {
           c.Save = true;
           if (!file.empty()) c.SaveFile = file;
         },
         "when every gesture ran, write the form file (or FILE)")
      ->type_name("FILE")
      ->expected(0, 1);
  Value(app, "--pictures", c.Pictures, "DIR",
        "after every step, write a picture of each window into DIR");
  Session(app, c.Session);
}

void DeclareServe(CLI::App& app, CommandValue& value) {
  auto& c = value.emplace<ServeCommand>();
  app.add_option("FORM", c.Form, "the form file")->required();
  Value(app, "--port", c.Port, "N", "the port to listen on (default: a free one)", 0, 65535,
        "a port");
  NotEmpty(
      Value(app, "--host", c.Host, "ADDRESS", "the address to listen on (default: 127.0.0.1)"));
  Session(app, c.Session);
}

void DeclareHelp(CLI::App& app, CommandValue& value) {
  auto& c = value.emplace<HelpCommand>();
  app.add_option("COMMAND", c.Topic, "a command's name");
  app.callback([&c] {
    const auto names = CommandNames();
    if (!c.Topic.empty() && std::find(names.begin(), names.end(), c.Topic) == names.end())
      throw CLI::ValidationError("help: unknown command " + Quoted(c.Topic));
  });
}

// The commands in the order the help lists them; the first is the one of a line that
// names none.
const std::vector<CommandSpec>& Commands() {
  static const std::vector<CommandSpec> commands = {
      {"load", "load packages, list what loaded, unload (the command when none is named)",
       "Loads the package files in order (default: the two design packages of this build),\n"
       "runs their unit initializations and Register as the IDE does, lists each package's\n"
       "file, description, requires and units in initialization order, then unloads them,\n"
       "the last loaded first. `idehost PACKAGE...` is the same.",
       DeclareLoad},
      {"report", "load both design packages and print everything the IDE holds from them",
       "Loads both design packages and prints what the IDE holds from them: packages,\n"
       "palette, property and component editors, custom modules, wizards, the New Items\n"
       "gallery and the property categories.",
       DeclareReport},
      {"new", "run a New Items wizard and write the new module's files",
       "Runs the New Items wizard WIZARD (its identifier or name) and writes the new\n"
       "module's files into the project folder. A file is never replaced; a name that is\n"
       "taken or cannot compile is refused before anything is written.",
       DeclareNew},
      {"design", "open a form file in a designer and run gestures from a script or a prompt",
       "Opens the form file FORM in a form designer with both design packages loaded and\n"
       "runs gestures, one a line: from the script FILE (- for the standard input), or\n"
       "typed at a prompt when no script is given on a terminal. Each step prints what it\n"
       "changed. A gesture that cannot run stops the script with exit code 1 and nothing\n"
       "is saved. The form file is written only by the gesture save or by --save, which\n"
       "writes it (or FILE) atomically once every gesture ran.",
       DeclareDesign},
      {"serve", "open a form file in a designer and serve it as a web page on this machine",
       "Opens the form file FORM in a form designer with both design packages loaded and\n"
       "serves it as a web page: prints its address with a random token and serves until\n"
       "interrupted (Ctrl+C). It listens on 127.0.0.1 unless --host says otherwise; every\n"
       "request needs the token. The only file it writes is FORM, when the page saves.",
       DeclareServe},
      {"help", "show this help, or a command's", "Shows the help of the program, or of COMMAND.",
       DeclareHelp},
  };
  return commands;
}

const CommandSpec* FindCommand(std::string_view name) {
  for (const auto& c : Commands())
    if (c.Name == name) return &c;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// The parse step around CLI11

// The app that reads a command's words into value.
std::unique_ptr<CLI::App> MakeApp(const CommandSpec& command, CommandValue& value) {
  auto app = std::make_unique<CLI::App>(std::string(command.Details),
                                        "idehost " + std::string(command.Name));
  CommonOptions(*app);
  command.Declare(*app, value);
  return app;
}

std::vector<const CLI::Option*> Arguments(const CLI::App& app) {
  return app.get_options([](const CLI::Option* o) { return o->get_positional(); });
}

std::vector<const CLI::Option*> Options(const CLI::App& app, const std::string& group) {
  return app.get_options(
      [&group](const CLI::Option* o) { return !o->get_positional() && o->get_group() == group; });
}

// "WIZARD", "[PACKAGE...]", "[COMMAND]"; empty for a command without arguments.
std::string Synopsis(const CLI::App& app) {
  std::string out;
  for (const CLI::Option* a : Arguments(app)) {
    std::string word = a->get_name(true);
    if (a->get_items_expected_max() > 1) word += "...";
    if (!a->get_required()) word = "[" + word + "]";
    out.append(out.empty() ? "" : " ").append(word);
  }
  return out;
}

bool IsOptionWord(std::string_view word) {
  return word.size() > 1 && word[0] == '-';
}

std::string_view OptionName(std::string_view word) {
  return word.substr(0, word.find('='));
}

// The option of that name in any command (how its value is written is the same in all).
// The apps are made once, and only asked about their options.
const CLI::Option* FindAnyOption(std::string_view name) {
  static const auto apps = [] {
    std::vector<std::pair<std::unique_ptr<CLI::App>, std::unique_ptr<CommandValue>>> made;
    for (const auto& c : Commands()) {
      auto value = std::make_unique<CommandValue>();
      auto app = MakeApp(c, *value);
      made.emplace_back(std::move(app), std::move(value));
    }
    return made;
  }();
  for (const auto& [app, value] : apps)
    if (const CLI::Option* o = app->get_option_no_throw(std::string(name))) return o;
  return nullptr;
}

// The word the command comes from: the first word that is no option, no option's value
// and not after "--"; none when there is no such word.
std::optional<std::size_t> CommandWord(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") return std::nullopt;
    if (!IsOptionWord(a)) return i;
    const CLI::Option* o = FindAnyOption(OptionName(a));
    if (o && o->get_items_expected_min() > 0 && a.find('=') == std::string::npos) ++i;
  }
  return std::nullopt;
}

bool JsonAsked(const std::vector<std::string>& args) {
  for (const auto& a : args) {
    if (a == "--") return false;
    if (a == "--json") return true;
  }
  return false;
}

// A word CLI11 left over: an option the command does not take, or an argument too many.
std::string LeftOver(const CLI::App& app, std::string_view command) {
  bool afterDashDash = false;
  for (const std::string& word : app.remaining()) {
    if (word == "--" && !afterDashDash) {  // the end of the options, kept in the list
      afterDashDash = true;
      continue;
    }
    if (!afterDashDash && IsOptionWord(word)) {
      const std::string name(OptionName(word));
      if (FindAnyOption(name)) return std::string(command) + " does not take " + name;
      return "unknown option " + Quoted(name);
    }
    const std::string synopsis = Synopsis(app);
    if (synopsis.empty()) return std::string(command) + " takes no arguments, not " + Quoted(word);
    return std::string(command) + " takes " + synopsis + ", not also " + Quoted(word);
  }
  return std::string(command) + ": the command line cannot be read";
}

// CLI11's reason to refuse the line, in the words of idehost's messages.
std::string Refusal(const CLI::ParseError& error, const CLI::App& app, std::string_view command,
                    const std::vector<std::string>& words) {
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) return LeftOver(app, command);
  // CLI11 checks for missing arguments before left-over words; a word the command does
  // not take tells more (--bogus instead of FORM).
  if (dynamic_cast<const CLI::RequiredError*>(&error))
    return app.remaining_size() > 0 ? LeftOver(app, command)
                                    : std::string(command) + " needs " + Synopsis(app);
  // Our validators and callbacks word their messages: "--language: 'xx' is not one of ...".
  if (dynamic_cast<const CLI::ValidationError*>(&error)) return error.what();
  // A value that is not there: CLI11 ran out of words, so the option was the last one.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && !words.empty())
    if (const CLI::Option* o = app.get_option_no_throw(std::string(OptionName(words.back())));
        o && o->get_items_expected_min() > 0)
      return o->get_name() + " needs a value (" + o->get_type_name() + ")";
  return std::string(command) + ": the command line cannot be read (" + error.get_name() + ")";
}

// What CLI11 lets through and idehost does not: a value given to a flag (--flag=VALUE)
// and an option's value given twice.
std::optional<std::string> OptionProblem(const CLI::App& app) {
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_positional()) continue;
    if (o->get_items_expected_max() == 0) {
      for (const std::string& r : o->results())
        if (!r.empty()) return o->get_name() + " takes no value";
    } else if (o->count() > 1) {
      return o->get_name() + " is given more than once";
    }
  }
  return std::nullopt;
}

std::string OptionLine(const CLI::Option& o) {
  std::string head;
  for (const auto& s : o.get_snames()) head.append("-").append(s).append(", ");
  head += o.get_name();
  if (o.get_items_expected_max() > 0)
    head +=
        o.get_items_expected_min() == 0 ? " [" + o.get_type_name() + "]" : " " + o.get_type_name();
  return head;
}

void AppendOptions(std::string& out, const std::vector<const CLI::Option*>& options) {
  std::size_t width = 0;
  for (const CLI::Option* o : options) width = std::max(width, OptionLine(*o).size());
  for (const CLI::Option* o : options) {
    const std::string head = OptionLine(*o);
    out += "  " + head + std::string(width - head.size() + 2, ' ') + o->get_description() + "\n";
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
  const bool json = JsonAsked(args);
  auto usage = [json](std::string message) { return UsageError{std::move(message), json}; };

  // The command named picks the app that reads the other words, wherever they are.
  const CommandSpec* command = &Commands().front();
  std::vector<std::string> words = args;
  bool named = false;
  if (const std::optional<std::size_t> at = CommandWord(args)) {
    const std::string& word = args[*at];
    if (const CommandSpec* c = FindCommand(word)) {
      command = c;
      named = true;
      words.erase(words.begin() + static_cast<std::ptrdiff_t>(*at));
    } else if (word.find_first_of("/.") == std::string::npos) {
      return usage("unknown command " + Quoted(word));
    }
  }

  CommandValue value;
  const auto app = MakeApp(*command, value);
  try {
    app->parse(std::vector<std::string>(words.rbegin(), words.rend()));  // CLI11 pops the back
  } catch (const CLI::CallForHelp&) {
    return Command{json, HelpCommand{named ? std::string(command->Name) : std::string()}};
  } catch (const CLI::CallForVersion&) {
    return Command{json, VersionCommand{}};
  } catch (const CLI::ParseError& e) {
    return usage(Refusal(e, *app, command->Name, words));
  }
  if (auto problem = OptionProblem(*app)) return usage(*problem);
  return Command{json, std::move(value)};
}

std::vector<std::string_view> CommandNames() {
  std::vector<std::string_view> names;
  for (const auto& c : Commands()) names.push_back(c.Name);
  return names;
}

std::string HelpText(std::string_view topic) {
  std::string out;
  CommandValue scratch;
  if (const CommandSpec* c = topic.empty() ? nullptr : FindCommand(topic)) {
    const auto app = MakeApp(*c, scratch);
    const std::string synopsis = Synopsis(*app);
    out += "Usage: idehost " + std::string(c->Name) + (synopsis.empty() ? "" : " " + synopsis) +
           " [OPTION...]\n\n" + std::string(c->Details) + "\n\nOptions:\n";
    std::vector<const CLI::Option*> options = Options(*app, kOwnOptions);
    const auto common = Options(*app, kCommonOptions);
    options.insert(options.end(), common.begin(), common.end());
    AppendOptions(out, options);
    if (c->Name == "design") {
      // The session's one table of gestures, as a script or the prompt writes them.
      out += "\nGestures, one a line:\n";
      std::size_t width = 0;
      for (const session::GestureSpec& g : session::Gestures())
        width = std::max(width, session::Usage(g).size());
      for (const session::GestureSpec& g : session::Gestures()) {
        const std::string usage = session::Usage(g);
        out += "  " + usage + std::string(width - usage.size() + 2, ' ') + g.Help + "\n";
      }
    }
    return out;
  }
  out +=
      "Usage: idehost [COMMAND] [OPTION...] [ARGUMENT...]\n\n"
      "Plays the IDE for the design packages of this build, headlessly: loads them as the\n"
      "IDE does, runs their registration and drives what they registered.\n\n"
      "Commands:\n";
  std::vector<std::pair<std::string, std::string_view>> lines;
  std::size_t width = 0;
  for (const auto& c : Commands()) {
    const std::string synopsis = Synopsis(*MakeApp(c, scratch));
    lines.emplace_back(std::string(c.Name) + (synopsis.empty() ? "" : " " + synopsis), c.Summary);
    width = std::max(width, lines.back().first.size());
  }
  for (const auto& [head, summary] : lines)
    out += "  " + head + std::string(width - head.size() + 2, ' ') + std::string(summary) + "\n";
  out += "\nOptions of every command:\n";
  AppendOptions(out, Options(*MakeApp(Commands().front(), scratch), kCommonOptions));
  out +=
      "\nExit status: 0 success, 1 failure, 2 usage error.\n"
      "'idehost help COMMAND' shows a command's options.\n";
  return out;
}

}  // namespace host::cli
