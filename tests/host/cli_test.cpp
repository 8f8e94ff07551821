// The idehost command as people use it: the report of everything the IDE holds from the
// packages, `new` writing a task-panel form into a project folder, and the conventions of
// the command line (usage errors, help, version, output failures).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "support/command.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test_support::ReadFile;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using testing::UnorderedElementsAre;

// IDE_BIN_DIR and IDE_SOURCE_DIR are macros that must be set on the compiler's command line as
// string literals. The paths are fixed into the test program when it is built, so it runs from any
// current folder but only with those trees in place.
const fs::path kBin = IDE_BIN_DIR;
const fs::path kFixtures = fs::path(IDE_SOURCE_DIR) / "tests/host/fixtures";

using test_support::CommandRun;
using test_support::Idehost;
using test_support::ShellQuote;

// Gives bare names, with a subfolder counted as one entry and its contents left out.
// directory_iterator promises no order, so a caller that expects several names must compare with
// UnorderedElementsAre; ElementsAre is right only for a single name. A folder that does not exist
// throws, which fails the test.
std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  return out;
}

// Runs `PREFIX idehost ARGS... SUFFIX` through the shell, for what Idehost cannot say:
// limits, time-outs and redirections. Returns the exit status and stderr.
CommandRun IdehostShell(const std::string& prefix, const std::vector<std::string>& args,
                        const std::string& suffix) {
  // The process id keeps test programs that run at the same time from writing into each other's
  // file. Within one process the calls follow one another and each removes its file before
  // returning.
  const fs::path err =
      fs::temp_directory_path() / ("idehost-shell-err-" + std::to_string(::getpid()));
  // Appended piece by piece: GCC 12 at -O3 warns (-Wrestrict) on a literal + a temporary.
  std::string cmd = prefix;
  // The prefix and the suffix go in unquoted because they are shell syntax. The program and its
  // arguments are quoted, so that a wizard name with a space such as "LumoListview TaskPanel"
  // stays one word.
  cmd.append(" ").append(ShellQuote((kBin / "idehost").string()));
  for (const auto& a : args) cmd.append(" ").append(ShellQuote(a));
  // The redirection of stderr belongs to the idehost command alone. After a prefix like "cd DIR
  // &&", a complaint of cd itself goes to the test's own stderr and not into the result.
  cmd.append(" ").append(suffix).append(" 2>").append(ShellQuote(err.string()));
  // The whole command is quoted a second time for an inner shell. The shell that std::system
  // starts takes off the outer quotes, the inner one takes off those of the single words, and
  // limits, traps or a changed folder end with it.
  std::string shell = "/bin/sh -c ";
  shell.append(ShellQuote(cmd));
  const int raw = std::system(shell.c_str());
  // A status of -1 means that the shell did not end by exiting, and so it can match no expected
  // exit code. The output stays empty because the suffix decides where stdout goes.
  CommandRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, "", ReadFile(err)};
  fs::remove(err);
  return r;
}

// Gives each test a folder of its own to run `new` in. TearDown also runs after a failed ASSERT,
// so a test that takes rights away from the folder must give them back itself or the removal can
// fail.
class ProjectFolder : public testing::Test {
 protected:
  // The tests compare the complete list of files and expect the first free name to be Unit1, so
  // the folder has to start out empty.
  void SetUp() override { Dir = test_support::FreshTestFolder("idehost-project"); }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

// ---------------------------------------------------------------------------------------
// report

TEST(Report, ListsEverythingThePackagesRegistered) {
  // Without --personality the report covers both personalities: the field is null, and the wizards
  // and gallery nodes of Delphi and C++Builder are both listed below.
  const CommandRun r = Idehost({"report", "--json"});
  // This stops the test instead of going on, because parsing the output of a failed run would
  // throw and hide the message in r.Err.
  ASSERT_EQ(r.Status, 0) << r.Err;
  const json doc = json::parse(r.Out);
  EXPECT_EQ(doc["schema"], "idehost/2");
  EXPECT_EQ(doc["kind"], "report");
  EXPECT_EQ(doc["personality"], nullptr);

  // The sizes are asserted before an element is used: on a const json document, operator[] with an
  // index past the end or a missing key is undefined behaviour and not a test failure.
  ASSERT_EQ(doc["palette"].size(), 1u);
  EXPECT_EQ(doc["palette"][0]["page"], "CorVantis");
  std::vector<std::string> classes, bitmaps;
  for (const auto& c : doc["palette"][0]["components"]) {
    classes.push_back(c["class"]);
    bitmaps.push_back(c["bitmap"]);
    EXPECT_EQ(c["bitmapBytes"], 1640);
    EXPECT_EQ(c["package"], "LumoListviewD10D");
  }
  // ElementsAre fixes the order as well as the names, so a change in the order in which the report
  // lists the components fails here.
  EXPECT_THAT(classes, ElementsAre("TLumoListview", "TLumoTaskBand", "TLumoScrollButton",
                                   "TLumoTaskPanelBand"));
  EXPECT_THAT(bitmaps, ElementsAre("TLUMOLISTVIEW", "TLUMOTASKBAND", "TLUMOSCROLLBUTTON",
                                   "TLUMOTASKPANELBAND"));

  // A registration for any class or any property says so with null, not a text.
  ASSERT_EQ(doc["propertyEditors"].size(), 2u);
  // The entry is compared as a whole object, so a key added to the property editors in the report
  // breaks this line, whereas the checks of the second entry look at two fields only.
  EXPECT_EQ(doc["propertyEditors"][0], json({{"propertyType", "TLumoCollection"},
                                             {"componentClass", nullptr},
                                             {"propertyName", nullptr},
                                             {"editor", "TLumoCollectionEditor"},
                                             {"package", "LumoListviewD10D"}}));
  EXPECT_EQ(doc["propertyEditors"][1]["propertyType"], "TCommonImageIndexInteger");
  EXPECT_EQ(doc["propertyEditors"][1]["editor"], "TCommonImageIndexProperty");

  std::vector<std::string> componentEditors;
  for (const auto& e : doc["componentEditors"])
    componentEditors.push_back(e["componentClass"].get<std::string>() + " " +
                               e["editor"].get<std::string>());
  // The order differs from the palette's: here TLumoTaskPanelBand comes before TLumoTaskBand.
  // Sorting one list like the other would break the test.
  EXPECT_THAT(componentEditors, ElementsAre("TLumoListview TLumoListviewEditor",
                                            "TLumoTaskPanelBand TLumoListviewEditor",
                                            "TLumoTaskBand TLumoListviewEditor"));

  ASSERT_EQ(doc["customModules"].size(), 1u);
  EXPECT_EQ(doc["customModules"][0]["formClass"], "TLumoTaskPanelForm");
  EXPECT_EQ(doc["customModules"][0]["module"], "TCustomModule");

  ASSERT_EQ(doc["wizards"].size(), 2u);
  const json delphi = doc["wizards"][0], builder = doc["wizards"][1];
  EXPECT_EQ(delphi["id"], "corvantis.lumo.delphi.task.form");
  EXPECT_EQ(delphi["name"], "LumoListview TaskPanel");
  EXPECT_EQ(delphi["page"], "New");
  EXPECT_EQ(delphi["galleryCategory"], "corvantis.delphi.lumolistview");
  EXPECT_EQ(delphi["personality"], "Delphi.Personality");
  EXPECT_EQ(builder["id"], "corvantis.lumo.builder.task.form");
  EXPECT_EQ(builder["name"], "LumoTaskPanel C++Builder Form");
  EXPECT_EQ(builder["page"], "");
  EXPECT_EQ(builder["galleryCategory"], "corvantis.builder.lumolistview");
  EXPECT_EQ(builder["personality"], "CPlusPlusBuilder.Personality");
  // The fields in which the two wizards agree. An empty state is an empty array while a missing
  // glyph is null, and readers of the JSON can rely on that difference.
  for (const json& w : {delphi, builder}) {
    EXPECT_EQ(w["author"], "Corvantis");
    EXPECT_EQ(w["comment"], "Creates a task band panel for the LumoTaskPanelBand component");
    EXPECT_EQ(w["state"], json::array());
    EXPECT_EQ(w["glyph"], nullptr);
    EXPECT_EQ(w["designer"], "dfm");
    EXPECT_EQ(w["package"], "LumoListviewD10D");
  }

  // The gallery is a tree written as a flat list, so each node is turned into "depth id name". A
  // node of depth 1 belongs under the node of depth 0 before it, which makes the order part of the
  // meaning.
  std::vector<std::string> gallery;
  for (const auto& n : doc["gallery"])
    gallery.push_back(std::to_string(n["depth"].get<int>()) + " " + n["id"].get<std::string>() +
                      " " + n["name"].get<std::string>());
  EXPECT_THAT(gallery,
              ElementsAre("0 Borland.Delphi.New Delphi New Items",
                          "1 corvantis.delphi.lumolistview LumoListview for Delphi",
                          "0 Borland.CBuilder.New C++Builder New Items",
                          "1 corvantis.builder.lumolistview LumoListview for C++ Builder"));
  EXPECT_EQ(doc["propertyCategories"].size(), 15u);
  // Index 11 counts from zero. The text report numbers the same category 12, and with --language
  // de it is called "Eingabe", as the next test checks.
  EXPECT_EQ(doc["propertyCategories"][11]["category"], "Input");
  EXPECT_EQ(doc["propertyCategories"][11]["filters"], json({"OnDblClick"}));
}

TEST(Report, TextReportNamesTheSameThingsAndTheLanguageChangesTheInputCategory) {
  const CommandRun r = Idehost({"report", "--language", "de"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  // These are fragments, looked for one by one, so neither their order nor the text between them
  // is checked. "(any).(any)" is how the text report shows the two nulls of a registration for any
  // class and any property.
  for (const char* text :
       {"page \"CorVantis\"", "TLumoTaskPanelBand  bitmap TLUMOTASKPANELBAND",
        "TLumoCollection on (any).(any): TLumoCollectionEditor",
        "corvantis.builder.lumolistview  \"LumoListview for C++ Builder\"",
        "12. \"Eingabe\" on TCustomLumoListview: \"OnDblClick\"",
        "    state: []\n    glyph: (none)\n", "personality: \"CPlusPlusBuilder.Personality\""})
    EXPECT_THAT(r.Out, HasSubstr(text));
}

struct PersonalityCase {
  // Serves both as the value given to --personality and as the name of the generated test, so it
  // must be unique in the table and hold only letters, digits or underscores.
  const char* Name;
  const char* Wizard;
  std::vector<std::string> Gallery;
};

// googletest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as the struct. Without it a failure would show the raw bytes of the case, with
// pointers that can change from run to run.
void PrintTo(const PersonalityCase& c, std::ostream* os) {
  *os << c.Name;
}

class ReportOfOnePersonality : public testing::TestWithParam<PersonalityCase> {};

TEST_P(ReportOfOnePersonality, ListsItsWizardsAndGalleryOnly) {
  const auto& c = GetParam();
  const CommandRun r = Idehost({"report", "--personality", c.Name, "--json"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const json doc = json::parse(r.Out);
  std::vector<std::string> wizards, gallery;
  for (const auto& w : doc["wizards"]) wizards.push_back(w["id"]);
  for (const auto& n : doc["gallery"]) gallery.push_back(n["id"]);
  // A list of one matcher also demands that there is exactly one wizard, so the other
  // personality's wizard showing up fails the test.
  EXPECT_THAT(wizards, ElementsAre(c.Wizard));
  EXPECT_EQ(gallery, c.Gallery);
  EXPECT_EQ(doc["palette"][0]["components"].size(), 4u);  // the rest is not filtered
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportOfOnePersonality,
    testing::Values(PersonalityCase{"delphi",
                                    "corvantis.lumo.delphi.task.form",
                                    {"Borland.Delphi.New", "corvantis.delphi.lumolistview"}},
                    PersonalityCase{"cbuilder",
                                    "corvantis.lumo.builder.task.form",
                                    {"Borland.CBuilder.New", "corvantis.builder.lumolistview"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------------------------------
// The command line's conventions

TEST(Command, HelpIsShownByEveryWayOfAskingAndExitsZero) {
  // This output is the reference for the other spellings. Its own text is checked here, and --help
  // and -h then only have to equal it.
  const CommandRun help = Idehost({"help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_THAT(help.Out, StartsWith("Usage: idehost [COMMAND]"));
  // The line break and two spaces tie the match to the start of an entry in the command list, and
  // the space after it keeps a longer word with the same beginning from matching.
  for (const char* command : {"load", "report", "new WIZARD", "help [COMMAND]"})
    EXPECT_THAT(help.Out, HasSubstr("\n  " + std::string(command) + " "));
  EXPECT_EQ(Idehost({"--help"}).Out, help.Out);
  EXPECT_EQ(Idehost({"-h"}).Out, help.Out);

  // A command's help wins over what else the line holds, even a missing argument.
  const CommandRun newHelp = Idehost({"help", "new"});
  EXPECT_EQ(newHelp.Status, 0);
  EXPECT_THAT(newHelp.Out, StartsWith("Usage: idehost new WIZARD [OPTION...]"));
  EXPECT_THAT(newHelp.Out, HasSubstr("--personality delphi|cbuilder"));
  EXPECT_EQ(Idehost({"new", "--help"}).Out, newHelp.Out);
  // This line has two mistakes that are refused elsewhere, no WIZARD and a reserved word as the
  // unit name, yet -h still gives the plain help.
  EXPECT_EQ(Idehost({"new", "--unit", "begin", "-h"}).Out, newHelp.Out);
  EXPECT_THAT(Idehost({"help", "report"}).Out, HasSubstr("--language en|de|fr"));
}

TEST(Command, VersionIsTheProjectsVersion) {
  const CommandRun v = Idehost({"--version"});
  EXPECT_EQ(v.Status, 0);
  // The version is joined to its neighbours by the compiler, which works only while
  // IDE_PROJECT_VERSION is a string literal.
  EXPECT_EQ(v.Out, "idehost " IDE_PROJECT_VERSION "\n");
  const json doc = json::parse(Idehost({"--version", "--json"}).Out);
  EXPECT_EQ(doc["version"], IDE_PROJECT_VERSION);
}

// One wrong command line. Each row is run twice, once for the text on stderr and once for the JSON
// document, and both must carry the same message.
struct UsageCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Message;  // the first line of stderr, after "idehost: "
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.Name;
}

class UsageErrors : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitTwoWithOneLineAndTheHint) {
  const auto& c = GetParam();
  const CommandRun r = Idehost(c.Args);
  EXPECT_EQ(r.Status, 2);
  // The whole of stderr is compared. An argument with a line break in it must therefore come out
  // escaped, or the message would take more than its one line.
  EXPECT_EQ(r.Err, "idehost: " + std::string(c.Message) + "\nTry 'idehost --help'.\n");
  EXPECT_EQ(r.Out, "");
}

TEST_P(UsageErrors, WithJsonTheErrorIsADocumentOnStdout) {
  const auto& c = GetParam();
  std::vector<std::string> args = c.Args;
  // --json goes in front because some rows depend on how they end: after {"new", "W", "--project"}
  // it would stand where the missing value belongs and could change the error.
  args.insert(args.begin(), "--json");
  const CommandRun r = Idehost(args);
  EXPECT_EQ(r.Status, 2);
  const json doc = json::parse(r.Out);
  // The document is compared whole: file and line must be present with null, not left out.
  EXPECT_EQ(doc, json({{"schema", "idehost/2"},
                       {"kind", "error"},
                       {"error", c.Message},
                       {"file", nullptr},
                       {"line", nullptr},
                       {"exitCode", 2}}));
}

// The rows show some rules beyond their names. With no command the line is read as `load`, so a
// lone --personality is reported as wrong for load. "--unit A" and "--unit=B" count as the same
// option given twice. In LineBreakInAWord the argument holds a real line break and the byte 1,
// while the message holds the visible characters \n and \x01. The names after the messages' quotes
// are the user's own spelling.
INSTANTIATE_TEST_SUITE_P(
    Table, UsageErrors,
    testing::Values(
        UsageCase{"UnknownCommand", {"reprot"}, "unknown command 'reprot'"},
        UsageCase{"LineBreakInAWord", {"fr\nob\x01"}, "unknown command 'fr\\nob\\x01'"},
        UsageCase{
            "UnknownOption", {"report", "--no-such-option"}, "unknown option '--no-such-option'"},
        UsageCase{"UnknownShortOption", {"-x"}, "unknown option '-x'"},
        UsageCase{"ArgumentReportDoesNotUse",
                  {"report", "/no/such.so"},
                  "report takes no arguments, not '/no/such.so'"},
        UsageCase{
            "TraceWhereNothingIsTraced", {"report", "--trace"}, "report does not take --trace"},
        UsageCase{"TraceOfNew", {"new", "W", "--trace"}, "new does not take --trace"},
        UsageCase{
            "PersonalityOfLoad", {"--personality", "delphi"}, "load does not take --personality"},
        UsageCase{"MissingWizard", {"new", "--project", "/tmp"}, "new needs WIZARD"},
        UsageCase{"SecondWizard", {"new", "A", "B"}, "new takes WIZARD, not also 'B'"},
        UsageCase{"MissingValue", {"new", "W", "--project"}, "--project needs a value (DIR)"},
        UsageCase{"ValueOfAFlag",
                  {"report", "--no-project-group=yes"},
                  "--no-project-group takes no value"},
        UsageCase{"ValueOutsideTheChoices",
                  {"new", "W", "--personality", "java"},
                  "--personality: 'java' is not one of delphi, cbuilder"},
        UsageCase{"UnknownLanguage",
                  {"report", "--language=xx"},
                  "--language: 'xx' is not one of en, de, fr"},
        UsageCase{"OptionTwice",
                  {"new", "W", "--unit", "A", "--unit=B"},
                  "--unit is given more than once"},
        UsageCase{"HelpOfNoCommand", {"help", "frob"}, "help: unknown command 'frob'"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Command, OptionsMayComeBeforeTheCommandAndDashDashEndsThem) {
  const CommandRun before = Idehost({"--json", "--language", "fr", "report"});
  ASSERT_EQ(before.Status, 0) << before.Err;
  EXPECT_EQ(json::parse(before.Out)["language"], "fr");
  // After "--" a word is a package file, even one that looks like a command or an option.
  const CommandRun dashed = Idehost({"--", "report"});
  // Status 1 and not 2: the command line itself was accepted, and the failure came from treating
  // "report" as a file. The test counts on the current folder having no loadable package of that
  // name.
  EXPECT_EQ(dashed.Status, 1);
  EXPECT_THAT(dashed.Err, StartsWith("idehost: report"));
}

TEST(Command, AFailureIsADocumentWithTheSameExitCode) {
  // With no command word, the path is taken as a package to load.
  const CommandRun r = Idehost({"--json", "/no/such/libX.so"});
  EXPECT_EQ(r.Status, 1);
  const json doc = json::parse(r.Out);
  EXPECT_EQ(doc["kind"], "error");
  EXPECT_EQ(doc["exitCode"], 1);
  EXPECT_THAT(doc["error"].get<std::string>(), HasSubstr("/no/such/libX.so"));
  // With --json the message still goes to stderr as well, and without the "Try 'idehost --help'"
  // line that usage errors add in text mode.
  EXPECT_EQ(r.Err, "idehost: " + doc["error"].get<std::string>() + "\n");
}

TEST(Command, AnOutputThatCannotBeWrittenIsAFailure) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The first list names its type so that the compiler can deduce the element type of the outer
  // braces; the bare lists after it cannot supply one.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"report"}, {"report", "--json"}, {"--help"}}) {
    // Each write to /dev/full fails with "no space left". Output this short may wait in a buffer
    // until the end, so the failure has to be noticed when the buffer is flushed too.
    const CommandRun r = IdehostShell("", args, ">/dev/full");
    EXPECT_EQ(r.Status, 1) << args[0];
    EXPECT_EQ(r.Err, "idehost: cannot write the output: No space left on device\n");
  }
}

// ---------------------------------------------------------------------------------------
// new

TEST_F(ProjectFolder, NewDelphiTaskPanelFormIsWrittenByteForByte) {
  const CommandRun r = Idehost({"new", "LumoListview TaskPanel", "--project", Dir.string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(Files(Dir), UnorderedElementsAre("Unit1.pas", "Unit1.dfm"));
  // Line ends count in this comparison, so an editor or a checkout that converts them in the
  // fixture makes the test fail.
  EXPECT_EQ(ReadFile(Dir / "Unit1.pas"), ReadFile(kFixtures / "Unit1.pas"));
  EXPECT_THAT(ReadFile(Dir / "Unit1.dfm"), HasSubstr("object Form1: TForm1\r\n"));

  // The next run takes the next free names of the folder.
  ASSERT_EQ(Idehost({"new", "corvantis.lumo.delphi.task.form", "--project", Dir.string()}).Status,
            0);
  // The second run picks the wizard by its id where the first used its display name; both must
  // lead to the same wizard. Unit1 and Form1 are in use by then, so the numbers move on to 2.
  EXPECT_TRUE(fs::exists(Dir / "Unit2.pas"));
  EXPECT_THAT(ReadFile(Dir / "Unit2.pas"), HasSubstr("  Form2: TForm2;"));
}

TEST_F(ProjectFolder, NewWithGivenNames) {
  const CommandRun r = Idehost({"new", "LumoListview TaskPanel", "--project", Dir.string(),
                                "--unit", "Shop", "--form", "ShopPanel", "--json"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const json doc = json::parse(r.Out);
  EXPECT_EQ(doc["kind"], "new");
  EXPECT_EQ(doc["unit"], "Shop");
  EXPECT_EQ(doc["form"], "ShopPanel");
  // Reported without the leading T, just as the form is: the class written into the source for it
  // is TLumoTaskPanelForm.
  EXPECT_EQ(doc["ancestor"], "LumoTaskPanelForm");
  EXPECT_EQ(ReadFile(Dir / "Shop.pas"), ReadFile(kFixtures / "Shop.pas"));
}

TEST_F(ProjectFolder, NewWritesIntoTheCurrentFolderByDefault) {
  // The cd happens in the shell that runs idehost, so the current folder of the test program stays
  // as it was for the tests after it.
  const CommandRun r = IdehostShell("cd " + ShellQuote(Dir.string()) + " &&",
                                    {"new", "LumoListview TaskPanel"}, ">/dev/null");
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(Files(Dir), UnorderedElementsAre("Unit1.pas", "Unit1.dfm"));
}

TEST_F(ProjectFolder, AMissingProjectFolderIsMadeAndRemovedAgainWhenNothingIsWritten) {
  // Only the last part of the path is missing here. When its parent is missing too, as in
  // NewIntoAMissingFolderIsRefused, the command refuses.
  const CommandRun made =
      Idehost({"new", "LumoListview TaskPanel", "--project", (Dir / "out").string()});
  ASSERT_EQ(made.Status, 0) << made.Err;
  EXPECT_THAT(Files(Dir / "out"), UnorderedElementsAre("Unit1.pas", "Unit1.dfm"));

  // Refused once the wizard ran: the folder made for it goes again.
  const CommandRun refused = Idehost(
      {"new", "LumoListview TaskPanel", "--project", (Dir / "no").string(), "--unit", "Forms"});
  EXPECT_EQ(refused.Status, 1);
  // "out" with its files must survive and "no" must be gone. One expected entry makes the order of
  // the listing irrelevant.
  EXPECT_THAT(Files(Dir), ElementsAre("out"));
}

TEST_F(ProjectFolder, TheNewModuleBelongsToTheActiveProjectWhenThereIsOne) {
  const CommandRun withGroup =
      Idehost({"new", "LumoListview TaskPanel", "--project", Dir.string(), "--json"});
  ASSERT_EQ(withGroup.Status, 0) << withGroup.Err;
  // Without further options there is an active project, and the module is reported as its own. The
  // project is a name in the report only: the other tests find no Project1.dproj in the folder.
  EXPECT_EQ(json::parse(withGroup.Out)["owner"], "Project1.dproj");
  const CommandRun without = Idehost(
      {"new", "LumoListview TaskPanel", "--project", Dir.string(), "--no-project-group", "--json"});
  ASSERT_EQ(without.Status, 0) << without.Err;
  EXPECT_EQ(json::parse(without.Out)["owner"], nullptr);
  // Both runs write into the same folder and the first one took Unit1, so the second gets Unit2
  // although it has no project.
  EXPECT_EQ(json::parse(without.Out)["unit"], "Unit2");
}

TEST_F(ProjectFolder, NewBuilderTaskPanelFormIncludesTheLibraryHeader) {
  // The personality has to be given: the default is delphi, where this wizard is refused as one of
  // the other personality.
  const CommandRun r = Idehost({"new", "LumoTaskPanel C++Builder Form", "--personality", "cbuilder",
                                "--project", Dir.string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(Files(Dir), UnorderedElementsAre("Unit1.cpp", "Unit1.h", "Unit1.dfm"));
  EXPECT_EQ(ReadFile(Dir / "Unit1.cpp"), ReadFile(kFixtures / "Unit1.cpp"));
  EXPECT_THAT(ReadFile(Dir / "Unit1.h"), HasSubstr("class TForm1 : public TLumoTaskPanelForm\r\n"));
}

struct RefusedCase {
  const char* Name;
  std::vector<std::string> Args;  // after "new"; DIR stands for the project folder
  // The text after "idehost: ". The first DIR in it is replaced by the folder's path, so the
  // letters must not turn up earlier for another reason.
  const char* Message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.Name;
}

// Uses WithParamInterface because TestWithParam derives from testing::Test itself, and together
// with ProjectFolder the class would then have that base twice.
class RefusedNew : public ProjectFolder, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedNew, SaysWhatAndWhyAndWritesNothing) {
  const auto& c = GetParam();
  // Taken.pas is there in every case. It is the clash that the NameTaken row needs, and for the
  // other rows it shows that existing files are left alone. The temporary stream closes at the end
  // of this statement, so the text is on disk before idehost starts.
  std::ofstream(Dir / "Taken.pas") << "unit Taken;";
  std::vector<std::string> args = {"new"};
  // An argument is replaced only when it is exactly "DIR"; in the message the letters are looked
  // for inside the text.
  for (const auto& a : c.Args) args.push_back(a == "DIR" ? Dir.string() : a);
  std::string message = c.Message;
  if (const auto at = message.find("DIR"); at != std::string::npos)
    message.replace(at, 3, Dir.string());
  const CommandRun r = Idehost(args);
  EXPECT_EQ(r.Status, 1);
  // These refusals end with status 1 and without the help hint, unlike usage errors, because the
  // command line was well formed.
  EXPECT_EQ(r.Err, "idehost: " + message + "\n");
  EXPECT_THAT(Files(Dir), ElementsAre("Taken.pas"));
}

// Names no personality, since delphi is the default. DIR stays a placeholder because the folder
// does not exist yet when the table is built.
const std::vector<std::string> kDelphi = {"LumoListview TaskPanel", "--project", "DIR"};
const std::vector<std::string> kBuilder = {"LumoTaskPanel C++Builder Form", "--personality",
                                           "cbuilder", "--project", "DIR"};

// Takes the base by value, so the shared constants are not changed. With(kDelphi, {"--unit",
// "new"}) gives five words: the wizard, --project, DIR, --unit and new.
std::vector<std::string> With(std::vector<std::string> base, std::vector<std::string> more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Several rows pin down that names are compared without regard to case: "taken" clashes with
// Taken.pas, "forms" with Forms, and unit "A" with form "a". Reserved words of either language are
// refused in both personalities, so "new" fails for Delphi and "type" for C++Builder. The units
// that a name may not repeat are those the new source uses, for example Windows for Delphi and vcl
// for C++Builder. The message quotes the name as it was typed.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedNew,
    testing::Values(
        RefusedCase{"UnknownWizard",
                    {"No Such Wizard", "--project", "DIR"},
                    "unknown wizard 'No Such Wizard' (the delphi personality offers "
                    "'LumoListview TaskPanel')"},
        RefusedCase{"UnknownWizardOfCppBuilder",
                    {"No Such Wizard", "--personality", "cbuilder", "--project", "DIR"},
                    "unknown wizard 'No Such Wizard' (the cbuilder personality offers "
                    "'LumoTaskPanel C++Builder Form')"},
        RefusedCase{"WizardOfTheOtherPersonality",
                    {"LumoListview TaskPanel", "--personality", "cbuilder", "--project", "DIR"},
                    "wizard 'LumoListview TaskPanel' is not offered in the "
                    "CPlusPlusBuilder.Personality personality; --personality delphi offers it"},
        RefusedCase{"WizardOfTheOtherPersonalityInAnyCase",
                    {"lumotaskpanel c++builder form", "--project", "DIR"},
                    "wizard 'lumotaskpanel c++builder form' is not offered in the "
                    "Delphi.Personality personality; --personality cbuilder offers it"},
        RefusedCase{"NameNotAnIdentifier", With(kDelphi, {"--unit", "../escape"}),
                    "bad unit name '../escape': it must be an identifier (a letter or _, then "
                    "letters, digits or _)"},
        RefusedCase{"FormNameWithSlash", With(kDelphi, {"--form", "a/b"}),
                    "bad form name 'a/b': it must be an identifier (a letter or _, then letters, "
                    "digits or _)"},
        RefusedCase{"NameWithALineBreak", With(kDelphi, {"--unit", "a\nb"}),
                    "bad unit name 'a\\nb': it must be an identifier (a letter or _, then "
                    "letters, digits or _)"},
        RefusedCase{"EmptyName", With(kDelphi, {"--unit", ""}),
                    "bad unit name '': it must be an identifier (a letter or _, then letters, "
                    "digits or _)"},
        RefusedCase{"ReservedInBoth", With(kDelphi, {"--unit", "class"}),
                    "bad unit name 'class': it is a reserved word of Delphi and C++"},
        RefusedCase{"ReservedInDelphiWhateverTheCase", With(kDelphi, {"--form", "BEGIN"}),
                    "bad form name 'BEGIN': it is a reserved word of Delphi"},
        RefusedCase{"ReservedInDelphi", With(kBuilder, {"--unit", "type"}),
                    "bad unit name 'type': it is a reserved word of Delphi"},
        RefusedCase{"ReservedInCpp", With(kDelphi, {"--unit", "new"}),
                    "bad unit name 'new': it is a reserved word of C++"},
        RefusedCase{"ReservedInCppBuilder", With(kBuilder, {"--form", "__published"}),
                    "bad form name '__published': it is a reserved word of C++"},
        RefusedCase{"UnitTheDelphiSourceUses", With(kDelphi, {"--unit", "forms"}),
                    "bad unit name 'forms': the new unit uses the unit Forms"},
        RefusedCase{"FormTheDelphiSourceUses", With(kDelphi, {"--form", "Windows"}),
                    "bad form name 'Windows': the new unit uses the unit Windows"},
        RefusedCase{"Ancestor", With(kDelphi, {"--unit", "LumoTaskPanelForm"}),
                    "bad unit name 'LumoTaskPanelForm': it is the name of the ancestor"},
        RefusedCase{"AncestorAsForm", With(kBuilder, {"--form", "lumotaskpanelform"}),
                    "bad form name 'lumotaskpanelform': it is the name of the ancestor"},
        RefusedCase{"UnitTheBuilderSourceIncludes", With(kBuilder, {"--unit", "vcl"}),
                    "bad unit name 'vcl': the new unit uses the unit vcl"},
        RefusedCase{"FormTheBuilderHeaderIncludes", With(kBuilder, {"--form", "Controls"}),
                    "bad form name 'Controls': the new unit uses the unit Controls"},
        RefusedCase{"NameTaken", With(kDelphi, {"--unit", "taken"}),
                    "name 'taken' is taken in DIR"},
        RefusedCase{"SameUnitAndForm", With(kDelphi, {"--unit", "A", "--form", "a"}),
                    "the unit and the form cannot both be named 'A'"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Command, NewIntoAMissingFolderIsRefused) {
  const CommandRun r = Idehost({"new", "LumoListview TaskPanel", "--project", "/no/such/folder"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "idehost: project folder /no/such/folder does not exist or is not a folder\n");
}

TEST_F(ProjectFolder, NewIntoAnUnwritableFolderIsRefused) {
  // Root writes into any folder whose permissions forbid it, but not into an immutable one.
  const bool root = ::geteuid() == 0;
  if (root) {
    // When chattr fails the test is skipped here, before anything was changed, so there is nothing
    // to undo.
    if (std::system(("chattr +i " + ShellQuote(Dir.string()) + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "this file system cannot make the folder immutable";
  } else {
    // Reading and entering stay allowed, so the folder can still be listed and only creating files
    // in it fails.
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const CommandRun r = Idehost({"new", "LumoListview TaskPanel", "--project", Dir.string()});
  // The folder is made writable again before the results are checked. Keep any ASSERT out of the
  // lines above, because leaving early would let TearDown meet a folder it may be unable to
  // remove.
  if (root)
    EXPECT_EQ(std::system(("chattr -i " + ShellQuote(Dir.string())).c_str()), 0);
  else
    fs::permissions(Dir, fs::perms::owner_all);
  EXPECT_EQ(r.Status, 1);
  EXPECT_THAT(r.Err, HasSubstr("is not writable"));
  EXPECT_TRUE(fs::is_empty(Dir));
}

// A write that fails half way removes what it created: here the file size limit makes
// the write fail after its first 512 bytes.
TEST_F(ProjectFolder, AFailedWriteLeavesNoFileBehind) {
  // Going over the limit normally kills the process with SIGXFSZ. The empty trap ignores the
  // signal, a started program inherits that, and the write returns "File too large" instead. The
  // limit holds for the stderr file too, so the error message must itself stay below 512 bytes.
  const CommandRun r =
      IdehostShell("trap '' XFSZ; ulimit -f 1;",
                   {"new", "LumoListview TaskPanel", "--project", Dir.string()}, ">/dev/null");
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "idehost: cannot write " + (Dir / "Unit1.pas").string() + ": File too large\n");
  // The check covers the half-written Unit1.pas and also a Unit1.dfm that might have been made
  // next to it.
  EXPECT_TRUE(fs::is_empty(Dir));
}

// The folder's form files are read for the forms they declare, but only the folder's own
// regular files, and only their first line: nothing else there can hang or flood it.
TEST_F(ProjectFolder, OnlyTheFoldersOwnRegularFormFilesAreRead) {
  // Opening a FIFO for reading waits until someone opens it for writing, which nobody does here,
  // so a scan that opened it would never return.
  ASSERT_EQ(::mkfifo((Dir / "Pipe.dfm").c_str(), 0644), 0);
  // /dev/zero never ends and holds no line break, so even reading "only the first line" through
  // this link would not stop.
  fs::create_symlink("/dev/zero", Dir / "Zero.dfm");
  // Lies beside the project folder and not in it, so TearDown does not remove it and the test has
  // to.
  const fs::path outside = Dir.string() + "-outside.dfm";
  std::ofstream(outside) << "object Outside: TOutside\r\nend\r\n";
  fs::create_symlink(outside, Dir / "Linked.dfm");
  // The declaration is followed by 1 << 20, that is 1048576, bytes without a line end. The name
  // must be found from the first line alone.
  std::ofstream(Dir / "Mine.dfm") << "object Declared: TDeclared\r\n" << std::string(1 << 20, 'x');

  const std::string timeout = "timeout 20";
  // Asking for the name that Mine.dfm declares proves that regular files are read, so the
  // acceptance of "Outside" below is not just the result of reading nothing.
  const CommandRun declared = IdehostShell(
      timeout, {"new", "LumoListview TaskPanel", "--project", Dir.string(), "--form", "Declared"},
      ">/dev/null");
  EXPECT_EQ(declared.Status, 1);  // 124 when it hangs on the FIFO
  EXPECT_EQ(declared.Err, "idehost: name 'Declared' is taken in " + Dir.string() + "\n");

  // The form the link outside declares is not the folder's.
  const CommandRun made = IdehostShell(
      timeout, {"new", "LumoListview TaskPanel", "--project", Dir.string(), "--form", "Outside"},
      ">/dev/null");
  // Removed only after the run, since a link to a missing file would prove nothing, but before the
  // checks, so that a failure leaves no file behind.
  fs::remove(outside);
  EXPECT_EQ(made.Status, 0) << made.Err;
  EXPECT_TRUE(fs::exists(Dir / "Unit1.pas"));
}

}  // namespace
