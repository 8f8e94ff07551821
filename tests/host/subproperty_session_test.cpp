// Object properties in the inspector: a Font row expands into its sub-properties, each set
// through its own editor and written to the form file as the IDE writes a font; a refusal
// is one line and changes nothing; undo puts the file back byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "session/design_session.h"
#include "session/session_json.h"
#include "support/files.h"
#include "support/session_fixture.h"

namespace {

using host::session::DesignState;
using host::session::GestureError;
using host::session::InspectorRowState;
using host::session::PackageError;
using test_support::ReadFile;

// A form as the IDE writes one: the form's font in full, a list view that takes it.
const std::string kFontForm =
    "object Form1: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Caption = 'Form1'\n"
    "  ClientHeight = 300\n"
    "  ClientWidth = 400\n"
    "  Font.Charset = DEFAULT_CHARSET\n"
    "  Font.Color = clWindowText\n"
    "  Font.Height = -14\n"
    "  Font.Name = 'Segoe UI'\n"
    "  Font.Style = []\n"
    "  object LumoListview1: TLumoListview\n"
    "    Left = 8\n"
    "    Top = 8\n"
    "    Width = 200\n"
    "    Height = 150\n"
    "  end\n"
    "end\n";

// kFontForm with lines put in the list view's block, after its Height.
std::string WithListLines(const std::string& lines) {
  // Works on a copy, so kFontForm stays the reference for the unchanged file.
  std::string text = kFontForm;
  const std::string after = "    Height = 150\n";
  // find gives the start of the Height line and adding its length moves past the newline, so the
  // new text starts on a fresh line. Lines must therefore end with a newline of its own, and
  // kFontForm must keep this Height line exactly as spelled here. Empty lines give kFontForm back.
  text.insert(text.find(after) + after.size(), lines);
  return text;
}

// Each test gets a fresh fixture on kFontForm. Rows, Under and Row ask the session anew at each
// call, so they show the inspector as it is after the latest step.
class SubProperties : public test_support::SessionOnForm {
 protected:
  SubProperties() : SessionOnForm("subproperties", kFontForm) {}

  std::vector<InspectorRowState> Rows() { return session->State().Inspector; }
  // The row named `first` and those under it, as "depth name = value" lines ("-" after
  // the depth of an expanded row).
  std::vector<std::string> Under(const std::string& first) {
    // The rows are held in a local so that the iterators below stay valid through the whole walk.
    const std::vector<InspectorRowState> rows = Rows();
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const InspectorRowState& r) { return r.Name == first; });
    std::vector<std::string> out;
    // With no such row the depth is of no use, the loop doesn't run and the result is empty.
    const int depth = it == rows.end() ? 0 : it->Depth;
    for (; it != rows.end(); ++it) {
      // The first row passes because out is still empty; after it, the walk ends at the first row
      // that is no deeper. For Font.Style at depth 1 it takes the four members at depth 2 and
      // stops at Font.Quality, which is at depth 1 again.
      if (!out.empty() && it->Depth <= depth) break;
      out.push_back(std::to_string(it->Depth) + (it->Expanded ? " - " : " ") + it->Name + " = " +
                    it->Value);
    }
    return out;
  }
  // Looks a row up by its exact name, case included, and returns null when the inspector doesn't
  // list it, which is how the tests check that a row is hidden.
  const InspectorRowState* Row(const std::string& name) {
    // The rows are kept in a member because the returned pointer points into them. Each call
    // replaces them, so a pointer from an earlier call must not be used after the next one.
    FRows = Rows();
    for (const InspectorRowState& r : FRows)
      if (r.Name == name) return &r;
    return nullptr;
  }

 private:
  std::vector<InspectorRowState> FRows;
};

TEST_F(SubProperties, AFontRowShowsItsClassAndExpandsIntoItsPropertiesAndTheStyleIntoBooleans) {
  Step("select LumoListview1");
  // Everything checked through this pointer comes before the next call of Row, which would leave
  // it dangling.
  const InspectorRowState* font = Row("Font");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->Value, "(TFont)");
  EXPECT_EQ(font->Type, "TFont");
  EXPECT_EQ(font->Depth, 0);
  EXPECT_FALSE(font->Expanded);
  EXPECT_NE(std::find(font->Attributes.begin(), font->Attributes.end(), "subProperties"),
            font->Attributes.end());
  // While Font is collapsed its sub-properties are absent from the list, not just marked as
  // hidden.
  EXPECT_FALSE(Row("Font.Size"));
  // A collection keeps its ellipsis, a component reference its drop-down: no expander.
  for (const char* name : {"Groups", "Images"}) {
    const InspectorRowState* row = Row(name);
    ASSERT_TRUE(row) << name;
    EXPECT_EQ(std::find(row->Attributes.begin(), row->Attributes.end(), "subProperties"),
              row->Attributes.end())
        << name;
  }

  Step("expand Font");
  // The whole block is compared, so the order of the rows, their depth and their values all count.
  // Height and size are two views of one value: at 96 pixels per inch a height of -11 is 11 * 72 /
  // 96 = 8.25 points, shown as 8.
  EXPECT_EQ(Under("Font"),
            (std::vector<std::string>{"0 - Font = (TFont)", "1 Font.Charset = DEFAULT_CHARSET",
                                      "1 Font.Color = clWindowText", "1 Font.Height = -11",
                                      "1 Font.Name = Tahoma", "1 Font.Orientation = 0",
                                      "1 Font.Pitch = fpDefault", "1 Font.Size = 8",
                                      "1 Font.Style = []", "1 Font.Quality = fqDefault"}));
  // The expanded style goes one level deeper, with a row for each member of the set.
  Step("expand Font.Style");
  EXPECT_EQ(
      Under("Font.Style"),
      (std::vector<std::string>{"1 - Font.Style = []", "2 Font.Style.fsBold = False",
                                "2 Font.Style.fsItalic = False", "2 Font.Style.fsUnderline = False",
                                "2 Font.Style.fsStrikeOut = False"}));
  const InspectorRowState* bold = Row("Font.Style.fsBold");
  ASSERT_TRUE(bold);
  // A member's row reads True or False but reports the type of the set it belongs to.
  EXPECT_EQ(bold->Type, "TFontStyles");
  EXPECT_NE(std::find(bold->Attributes.begin(), bold->Attributes.end(), "valueList"),
            bold->Attributes.end());

  // The form shows its own font, read from the file; what is expanded stays so by path.
  Step("select Form1");
  // These rows are found with no new expand step, because Font was expanded while the list view
  // was selected. Were that lost on a new selection, Row would return null here.
  EXPECT_EQ(Row("Font.Height")->Value, "-14");
  EXPECT_EQ(Row("Font.Name")->Value, "Segoe UI");
  // 14 * 72 / 96 is 10.5 points, which is rounded up to 11.
  EXPECT_EQ(Row("Font.Size")->Value, "11");
  ASSERT_TRUE(Row("Font.Style.fsBold"));

  // Collapsing a row collapses those under it too.
  Step("collapse Font");
  EXPECT_EQ(Under("Font"), std::vector<std::string>{"0 Font = (TFont)"});
  // Row paths are matched without regard to case in gestures, unlike in Row.
  Step("expand FONT");
  // Font.Style is listed again but its members are not: collapsing Font also dropped the expanded
  // state of Font.Style.
  EXPECT_FALSE(Row("Font.Style.fsBold"));
  EXPECT_TRUE(Row("Font.Style"));
  // Selecting, expanding and collapsing change the view alone and must not mark the form as
  // changed.
  EXPECT_FALSE(session->IsModified());
}

// A sub-property is set by its path whether its row is shown or not.
struct SubPropertySet {
  const char* Name;
  // A whole gesture, either set with a typed value or pick with one from the drop-down.
  const char* Line;
  const char* Written;  // the list view's lines after the set
};

void PrintTo(const SubPropertySet& c, std::ostream* os) {
  *os << c.Name;
}

class SetsASubProperty : public SubProperties,
                         public testing::WithParamInterface<SubPropertySet> {};

TEST_P(SetsASubProperty, WritesTheFontAsTheIdeDoesWithParentFontFalse) {
  const SubPropertySet& c = GetParam();
  // The checks read the form from disk, so each of them needs a save just before it.
  Steps({"select LumoListview1", c.Line, "save"});
  // The complete file is compared, so a change to another line would fail as well.
  EXPECT_EQ(ReadFile(Form), WithListLines(c.Written));
  // Undone, the file is the one read, byte for byte; redone, the set again.
  Steps({"undo", "save"});
  EXPECT_EQ(ReadFile(Form), kFontForm);
  // The redo comes after a save, so saving must not drop the steps that were undone.
  Steps({"redo", "save"});
  EXPECT_EQ(ReadFile(Form), WithListLines(c.Written));
}

// A size is written as a height: 12 points give 12 * 96 / 72 = 16, stored as -16. The hexadecimal
// colour $00123456 is written in decimal as 1193046, and FSITALIC gets the spelling of the set's
// member. Each case also writes ParentFont = False, because the list view then has a font of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SetsASubProperty,
    testing::Values(SubPropertySet{"SizeAsHeight", "set Font.Size 12",
                                   "    Font.Height = -16\n    ParentFont = False\n"},
                    SubPropertySet{"Height", "set Font.Height -20",
                                   "    Font.Height = -20\n    ParentFont = False\n"},
                    SubPropertySet{"Name", "set Font.Name 'Courier New'",
                                   "    Font.Name = 'Courier New'\n    ParentFont = False\n"},
                    SubPropertySet{"NamedColour", "pick Font.Color clRed",
                                   "    Font.Color = clRed\n    ParentFont = False\n"},
                    SubPropertySet{"ColourByNumber", "set Font.Color $00123456",
                                   "    Font.Color = 1193046\n    ParentFont = False\n"},
                    SubPropertySet{"StyleMember", "set Font.Style.fsBold True",
                                   "    Font.Style = [fsBold]\n    ParentFont = False\n"},
                    SubPropertySet{"StyleMemberAnyCase", "pick font.style.FSITALIC True",
                                   "    Font.Style = [fsItalic]\n    ParentFont = False\n"},
                    SubPropertySet{"Charset", "pick Font.Charset ANSI_CHARSET",
                                   "    Font.Charset = ANSI_CHARSET\n    ParentFont = False\n"},
                    SubPropertySet{"CharsetByNumber", "set Font.Charset 7",
                                   "    Font.Charset = 7\n    ParentFont = False\n"},
                    SubPropertySet{"Pitch", "pick Font.Pitch fpFixed",
                                   "    Font.Pitch = fpFixed\n    ParentFont = False\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A step tells each value it changed, whether the row is shown or sits under a collapsed
// one (so a person at the prompt never reads "(no change)" for a change), each once.
struct SubPropertyTold {
  const char* Name;
  std::vector<std::string> Setup;  // after selecting the list view
  const char* Line;
  std::vector<std::string> Told;  // "row = value (was old)", in the step's order
};

void PrintTo(const SubPropertyTold& c, std::ostream* os) {
  *os << c.Name;
}

class TellsASubPropertysChange : public SubProperties,
                                 public testing::WithParamInterface<SubPropertyTold> {};

TEST_P(TellsASubPropertysChange, OnceWhereverItsRowIs) {
  Steps({"select LumoListview1"});
  // These steps just bring the inspector into the wanted state; what they report is not collected.
  for (const std::string& line : GetParam().Setup) Step(line);
  std::vector<std::string> told;
  // Changes of other kinds are skipped. The rest are gathered in the order reported, so a value
  // told twice or in another place fails the comparison.
  for (const host::session::Change& c : Step(GetParam().Line).Changes)
    if (c.Kind == host::session::ChangeKind::Property)
      told.push_back(c.Subject + " = " + c.Value + " (was " + c.Old + ")");
  EXPECT_EQ(told, GetParam().Told);
}

// The property named in the gesture is told even when its row is hidden, under the spelling that
// was typed, as font.color shows. Other values are told if their rows are listed: with Font
// collapsed, setting the size says nothing of Font.Height, and with Font expanded it also tells
// -16 (was -11). In the last case bold was False already, so ParentFont is the one value that
// changes.
INSTANTIATE_TEST_SUITE_P(
    Rows, TellsASubPropertysChange,
    testing::Values(
        SubPropertyTold{"UnderCollapsedFont",
                        {},
                        "set Font.Size 12",
                        {"Font.Size = 12 (was 8)", "ParentFont = False (was True)"}},
        SubPropertyTold{"AMemberUnderCollapsedFont",
                        {},
                        "set Font.Style.fsBold True",
                        {"Font.Style.fsBold = True (was False)", "ParentFont = False (was True)"}},
        SubPropertyTold{"PickedUnderCollapsedFont",
                        {},
                        "pick font.color clRed",
                        {"font.color = clRed (was clWindowText)", "ParentFont = False (was True)"}},
        SubPropertyTold{"AMemberUnderCollapsedStyle",
                        {"expand Font"},
                        "set Font.Style.fsBold True",
                        {"Font.Style.fsBold = True (was False)", "Font.Style = [fsBold] (was [])",
                         "ParentFont = False (was True)"}},
        SubPropertyTold{"Shown",
                        {"expand Font"},
                        "set Font.Size 12",
                        {"Font.Height = -16 (was -11)", "Font.Size = 12 (was 8)",
                         "ParentFont = False (was True)"}},
        SubPropertyTold{
            "TheValueItHad", {}, "set Font.Style.fsBold False", {"ParentFont = False (was True)"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SubProperties, StyleMembersAddUpAndComeOffAgain) {
  // Each member is set on top of the current style: bold, then bold and underline, then underline
  // alone. A set that started from an empty style would lose one of them on the way.
  Steps({"select LumoListview1", "set Font.Style.fsBold True", "set Font.Style.fsUnderline True",
         "set Font.Style.fsBold False", "save"});
  EXPECT_EQ(ReadFile(Form),
            WithListLines("    Font.Style = [fsUnderline]\n    ParentFont = False\n"));
  Step("expand Font");
  // The row is dereferenced on the next line, so the test must stop here if it is missing.
  ASSERT_TRUE(Row("Font.Style"));
  EXPECT_EQ(Row("Font.Style")->Value, "[fsUnderline]");
}

TEST_F(SubProperties, ParentFontTrueTakesTheFontBackOutOfTheFileAndUndoBringsItBack) {
  // ParentFont True takes out both lines that the size had added, which is why the file equals the
  // one read.
  Steps({"select LumoListview1", "set Font.Size 14", "pick ParentFont True", "save"});
  EXPECT_EQ(ReadFile(Form), kFontForm);
  Steps({"undo", "save"});
  // The undo reverts just the last step, ParentFont, so the font set before it returns: 14 * 96 /
  // 72 is 18.67, rounded to 19 and stored as -19.
  EXPECT_EQ(ReadFile(Form), WithListLines("    Font.Height = -19\n    ParentFont = False\n"));
}

// The form's own font is changed in place; a form has no ParentFont. Undone, the height
// is the one read, though a size of 11 gives back another (-15).
TEST_F(SubProperties, TheFormsFontChangesInPlaceAndUndoGivesBackTheVeryHeight) {
  Steps({"select Form1", "set Font.Size 12", "save"});
  std::string changed = kFontForm;
  // "-14" occurs once in kFontForm, in the form's Font.Height, so the search can't hit another
  // line.
  changed.replace(changed.find("-14"), 3, "-16");
  EXPECT_EQ(ReadFile(Form), changed);
  Steps({"undo", "save"});
  EXPECT_EQ(ReadFile(Form), kFontForm);
  Step("expand Font");
  ASSERT_TRUE(Row("Font.Height"));
  // The row must agree with the file: an undo that went by way of the size would show -15 here.
  EXPECT_EQ(Row("Font.Height")->Value, "-14");
  Steps({"redo", "save"});
  EXPECT_EQ(ReadFile(Form), changed);
}

struct RefusedSubProperty {
  const char* Name;
  const char* Line;
  // The complete text expected, not a part of it.
  const char* Message;
};

void PrintTo(const RefusedSubProperty& c, std::ostream* os) {
  *os << c.Name;
}

class RefusesASubProperty : public SubProperties,
                            public testing::WithParamInterface<RefusedSubProperty> {};

TEST_P(RefusesASubProperty, InOneLineAndChangesNothing) {
  const RefusedSubProperty& c = GetParam();
  // Font is expanded first so that the state taken next includes its sub-properties; otherwise a
  // partly applied value could slip through the comparison below.
  Steps({"select LumoListview1", "expand Font"});
  const DesignState before = session->State();
  std::string message;
  try {
    Step(c.Line);
    // ADD_FAILURE records the failure and lets the test go on, so the checks that nothing changed
    // still run.
    ADD_FAILURE() << "no error for " << c.Line;
  } catch (const GestureError& e) {
    // Both error types are accepted and the table checks their text alone. An exception of another
    // type leaves the test body and fails the test.
    message = e.what();
  } catch (const PackageError& e) {
    message = e.what();
  }
  EXPECT_EQ(message, c.Message);
  EXPECT_EQ(message.find('\n'), std::string::npos);
  const DesignState after = session->State();
  // The loop uses one index for both lists, so they must be equally long.
  ASSERT_EQ(after.Inspector.size(), before.Inspector.size());
  for (std::size_t i = 0; i < after.Inspector.size(); ++i)
    EXPECT_EQ(after.Inspector[i].Value, before.Inspector[i].Value) << after.Inspector[i].Name;
  EXPECT_FALSE(session->IsModified());
  // The expand step doesn't count as undoable, and a refused gesture must not leave an empty step
  // behind.
  EXPECT_EQ(session->UndoSteps(), 0u);
  // Saving now must write the form as it was read, which also shows that nothing was changed out
  // of the inspector's sight.
  Step("save");
  EXPECT_EQ(ReadFile(Form), kFontForm);
}

// Some messages start with the name of an exception class, while others name the property and the
// reason. A charset of 256 is one more than a byte can hold. Unknown paths are quoted just as
// typed, including the one with an empty segment, and expand refuses a plain value and a
// collection alike.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusesASubProperty,
    testing::Values(
        RefusedSubProperty{"NotANumber", "set Font.Size twelve",
                           "EConvertError: 'twelve' is not a valid integer value"},
        RefusedSubProperty{"NotABoolean", "set Font.Style.fsBold maybe",
                           "EPropertyError: Invalid property value"},
        RefusedSubProperty{"NotAColour", "set Font.Color reddish",
                           "EPropertyError: Invalid property value"},
        RefusedSubProperty{"CharsetOutOfRange", "set Font.Charset 256",
                           "EPropertyError: Invalid property value"},
        RefusedSubProperty{"NotAPitch", "pick Font.Pitch fpWide",
                           "'fpWide' is not among the drop-down values of Font.Pitch (fpDefault, "
                           "fpFixed, fpVariable)"},
        RefusedSubProperty{"TheSetAsText", "set Font.Style [fsBold]",
                           "property Font.Style is read-only"},
        RefusedSubProperty{"TheObjectAsText", "set Font Arial", "property Font is read-only"},
        RefusedSubProperty{"UnknownSubProperty", "set Font.Face Arial",
                           "the inspector shows no property 'Font.Face' for LumoListview1"},
        RefusedSubProperty{"BelowALeaf", "set Font.Size.Points 3",
                           "the inspector shows no property 'Font.Size.Points' for "
                           "LumoListview1"},
        RefusedSubProperty{"EmptySegment", "set Font..Size 3",
                           "the inspector shows no property 'Font..Size' for LumoListview1"},
        RefusedSubProperty{"ExpandALeaf", "expand Left", "property Left has no sub-properties"},
        RefusedSubProperty{"ExpandACollection", "expand Groups",
                           "property Groups has no sub-properties"},
        RefusedSubProperty{"CollapseUnknown", "collapse Fnt",
                           "the inspector shows no property 'Fnt' for LumoListview1"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Several selected: the rows they share, a value set into each.
TEST_F(SubProperties, SeveralSelectedShareTheRowsAndTakeTheValueEach) {
  // The dropped list view becomes LumoListview2, the name that the next gesture selects.
  Steps({"drop TLumoListview", "select LumoListview1 LumoListview2", "expand Font"});
  ASSERT_TRUE(Row("Font.Size"));
  Steps({"set Font.Style.fsItalic True", "save"});
  const std::string text = ReadFile(Form);
  std::size_t count = 0;
  // Each search starts one character past the last match, so no match is counted twice, and the
  // loop ends when find returns npos.
  for (std::size_t at = text.find("Font.Style = [fsItalic]"); at != std::string::npos;
       at = text.find("Font.Style = [fsItalic]", at + 1))
    ++count;
  // One match is expected for each list view; on failure the whole file is printed.
  EXPECT_EQ(count, 2u) << text;
  // One undo must clear the style from both list views, so a value set into several components
  // counts as a single step.
  Steps({"undo", "save"});
  EXPECT_EQ(ReadFile(Form).find("fsItalic"), std::string::npos);
}

}  // namespace

namespace {

// Undo reads the components' texts back into them: a value the text before leaves out (it
// was the default) goes back to the default, a font's as any other.
TEST_F(SubProperties, UndoPutsBackTheDefaultsATextLeavesOut) {
  // The first Hint goes to the dropped LumoListview2 alone, the second to both list views. The two
  // undos take back the height and then the Hint "both", which must leave an empty Hint on the
  // first list view and "second" on the other.
  Steps({"drop TLumoListview", "set Hint second", "select LumoListview1 LumoListview2",
         "set Hint both", "set Font.Height -20", "undo", "undo"});
  Step("select LumoListview1");
  // Font.Height is listed only while Font is expanded. This one step also serves the second list
  // view, because the expanded state is kept across selections.
  Step("expand Font");
  EXPECT_EQ(Row("Hint")->Value, "");
  EXPECT_EQ(Row("Font.Height")->Value, "-11");
  // Setting the height had turned ParentFont to False, so its undo has to restore this value too.
  EXPECT_EQ(Row("ParentFont")->Value, "True");
  Step("select LumoListview2");
  EXPECT_EQ(Row("Hint")->Value, "second");
  EXPECT_EQ(Row("Font.Height")->Value, "-11");
}

}  // namespace

namespace {

// The rows as JSON, for the page and --json: each with its path, depth and expander state.
TEST_F(SubProperties, JsonRowsCarryTheirPathDepthAndExpanderState) {
  Steps({"select LumoListview1", "expand Font"});
  // Held by value on purpose: the object ToJson returns is gone after this statement, and a
  // reference into it would dangle.
  const nlohmann::ordered_json rows = host::session::ToJson(session->State())["inspector"];
  // Returns a copy of the row, so both return statements have the same type, as a lambda without a
  // declared return type needs.
  auto row = [&](const char* name) {
    for (const auto& r : rows)
      if (r["name"] == name) return r;
    // A missing name is recorded as a failure and gives an empty object. Indexing that yields
    // null, so the comparisons below fail without a crash.
    ADD_FAILURE() << "no row " << name;
    return nlohmann::ordered_json::object();
  };
  EXPECT_EQ(row("Font")["depth"], 0);
  EXPECT_EQ(row("Font")["expanded"], true);
  EXPECT_EQ(row("Font.Size")["depth"], 1);
  // A row with nothing beneath it carries the field too, as false, just like Font.Style, which
  // could be expanded but isn't.
  EXPECT_EQ(row("Font.Size")["expanded"], false);
  EXPECT_EQ(row("Font.Style")["expanded"], false);
  EXPECT_EQ(row("Left")["depth"], 0);
}

}  // namespace
