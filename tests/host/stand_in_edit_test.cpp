// Components of classes the host does not know (stand-ins) edited in a design session: the
// inspector shows the properties their file gives, by name and text; a value set is checked
// by the kind of value the file holds and saved in its place, a new property after the
// others, and everything else written back byte for byte; an edit that cannot be kept is
// refused and changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "ide.h"
#include "script/gesture_script.h"
#include "session/design_session.h"

#include "support/files.h"
#include "support/session_fixture.h"

namespace {

namespace fs = std::filesystem;
using host::session::DesignSession;
using host::session::PackageError;
using test_support::ReadFile;
using test_support::WriteFile;
using testing::ElementsAre;
using testing::Pair;

// Thing1 holds one property for each kind of value the tests edit. Thing2 sits inside it and
// shares only Width, as 3.5 where Thing1 has the integer 345, so the same text can suit one and
// not the other. The line ends are CRLF because the saved file is compared byte for byte.
const std::string kForm =
    "object Form1: TForm\r\n"
    "  Caption = 'Stand-ins'\r\n"
    "  object Thing1: TThing\r\n"
    "    Left = 8\r\n"
    "    Width = 345\r\n"
    "    Caption = 'Hello'#9'there'\r\n"
    "    Ratio = 1.5\r\n"
    "    Align = alTop\r\n"
    "    Options = [a, b]\r\n"
    "    Lines.Strings = (\r\n"
    "      'x'\r\n"
    "      'y')\r\n"
    "    Items = <\r\n"
    "      item\r\n"
    "        Text = 'i0'\r\n"
    "      end>\r\n"
    "    Data = {\r\n"
    "      00FF}\r\n"
    "    object Thing2: TThing\r\n"
    "      Width = 3.5\r\n"
    "    end\r\n"
    "  end\r\n"
    "end\r\n";

class StandIn : public test_support::SessionOnForm {
 protected:
  StandIn() : SessionOnForm("stand-in-edit", kForm) {}
  // Asks the session for its state on every call, so rows taken before and after a step can be
  // compared.
  std::vector<std::pair<std::string, std::string>> Rows() {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& r : session->State().Inspector) rows.emplace_back(r.Name, r.Value);
    return rows;
  }
};

// Name comes first although it stands in the object's header line, then the properties in the
// order of the file. The #9 is shown as a real tab, the string list is drawn together on one line,
// and the collection and the binary data appear only as a word in brackets. The nested Thing2
// gives no row.
TEST_F(StandIn, TheInspectorShowsThePropertiesTheFileGives) {
  Step("select Thing1");
  EXPECT_THAT(Rows(), ElementsAre(Pair("Name", "Thing1"), Pair("Left", "8"), Pair("Width", "345"),
                                  Pair("Caption", "Hello\tthere"), Pair("Ratio", "1.5"),
                                  Pair("Align", "alTop"), Pair("Options", "[a, b]"),
                                  Pair("Lines.Strings", "( 'x' 'y')"),
                                  Pair("Items", "(Collection)"), Pair("Data", "(Binary)")));
  // Row 3 is Caption: Name, Left and Width come before it.
  EXPECT_EQ(session->State().Inspector.at(3).Type, "String");
  // Several stand-ins show what they all have (no value where theirs differ).
  Step("select Thing1 Thing2");
  // Width is the only property both have, and 345 and 3.5 differ, so its value is empty.
  EXPECT_THAT(Rows(), ElementsAre(Pair("Width", "")));
  // 7 suits both the integer and the floating-point Width, so the set goes through for both.
  Step("set Width 7");
  Step("select Thing2");
  EXPECT_THAT(Rows(), ElementsAre(Pair("Name", "Thing2"), Pair("Width", "7")));
}

struct EditCase {
  const char* Name;
  std::vector<const char*> Lines;
  // The test replaces the first place where this text occurs in kForm, so it must be long enough
  // to hit the right one. The Integer case adds the start of the Caption line for that.
  std::string Was;  // the lines of the file that change
  std::string Becomes;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.Name;
}

class StandInEdits : public StandIn, public testing::WithParamInterface<EditCase> {};

TEST_P(StandInEdits, AreSavedInPlaceAndTheRestByteForByte) {
  Step("select Thing1");
  for (const char* line : GetParam().Lines) Step(line);
  EXPECT_TRUE(session->IsModified());
  Step("save");
  std::string expected = kForm;
  const std::size_t at = expected.find(GetParam().Was);
  // Text that is not in the form has to stop the test here, since replace with npos as its
  // position would throw.
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, GetParam().Was.size(), GetParam().Becomes);
  EXPECT_EQ(ReadFile(Form), expected);
}

// The outer quotes belong to the gesture line. An existing string property takes plain text, so
// it's is saved as 'it''s', but a new property has no kind yet and needs a form file value, hence
// the inner quotes of 'hi'. Numbers keep the spelling given: $10 is not turned into 16. New
// properties follow Data in the order they were set and stand before the nested Thing2.
INSTANTIATE_TEST_SUITE_P(
    Table, StandInEdits,
    testing::Values(
        EditCase{"Integer",
                 {"set Width 123"},
                 "Width = 345\r\n    Caption",
                 "Width = 123\r\n    Caption"},
        EditCase{"HexInteger", {"set Left $10"}, "Left = 8\r\n", "Left = $10\r\n"},
        EditCase{"FloatTakesAnInteger", {"set Ratio 2"}, "Ratio = 1.5", "Ratio = 2"},
        EditCase{"String", {"set Caption \"it's\""}, "'Hello'#9'there'", "'it''s'"},
        EditCase{"Identifier", {"set Align alClient"}, "alTop", "alClient"},
        EditCase{"Set", {"set Options '[c, a]'"}, "[a, b]", "[c, a]"},
        EditCase{
            "WholeList", {"set Lines.Strings \"('z')\""}, "(\r\n      'x'\r\n      'y')", "('z')"},
        EditCase{"TheLastSetWins",
                 {"set Width 1", "set Width 2"},
                 "Width = 345\r\n    Caption",
                 "Width = 2\r\n    Caption"},
        EditCase{"NewPropertiesAfterTheOthers",
                 {"set Top 9", "set Hint \"'hi'\"", "set Visible False"},
                 "      00FF}\r\n",
                 "      00FF}\r\n    Top = 9\r\n    Hint = 'hi'\r\n    Visible = False\r\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The caption is set back by its value, with a real tab, yet the file must again hold
// 'Hello'#9'there'. The original spelling thus has to outlast the edits between and come back once
// the value is equal again.
TEST_F(StandIn, AValueSetBackToTheFilesIsWrittenAsItWasRead) {
  Step("select Thing1");
  Step("set Caption other");
  Step("set Caption \"Hello\tthere\"");
  Step("set Width 1");
  Step("set Width 345");
  Step("save");
  EXPECT_EQ(ReadFile(Form), kForm);
}

// Message is compared whole, so a change of wording in the session has to be made in these tables
// too.
struct RefusedCase {
  const char* Name;
  const char* Line;
  const char* Message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.Name;
}

class StandInRefused : public StandIn, public testing::WithParamInterface<RefusedCase> {};

// A refusal must leave no trace in any of three places: the rows shown, the modified flag and the
// file that a save then writes.
TEST_P(StandInRefused, SaysWhyAndChangesNothing) {
  Step("select Thing1 Thing2");
  Step("select Thing1");
  const auto before = Rows();
  try {
    Step(GetParam().Line);
    // FAIL returns from the test at once, so the checks below run only after a refusal. An
    // exception of another type is not caught and fails the test as well.
    FAIL() << "no error for " << GetParam().Line;
  } catch (const PackageError& e) {
    EXPECT_EQ(e.ClassName(), "EPropertyError");
    EXPECT_EQ(e.Message(), GetParam().Message);
  }
  EXPECT_EQ(Rows(), before);
  EXPECT_FALSE(session->IsModified());
  Step("save");
  EXPECT_EQ(ReadFile(Form), kForm);
}

// The kind the file holds decides, not what the text could otherwise be: 2 is accepted for Ratio,
// but 1.5 is refused for Width. MoreThanOneValue carries a line break and a second assignment;
// written out as it stands, it would add a Top line to the file. The message shows the break as
// \x0A. For Align the inner quotes reach the session, which makes the value a string and not an
// identifier, and the message doubles them.
INSTANTIATE_TEST_SUITE_P(
    Table, StandInRefused,
    testing::Values(
        RefusedCase{"NotANumber", "set Width abc",
                    "Width holds an integer, and 'abc' is not an integer"},
        RefusedCase{"IntegerStaysInteger", "set Width 1.5",
                    "Width holds an integer, and '1.5' is not an integer"},
        RefusedCase{"FloatStaysANumber", "set Ratio fast",
                    "Ratio holds a number, and 'fast' is not one"},
        RefusedCase{"IdentifierStaysOne", "set Align \"'alTop'\"",
                    "Align holds an identifier, and ''alTop'' is not an identifier"},
        RefusedCase{"SetStaysASet", "set Options alTop",
                    "Options holds a set, and 'alTop' is not a set"},
        RefusedCase{"CollectionAsAWhole", "set Items 3",
                    "Items holds a collection, and '3' is not a collection"},
        RefusedCase{"BinaryAsAWhole", "set Data 'AB'",
                    "Data holds binary data, and 'AB' is not binary data"},
        RefusedCase{"MoreThanOneValue", "set Left '1\n  Top = 2'",
                    "Left holds an integer, and '1\\x0A  Top = 2' is not an integer"},
        RefusedCase{"NewWithoutAValue", "set Hint 'two words'",
                    "Hint is not in the file, and 'two words' is not a form file value (a string "
                    "is quoted: 'text')"},
        RefusedCase{"NewNotAName", "set 9lives 1", "'9lives' is not a property name"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Thing2 is named first on purpose: an edit that checked and changed one component at a time would
// already have given it 2.5 when Thing1 refused.
TEST_F(StandIn, SeveralAreCheckedBeforeAnyChanges) {
  // Thing2's number takes 2.5, Thing1's integer does not: neither changes.
  Step("select Thing2 Thing1");
  EXPECT_THROW(Step("set Width 2.5"), PackageError);
  EXPECT_FALSE(session->IsModified());
  Step("save");
  EXPECT_EQ(ReadFile(Form), kForm);
}

// A stand-in whose file keeps its Left and Width as names: a move or size of several
// components that reaches it is refused before the ones named first change.
const std::string kOddPlaces =
    "object Form1: TForm\r\n"
    "  ClientHeight = 300\r\n"
    "  ClientWidth = 400\r\n"
    "  object Thing1: TThing\r\n"
    "    Left = 8\r\n"
    "    Width = 50\r\n"
    "    Height = 20\r\n"
    "  end\r\n"
    "  object Odd1: TThing\r\n"
    "    Left = Far\r\n"
    "    Width = Wide\r\n"
    "    Height = 20\r\n"
    "  end\r\n"
    "end\r\n";

// RefusedCase serves here as well, but only its line and message are used; the class name of the
// error is not compared.
class StandInPlaces : public test_support::SessionOnForm,
                      public testing::WithParamInterface<RefusedCase> {
 protected:
  StandInPlaces() : SessionOnForm("stand-in-places", kOddPlaces) {}
};

// Nothing is selected first, since these gestures name their components themselves. The empty undo
// list shows that a refused gesture leaves no step behind, not even an empty one.
TEST_P(StandInPlaces, AreCheckedBeforeAnyComponentChanges) {
  try {
    Step(GetParam().Line);
    FAIL() << "no error for " << GetParam().Line;
  } catch (const PackageError& e) {
    EXPECT_EQ(e.Message(), GetParam().Message);
  }
  EXPECT_FALSE(session->IsModified());
  EXPECT_EQ(session->UndoSteps(), 0u);
  Step("save");
  EXPECT_EQ(ReadFile(Form), kOddPlaces);
}

// In Move and Size, Thing1 could take its numbers and only Odd1, named second, refuses, so the
// message quotes the 30 or 70 meant for Odd1. Bounds would fail on Left and on Width, and the
// message names Left.
INSTANTIATE_TEST_SUITE_P(
    Table, StandInPlaces,
    testing::Values(RefusedCase{"Move", "move Thing1 24 24 Odd1 30 30",
                                "Left holds an identifier, and '30' is not an identifier"},
                    RefusedCase{"Size", "size Thing1 60 60 Odd1 70 70",
                                "Width holds an identifier, and '70' is not an identifier"},
                    RefusedCase{"Bounds", "bounds Odd1 30 30 70 70",
                                "Left holds an identifier, and '30' is not an identifier"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(StandIn, ACollectionIsEditedItemByItemInTheIdesEditor) {
  Step("select Thing1");
  // Row 8 is Items, counted from Name at 0; the dialog attribute marks it as a property with an
  // editor to open.
  EXPECT_THAT(session->State().Inspector.at(8).Attributes, ElementsAre("dialog"));
  Step("ellipsis Items");
  ASSERT_EQ(session->State().Editors.size(), 1u);
  EXPECT_EQ(session->State().Editors[0].Caption, "Editing Thing1.Items");
  EXPECT_THAT(session->State().Editors[0].Rows, ElementsAre("i0"));
  // Opened and closed untouched, it is written as it was read.
  Step("editor close");
  Step("save");
  EXPECT_EQ(ReadFile(Form), kForm);

  // The item just added is the one selected, so the two sets after it go there. Its Text is new
  // and needs inner quotes, while the Text of item 0 is a string in the file already and takes the
  // bare word first.
  Steps({"select Thing1", "ellipsis Items", "editor add", "set Text \"'new'\"", "set Tag 4",
         "select Thing1.Items[0]", "set Text first"});
  EXPECT_THAT(session->State().Editors[0].Rows, ElementsAre("first", "new"));
  // The items are the collection's value now: a whole value no longer replaces them.
  Step("select Thing1");
  EXPECT_THROW(Step("set Items <>"), PackageError);
  Step("save");
  std::string expected = kForm;
  const std::string was = "        Text = 'i0'\r\n      end>\r\n";
  // Tag follows Text because the new item's properties are written in the order they were set, and
  // the edited item keeps its place before it.
  expected.replace(expected.find(was), was.size(),
                   "        Text = 'first'\r\n      end\r\n      item\r\n        Text = "
                   "'new'\r\n        Tag = 4\r\n      end>\r\n");
  EXPECT_EQ(ReadFile(Form), expected);
  // Its items by their name paths; an index past them, or a property holding no collection,
  // is named.
  EXPECT_THROW(Step("select Thing1.Items[2]"), host::session::GestureError);
  // Width is there but holds an integer, so an index into it is refused like the one past the last
  // item.
  EXPECT_THROW(Step("select Thing1.Width[0]"), host::session::GestureError);
  // A selected item goes with its stand-in, and so does the window.
  Step("select Thing1.Items[1]");
  // The selection is an item inside Thing1, not Thing1 itself, and the editor window is still
  // open, so deleting the owner has to clear both.
  Step("delete Thing1");
  EXPECT_TRUE(session->State().Selection.empty());
  EXPECT_TRUE(session->State().Editors.empty());
}

// Six gestures but four changes: set Width, set Top, editor add and set Text. Selecting and
// opening the window are not undo steps, which is why both loops count to four. The saves between
// do not cut the undo list short.
TEST_F(StandIn, EditsAreUndoneAndRedone) {
  Steps({"select Thing1", "set Width 1", "set Top 9", "ellipsis Items", "editor add",
         "set Text \"'z'\""});
  Step("save");
  const std::string edited = ReadFile(Form);
  ASSERT_NE(edited, kForm);
  // The window on the collection goes with the stand-in's text, which is read anew.
  for (int i = 0; i < 4; ++i) Step("undo");
  Step("save");
  EXPECT_EQ(ReadFile(Form), kForm);
  for (int i = 0; i < 4; ++i) Step("redo");
  Step("save");
  // Redo must give the same bytes as the first save, including the places of the new Top line and
  // the added item.
  EXPECT_EQ(ReadFile(Form), edited);
}

// A whole value is accepted here because no item has been edited yet. It is given on one line, but
// after an item is deleted in the window the collection is written one item to a block, indented
// like the file around it.
TEST_F(StandIn, ACollectionSetAsAWholeIsThenEditedItemByItem) {
  Steps({"select Thing1", "set Items \"<item Text = 'a' end item Text = 'b' end>\"",
         "ellipsis Items"});
  EXPECT_THAT(session->State().Editors.at(0).Rows, ElementsAre("a", "b"));
  Steps({"editor select 0", "editor delete", "save"});
  std::string expected = kForm;
  const std::string was = "      item\r\n        Text = 'i0'\r\n      end>\r\n";
  expected.replace(expected.find(was), was.size(),
                   "      item\r\n        Text = 'b'\r\n      end>\r\n");
  EXPECT_EQ(ReadFile(Form), expected);
}

}  // namespace
