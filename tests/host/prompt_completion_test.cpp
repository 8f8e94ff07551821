// What Tab offers at the prompt for each place of a line, read from the session: the whole
// list of words (the prompt's own tests type them through a terminal), places where nothing
// fits, and a session left as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/completion.h"
#include "cli/session_start.h"
#include "support/session_fixture.h"

namespace {

using host::cli::Completions;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Asks the completion code directly which words fit at the end of a partly typed line, on a
// session over this small form. Offered cuts the line at its last blank, hands both halves and the
// palette's class names to Completions, and keeps the words that continue what was typed. The
// table run by Offers plays its setup gestures first and then compares the whole list, order
// included. The two fixture tests cover file names and check that asking changes neither the
// inspector's rows, the undo count nor the modified flag.
const char* const kForm =
    "object Form1: TForm1\n"
    "  Caption = 'Form1'\n"
    "  object ImageList1: TImageList\n"
    "  end\n"
    "  object LumoListview1: TLumoListview\n"
    "  end\n"
    "end\n";

class Completion : public test_support::SessionOnForm {
 protected:
  Completion() : SessionOnForm("prompt-completion", kForm) {}

  // The words offered where the last word of line starts (after its last blank).
  std::vector<std::string> Offered(const std::string& line) {
    // Completions takes the class names as one flat list, so the pages are joined in page order.
    std::vector<std::string> palette;
    for (const host::web::PalettePage& page : host::cli::PaletteOf(ide))
      palette.insert(palette.end(), page.Classes.begin(), page.Classes.end());
    // Without a blank, find_last_of gives npos, and adding 1 wraps to 0, so the whole line is the
    // word. In "set Fo" the blank is at 3, start is 4, and the halves are "set " and "Fo". A line
    // that ends in a blank leaves an empty word, which every candidate continues.
    const std::size_t start = line.find_last_of(' ') + 1;
    std::vector<std::string> fits;
    // The size check has to come first: std::equal reads as many characters from w as were typed,
    // and would run past the end of a shorter word. Letter case is ignored, so "FONT.STYLE." keeps
    // "Font.Style.fsBold".
    for (const std::string& w :
         Completions(*session, palette, line.substr(0, start), line.substr(start)))
      if (w.size() >= line.size() - start &&
          std::equal(line.begin() + static_cast<std::ptrdiff_t>(start), line.end(), w.begin(),
                     [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
        fits.push_back(w);
    // The order is still that of Completions, which the expected lists rely on.
    return fits;
  }
};

// One row of the table. Offered is the exact list in order, so a missing, extra or moved word
// fails the case, and an empty list means that nothing may be offered.
struct OfferCase {
  const char* Name;
  std::vector<std::string> Setup;  // gestures first
  const char* Line;                // typed up to the cursor
  std::vector<std::string> Offered;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OfferCase.
void PrintTo(const OfferCase& c, std::ostream* os) {
  *os << c.Name;
}

// Each case runs on a fixture object of its own, so the gestures of one Setup do not reach the
// next case.
class Offers : public Completion, public testing::WithParamInterface<OfferCase> {};

TEST_P(Offers, TheWordsThatCanStandThere) {
  for (const std::string& line : GetParam().Setup) Step(line);
  EXPECT_THAT(Offered(GetParam().Line), ElementsAreArray(GetParam().Offered));
}

// Setup for the cases that complete inspector rows, which belong to the selected component.
const std::vector<std::string> kFormSelected{"select Form1"};
// Serves both as a Setup without gestures and as an expected list without words.
const std::vector<std::string> kNone{};

// A trailing dot marks a word to go on from: "expand F" offers the row "Font" and also "Font." for
// its sub-properties. Moves and sizes repeat in threes, a name and two numbers, so after "move
// ImageList1 1 2 " a name is due, but after "move ImageList1 1 " a number is. The lambda at the
// end makes Name part of the test's name, so it must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Offers,
    testing::Values(
        // The set as a whole is read-only: set offers it only to go on to its members.
        OfferCase{"SubPropertiesOfACollapsedRow",
                  kFormSelected,
                  "set Font.",
                  {"Font.Charset", "Font.Color", "Font.Height", "Font.Name", "Font.Orientation",
                   "Font.Pitch", "Font.Size", "Font.Style.", "Font.Quality"}},
        OfferCase{"ASetsMembersInAnyCase",
                  kFormSelected,
                  "set FONT.STYLE.",
                  {"Font.Style.fsBold", "Font.Style.fsItalic", "Font.Style.fsUnderline",
                   "Font.Style.fsStrikeOut"}},
        OfferCase{"AMembersValues", kFormSelected, "set Font.Style.fsBold ", {"False", "True"}},
        OfferCase{"PickOffersRowsWithDropDowns",
                  kFormSelected,
                  "pick Font.",
                  {"Font.Charset", "Font.Color", "Font.Pitch", "Font.Style.", "Font.Quality"}},
        OfferCase{
            "ExpandOffersRowsWithSubProperties", kFormSelected, "expand F", {"Font", "Font."}},
        OfferCase{"RowsOfDepthZeroOnly",
                  {"select Form1", "expand Font"},
                  "set Fo",
                  {"Font.", "FormStyle"}},
        OfferCase{"NoSubPropertiesOfAPlainRow", kFormSelected, "set Caption.", kNone},
        OfferCase{"NoRowOfThatPath", kFormSelected, "set Fnt.", kNone},
        OfferCase{"NoValuesOfATextRow", kFormSelected, "set Caption ", kNone},
        OfferCase{"EveryNameOfASelect",
                  kNone,
                  "select ImageList1 ",
                  {"Form1", "ImageList1", "LumoListview1"}},
        OfferCase{"EveryThirdWordOfAMoveIsAName",
                  kNone,
                  "move ImageList1 1 2 ",
                  {"Form1", "ImageList1", "LumoListview1"}},
        OfferCase{"NoNameForAMovesPlace", kNone, "move ImageList1 1 ", kNone},
        OfferCase{"NoNameForASizesExtent", kNone, "size LumoListview1 ", kNone},
        OfferCase{"EveryThirdWordOfASizeIsAName",
                  kNone,
                  "size LumoListview1 10 20 ",
                  {"Form1", "ImageList1", "LumoListview1"}},
        OfferCase{"OneNameForBounds", kNone, "bounds LumoListview1 1 2 3 4 ", kNone},
        OfferCase{"OneNameForADoubleClick", kNone, "dblclick ImageList1 ", kNone},
        OfferCase{"NoVerbAfterAnEditorVerb", {"dblclick LumoListview1"}, "editor select ", kNone},
        OfferCase{"NothingAfterAnUnknownGesture", kNone, "fly ", kNone},
        OfferCase{"ThePalettesClasses", kNone, "drop TLumoL", {"TLumoListview"}},
        OfferCase{"TheIDEsOwnClasses", kNone, "drop TImage", {"TImageList"}},
        OfferCase{"DropsWordsAfterTheClass", kNone, "drop TImageList ", {"at", "on"}},
        OfferCase{"NoWordsForDropsPlace", kNone, "drop TImageList at 1 ", kNone},
        OfferCase{"DropsOtherWordAfterItsPlace", kNone, "drop TImageList at 1 2 ", {"on"}},
        OfferCase{"PastesWords", kNone, "paste ", {"on", "--from"}},
        OfferCase{"PastesOtherWord", kNone, "paste --from shelf.txt ", {"on"}},
        OfferCase{"AnEditorCopysWord", {"dblclick LumoListview1"}, "editor copy ", {"--to"}},
        OfferCase{"AnEditorPastesWordAfterTheCollection",
                  {"dblclick LumoListview1"},
                  "editor LumoListview1.Groups paste ",
                  {"--from"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A completion that expanded a row for the moment leaves the inspector's rows as they were,
// and makes no step.
// The files of the folder a word names, a folder with a slash to go on with, named as typed.
TEST_F(Completion, OffersTheFilesOfAFolder) {
  // shelf.txt and shop both begin with "sh", so one request shows a file and a folder side by
  // side.
  test_support::WriteFile(Dir / "shelf.txt", "");
  std::filesystem::create_directory(Dir / "shop");
  test_support::WriteFile(Dir / "shop" / "a.txt", "");
  test_support::WriteFile(Dir / ".hidden", "");
  // The path must hold no blank, because Offered would cut the line inside it.
  const std::string folder = Dir.string() + "/";
  EXPECT_THAT(Offered("paste --from " + folder + "sh"),
              ElementsAreArray({folder + "shelf.txt", folder + "shop/"}));
  EXPECT_THAT(Offered("save " + folder + "shop/"), ElementsAreArray({folder + "shop/a.txt"}));
  // The exact list also shows that "." and ".." are not offered.
  EXPECT_THAT(Offered("copy --to " + folder + "."), ElementsAreArray({folder + ".hidden"}));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_THAT(Offered("paste --from " + folder + "nowhere/"), IsEmpty());
}

TEST_F(Completion, LeavesTheSessionAsItWas) {
  // The rows shown: each path, and whether it is expanded.
  auto shown = [&] {
    // Reads the state anew on each call and copies it to strings, so an earlier result stays fixed
    // for the comparison.
    std::vector<std::string> rows;
    for (const auto& r : session->State().Inspector)
      rows.push_back(r.Name + (r.Expanded ? " -" : ""));
    return rows;
  };
  Steps({"select Form1", "expand Font"});
  const std::vector<std::string> expanded = shown();
  // The words must really be found here; an empty answer would let the comparison below pass
  // without any row having been looked up.
  ASSERT_FALSE(Offered("set Font.Style.fs").empty());
  EXPECT_EQ(shown(), expanded);
  // The same check again from a collapsed Font, where the members asked for lie two levels below a
  // closed row.
  Step("collapse Font");
  const std::vector<std::string> collapsed = shown();
  ASSERT_FALSE(Offered("set Font.Style.fs").empty());
  EXPECT_EQ(shown(), collapsed);
  // Selecting, expanding and collapsing make no undo step either, so the count is still zero.
  EXPECT_EQ(session->UndoSteps(), 0u);
  EXPECT_FALSE(session->IsModified());
}

}  // namespace
