// Items of a collection as collection item text both ways, and block moves of items: what a
// design session's editor windows copy, paste, duplicate and move.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "form_test_classes.h"
#include "rtl/sysutils.h"
#include "vcl/streaming.h"
#include "vcl/streaming_items.h"

namespace {

TReadOptions Session() {
  TReadOptions o;
  o.KeepUnknown = true;
  return o;
}

std::string Captions(TCollection* items) {
  std::string out;
  for (int i = 0; i < items->Count(); ++i)
    out += static_cast<TSampleItem*>(items->Items(i))->Caption;
  return out;
}

// --- moving a set of items one place as a block ---------------------------------------------

struct MoveCase {
  const char* Name;
  std::vector<int> Selected;
  int Step;
  const char* Order;  // the captions afterwards, one letter an item
  std::vector<int> Moved;
};
void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.Name;
}

class BlockMove : public testing::TestWithParam<MoveCase> {};

TEST_P(BlockMove, MovesTheRunsTogetherAndLeavesThoseAtTheEdge) {
  const MoveCase& c = GetParam();
  TSampleThing thing;
  for (char letter : std::string("abcdef"))
    static_cast<TSampleItem*>(thing.Items->Add())->Caption = std::string(1, letter);
  EXPECT_EQ(MoveCollectionItems(thing.Items, c.Selected, c.Step), c.Moved);
  EXPECT_EQ(Captions(thing.Items), c.Order);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockMove,
    testing::Values(MoveCase{"UpApart", {1, 3}, -1, "badcef", {0, 2}},
                    MoveCase{"UpARun", {2, 3}, -1, "acdbef", {1, 2}},
                    MoveCase{"UpInAnyOrder", {3, 1}, -1, "badcef", {0, 2}},
                    MoveCase{"UpFromTheTopEdge", {0, 1, 3}, -1, "abdcef", {0, 1, 2}},
                    MoveCase{"UpOnlyTheTopEdge", {0, 1}, -1, "abcdef", {0, 1}},
                    MoveCase{"DownApart", {0, 2}, 1, "badcef", {1, 3}},
                    MoveCase{"DownARun", {1, 2, 3}, 1, "aebcdf", {2, 3, 4}},
                    MoveCase{"DownToTheBottomEdge", {3, 5}, 1, "abcedf", {4, 5}},
                    MoveCase{"DownOnlyTheBottomEdge", {4, 5}, 1, "abcdef", {4, 5}},
                    MoveCase{"NothingSelected", {}, 1, "abcdef", {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(BlockMove, AnIndexOutOfRangeOrGivenTwiceMovesNothing) {
  TSampleThing thing;
  for (char letter : std::string("abc"))
    static_cast<TSampleItem*>(thing.Items->Add())->Caption = std::string(1, letter);
  for (const std::vector<int>& bad : {std::vector<int>{1, 3}, {-1}, {1, 1}}) {
    EXPECT_THROW(MoveCollectionItems(thing.Items, bad, -1), EListError);
    EXPECT_EQ(Captions(thing.Items), "abc");
  }
  EXPECT_THROW(MoveCollectionItems(&thing, std::vector<int>{0}, 1), EListError);
}

// --- item text --------------------------------------------------------------------------------

// A form as a hand left it: a number in hex, a caption in pieces, LF line ends.
const char* const kForm =
    "object Form1: TSampleForm\n"
    "  object Thing1: TSampleThing\n"
    "    Items = <\n"
    "      item\n"
    "        Caption = 'a'\n"
    "        Number = $0A\n"
    "      end\n"
    "      item\n"
    "        Caption = 'b' +\n"
    "          'c'\n"
    "      end>\n"
    "  end\n"
    "  object Thing2: TSampleThing\n"
    "  end\n"
    "end\n";

class ItemText : public testing::Test {
 protected:
  void SetUp() override { ReadComponentText(kForm, Form.get(), Session(), Doc); }
  TSampleThing* Thing(const char* name) {
    return ObjectAs<TSampleThing>(Form->FindComponent(name));
  }
  decltype(NewSampleForm()) Form = NewSampleForm();
  TFormDocument Doc;
};

TEST_F(ItemText, IsWrittenAsTheFileHasItAtTheLeftEdge) {
  EXPECT_EQ(WriteCollectionItems(Form.get(), Thing("Thing1")->Items, std::vector<int>{1, 0}, Doc),
            "item\n"
            "  Caption = 'b' +\n"
            "    'c'\n"
            "end\n"
            "item\n"
            "  Caption = 'a'\n"
            "  Number = $0A\n"
            "end\n");
  // Changed since it was read: written anew.
  static_cast<TSampleItem*>(Thing("Thing1")->Items->Items(0))->Number = 11;
  EXPECT_EQ(WriteCollectionItems(Form.get(), Thing("Thing1")->Items, std::vector<int>{0}, Doc),
            "item\n"
            "  Caption = 'a'\n"
            "  Number = 11\n"
            "end\n");
}

TEST_F(ItemText, ReadsInAtAPlaceAndSavesAsTheTextHadIt) {
  const std::string text =
      WriteCollectionItems(Form.get(), Thing("Thing1")->Items, std::vector<int>{0, 1}, Doc);
  EXPECT_EQ(ReadCollectionItems(text, Form.get(), Thing("Thing1")->Items, 1, Session(), Doc),
            (std::vector<int>{1, 2}));
  EXPECT_EQ(Captions(Thing("Thing1")->Items), "aabcbc");
  EXPECT_EQ(ReadCollectionItems("item\n  Number = $FF\nend>\n", Form.get(), Thing("Thing2")->Items,
                                0, Session(), Doc),
            std::vector<int>{0});
  EXPECT_EQ(WriteComponentText(Form.get(), Doc),
            "object Form1: TSampleForm\n"
            "  object Thing1: TSampleThing\n"
            "    Items = <\n"
            "      item\n"
            "        Caption = 'a'\n"
            "        Number = $0A\n"
            "      end\n"
            "      item\n"
            "        Caption = 'a'\n"
            "        Number = $0A\n"
            "      end\n"
            "      item\n"
            "        Caption = 'b' +\n"
            "          'c'\n"
            "      end\n"
            "      item\n"
            "        Caption = 'b' +\n"
            "          'c'\n"
            "      end>\n"
            "  end\n"
            "  object Thing2: TSampleThing\n"
            "    Items = <\n"
            "      item\n"
            "        Number = $FF\n"
            "      end>\n"
            "  end\n"
            "end\n");
}

struct RefusedText {
  const char* Name;
  const char* Text;
  const char* Error;  // part of the message
};
void PrintTo(const RefusedText& c, std::ostream* os) {
  *os << c.Name;
}

class RefusedItemText : public ItemText, public testing::WithParamInterface<RefusedText> {};

TEST_P(RefusedItemText, InOneLineAndLeavesTheCollectionAsItWas) {
  const RefusedText& c = GetParam();
  TReadOptions options;
  options.FileName = "items.txt";
  try {
    ReadCollectionItems(c.Text, Form.get(), Thing("Thing1")->Items, 1, options, Doc);
    ADD_FAILURE() << "read";
  } catch (const EReadError& e) {
    EXPECT_NE(e.Message().find(c.Error), std::string::npos) << e.Message();
    EXPECT_EQ(e.Message().find('\n'), std::string::npos) << e.Message();
  }
  EXPECT_EQ(Captions(Thing("Thing1")->Items), "abc");
  EXPECT_EQ(WriteComponentText(Form.get(), Doc), kForm);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedItemText,
    testing::Values(
        RefusedText{"Components", "object Thing3: TSampleThing\nend\n", "outside any item"},
        RefusedText{"APropertyAlone", "Caption = 'x'\n", "outside any item"},
        RefusedText{"NoEnd", "item\n  Caption = 'x'\n", "without its 'end'"},
        RefusedText{"Blank", "\n  \n", "holds no item"},
        // The second item fails: the first, already made, goes again.
        RefusedText{"APropertyTheItemLacks",
                    "item\n  Caption = 'x'\nend\nitem\n  Colour = 3\nend\n",
                    "items.txt:5:3: Thing1.Items[2].Colour: Property Colour does not exist"},
        RefusedText{"AValueOfAnotherKind", "item\n  Number = 'x'\nend\n",
                    "items.txt:2:3: Thing1.Items[1].Number"},
        RefusedText{"BadSyntax", "item\n  Caption = = 1\nend\n", "items.txt:2:"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A stand-in's collection keeps every property of what is pasted, as the text has it.
TEST(StandInItemText, KeepsWhatIsReadAsItIs) {
  const std::string form =
      "object Form1: TSampleForm\n"
      "  object Grid1: TGrid\n"
      "    Rows = <\n"
      "      item\n"
      "        Height = 20\n"
      "      end>\n"
      "  end\n"
      "end\n";
  auto root = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(form, root.get(), Session(), doc);
  auto* grid = ObjectAs<TUnknownComponent>(root->FindComponent("Grid1"));
  ASSERT_NE(grid, nullptr);
  TUnknownCollection* rows = grid->Collection("Rows");
  ASSERT_NE(rows, nullptr);
  const std::string copied = WriteCollectionItems(root.get(), rows, std::vector<int>{0}, doc);
  EXPECT_EQ(copied, "item\n  Height = 20\nend\n");
  EXPECT_EQ(ReadCollectionItems("item\n  Tint = clRed\n  Label = 'x'\nend\n", root.get(), rows, 0,
                                Session(), doc),
            std::vector<int>{0});
  EXPECT_EQ(WriteComponentText(root.get(), doc),
            "object Form1: TSampleForm\n"
            "  object Grid1: TGrid\n"
            "    Rows = <\n"
            "      item\n"
            "        Tint = clRed\n"
            "        Label = 'x'\n"
            "      end\n"
            "      item\n"
            "        Height = 20\n"
            "      end>\n"
            "  end\n"
            "end\n");
}

// --- records of many items moved to their copies ------------------------------------------

// A number as four hex digits, as a file may write it.
std::string Hex(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(n));
  return text;
}

// Undo puts items back as copies and moves each item's record of the file to its copy, in any
// order. The file's text of an item whose record went to its copy is written as read; the
// copies of the others are written anew, and so are items the records left.
TEST(ItemRecords, FollowTheirItemsToCopiesInAnyOrder) {
  constexpr int kItems = 300;
  std::string text = "object Form1: TSampleForm\n  object Thing1: TSampleThing\n    Items = <\n";
  for (int i = 0; i < kItems; ++i) {
    text += "      item\n        Number = $";
    text += Hex(i + 1);
    text += i + 1 < kItems ? "\n      end\n" : "\n      end>\n";
  }
  text += "  end\nend\n";
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(text, form.get(), Session(), doc);
  TCollection* items = ObjectAs<TSampleThing>(form->FindComponent("Thing1"))->Items;
  ASSERT_EQ(items->Count(), kItems);
  ASSERT_EQ(WriteComponentText(form.get(), doc), text);

  // Copies after the items, records moved in a scrambled order, every fifth left behind.
  for (int i = 0; i < kItems; ++i)
    static_cast<TSampleItem*>(items->Add())->Number =
        static_cast<TSampleItem*>(items->Items(i))->Number;
  for (int k = 0; k < kItems; ++k) {
    const int i = (k * 7) % kItems;
    if (i % 5 != 4) MoveItemRecord(doc, items->Items(i), items->Items(kItems + i), items);
  }
  std::string expected =
      "object Form1: TSampleForm\n  object Thing1: TSampleThing\n    Items = <\n";
  for (int i = 0; i < 2 * kItems; ++i) {
    const bool kept = i >= kItems && (i - kItems) % 5 != 4;
    const bool original = i < kItems && i % 5 == 4;
    expected += "      item\n        Number = ";
    if (kept || original)
      expected.append("$").append(Hex(i % kItems + 1));
    else
      expected += IntToStr(i % kItems + 1);
    expected += i + 1 < 2 * kItems ? "\n      end\n" : "\n      end>\n";
  }
  expected += "  end\nend\n";
  EXPECT_EQ(WriteComponentText(form.get(), doc), expected);

  // The originals gone, the copies keep what they took.
  for (int i = kItems - 1; i >= 0; --i) items->Delete(i);
  std::string left = "object Form1: TSampleForm\n  object Thing1: TSampleThing\n    Items = <\n";
  for (int i = 0; i < kItems; ++i) {
    left += "      item\n        Number = ";
    if (i % 5 != 4)
      left.append("$").append(Hex(i + 1));
    else
      left += IntToStr(i + 1);
    left += i + 1 < kItems ? "\n      end\n" : "\n      end>\n";
  }
  left += "  end\nend\n";
  EXPECT_EQ(WriteComponentText(form.get(), doc), left);
}

// A record moved onto an item that has one of its own replaces it: the item writes what the
// moved record kept, and the records around it stay where they were.
TEST(ItemRecords, AMovedRecordReplacesTheOneItsNewItemHad) {
  // The form's text with its three items' numbers as written.
  auto text = [](const char* first, const char* second, const char* third) {
    std::string out = "object Form1: TSampleForm\n  object Thing1: TSampleThing\n    Items = <\n";
    for (const char* number : {first, second, third})
      out.append("      item\n        Number = ").append(number).append("\n      end\n");
    out.insert(out.size() - 1, ">");
    return out.append("  end\nend\n");
  };
  auto form = NewSampleForm();
  TFormDocument doc;
  ReadComponentText(text("$01", "$02", "$03"), form.get(), Session(), doc);
  TCollection* items = ObjectAs<TSampleThing>(form->FindComponent("Thing1"))->Items;
  auto number = [&](int i) -> int& { return static_cast<TSampleItem*>(items->Items(i))->Number; };
  number(1) = 1;
  MoveItemRecord(doc, items->Items(0), items->Items(1), items);
  EXPECT_EQ(WriteComponentText(form.get(), doc), text("1", "$01", "$03"));
  // And back onto the first item, which has none now.
  number(0) = 1;
  number(1) = 2;
  MoveItemRecord(doc, items->Items(1), items->Items(0), items);
  EXPECT_EQ(WriteComponentText(form.get(), doc), text("$01", "2", "$03"));
}

}  // namespace
