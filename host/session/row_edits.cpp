#include "session/row_edits.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace host::session {

namespace {

// The rows of from[first, last) not matched in order by the rows of into[first2, last2),
// when into's stretch is a subsequence of from's; false (and nothing added) when it is not.
// Each row of into takes the first unmatched row of from with its text.
template <class Rows>
bool Unmatched(const Rows& from, std::size_t first, std::size_t last, const Rows& into,
               std::size_t first2, std::size_t last2, std::vector<std::size_t>& out) {
  std::size_t i = first;
  for (std::size_t j = first2; j < last2; ++j, ++i) {
    while (i < last && from[i] != into[j]) {
      out.push_back(i);
      if (last - i - 1 < last2 - j) return false;  // too few rows of from are left
      ++i;
    }
    if (i == last) return false;
  }
  for (; i < last; ++i) out.push_back(i);
  return true;
}

RowEdit Edit(RowEdit::What what, std::size_t row, std::string_view caption,
             std::string_view old = {}) {
  return {what, static_cast<int>(row), std::string(caption), std::string(old)};
}

template <class Rows>
std::vector<RowEdit> EditsBetween(const Rows& was, const Rows& now) {
  const std::size_t shorter = std::min(was.size(), now.size());
  std::size_t head = 0;
  while (head < shorter && was[head] == now[head]) ++head;
  std::size_t tail = 0;
  while (tail < shorter - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
  const std::size_t wasEnd = was.size() - tail;
  const std::size_t nowEnd = now.size() - tail;

  std::vector<RowEdit> out;
  if (wasEnd - head == nowEnd - head) {
    for (std::size_t i = head; i < nowEnd; ++i)
      if (was[i] != now[i]) out.push_back(Edit(RowEdit::What::Relabelled, i, now[i], was[i]));
    return out;
  }
  // Unmatched rows: at least one for each row the longer stretch has more.
  std::vector<std::size_t> rows;
  rows.reserve(wasEnd > nowEnd ? wasEnd - nowEnd : nowEnd - wasEnd);
  if (wasEnd - head > nowEnd - head) {
    if (Unmatched(was, head, wasEnd, now, head, nowEnd, rows)) {
      out.reserve(rows.size());
      for (std::size_t i : rows) out.push_back(Edit(RowEdit::What::Removed, i, was[i]));
      return out;
    }
  } else if (Unmatched(now, head, nowEnd, was, head, wasEnd, rows)) {
    out.reserve(rows.size());
    for (std::size_t i : rows) out.push_back(Edit(RowEdit::What::Added, i, now[i]));
    return out;
  }
  // Neither holds the other: the shared length relabelled, the rest of the longer one
  // added or removed.
  const std::size_t common = head + std::min(wasEnd - head, nowEnd - head);
  for (std::size_t i = head; i < common; ++i)
    if (was[i] != now[i]) out.push_back(Edit(RowEdit::What::Relabelled, i, now[i], was[i]));
  for (std::size_t i = common; i < wasEnd; ++i)
    out.push_back(Edit(RowEdit::What::Removed, i, was[i]));
  for (std::size_t i = common; i < nowEnd; ++i)
    out.push_back(Edit(RowEdit::What::Added, i, now[i]));
  return out;
}

}  // namespace

std::vector<RowEdit> RowEditsBetween(const std::vector<std::string>& was,
                                     const std::vector<std::string>& now) {
  return EditsBetween(was, now);
}

std::vector<RowEdit> RowEditsBetween(const RowTexts& was, const RowTexts& now) {
  return EditsBetween(was, now);
}

}  // namespace host::session
