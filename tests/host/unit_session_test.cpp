// A design session on a form made by `idehost new` keeps the form's unit in step: fields for
// dropped and deleted components, renames through the inspector's Name row, handlers made
// from event rows, and the unit written with the form, both or neither.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ide.h"
#include "script/gesture_script.h"
#include "session/design_session.h"
#include "support/command.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using host::session::DesignSession;
using host::session::GestureError;
using host::session::PackageError;
using host::session::StepResult;
using test_support::Idehost;
using test_support::ReadFile;
using test_support::WriteFile;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

enum class Personality { Delphi, Builder };

void PrintTo(Personality p, std::ostream* os) {
  *os << (p == Personality::Delphi ? "Delphi" : "C++Builder");
}

class UnitSession : public testing::TestWithParam<Personality> {
 protected:
  void SetUp() override {
    Dir = test_support::FreshTestFolder("unit-session");
    const bool delphi = GetParam() == Personality::Delphi;
    const auto made =
        Idehost({"new", delphi ? "LumoListview TaskPanel" : "corvantis.lumo.builder.task.form",
                 "--personality", delphi ? "delphi" : "cbuilder", "--project", Dir.string()});
    ASSERT_EQ(made.Status, 0) << made.Err;
    Form = Dir / "Unit1.dfm";
    Unit = Dir / (delphi ? "Unit1.pas" : "Unit1.h");  // where the class is declared
    Body = Dir / (delphi ? "Unit1.pas" : "Unit1.cpp");
    ide.LoadDefaultPackages(IDE_BIN_DIR);
    Open();
  }
  void TearDown() override {
    session.reset();
    for (const auto& e : fs::directory_iterator(Dir))
      fs::permissions(e.path(), fs::perms::owner_all);
    fs::remove_all(Dir);
  }
  void Open() {
    session.reset();
    session = std::make_unique<DesignSession>(ide, Form);
  }
  StepResult Step(const std::string& line) {
    std::optional<host::session::Gesture> g = host::script::ParseGesture(line);
    EXPECT_TRUE(g) << line;
    return session->Run(*g);
  }
  void Steps(std::initializer_list<const char*> lines) {
    for (const char* l : lines) Step(l);
  }
  std::string Row(const std::string& name) {
    for (const auto& r : session->State().Inspector)
      if (r.Name == name) return r.Value;
    ADD_FAILURE() << "no row " << name;
    return {};
  }
  bool Delphi() const { return GetParam() == Personality::Delphi; }
  std::string Field(const std::string& name, const std::string& cls) const {
    return Delphi() ? "    " + name + ": " + cls + ";\r\n" : "\t" + cls + " *" + name + ";\r\n";
  }
  std::string Declaration(const std::string& name) const {
    return Delphi() ? "    procedure " + name + "(Sender: TObject);\r\n"
                    : "\tvoid __fastcall " + name + "(TObject *Sender);\r\n";
  }
  std::string Heading(const std::string& name) const {
    return Delphi() ? "procedure TForm1." + name + "(Sender: TObject);\r\nbegin\r\n\r\nend;"
                    : "void __fastcall TForm1::" + name + "(TObject *Sender)\r\n{\r\n\r\n}";
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(Dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path Dir, Form, Unit, Body;
  host::Ide ide;
  std::unique_ptr<DesignSession> session;
};

TEST_P(UnitSession, DropDeleteAndRenameKeepTheFieldsAndUnitsInStep) {
  const std::string unitBefore = ReadFile(Unit);
  Steps({"drop TImageList", "drop TLumoListview", "set Images ImageList1", "drop TLumoTaskBand"});
  // Nothing is written before a save.
  EXPECT_EQ(ReadFile(Unit), unitBefore);
  Steps({"delete LumoTaskBand1", "select LumoListview1"});
  EXPECT_EQ(Row("Name"), "LumoListview1");  // the inspector's first row
  Steps({"set Name Catalog", "save"});
  EXPECT_EQ(Row("Name"), "Catalog");
  const std::string unit = ReadFile(Unit);
  EXPECT_THAT(unit,
              HasSubstr(Field("ImageList1", "TImageList") + Field("Catalog", "TLumoListview")));
  EXPECT_THAT(unit, Not(HasSubstr("LumoTaskBand1")));
  EXPECT_THAT(unit, Not(HasSubstr("LumoListview1")));
  EXPECT_THAT(unit, HasSubstr(Delphi() ? "  LumoTaskPanelForm,\r\n  ImgList,\r\n  LumoListview;\r\n"
                                       : "#include \"LumoTaskPanelForm.hpp\"\r\n#include "
                                         "<ImgList.hpp>\r\n#include \"LumoListview.hpp\"\r\n"));
  // The reference follows the object.
  const std::string form = ReadFile(Form);
  EXPECT_THAT(form, HasSubstr("object Catalog: TLumoListview"));
  EXPECT_THAT(form, HasSubstr("Images = ImageList1"));
  Open();
  EXPECT_THAT(session->OpeningNotes(), IsEmpty());
  Step("select Catalog");
  EXPECT_EQ(Row("Images"), "ImageList1");
}

// An event row takes a method name: Enter on an empty row makes the default-named handler,
// a name makes that one, a method of the unit that fits is offered and assigned, one that
// does not fit or a non-identifier is refused, and an empty value on a bound row unbinds.
TEST_P(UnitSession, EventRowsMakeAndAssignHandlers) {
  Steps({"drop TImageList", "drop TLumoListview", "set OnResize"});
  EXPECT_EQ(Row("OnResize"), "LumoListview1Resize");
  Steps({"set OnKeyDown ListKeys", "drop TLumoListview"});
  EXPECT_THAT(Step("values OnResize").Values, ElementsAre("LumoListview1Resize"));
  EXPECT_THAT(Step("values OnKeyDown").Values, ElementsAre("ListKeys"));
  Step("pick OnResize LumoListview1Resize");
  EXPECT_EQ(Row("OnResize"), "LumoListview1Resize");
  EXPECT_THROW(Step("set OnResize ListKeys"), PackageError);
  EXPECT_THROW(Step("set OnResize 'two words'"), PackageError);
  EXPECT_THROW(Step("set OnResize ImageList1"), PackageError);  // the name of a component
  EXPECT_EQ(Row("OnResize"), "LumoListview1Resize");
  Step("save");
  const std::string unit = ReadFile(Unit), body = ReadFile(Body);
  EXPECT_THAT(unit, HasSubstr(Declaration("LumoListview1Resize")));
  EXPECT_THAT(body, HasSubstr(Heading("LumoListview1Resize")));
  EXPECT_THAT(body, HasSubstr(Delphi() ? "procedure TForm1.ListKeys(Sender: TObject; var Key: "
                                         "Word; Shift: TShiftState);"
                                       : "void __fastcall TForm1::ListKeys(TObject *Sender, WORD "
                                         "&Key, TShiftState Shift)"));
  // One body each, however often the method was picked.
  const std::string code = body.substr(Delphi() ? body.find("implementation") : 0);
  EXPECT_EQ(code.find("LumoListview1Resize("), code.rfind("LumoListview1Resize("));
  const std::string form = ReadFile(Form);
  // Each list view's events, after what else it writes.
  EXPECT_THAT(form, HasSubstr("    OnResize = LumoListview1Resize\r\n    OnKeyDown = ListKeys\r\n"
                              "  end\r\n  object LumoListview2: TLumoListview\r\n"));
  EXPECT_THAT(form, HasSubstr("    OnResize = LumoListview1Resize\r\n  end\r\nend\r\n"));
  // Read back as bound events.
  Open();
  EXPECT_THAT(session->OpeningNotes(), IsEmpty());
  Step("select LumoListview2");
  EXPECT_EQ(Row("OnResize"), "LumoListview1Resize");
  Step("set OnResize");
  EXPECT_EQ(Row("OnResize"), "");
  // A deleted component brought back by undo keeps its events and gets its field again.
  Steps({"delete LumoListview1", "undo", "select LumoListview1"});
  EXPECT_EQ(Row("OnResize"), "LumoListview1Resize");
  EXPECT_EQ(Row("OnKeyDown"), "ListKeys");
  Step("save");
  EXPECT_THAT(ReadFile(Unit), HasSubstr(Field("LumoListview1", "TLumoListview")));
}

// Renaming a component renames its default-named handlers and the events bound to them,
// and leaves a handler named otherwise alone.
TEST_P(UnitSession, RenameCarriesDefaultNamedHandlers) {
  Steps({"drop TLumoListview", "set OnResize", "set OnKeyDown Keys", "drop TLumoListview",
         "pick OnResize LumoListview1Resize", "select LumoListview1", "set Name Catalog", "save"});
  EXPECT_EQ(Row("OnResize"), "CatalogResize");
  const std::string unit = ReadFile(Unit), body = ReadFile(Body);
  EXPECT_THAT(unit, HasSubstr(Declaration("CatalogResize")));
  EXPECT_THAT(body, HasSubstr(Heading("CatalogResize")));
  EXPECT_THAT(unit + body, Not(HasSubstr("LumoListview1Resize")));
  EXPECT_THAT(unit, HasSubstr("Keys("));
  const std::string form = ReadFile(Form);
  EXPECT_THAT(form, HasSubstr("object Catalog: TLumoListview\r\n"));
  EXPECT_THAT(form, HasSubstr("    OnResize = CatalogResize\r\n    OnKeyDown = Keys\r\n  end\r\n"
                              "  object LumoListview2: TLumoListview\r\n"));
  EXPECT_THAT(form, HasSubstr("    OnResize = CatalogResize\r\n  end\r\nend\r\n"));
}

// A name that is no identifier, one taken in the form (any letter case), the form's own, the
// form itself or several objects: one line, and nothing changes.
TEST_P(UnitSession, RefusedNamesChangeNothing) {
  Steps({"drop TImageList", "drop TLumoListview", "set OnResize", "save"});
  const std::string unit = ReadFile(Unit), form = ReadFile(Form);
  const std::pair<const char*, const char*> refused[] = {
      {"set Name 1st", "'1st' is not a valid component name"},
      {"set Name 'Two Words'", "is not a valid component name"},
      {"set Name imagelist1", "a component named imagelist1 already exists in Form1"},
      {"set Name FORM1", "a component named FORM1 already exists"},
      {"set Name LumoListview1Resize", "LumoListview1Resize is the name of a method of TForm1"},
  };
  for (const auto& [line, message] : refused) {
    SCOPED_TRACE(line);
    try {
      Step(line);
      ADD_FAILURE() << "accepted";
    } catch (const GestureError& e) {
      EXPECT_THAT(e.what(), HasSubstr(message));
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
  }
  Step("select Form1");
  EXPECT_THROW(Step("set Name Shop"), GestureError);
  Step("select ImageList1 LumoListview1");
  EXPECT_THROW(Step("set Name Both"), GestureError);
  EXPECT_FALSE(session->IsModified());
  Step("save");
  EXPECT_EQ(ReadFile(Unit), unit);
  EXPECT_EQ(ReadFile(Form), form);
}

// Save writes every file or none: with the unit unwritable, the form file stays as it was
// too, and no temporary file is left.
TEST_P(UnitSession, SaveWritesFormAndUnitOrNeither) {
  Step("drop TLumoListview");
  const std::vector<std::string> files = Files();
  const std::string form = ReadFile(Form), unit = ReadFile(Unit);
  fs::permissions(Unit, fs::perms::owner_read | fs::perms::group_read);
  try {
    Step("save");
    ADD_FAILURE() << "saved";
  } catch (const GestureError& e) {
    EXPECT_THAT(e.what(), HasSubstr("cannot write " + Unit.string()));
  }
  EXPECT_EQ(ReadFile(Form), form);
  EXPECT_EQ(ReadFile(Unit), unit);
  EXPECT_EQ(Files(), files);
  EXPECT_TRUE(session->IsModified());
  // Writable again, the same save goes through.
  fs::permissions(Unit, fs::perms::owner_read | fs::perms::owner_write);
  Step("save");
  EXPECT_THAT(ReadFile(Unit), HasSubstr("LumoListview1"));
  EXPECT_THAT(ReadFile(Form), HasSubstr("LumoListview1"));
  EXPECT_EQ(Files(), files);
}

// A unit another editor changed while the form was designed is not replaced by the session's
// copy, nor is another unit of that name in the folder a form is saved into: nothing is
// written, and once the other text is gone the same save goes through.
TEST_P(UnitSession, SaveNeverReplacesAUnitItDidNotRead) {
  Step("drop TLumoListview");
  const std::string form = ReadFile(Form), unit = ReadFile(Unit);
  const std::string edited = unit + "{ typed in another editor }\r\n";
  WriteFile(Unit, edited);
  try {
    Step("save");
    ADD_FAILURE() << "saved";
  } catch (const GestureError& e) {
    EXPECT_THAT(e.what(), HasSubstr("cannot write " + Unit.string() +
                                    ": it was changed outside this session"));
  }
  EXPECT_EQ(ReadFile(Form), form);
  EXPECT_EQ(ReadFile(Unit), edited);

  const fs::path other = Dir / "other";
  fs::create_directory(other);
  const fs::path theirs = other / Unit.filename();
  WriteFile(theirs, "their own unit\r\n");
  try {
    Step("save " + (other / Form.filename()).string());
    ADD_FAILURE() << "saved";
  } catch (const GestureError& e) {
    EXPECT_THAT(e.what(), HasSubstr("another unit of that name is there"));
  }
  EXPECT_EQ(ReadFile(theirs), "their own unit\r\n");
  EXPECT_FALSE(fs::exists(other / Form.filename()));

  WriteFile(Unit, unit);
  Step("save");
  EXPECT_THAT(ReadFile(Unit), HasSubstr("LumoListview1"));
}

// A form naming a method its unit lacks opens with one note and keeps the name; a unit the
// session cannot follow is said once and left byte for byte, while the form is saved.
TEST_P(UnitSession, WhatTheUnitLacksIsSaidAndKept) {
  Steps({"drop TLumoListview", "save"});
  std::string form = ReadFile(Form);
  form.replace(form.find("LumoListview\r\n") + 14, 0, "    OnResize = Missing\r\n");
  WriteFile(Form, form);
  Open();
  ASSERT_EQ(session->OpeningNotes().size(), 1u);
  EXPECT_THAT(session->OpeningNotes()[0], HasSubstr("LumoListview1.OnResize names Missing"));
  Step("select LumoListview1");
  EXPECT_EQ(Row("OnResize"), "Missing");
  Steps({"drop TImageList", "save"});
  EXPECT_THAT(ReadFile(Form), HasSubstr("OnResize = Missing"));

  const std::string strange = "unit Unit1; // the user's own layout\r\nend.\r\n";
  WriteFile(Unit, strange);
  Open();
  ASSERT_EQ(session->OpeningNotes().size(), 1u);
  EXPECT_THAT(session->OpeningNotes()[0], HasSubstr("the unit is left as it is"));
  Steps({"drop TLumoTaskBand", "save"});
  EXPECT_EQ(ReadFile(Unit), strange);
  EXPECT_THAT(ReadFile(Form), HasSubstr("LumoTaskBand1"));
}

// idehost design says the notes on stderr, one line each, and in the step's JSON.
TEST_P(UnitSession, TheCommandSaysItsNotes) {
  WriteFile(Dir / "steps.txt", "drop TLumoListview\nsave " + (Dir / "Other.dfm").string() + "\n");
  const auto saved =
      Idehost({"design", Form.string(), "--script", (Dir / "steps.txt").string(), "--json"});
  EXPECT_EQ(saved.Status, 0) << saved.Err;
  const std::string note = Unit.filename().string() + " is not written with a form saved as " +
                           "Other.dfm; its changes stay unsaved";
  EXPECT_THAT(saved.Err, HasSubstr(note + "\n"));
  EXPECT_THAT(saved.Out, HasSubstr("\"notes\":[\"" + (Dir / note).string()));
  EXPECT_TRUE(fs::exists(Dir / "Other.dfm"));

  const std::string strange = "unit Unit1; // the user's own layout\r\nend.\r\n";
  WriteFile(Unit, strange);
  WriteFile(Dir / "steps.txt", "drop TLumoListview\nsave\n");
  const auto left = Idehost({"design", Form.string(), "--script", (Dir / "steps.txt").string()});
  EXPECT_EQ(left.Status, 0) << left.Err;
  EXPECT_EQ(left.Err, "idehost: " + Unit.string() + ": no declaration of " +
                          (Delphi() ? "TForm1 = class(...)" : "class TForm1") +
                          "; the unit is left as it is, the form is designed without it\n");
  EXPECT_EQ(ReadFile(Unit), strange);
  EXPECT_THAT(ReadFile(Form), HasSubstr("object LumoListview1: TLumoListview"));
}

INSTANTIATE_TEST_SUITE_P(Table, UnitSession,
                         testing::Values(Personality::Delphi, Personality::Builder),
                         [](const auto& info) {
                           return info.param == Personality::Delphi ? "Delphi" : "Builder";
                         });

}  // namespace
