// The idehost command as people use it: the report of everything the IDE holds from the
// packages, and `new` writing a task-panel form into a project folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>

#include "support/command.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

const fs::path kBin = IDE_BIN_DIR;
const fs::path kFixtures = fs::path(IDE_SOURCE_DIR) / "tests/host/fixtures";

using test_support::CommandRun;
using test_support::Idehost;
using test_support::ShellQuote;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> Files(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  return out;
}

class ProjectFolder : public testing::Test {
 protected:
  void SetUp() override {
    Dir =
        fs::temp_directory_path() / ("idehost-project-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

TEST(Report, ListsEverythingThePackagesRegistered) {
  const CommandRun r = Idehost({"report", "--json"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  const json doc = json::parse(r.Out);

  ASSERT_EQ(doc["palette"].size(), 1u);
  EXPECT_EQ(doc["palette"][0]["page"], "CorVantis");
  std::vector<std::string> classes, bitmaps;
  for (const auto& c : doc["palette"][0]["components"]) {
    classes.push_back(c["class"]);
    bitmaps.push_back(c["bitmap"]);
    EXPECT_EQ(c["bitmapBytes"], 1640);
  }
  EXPECT_THAT(classes, ElementsAre("TLumoListview", "TLumoTaskBand", "TLumoScrollButton",
                                   "TLumoTaskPanelBand"));
  EXPECT_THAT(bitmaps, ElementsAre("TLUMOLISTVIEW", "TLUMOTASKBAND", "TLUMOSCROLLBUTTON",
                                   "TLUMOTASKPANELBAND"));

  std::vector<std::string> editors;
  for (const auto& e : doc["propertyEditors"])
    editors.push_back(e["propertyType"].get<std::string>() + " " +
                      e["componentClass"].get<std::string>() + " " +
                      e["propertyName"].get<std::string>() + " " + e["editor"].get<std::string>());
  EXPECT_THAT(editors,
              ElementsAre("TLumoCollection (any) (any) TLumoCollectionEditor",
                          "TCommonImageIndexInteger (any) (any) TCommonImageIndexProperty"));

  std::vector<std::string> componentEditors;
  for (const auto& e : doc["componentEditors"])
    componentEditors.push_back(e["componentClass"].get<std::string>() + " " +
                               e["editor"].get<std::string>());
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
  for (const json& w : {delphi, builder}) {
    EXPECT_EQ(w["author"], "Corvantis");
    EXPECT_EQ(w["comment"], "Creates a task band panel for the LumoTaskPanelBand component");
    EXPECT_EQ(w["state"], "[]");
    EXPECT_EQ(w["glyph"], "0");
    EXPECT_EQ(w["designer"], "dfm");
  }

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
  EXPECT_EQ(doc["propertyCategories"][11]["category"], "Input");
}

TEST(Report, TextReportNamesTheSameThingsAndTheLanguageChangesTheInputCategory) {
  const CommandRun r = Idehost({"report", "--language", "de"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  for (const char* text : {"page \"CorVantis\"", "TLumoTaskPanelBand  bitmap TLUMOTASKPANELBAND",
                           "corvantis.builder.lumolistview  \"LumoListview for C++ Builder\"",
                           "12. \"Eingabe\" on TCustomLumoListview: \"OnDblClick\"",
                           "personality: \"CPlusPlusBuilder.Personality\""})
    EXPECT_THAT(r.Out, HasSubstr(text));
}

TEST(Command, HelpAndVersion) {
  EXPECT_THAT(Idehost({"--help"}).Out, HasSubstr("report"));
  const CommandRun v = Idehost({"--version"});
  EXPECT_EQ(v.Status, 0);
  EXPECT_THAT(v.Out, HasSubstr("idehost 1.0.0"));
  EXPECT_NE(Idehost({"--no-such-option"}).Status, 0);
}

TEST_F(ProjectFolder, NewDelphiTaskPanelFormIsWrittenByteForByte) {
  const CommandRun r = Idehost({"new", "LumoListview TaskPanel", "--project", Dir.string()});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_THAT(Files(Dir), UnorderedElementsAre("Unit1.pas", "Unit1.dfm"));
  EXPECT_EQ(ReadFile(Dir / "Unit1.pas"), ReadFile(kFixtures / "Unit1.pas"));
  EXPECT_THAT(ReadFile(Dir / "Unit1.dfm"), HasSubstr("object Form1: TForm1\r\n"));

  // The next run takes the next free names of the folder.
  ASSERT_EQ(Idehost({"new", "corvantis.lumo.delphi.task.form", "--project", Dir.string()}).Status,
            0);
  EXPECT_TRUE(fs::exists(Dir / "Unit2.pas"));
  EXPECT_THAT(ReadFile(Dir / "Unit2.pas"), HasSubstr("  Form2: TForm2;"));
}

TEST_F(ProjectFolder, NewWithGivenNames) {
  const CommandRun r = Idehost({"new", "LumoListview TaskPanel", "--project", Dir.string(),
                                "--unit", "Shop", "--form", "ShopPanel", "--json"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(json::parse(r.Out)["unit"], "Shop");
  EXPECT_EQ(ReadFile(Dir / "Shop.pas"), ReadFile(kFixtures / "Shop.pas"));
}

TEST_F(ProjectFolder, TheNewModuleBelongsToTheActiveProjectWhenThereIsOne) {
  const CommandRun withGroup =
      Idehost({"new", "LumoListview TaskPanel", "--project", Dir.string(), "--json"});
  ASSERT_EQ(withGroup.Status, 0) << withGroup.Err;
  EXPECT_EQ(json::parse(withGroup.Out)["owner"], "Project1.dproj");
  const CommandRun without = Idehost(
      {"new", "LumoListview TaskPanel", "--project", Dir.string(), "--no-project-group", "--json"});
  ASSERT_EQ(without.Status, 0) << without.Err;
  EXPECT_EQ(json::parse(without.Out)["owner"], "");
  EXPECT_EQ(json::parse(without.Out)["unit"], "Unit2");
}

TEST_F(ProjectFolder, NewBuilderTaskPanelFormIncludesTheLibraryHeader) {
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
  const char* Message;
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.Name;
}

class RefusedNew : public ProjectFolder, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedNew, SaysWhatAndWhyAndWritesNothing) {
  const auto& c = GetParam();
  std::ofstream(Dir / "Taken.pas") << "unit Taken;";
  std::vector<std::string> args = {"new"};
  for (const auto& a : c.Args) args.push_back(a == "DIR" ? Dir.string() : a);
  const CommandRun r = Idehost(args);
  EXPECT_EQ(r.Status, 1);
  EXPECT_THAT(r.Err, HasSubstr(c.Message));
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_THAT(Files(Dir), ElementsAre("Taken.pas"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedNew,
    testing::Values(
        RefusedCase{"UnknownWizard",
                    {"No Such Wizard", "--project", "DIR"},
                    "unknown wizard 'No Such Wizard'"},
        RefusedCase{"BadPersonality",
                    {"LumoListview TaskPanel", "--personality", "java", "--project", "DIR"},
                    "bad personality 'java': use delphi or cbuilder"},
        RefusedCase{"WizardOfTheOtherPersonality",
                    {"LumoListview TaskPanel", "--personality", "cbuilder", "--project", "DIR"},
                    "is not offered in the CPlusPlusBuilder.Personality personality"},
        RefusedCase{"NameNotAnIdentifier",
                    {"LumoListview TaskPanel", "--project", "DIR", "--unit", "../escape"},
                    "bad unit name '../escape'"},
        RefusedCase{"FormNameWithSlash",
                    {"LumoListview TaskPanel", "--project", "DIR", "--form", "a/b"},
                    "bad form name 'a/b'"},
        RefusedCase{"NameTaken",
                    {"LumoListview TaskPanel", "--project", "DIR", "--unit", "taken"},
                    "name 'taken' is taken"},
        RefusedCase{"SameUnitAndForm",
                    {"LumoListview TaskPanel", "--project", "DIR", "--unit", "A", "--form", "a"},
                    "cannot both be named"}),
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
    if (std::system(("chattr +i " + ShellQuote(Dir.string()) + " 2>/dev/null").c_str()) != 0)
      GTEST_SKIP() << "this file system cannot make the folder immutable";
  } else {
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const CommandRun r = Idehost({"new", "LumoListview TaskPanel", "--project", Dir.string()});
  if (root)
    EXPECT_EQ(std::system(("chattr -i " + ShellQuote(Dir.string())).c_str()), 0);
  else
    fs::permissions(Dir, fs::perms::owner_all);
  EXPECT_EQ(r.Status, 1);
  EXPECT_THAT(r.Err, HasSubstr("is not writable"));
  EXPECT_TRUE(fs::is_empty(Dir));
}

}  // namespace
