// Loading packages as the IDE does: what the real packages say of themselves, the unit
// counters across both packages, and every way a package file can be broken, in-process
// and through the idehost command.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ide.h"
#include "rtl/resources.h"
#include "support/command.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

const std::filesystem::path kBin = IDE_BIN_DIR;

// Uses the host's own rule for turning a package name into a file name, so the tests look for
// files exactly where the loader does.
std::filesystem::path Lib(std::string_view name) {
  return host::Ide::PackageFile(kBin, name);
}

// Copies the tail that starts at index from. The index must not exceed v.size(), which is why the
// unit tables are checked with ASSERT_GT before they are sliced.
std::vector<std::string> Slice(const std::vector<std::string>& v, std::size_t from) {
  return {v.begin() + static_cast<std::ptrdiff_t>(from), v.end()};
}

TEST(RealPackages, DescribeThemselvesAsBuilt) {
  host::Ide ide;
  ide.LoadDefaultPackages(kBin);
  const auto* common = ide.packages().Find("CVCommonLibD10D");
  const auto* lumo = ide.packages().Find("LumoListviewD10D");
  // Find gives a pointer that is read straight away below, so a missing package has to end the
  // test here.
  ASSERT_TRUE(common && lumo);

  EXPECT_EQ(common->Info.Description, "Corvantis Common Library RunTime Package");
  EXPECT_EQ(common->Info.Flags, "designonly");
  EXPECT_THAT(common->Info.Requires,
              ElementsAre("vclx100", "vclactnband100", "designide100", "vcl100", "rtl100"));
  EXPECT_THAT(common->Info.Contains, ElementsAre("CVCommonLibD10D", "CVCommonWizardTemplates",
                                                 "SysInit", "CVCommonWizardHelpers"));
  EXPECT_EQ(lumo->Info.Description, "CorVantis LumoListview Designtime Package");
  EXPECT_EQ(lumo->Info.Flags, "designonly");
  EXPECT_THAT(lumo->Info.Requires,
              ElementsAre("CVCommonLibD10D", "LumoListviewD10", "vclx100", "vclactnband100",
                          "designide100", "vcl100", "rtl100"));
  EXPECT_THAT(lumo->Info.Contains, ElementsAre("LumoListviewD10D", "LumoCollectionEditor",
                                               "SysInit", "LumoListviewReg"));

  // Both tables start with the platform's units, System then the package's own SysInit.
  const auto platformCount = PlatformUnits().size() + 1;
  for (const auto* p : {common, lumo}) {
    ASSERT_GT(p->Units.size(), platformCount);
    EXPECT_EQ(p->Units[0], "System");
    EXPECT_EQ(p->Units[1], "SysInit");
  }
  EXPECT_THAT(Slice(common->Units, platformCount),
              ElementsAre("CVCommonWizardTemplates", "CVCommonWizardHelpers", "CVCommonLibD10D"));
  const auto own = Slice(lumo->Units, platformCount);
  // The component library's units, then the wizard framework, then the package's own.
  const auto helpers = std::find(own.begin(), own.end(), "CVCommonWizardHelpers");
  ASSERT_NE(helpers, own.end());
  EXPECT_THAT(std::vector<std::string>(helpers, own.end()),
              ElementsAre("CVCommonWizardHelpers", "LumoCollectionEditor", "LumoListviewReg",
                          "LumoListviewD10D"));
  // The search stops at helpers and returns helpers when nothing is found, so this shows both that
  // LumoListview is in the table and that it comes before the wizard framework.
  EXPECT_NE(std::find(own.begin(), helpers, "LumoListview"), helpers);
  EXPECT_THAT(lumo->Registered, ElementsAre("LumoListviewReg"));
}

TEST(RealPackages, CarryVersionAndIconResources) {
  host::Ide ide;
  ide.LoadDefaultPackages(kBin);
  for (const char* name : host::Ide::kDefaultPackages) {
    const auto* p = ide.packages().Find(name);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Info.Version, "1.0.0.0") << name;
    // The version resource is read as key=value lines. Only the two version numbers may be filled
    // in; every other key must be present with an empty value or not at all. A line without '='
    // fails too: find gives npos, npos + 1 wraps to 0, and the whole line is then taken as the
    // value.
    std::istringstream version{std::string(ResourceText(p->Module, RT_VERSION, "1"))};
    for (std::string line; std::getline(version, line);) {
      const auto key = line.substr(0, line.find('='));
      const auto value = line.substr(line.find('=') + 1);
      if (key == "FileVersion" || key == "ProductVersion")
        EXPECT_EQ(value, "1.0.0.0");
      else
        EXPECT_EQ(value, "") << name << " " << key;
    }
    EXPECT_TRUE(FindResource(p->Module, RT_GROUP_ICON, "MAINICON")) << name;
  }
}

// One step of the unit trace: Init is true when the unit was initialized and false when it was
// finalized.
struct TraceLine {
  std::string Unit;
  bool Init;
};

TEST(UnitCounters, SharedUnitInitializesWithTheFirstPackageAndFinalizesWithTheLast) {
  // Declared outside the inner block because the trace callback still writes to it while the Ide
  // is being destroyed. The end of that block unloads both packages, and so produces the
  // finalization half of the trace.
  std::vector<TraceLine> trace;
  std::size_t commonLoaded = 0, lumoLoaded = 0, lumoUnloadStart = 0;
  {
    host::Ide ide;
    ide.packages().SetUnitTrace([&](std::string_view u, bool init) {
      trace.push_back({std::string(u), init});
    });
    ide.packages().Load(Lib("CVCommonLibD10D"));
    // The trace length after each load marks a boundary: entries below commonLoaded belong to the
    // first package's load, and those from there up to lumoLoaded to the second's.
    commonLoaded = trace.size();
    ide.packages().Load(Lib("LumoListviewD10D"));
    lumoLoaded = trace.size();
  }
  auto count = [&](std::string_view unit, bool init) {
    return std::count_if(trace.begin(), trace.end(),
                         [&](const TraceLine& t) { return t.Unit == unit && t.Init == init; });
  };
  EXPECT_EQ(count("CVCommonWizardHelpers", true), 1);
  EXPECT_EQ(count("CVCommonWizardHelpers", false), 1);
  // Index of the first matching entry, or trace.size() when there is none. A unit that was never
  // finalized therefore fails the EXPECT_LT checks below instead of passing unnoticed.
  auto at = [&](std::string_view unit, bool init) {
    return static_cast<std::size_t>(
        std::find_if(trace.begin(), trace.end(),
                     [&](const TraceLine& t) { return t.Unit == unit && t.Init == init; }) -
        trace.begin());
  };
  EXPECT_LT(at("CVCommonWizardHelpers", true), commonLoaded);
  lumoUnloadStart = at("LumoListviewD10D", false);
  const auto helpersDown = at("CVCommonWizardHelpers", false);
  // Same as at least lumoLoaded: if the loads left 40 entries, the first unload entry may sit at
  // index 40 but not at 39.
  EXPECT_GT(lumoUnloadStart, lumoLoaded - 1);
  // Every unit of LumoListviewD10D is finalized before the shared unit.
  for (const char* unit : {"LumoListviewD10D", "LumoListviewReg", "LumoCollectionEditor",
                           "LumoListview", "LumoTaskPanelForm"})
    EXPECT_LT(at(unit, false), helpersDown) << unit;
  // The platform's units run once for the whole session, too.
  EXPECT_EQ(count("System", true), 1);
  EXPECT_EQ(trace.back().Unit, "System");
  // Unloading really unmaps the libraries: nothing pins them in the process.
  for (const char* name : host::Ide::kDefaultPackages)
    EXPECT_EQ(dlopen(Lib(name).c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr) << name;
}

// The dynamic symbol table is the honest list of what a library exports.
std::string DefinedSymbols(const std::filesystem::path& lib) {
  const std::string cmd = "nm -D --defined-only -C '" + lib.string() + "'";
  test_support::CommandRun run = test_support::Shell(cmd);
  // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
  // function that returns a string.
  EXPECT_EQ(run.Status, 0) << cmd;
  return run.Out;
}

TEST(RealPackages, ExportTheLoaderEntryPointsAndTheirUnitsNames) {
  struct Expected {
    const char* Package;
    std::vector<std::string> Symbols;
  };
  // Each entry is a piece of an nm line: " T " marks an exported function and " D " exported data.
  // The leading space and the closing newline pin the whole name, while entries ending in "("
  // leave the parameters open. Initialize, Finalize and GetPackageInfoTable show no parentheses
  // because they have C linkage, which is what lets dlsym find them by their plain names.
  const std::vector<Expected> table = {
      {"CVCommonLibD10D",
       {" T Initialize\n", " T Finalize\n", " T GetPackageInfoTable\n",
        " T GetCurrentProjectGroup()\n", " T GetCurrentProject()\n", " T AddDelphiCategory(",
        " T AddBuilderCategory(", " T RemoveCategory(", " T IsDelphiPersonality()\n",
        " D DELPHI_USES_UNITS\n", " D BUIDLER_INCLUDE\n"}},
      {"LumoListviewD10D",
       {" T Initialize\n", " T Finalize\n", " T GetPackageInfoTable\n",
        " T LumoListviewReg::Register()\n"}},
  };
  for (const auto& e : table) {
    const std::string symbols = DefinedSymbols(Lib(e.Package));
    for (const auto& s : e.Symbols) EXPECT_THAT(symbols, HasSubstr(s)) << e.Package;
  }
  // Nothing of the packages' internals leaks out: the unit tables stay hidden.
  EXPECT_THAT(DefinedSymbols(Lib("CVCommonLibD10D")), testing::Not(HasSubstr("PackageUnitTable")));
}

// --- broken packages --------------------------------------------------------------------

struct BrokenCase {
  // Becomes the suffix of the gtest name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* Name;
  std::filesystem::path File;
  // The complete reason, compared for equality both with the exception's Reason() and inside the
  // command's error line.
  const char* Reason;
  // Makes gtest print the case's name instead of the raw bytes of the struct.
  friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.Name; }
};

constexpr const char* kTruncated =
    "not a package: the file ends before the library does (truncated)";

// Shared by the in-process test and the command line test, so a row added here is checked both
// ways. The files range from ones that cannot be opened as a library, through libraries that lack
// what a package must export or require, to packages whose initialization throws.
std::vector<BrokenCase> BrokenCases() {
  return {
      {"Missing", kBin / "libNoSuchFile.so", "no such file"},
      {"Folder", kBin, "not a file"},
      {"TextFile", Lib("NotAPackage"), "not a package: it is not a shared library"},
      {"CutInHeader", Lib("CutInHeader"), kTruncated},
      {"CutInProgramHeaders", Lib("CutInProgramHeaders"), kTruncated},
      {"CutAt3000", Lib("CutAt3000"), kTruncated},
      {"CutBeforeTheLastByte", Lib("CutBeforeTheLastByte"), kTruncated},
      {"OtherMachine", Lib("OtherMachine"),
       "not a package: it is a shared library of another machine"},
      {"ObjectFile", Lib("ObjectFile"), "not a package: it is not a shared library"},
      {"PlainLibrary", Lib("PlainLibrary"), "not a package: it carries no package information"},
      {"NoInfoTable", Lib("NoInfoTable"), "not a package: it exports no GetPackageInfoTable"},
      {"BorrowsInfoTable", Lib("BorrowsInfoTable"),
       "not a package: it exports no GetPackageInfoTable"},
      {"RequiresMissing", Lib("RequiresMissing"), "requires NoSuchPackage, which is not loaded"},
      {"RequiredDesignPackageNotLoaded", Lib("LumoListviewD10D"),
       "requires CVCommonLibD10D, which is not loaded"},
      {"RequiredRuntimeNotFound", Lib("NeedsMissingRuntime"),
       "requires MissingRuntime, which is not found"},
      {"InitThrows", Lib("InitThrows"), "initialization failed: the fixture unit refuses to start"},
      {"InitWithoutRollback", Lib("InitWithoutRollback"),
       "initialization failed: the second unit refuses to start"},
  };
}

// Empty because each test builds its own Ide. The parameterized tests run under the suite name
// Table/BrokenPackage, so the plain TESTs named BrokenPackage further down do not clash with this
// fixture.
class BrokenPackage : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenPackage, IsRefusedWithItsReasonAndLeavesNothingBehind) {
  const auto& c = GetParam();
  // The counts are taken before the Ide exists and compared while it is still alive, so neither
  // creating the Ide nor the refused load may leave a platform unit counted.
  std::vector<int> before;
  for (TUnit* u : PlatformUnits()) before.push_back(u->Count());
  std::vector<std::string> trace;
  host::Ide ide;
  ide.packages().SetUnitTrace(
      [&](std::string_view u, bool init) { trace.push_back((init ? "+" : "-") + std::string(u)); });
  try {
    ide.packages().Load(c.File);
    FAIL() << "loaded " << c.File;
  } catch (const host::PackageLoadError& e) {
    EXPECT_EQ(e.File(), c.File);
    EXPECT_EQ(e.Reason(), c.Reason);
    // The message must stay on one line, since the command prints a refusal as a single line.
    EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
  }
  EXPECT_TRUE(ide.packages().Packages().empty());
  std::vector<int> after;
  for (TUnit* u : PlatformUnits()) after.push_back(u->Count());
  EXPECT_EQ(after, before);
  // Whatever a failed initialization started was finalized again, in reverse.
  for (std::size_t i = 0; i < trace.size() / 2; ++i)
    EXPECT_EQ(trace[trace.size() - 1 - i], "-" + trace[i].substr(1));
  // A unit whose initialization throws is not reported as initialized, so it must not show up with
  // a plus.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "+FixtureFailing"), 0);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "+NoRollbackFailing"), 0);
  // The library itself is gone again.
  EXPECT_EQ(dlopen(c.File.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenPackage, testing::ValuesIn(BrokenCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Goes round the loader and calls the library directly. Catching by type across a library boundary
// works only if both sides agree on the identity of Exception, so a package carrying its own
// separate copy of the type would miss this handler.
TEST(BrokenPackage, PlatformExceptionThrownInAPackageIsCaughtAsOneInTheHost) {
  void* lib = dlopen(Lib("InitThrows").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_TRUE(lib);
  auto init = reinterpret_cast<void (*)()>(dlsym(lib, "Initialize"));
  try {
    init();
    // Not FAIL(), which would return at once and skip the dlclose below.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "the fixture unit refuses to start");
  }
  // Comes after the handler, because the exception object is destroyed when the handler ends and
  // may need code from the library until then.
  dlclose(lib);
}

// Everything of the IDE a package can add to, one line per entry.
std::vector<std::string> IdeState(host::Ide& ide) {
  std::vector<std::string> out;
  for (const auto& p : ide.packages().Packages()) out.push_back("package " + p->Name);
  for (TUnit* u : PlatformUnits())
    out.push_back("unit " + std::string(u->Name()) + " " + std::to_string(u->Count()));
  // Two spaces per level put the depth into the line, so an item at depth 2 is indented by four
  // and a move within the tree is noticed even if its ID stays the same.
  for (const auto& n : ide.services().gallery().Tree())
    out.push_back("gallery " + std::string(2 * n.Depth, ' ') + n.IDString + " " + n.DisplayName);
  const host::Registries& reg = ide.registries();
  for (const auto& page : reg.Palette.Pages())
    for (const auto& e : page.Components)
      out.push_back("palette " + page.Name + " " + e.Class->Name);
  for (const auto& r : reg.PropertyEditors.Registrations())
    out.push_back("property editor " + std::string(r.PropertyType->Name) + " " + r.PropertyName);
  for (const auto& r : reg.ComponentEditors.Registrations())
    out.push_back("component editor " + std::string(r.ComponentClass->Name));
  for (const auto& r : reg.CustomModules.Registrations())
    out.push_back("custom module " + std::string(r.ComponentBaseClass->Name));
  for (const auto& r : reg.Wizards.Registrations())
    out.push_back("wizard " + r.Wizard->GetIDString());
  for (const auto& r : reg.PropertyCategories.Rows()) out.push_back("category " + r.Category);
  return out;
}

TEST(BrokenPackage, FailedInitializationLeavesTheIdeAsItWas) {
  std::vector<std::string> trace;
  host::Ide ide;
  ide.packages().Load(Lib("CVCommonLibD10D"));
  // Taken with a good package already loaded, so the rollback has to remove only what the failing
  // package added and leave the first one's entries and unit counts alone.
  const std::vector<std::string> before = IdeState(ide);
  // Set only after the first load, so the trace holds nothing but the steps of the failing
  // package.
  ide.packages().SetUnitTrace(
      [&](std::string_view u, bool init) { trace.push_back((init ? "+" : "-") + std::string(u)); });
  try {
    ide.packages().Load(Lib("InitFailsHalfway"));
    FAIL() << "loaded";
  } catch (const host::PackageLoadError& e) {
    EXPECT_EQ(e.Reason(), "initialization failed: the second step fails");
  }
  // The first unit ran, registered and added its category; all of it is gone again.
  EXPECT_THAT(trace, ElementsAre("+SysInit", "+HalfwayFirst", "-HalfwayFirst", "-SysInit"));
  EXPECT_EQ(IdeState(ide), before);
  EXPECT_EQ(dlopen(Lib("InitFailsHalfway").c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr);
}

// Unlike a throwing Initialize, a throwing Register does not refuse the package: Load returns
// normally, the error is kept in RegisterError, and the unit is left out of Registered.
TEST(BrokenPackage, ThrowingRegisterKeepsThePackageAndSaysSo) {
  host::Ide ide;
  const auto& p = ide.packages().Load(Lib("RegisterThrows"));
  EXPECT_EQ(p.RegisterError, "RegisterThrowsUnit.Register raised: registration failed half-way");
  EXPECT_TRUE(p.Registered.empty());
  EXPECT_EQ(ide.packages().Packages().size(), 1u);
}

// --- the command line --------------------------------------------------------------------

using test_support::CommandRun;
using test_support::Idehost;

TEST(Command, BrokenPackageAfterAGoodOneSaysWhichAndWhyAndUnloadsTheGoodOne) {
  for (const auto& c : BrokenCases()) {
    // This case is refused only while CVCommonLibD10D is absent. Here that package is loaded
    // first, so the reason in the table would not apply.
    if (std::string_view(c.Name) == "RequiredDesignPackageNotLoaded") continue;
    const CommandRun r = Idehost({"--trace", Lib("CVCommonLibD10D").string(), c.File.string()});
    EXPECT_EQ(r.Status, 1) << c.Name;
    // The whole of standard error is compared, so the trace must go to standard output and nothing
    // else may be printed beside the refusal.
    EXPECT_EQ(r.Err, "idehost: " + c.File.string() + ": " + c.Reason + "\n") << c.Name;
    // These lines show that the good package was unloaded in order although the command ends with
    // status 1. The spaces after "finalize" are part of the expected trace format.
    EXPECT_THAT(r.Out, HasSubstr("finalize   CVCommonWizardHelpers")) << c.Name;
    EXPECT_THAT(r.Out, HasSubstr("finalize   System")) << c.Name;
  }
}

TEST(Command, DefaultRunReportsBothPackagesAsJson) {
  // No package is named, so the command falls back to its default ones. With --json the trace
  // takes the form of "event" entries instead of the plain text lines matched above.
  const CommandRun r = Idehost({"--json", "--trace"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_THAT(r.Out, HasSubstr("\"name\": \"CVCommonLibD10D\""));
  EXPECT_THAT(r.Out, HasSubstr("\"name\": \"LumoListviewD10D\""));
  EXPECT_THAT(r.Out, HasSubstr("\"event\": \"finalize\""));
}

}  // namespace
