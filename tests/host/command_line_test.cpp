// The command line's parse step on its own: which command value a line becomes, without
// running anything. What the program then prints is cli_test's.
#include "cli/command_line.h"
#include "session/gestures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

namespace {

using namespace host::cli;

// Flattens a parse result into one line of text, so a table row can state the whole outcome as a
// string and a mismatch shows every field at once. The texts in the table below follow this format
// to the letter; a change to a label or a blank here changes the expected text of the rows that
// use it.
std::string Describe(const ParseResult& parsed) {
  std::ostringstream out;
  // A result holds either a usage error or a command. The error is handled first and returns,
  // because the std::get below throws when the variant holds no Command.
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    // The error has a JSON flag of its own, since no Command exists to carry it: "report --json x"
    // reads "usage error (json): ...".
    out << "usage error" << (usage->Json ? " (json)" : "") << ": " << usage->Message;
    return out.str();
  }
  const Command& c = std::get<Command>(parsed);
  out << (c.Json ? "json " : "");
  // Quotes keep an option that was not given apart from one given as the word none or as an empty
  // text: none, 'none' and ''.
  auto opt = [](const std::optional<std::string>& v) { return v ? "'" + *v + "'" : "none"; };
  if (const auto* load = std::get_if<LoadCommand>(&c.What)) {
    out << "load trace=" << load->Trace << " noGroup=" << load->Session.NoProjectGroup;
    // Each package gets its own brackets, so the row shows where one word ends: "./a.so --trace
    // b.so" gives " [./a.so] [b.so]", with the option between them taken out.
    for (const auto& p : load->Packages) out << " [" << p << "]";
  } else if (const auto* report = std::get_if<ReportCommand>(&c.What)) {
    out << "report language=" << report->Language << " personality=" << opt(report->Personality)
        << " noGroup=" << report->Session.NoProjectGroup;
  } else if (const auto* made = std::get_if<NewCommand>(&c.What)) {
    // The wizard is bracketed because its name may hold blanks, as in "My Wizard". Personality and
    // project are printed bare: they have values even when not given (delphi and "."), while unit
    // and form may be absent.
    out << "new [" << made->Wizard << "] personality=" << made->Personality
        << " project=" << made->Project << " unit=" << opt(made->Unit)
        << " form=" << opt(made->Form);
  } else if (const auto* design = std::get_if<DesignCommand>(&c.What)) {
    // Two fields tell three cases apart: no --save is save=0, --save alone is save=1 with
    // saveFile=none, and --save with a file also names it. A word after --save counts as its file
    // only once FORM has been read, so "--save Unit1.dfm" leaves Unit1.dfm as the form.
    out << "design [" << design->Form << "] script=" << opt(design->Script)
        << " save=" << design->Save << " saveFile=" << opt(design->SaveFile);
  } else if (const auto* serve = std::get_if<ServeCommand>(&c.What)) {
    // Port 0 is both the default and a value the parser accepts. 65536 and -1 end as usage errors
    // and don't reach this branch.
    out << "serve [" << serve->Form << "] host=" << serve->Host << " port=" << serve->Port
        << " noGroup=" << serve->Session.NoProjectGroup;
  } else if (const auto* help = std::get_if<HelpCommand>(&c.What)) {
    out << "help [" << help->Topic << "]";
  } else {
    // Reached by elimination, not by a check: a command kind added without a branch above would
    // read as "version" here.
    out << "version";
  }
  return out.str();
}

// One row of the table. Name becomes part of the test's name, so it must be unique and made of
// letters and digits. Args leaves out the program's name: an empty list is a bare call, which
// parses as load.
struct ParseCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Parsed;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Failures then show the row's name.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.Name;
}

class ParseStep : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseStep, TurnsTheWordsIntoOneCommandValue) {
  EXPECT_EQ(Describe(ParseCommandLine(GetParam().Args)), GetParam().Parsed);
}

// Several rows fix which rule wins: --version hides the unknown --bogus after it, -h hides the
// missing wizard, and after "--" even --help is a plain package.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseStep,
    testing::Values(
        ParseCase{"Nothing", {}, "load trace=0 noGroup=0"},
        ParseCase{"DesignWithAScript",
                  {"design", "Unit1.dfm", "--script", "-"},
                  "design [Unit1.dfm] script='-' save=0 saveFile=none"},
        ParseCase{"DesignSaveToTheFormFile",
                  {"design", "Unit1.dfm", "--save"},
                  "design [Unit1.dfm] script=none save=1 saveFile=none"},
        ParseCase{"DesignSaveElsewhere",
                  {"design", "Unit1.dfm", "--save", "Copy.dfm", "--json"},
                  "json design [Unit1.dfm] script=none save=1 saveFile='Copy.dfm'"},
        ParseCase{"DesignSaveBeforeTheFormTakesNoFile",
                  {"design", "--save", "Unit1.dfm"},
                  "design [Unit1.dfm] script=none save=1 saveFile=none"},
        ParseCase{"DesignSaveWithEquals",
                  {"design", "--save=Copy.dfm", "Unit1.dfm"},
                  "design [Unit1.dfm] script=none save=1 saveFile='Copy.dfm'"},
        ParseCase{"DesignSaveTwice",
                  {"design", "Unit1.dfm", "--save", "--save"},
                  "usage error: --save is given more than once"},
        ParseCase{"DesignWithoutAForm", {"design"}, "usage error: design needs FORM"},
        ParseCase{
            "Serve", {"serve", "Unit1.dfm"}, "serve [Unit1.dfm] host=127.0.0.1 port=0 noGroup=0"},
        ParseCase{"ServeOnAPortAndAddress",
                  {"serve", "--port", "8080", "Unit1.dfm", "--host=::1", "--no-project-group"},
                  "serve [Unit1.dfm] host=::1 port=8080 noGroup=1"},
        ParseCase{"ServeOnNoPort",
                  {"serve", "Unit1.dfm", "--port", "65536"},
                  "usage error: --port: '65536' is not a port (0 to 65535)"},
        ParseCase{"ServeOnAWordForAPort",
                  {"serve", "Unit1.dfm", "--port", "-1"},
                  "usage error: --port: '-1' is not a port (0 to 65535)"},
        ParseCase{"ServeOnNoAddress",
                  {"serve", "Unit1.dfm", "--host", ""},
                  "usage error: --host: the value is empty"},
        ParseCase{"ServeWithoutAForm", {"serve"}, "usage error: serve needs FORM"},
        ParseCase{"PackagesWithoutACommand",
                  {"./a.so", "--trace", "b.so"},
                  "load trace=1 noGroup=0 [./a.so] [b.so]"},
        ParseCase{"LoadNamed", {"load", "--no-project-group"}, "load trace=0 noGroup=1"},
        ParseCase{"AfterDashDashEveryWordIsAPackage",
                  {"--trace", "--", "report", "--json"},
                  "load trace=1 noGroup=0 [report] [--json]"},
        ParseCase{"OptionsBeforeTheCommand",
                  {"--json", "--language", "de", "report", "--personality=cbuilder"},
                  "json report language=de personality='cbuilder' noGroup=0"},
        ParseCase{"NewWithDefaults",
                  {"new", "W"},
                  "new [W] personality=delphi project=. unit=none form=none"},
        ParseCase{"NewWithEverything",
                  {"new", "--unit=Shop", "My Wizard", "--form", "ShopPanel", "--project", "out",
                   "--personality", "cbuilder"},
                  "new [My Wizard] personality=cbuilder project=out unit='Shop' form='ShopPanel'"},
        ParseCase{"AValueMayLookLikeAnOption",
                  {"new", "W", "--project", "--json"},
                  "json new [W] personality=delphi project=--json unit=none form=none"},
        ParseCase{"HelpWinsOverAMissingArgument", {"new", "-h"}, "help [new]"},
        ParseCase{"HelpOfACommand", {"help", "report"}, "help [report]"},
        ParseCase{"VersionWins", {"report", "--version", "--bogus"}, "version"},
        ParseCase{"VersionWithAValue", {"--version=json"}, "usage error: --version takes no value"},
        ParseCase{"FlagWithTrue", {"--json=true"}, "usage error: --json takes no value"},
        ParseCase{"DashDashHidesHelp", {"--", "--help"}, "load trace=0 noGroup=0 [--help]"},
        ParseCase{"UsageErrorKnowsJson",
                  {"report", "--json", "x"},
                  "usage error (json): report takes no arguments, not 'x'"},
        ParseCase{"OptionOfAnotherCommand",
                  {"new", "W", "--language", "de"},
                  "usage error: new does not take --language"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(HelpText, NamesEveryCommandAndEachCommandsOptions) {
  const std::string all = HelpText();
  for (const auto name : CommandNames()) {
    EXPECT_NE(all.find("\n  " + std::string(name)), std::string::npos) << name;
    const std::string own = HelpText(name);
    // rfind from position 0 can match only at the start, so the usage line must open the text.
    EXPECT_EQ(own.rfind("Usage: idehost " + std::string(name), 0), 0u) << own;
    EXPECT_NE(own.find("--json"), std::string::npos) << name;
  }
}

TEST(HelpText, TheDesignCommandListsEveryGestureWithItsHelpLine) {
  const std::string design = HelpText("design");
  const std::size_t list = design.find("\nGestures, one a line:\n");
  ASSERT_NE(list, std::string::npos) << design;
  for (const host::session::GestureSpec& g : host::session::Gestures()) {
    // The line break and indent tie the match to the start of a line; the blank after it keeps a
    // longer word from matching.
    const std::string usage = "\n  " + host::session::Usage(g) + " ";
    const std::size_t at = design.find(usage, list);
    // Must stop the test here: substr below throws when its start is npos.
    ASSERT_NE(at, std::string::npos) << usage;
    // The match begins with a line break, so the search for the line's end starts one past it;
    // from at itself it would find that same break and leave an empty line.
    const std::size_t end = design.find('\n', at + 1);
    EXPECT_NE(design.substr(at, end - at).find(g.Help), std::string::npos) << g.Verb;
  }
  EXPECT_NE(design.find("\n  undo  "), std::string::npos);
  EXPECT_EQ(HelpText("report").find("Gestures"), std::string::npos);
}

}  // namespace
