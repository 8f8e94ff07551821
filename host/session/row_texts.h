// The texts of a list's rows side by side in one buffer, as the session takes an editor
// window's rows after a step: two allocations for any number of rows, each row read as a
// view of its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host::session {

class RowTexts {
 public:
  RowTexts() = default;
  // Room for rows rows of bytes bytes in all, so that adding as many takes no more memory.
  void Reserve(std::size_t rows, std::size_t bytes) {
    FEnds.reserve(rows);
    FText.reserve(bytes);
  }
  void Add(std::string_view text) {
    if (text.size() > kMaxBytes - FText.size())
      throw std::length_error("the rows' texts exceed 4 GiB");
    FText.append(text);
    FEnds.push_back(static_cast<std::uint32_t>(FText.size()));
  }
  std::size_t size() const noexcept { return FEnds.size(); }
  bool empty() const noexcept { return FEnds.empty(); }
  // The bytes of all the rows' texts.
  std::size_t Bytes() const noexcept { return FText.size(); }
  std::string_view operator[](std::size_t row) const noexcept {
    const std::size_t begin = row == 0 ? 0 : FEnds[row - 1];
    return {FText.data() + begin, FEnds[row] - begin};
  }
  // Each row's text as a string of its own.
  std::vector<std::string> Strings() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
    return out;
  }
  // The same rows with the same texts.
  friend bool operator==(const RowTexts& a, const RowTexts& b) noexcept {
    return a.FEnds == b.FEnds && a.FText == b.FText;
  }

 private:
  static constexpr std::size_t kMaxBytes = UINT32_MAX;
  std::string FText;
  std::vector<std::uint32_t> FEnds;  // where each row's text ends in FText
};

}  // namespace host::session
