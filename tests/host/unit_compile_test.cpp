// A form made by `idehost new` and designed with `idehost design` is a project that
// compiles: the saved unit is compiled with Free Pascal (Delphi mode) or checked by g++
// against small stand-ins for the platform's units, together with a unit that names what
// the designed form class must have (the fields of its components and the handler).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/command.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using test_support::CommandRun;
using test_support::Idehost;
using test_support::ReadFile;
using test_support::Shell;
using test_support::ShellQuote;
using test_support::WriteFile;
using testing::HasSubstr;

const fs::path kStandIns = fs::path(IDE_SOURCE_DIR) / "tests/host/standins";

// Two components, a reference between them, an event given its default handler, a rename
// that carries field and handler along, a component dropped and deleted again, a save.
const char* const kDesign =
    "drop TImageList\n"
    "drop TLumoListview\n"
    "set Images ImageList1\n"
    "set OnResize\n"
    "set Name Catalog\n"
    "drop TLumoTaskBand\n"
    "delete LumoTaskBand1\n"
    "save\n";

// What the designed class must offer: code naming it compiles only when it does.
const char* const kDelphiCheck =
    "unit Check;\n\ninterface\n\nimplementation\n\n"
    "uses\n  Classes, ImgList, LumoListview, Unit1;\n\n"
    "procedure NamesOfTheForm;\nvar\n  List: TLumoListview;\n  Images: TImageList;\n"
    "  Handler: TNotifyEvent;\nbegin\n  List := Form1.Catalog;\n  Images := Form1.ImageList1;\n"
    "  Handler := Form1.CatalogResize;\nend;\n\nend.\n";
const char* const kBuilderCheck =
    "#include \"Unit1.h\"\n\n"
    "void NamesOfTheForm() {\n  TLumoListview *list = Form1->Catalog;\n"
    "  TImageList *images = Form1->ImageList1;\n"
    "  void (TForm1::*handler)(TObject *) = &TForm1::CatalogResize;\n"
    "  (void)list;\n  (void)images;\n  (void)handler;\n}\n";

class Compiled : public testing::Test {
 protected:
  void SetUp() override { Dir = test_support::FreshTestFolder("unit-compile"); }
  void TearDown() override { fs::remove_all(Dir); }

  // Makes the module with the wizard and designs it; the folder holds the saved files.
  void MakeAndDesign(const std::vector<std::string>& newArgs) {
    std::vector<std::string> args = newArgs;
    args.insert(args.end(), {"--project", (Dir / "project").string()});
    const CommandRun made = Idehost(args);
    ASSERT_EQ(made.Status, 0) << made.Err;
    WriteFile(Dir / "steps.txt", kDesign);
    const CommandRun designed = Idehost(
        {"design", (Dir / "project/Unit1.dfm").string(), "--script", (Dir / "steps.txt").string()});
    ASSERT_EQ(designed.Status, 0) << designed.Err;
    ASSERT_EQ(designed.Err, "");
    const std::string form = ReadFile(Dir / "project/Unit1.dfm");
    EXPECT_THAT(form, HasSubstr("object Catalog: TLumoListview"));
    EXPECT_THAT(form, HasSubstr("Images = ImageList1"));
    EXPECT_THAT(form, HasSubstr("OnResize = CatalogResize"));
  }

  fs::path Dir;
};

TEST_F(Compiled, DelphiUnitWithFreePascal) {
  MakeAndDesign({"new", "LumoListview TaskPanel", "--personality", "delphi"});
  const fs::path project = Dir / "project";
  WriteFile(project / "Check.pas", kDelphiCheck);
  fs::create_directories(Dir / "out");
  // Check uses Unit1, so both are compiled.
  const CommandRun r = Shell("cd " + ShellQuote(project.string()) + " && fpc -Mdelphi -vew -Fu" +
                             ShellQuote((kStandIns / "delphi").string()) + " -FU" +
                             ShellQuote((Dir / "out").string()) + " Check.pas 2>&1");
  EXPECT_EQ(r.Status, 0) << r.Out << "\n" << ReadFile(project / "Unit1.pas");
}

TEST_F(Compiled, BuilderUnitWithGxx) {
  MakeAndDesign({"new", "corvantis.lumo.builder.task.form", "--personality", "cbuilder"});
  const fs::path project = Dir / "project";
  WriteFile(project / "Check.cpp", kBuilderCheck);
  const std::string gxx =
      "g++ -std=c++17 -fsyntax-only -D__fastcall= -D__published=public "
      "-DPACKAGE= -I" +
      ShellQuote((kStandIns / "builder").string()) + " -I" + ShellQuote(project.string()) + " ";
  const CommandRun r = Shell("cd " + ShellQuote(project.string()) + " && " + gxx +
                             "Unit1.cpp 2>&1 && " + gxx + "Check.cpp 2>&1");
  EXPECT_EQ(r.Status, 0) << r.Out << "\n"
                         << ReadFile(project / "Unit1.h") << ReadFile(project / "Unit1.cpp");
}

}  // namespace
