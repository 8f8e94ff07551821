// The generated source of a new form unit: byte for byte against the fixtures for both
// personalities, the list formats, the placeholder rules and the exported default tables.
#include <dlfcn.h>
#include <gmock/gmock.h>

#include "wizard_test_support.h"

namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;
using wizard_test::IdeFixture;
using wizard_test::kBuilderDefaults;
using wizard_test::kDelphiDefaults;
using wizard_test::ReadFixture;

using wizard_test::kBuilder;
using wizard_test::kDelphi;

// Takes the list by value and returns the changed copy, so the shared default lists stay as they
// are for later cases.
std::vector<std::string> With(std::vector<std::string> list, const std::string& extra) {
  list.push_back(extra);
  return list;
}

// FList belongs to the fixture, and the files made here hold a pointer to it. A file must
// therefore not outlive the test, and a second MakeFile call also changes what an earlier file
// will write.
class FormSource : public IdeFixture {
 protected:
  // A file object as the form creator makes it, reading FList.
  IntfPtr<IOTAFile> MakeFile(const std::string& module, const std::string& form,
                             const std::string& ancestor, const std::vector<std::string>& list) {
    FList.Clear();
    for (const std::string& entry : list) FList.Add(entry);
    // The text given to the constructor must not show up in the output: GetSource builds from the
    // template, and the byte comparisons would fail if this string came through.
    auto* file = New<TCommonOTAFileForm>(std::string("never read"), -1.0);
    // The counted reference is taken before the fields are set, so the object has an owner while
    // the raw pointer is still in use.
    IntfPtr<IOTAFile> result = AsIntf<IOTAFile>(file);
    file->FModuleIdent = module;
    file->FFormIdent = form;
    file->FAncestorIdent = ancestor;
    file->FIncludeList = &FList;
    return result;
  }

  // Sets the personality first because the file reads it when GetSource runs, not when it is made.
  // The setting stays in force after the call, and FList keeps the entries given here.
  std::string Source(const std::string& personality, const std::string& module,
                     const std::string& form, const std::string& ancestor,
                     const std::vector<std::string>& list) {
    SetPersonality(personality);
    return MakeFile(module, form, ancestor, list)->GetSource();
  }

  TStringList FList;
};

// One row holds the inputs for Source and the name of the fixture file with the expected output.
struct FixtureCase {
  const char* Personality;
  const char* Module;
  const char* Form;
  const char* Ancestor;
  std::vector<std::string> List;
  const char* Fixture;
};

TEST_F(FormSource, MatchesTheFixturesByteForByte) {
  // In the task panel rows the ancestor is given twice, as the identifier and as an extra list
  // entry. The two are independent: naming an ancestor does not by itself bring its unit or header
  // into the list.
  const FixtureCase cases[] = {
      {kDelphi, "Unit1", "Form1", "Form", kDelphiDefaults, "delphi_default.pas"},
      {kDelphi, "Unit2", "Form2", "LumoTaskPanelForm", With(kDelphiDefaults, "LumoTaskPanelForm"),
       "delphi_taskpanel.pas"},
      {kBuilder, "Unit1", "Form1", "Form", kBuilderDefaults, "builder_default.cpp"},
      {kBuilder, "Unit2", "Form2", "LumoTaskPanelForm",
       With(kBuilderDefaults, "LumoTaskPanelForm.hpp"), "builder_taskpanel.cpp"},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.Fixture);
    EXPECT_EQ(Source(c.Personality, c.Module, c.Form, c.Ancestor, c.List), ReadFixture(c.Fixture));
  }
}

// With every identifier and the list empty, only the placeholders are gone: the Delphi
// template holds %ModuleIdent, %IncludeList, %AncestorIdent once and %FormIdent three times,
// the C++Builder one %FormIdent four times.
TEST_F(FormSource, TemplatesHaveTheirLengthsBeforeFilling) {
  // The lengths count the percent sign: %ModuleIdent and %IncludeList are 12 characters,
  // %AncestorIdent 14, %FormIdent 10. That makes 68 for Delphi, leaving 1697 - 68 = 1629, and 78
  // for C++Builder, leaving 1018 - 78 = 940. Empty values are not padded, so the output shrinks by
  // exactly these amounts.
  const std::size_t delphiPlaceholders = 12 + 12 + 14 + 3 * 10;
  const std::size_t builderPlaceholders = 12 + 12 + 14 + 4 * 10;
  EXPECT_EQ(Source(kDelphi, "", "", "", {}).size(), 1697 - delphiPlaceholders);
  EXPECT_EQ(Source(kBuilder, "", "", "", {}).size(), 1018 - builderPlaceholders);
}

// The part of the output the list fills: Delphi from template line 7 (its two blanks
// included) up to line 8; C++Builder from line 2 up to "#pragma hdrstop".
std::string DelphiListRegion(const std::string& text) {
  const std::string start = "uses" + std::string(62, ' ') + "\r\n";
  // The end marker reaches as far as "type" so that the line breaks inside the list cannot end the
  // region early. It starts with the line break that closes the list's last line, which keeps that
  // break out of the result.
  const std::string end = "\r\n" + std::string(66, ' ') + "\r\ntype";
  // Both markers have to be present, so the text must come from the Delphi template. The start is
  // moved past the whole "uses" line to the two blanks before the first entry.
  const std::size_t from = text.find(start) + start.size();
  return text.substr(from, text.find(end) - from);
}
std::string BuilderListRegion(const std::string& text) {
  const std::size_t from = text.find("\r\n") + 2;
  return text.substr(from, text.find("\r\n#pragma hdrstop") - from);
}

// An entry list with the text expected for it in both formats. The Delphi text leaves out the
// template's two blanks before the placeholder, so its first entry has no indent while the later
// ones carry their own.
struct ListCase {
  const char* Name;
  std::vector<std::string> List;
  std::string Delphi;   // the list text of the uses clause
  std::string Builder;  // the include lines
};

TEST_F(FormSource, ListsAreFormattedPerPersonality) {
  // In Delphi the entries are joined by commas and the last one takes the semicolon, so {"A", "B"}
  // gives "A," and "  B;". An empty list writes nothing, not even the semicolon. In C++Builder an
  // entry's line does not depend on its neighbours.
  const ListCase cases[] = {
      {"none", {}, "", ""},
      {"one", {"A"}, "A;\r\n", "#include \"A\"\r\n"},
      {"two", {"A", "B"}, "A,\r\n  B;\r\n", "#include \"A\"\r\n#include \"B\"\r\n"},
      {"nine", With(kDelphiDefaults, "Ninth"),
       "Windows,\r\n  Messages,\r\n  SysUtils,\r\n  Classes,\r\n  Controls,\r\n  Forms,\r\n"
       "  Dialogs,\r\n  Graphics,\r\n  Ninth;\r\n",
       "#include \"Windows\"\r\n#include \"Messages\"\r\n#include \"SysUtils\"\r\n"
       "#include \"Classes\"\r\n#include \"Controls\"\r\n#include \"Forms\"\r\n"
       "#include \"Dialogs\"\r\n#include \"Graphics\"\r\n#include \"Ninth\"\r\n"},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The rest of the placeholder's line follows the list: 52 blanks in the Delphi
    // template, 54 in the C++Builder one.
    EXPECT_EQ(DelphiListRegion(Source(kDelphi, "U", "F", "A", c.List)),
              "  " + c.Delphi + std::string(52, ' '));
    // The list text ends with its own line break, so the blanks that followed the placeholder end
    // up on a line of their own. They are 54 because the template line is 66 wide and the
    // placeholder took 12 of it; in Delphi the two leading blanks leave 52.
    EXPECT_EQ(BuilderListRegion(Source(kBuilder, "U", "F", "A", c.List)),
              c.Builder + std::string(54, ' '));
  }
}

struct PlaceholderCase {
  const char* Name;
  const char* Personality;
  const char* Module;
  const char* Form;
  const char* Ancestor;
  std::vector<std::string> List;
  std::string Expected;  // a piece of the output
};

TEST_F(FormSource, FillsPlaceholdersInOrderAndNeverSearchesTheList) {
  // Together the rows pin the order of replacement: form, ancestor, module, then list. A value is
  // searched again only for placeholders whose turn comes later. The form name "X%ModuleIdentY"
  // thus becomes "XModY" once the module is filled in, while an ancestor of "%FormIdent" stays
  // because the form's turn is over. The list goes in last, so its entries are left as given.
  const PlaceholderCase cases[] = {
      {"an empty ancestor leaves T alone", kDelphi, "U", "F", "", {}, "  TF= class(T)  "},
      {"a form name holding a later placeholder is altered",
       kDelphi,
       "Mod",
       "X%ModuleIdentY",
       "A",
       {},
       "  TXModY= class(TA)"},
      {"placeholders match in any letter case",
       kDelphi,
       "Mod",
       "%ANCESTORIDENT",
       "Anc",
       {},
       "  TAnc= class(TAnc)"},
      {"an ancestor holding the form placeholder keeps it",
       kDelphi,
       "U",
       "F",
       "%FormIdent",
       {},
       "  TF= class(T%FormIdent)"},
      {"list entries are inserted verbatim",
       kDelphi,
       "U",
       "F",
       "A",
       {"%FormIdent", "%ModuleIdent"},
       "  %FormIdent,\r\n  %ModuleIdent;\r\n"},
      {"an ancestor holding the module placeholder is altered",
       kDelphi,
       "Mod",
       "F",
       "%ModuleIdent",
       {},
       "  TF= class(TMod)"},
      {"a module holding the ancestor placeholder keeps it",
       kDelphi,
       "%AncestorIdent",
       "F",
       "A",
       {},
       "unit %AncestorIdent;"},
      {"a module holding the list placeholder gets the list",
       kDelphi,
       "%IncludeList",
       "F",
       "A",
       {"L"},
       "unit L;\r\n;"},
      {"the module placeholder matches in any letter case",
       kDelphi,
       "Mod",
       "%moduleIDENT",
       "A",
       {},
       "  TMod= class(TA)"},
      {"the list placeholder matches in any letter case",
       kBuilder,
       "U",
       "%includelist",
       "A",
       {"L"},
       "T#include \"L\"\r\n *#include \"L\"\r\n;"},
      {"builder identifiers", kBuilder, "MyUnit", "MyForm", "Base", {}, "#include \"MyUnit.h\""},
      {"builder constructor",
       kBuilder,
       "U",
       "MyForm",
       "Base",
       {},
       "__fastcall TMyForm::TMyForm(TComponent* Owner)" + std::string(12, ' ') +
           "\r\n    : TBase(Owner)"},
      {"builder entries are inserted verbatim",
       kBuilder,
       "U",
       "F",
       "A",
       {"%ModuleIdent.h"},
       "#include \"%ModuleIdent.h\"\r\n"},
  };
  for (const PlaceholderCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Looks for one telling piece rather than the whole text, since the fixtures already cover
    // complete output. The blanks in some expected pieces show that the template's padding is kept
    // when a value is shorter or longer than its placeholder.
    EXPECT_THAT(Source(c.Personality, c.Module, c.Form, c.Ancestor, c.List), HasSubstr(c.Expected));
  }
}

TEST_F(FormSource, StartsAgainFromTheTemplateOnEveryCall) {
  SetPersonality(kDelphi);
  IntfPtr<IOTAFile> file = MakeFile("Unit1", "Form1", "Form", kDelphiDefaults);
  const std::string delphi = ReadFixture("delphi_default.pas");
  // Asked twice because a placeholder filled in place would be gone on the second call.
  EXPECT_EQ(file->GetSource(), delphi);
  EXPECT_EQ(file->GetSource(), delphi);
  // The list and the personality are read at the moment of the call, into a fresh template.
  FList.Add("Ninth");
  const std::string ninth = file->GetSource();
  EXPECT_NE(ninth, delphi);
  // The text under test was stored beforehand because Source clears and refills the same FList. It
  // leaves the same nine entries there, and the personality is Delphi as before.
  EXPECT_EQ(ninth, Source(kDelphi, "Unit1", "Form1", "Form", With(kDelphiDefaults, "Ninth")));
  SetPersonality(kBuilder);
  FList.Clear();
  FList.Add("vcl.h");
  // The same file object now writes C++ source: it keeps neither the personality nor the list from
  // earlier calls, while the identifiers set in MakeFile still apply.
  EXPECT_EQ(file->GetSource(), ReadFixture("builder_default.cpp"));
  SetPersonality(kDelphi);
  FList.Clear();
  for (const std::string& unit : kDelphiDefaults) FList.Add(unit);
  // Going back to the first settings must give the first text again, with nothing left over from
  // the C++Builder call.
  EXPECT_EQ(file->GetSource(), delphi);
}

TEST_F(FormSource, DelphiOutputKeepsLine21AndEndsWithoutALineBreak) {
  const std::string text = Source(kDelphi, "Unit1", "Form1", "Form", kDelphiDefaults);
  // "implementation" and its 52 blanks make 66 columns like the neighbouring lines, but the blank
  // line after it has 65. An editor that trims or evens out blanks would break this.
  EXPECT_THAT(text, HasSubstr("implementation" + std::string(52, ' ') + "\r\n" +
                              std::string(65, ' ') + "\r\n{$R *.dfm}"));
  EXPECT_TRUE(text.ends_with("\r\nend." + std::string(62, ' ')));
  const std::string builder = Source(kBuilder, "Unit1", "Form1", "Form", kBuilderDefaults);
  const std::string pad(65, ' ');
  // Both lines are 66 wide: the brace with 65 blanks, and the two slashes with 64 dashes. The text
  // stops there, without a final line break.
  EXPECT_TRUE(builder.ends_with("}" + pad + "\r\n//" + std::string(64, '-')));
}

TEST_F(FormSource, DefaultTablesAreExportedUnderTheirOwnNames) {
  // std::begin and std::end use the arrays' declared bounds, so an entry too many fails here as
  // well as a missing one.
  EXPECT_THAT(std::vector<std::string>(std::begin(DELPHI_USES_UNITS), std::end(DELPHI_USES_UNITS)),
              ElementsAreArray(kDelphiDefaults));
  EXPECT_THAT(std::vector<std::string>(std::begin(BUIDLER_INCLUDE), std::end(BUIDLER_INCLUDE)),
              ElementsAreArray(kBuilderDefaults));
  // Global variables are not name-mangled: the loaded library shows them as they are spelt.
  const auto table = [this](const char* name, std::size_t count) {
    // The symbol's address is that of the array's first element, hence the cast to a pointer to
    // entries and not to a pointer to such a pointer.
    auto* entries = static_cast<const char* const*>(dlsym(common().Handle, name));
    // A name that is not found gives an empty list, so the comparison fails with a readable
    // message instead of reading through null.
    if (!entries) return std::vector<std::string>{};
    return std::vector<std::string>(entries, entries + count);
  };
  // A symbol looked up by name carries no length, so the counts 8 and 1 are given by hand and must
  // follow the tables when they change. The spelling BUIDLER is part of the exported name.
  EXPECT_THAT(table("DELPHI_USES_UNITS", 8), ElementsAreArray(kDelphiDefaults));
  EXPECT_THAT(table("BUIDLER_INCLUDE", 1), ElementsAreArray(kBuilderDefaults));
}

}  // namespace
