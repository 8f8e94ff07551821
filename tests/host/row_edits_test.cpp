// What a step prints of an editor window's rows: the rows that came, went or changed their
// text between two lists, in the order of the list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

#include "session/row_edits.h"

namespace {

using host::session::RowEdit;
using host::session::RowEditsBetween;
using host::session::RowTexts;
using What = RowEdit::What;

// Row counts in the list that holds the row: a removed row carries its index in Was, an added one
// its index in Now. RemovedApart therefore expects b, c and e at 1, 2 and 4, their old places, not
// places shifted by the removals before them.
struct RowCase {
  const char* Name;
  std::vector<std::string> Was;
  std::vector<std::string> Now;
  std::vector<RowEdit> Edits;
};
void PrintTo(const RowCase& c, std::ostream* os) {
  *os << c.Name;
}

// Old stays empty for rows added or removed, and the test compares it too, so an edit that filled
// it in would fail.
RowEdit Added(int row, const char* caption) {
  return {What::Added, row, caption, {}};
}
RowEdit Removed(int row, const char* caption) {
  return {What::Removed, row, caption, {}};
}
// The new text comes first and the former one last, the other way round from how a change is
// usually read.
RowEdit Relabelled(int row, const char* caption, const char* old) {
  return {What::Relabelled, row, caption, old};
}

class RowEdits : public testing::TestWithParam<RowCase> {};

RowTexts Texts(const std::vector<std::string>& rows) {
  RowTexts out;
  for (const std::string& r : rows) out.Add(r);
  return out;
}

// The same for rows as strings of their own and as the session keeps them, side by side.
TEST_P(RowEdits, AreTheRowsThatCameWentOrChanged) {
  const RowCase& c = GetParam();
  // Both overloads must give the same edits, so each case runs once on the vectors and once on the
  // RowTexts.
  for (const bool flat : {false, true}) {
    const RowTexts was = Texts(c.Was), now = Texts(c.Now);
    EXPECT_EQ(was.Strings(), c.Was);
    // Equality has to agree with that of the vectors. In SameTextsSplitOtherwise both lists join
    // to "ab", so comparing the joined text alone would wrongly call them equal.
    EXPECT_EQ(was == now, c.Was == c.Now);
    const std::vector<RowEdit> edits =
        flat ? RowEditsBetween(was, now) : RowEditsBetween(c.Was, c.Now);
    // The loop below indexes c.Edits by the position in edits, so a difference in size has to end
    // the test here.
    ASSERT_EQ(edits.size(), c.Edits.size()) << (flat ? "flat" : "strings");
    for (std::size_t i = 0; i < edits.size(); ++i) {
      EXPECT_EQ(static_cast<int>(edits[i].Edit), static_cast<int>(c.Edits[i].Edit)) << i;
      EXPECT_EQ(edits[i].Row, c.Edits[i].Row) << i;
      EXPECT_EQ(edits[i].Caption, c.Edits[i].Caption) << i;
      EXPECT_EQ(edits[i].Old, c.Edits[i].Old) << i;
    }
  }
}

// Rows alike at the start pair up first: a third "T" after two is Added at 2, not at 0. There is
// no edit for a move, so swapping a and b gives two relabelled rows. Where a stretch differs in
// length, its rows pair from the top and the rest is added or removed: b, c against X gives b
// relabelled to X at 1, then c removed at 2. An empty caption is still a row.
INSTANTIATE_TEST_SUITE_P(
    Lists, RowEdits,
    testing::Values(RowCase{"Same", {"a", "b"}, {"a", "b"}, {}},
                    RowCase{"FirstRow", {}, {"a"}, {Added(0, "a")}},
                    RowCase{"LastRowGone", {"a"}, {}, {Removed(0, "a")}},
                    RowCase{"AddedAtTheEnd", {"a", "b"}, {"a", "b", "c"}, {Added(2, "c")}},
                    RowCase{"AddedBetween", {"a", "c"}, {"a", "b", "c"}, {Added(1, "b")}},
                    RowCase{"AddedLikeItsNeighbours", {"T", "T"}, {"T", "T", "T"}, {Added(2, "T")}},
                    RowCase{"RemovedApart",
                            {"a", "b", "c", "d", "e"},
                            {"a", "d"},
                            {Removed(1, "b"), Removed(2, "c"), Removed(4, "e")}},
                    RowCase{"AddedApart",
                            {"a", "d"},
                            {"a", "b", "c", "d", "e"},
                            {Added(1, "b"), Added(2, "c"), Added(4, "e")}},
                    RowCase{"EveryOtherRemoved",
                            {"0", "1", "2", "3", "4", "5"},
                            {"0", "2", "4"},
                            {Removed(1, "1"), Removed(3, "3"), Removed(5, "5")}},
                    RowCase{
                        "Relabelled", {"a", "b", "c"}, {"a", "B", "c"}, {Relabelled(1, "B", "b")}},
                    RowCase{"MovedUp",
                            {"a", "b", "c"},
                            {"b", "a", "c"},
                            {Relabelled(0, "b", "a"), Relabelled(1, "a", "b")}},
                    RowCase{"RemovedAndRelabelled",
                            {"a", "b", "c", "d"},
                            {"a", "X", "d"},
                            {Relabelled(1, "X", "b"), Removed(2, "c")}},
                    RowCase{"AddedAndRelabelled",
                            {"a", "b", "d"},
                            {"a", "X", "c", "d"},
                            {Relabelled(1, "X", "b"), Added(2, "c")}},
                    RowCase{"EmptyCaptions", {"", "a", ""}, {"a", ""}, {Removed(0, "")}},
                    RowCase{"SameTextsSplitOtherwise",
                            {"ab", ""},
                            {"a", "b"},
                            {Relabelled(0, "a", "ab"), Relabelled(1, "b", "")}},
                    RowCase{"AllNew",
                            {"a", "b"},
                            {"x", "y", "z"},
                            {Relabelled(0, "x", "a"), Relabelled(1, "y", "b"), Added(2, "z")}}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
