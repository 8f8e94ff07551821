/*
 * Converts integers to and from text and does ASCII-only case folding, comparison and replacement.
 * The integer parsers build on one another: TryStrToInt64 does the parsing, TryStrToInt narrows
 * the result, and the outer two turn failure into an exception or a fallback. Case folding touches
 * only a to z, so it doesn't depend on the locale.
 */
#include "rtl/sysutils.h"

#include <cctype>
#include <charconv>
#include <limits>

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

// Accepts leading spaces, one sign and a "$" or "0x" prefix, in that order. The output is written
// only on success.
bool TryStrToInt64(std::string_view text, std::int64_t& value) noexcept {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  // The increment consumes either sign, but only '-' sets the flag.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Rejects text with no digits, such as "", "-" or "$".
  if (i == text.size()) return false;
  std::uint64_t magnitude = 0;
  const auto* first = text.data() + i;
  const auto* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, magnitude, base);
  // Stopping before the end means stray characters, trailing spaces included; overflow of 64 bits
  // arrives through ec.
  if (ec != std::errc() || end != last) return false;
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
  // A negative number may be one larger in magnitude: 9223372036854775808 passes only with a minus
  // sign. Subtracting from 0 in unsigned arithmetic then reaches the minimum without signed
  // overflow.
  if (magnitude > kMaxPositive + (negative ? 1 : 0)) return false;
  value =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool TryStrToInt(std::string_view text, int& value) noexcept {
  std::int64_t wide = 0;
  if (!TryStrToInt64(text, wide)) return false;
  // Hexadecimal text may spell the full 32-bit pattern, as the platform accepts it.
  const bool hex = text.find_first_of("$xX") != std::string_view::npos;
  if (hex && wide >= 0 && wide <= std::numeric_limits<std::uint32_t>::max()) {
    // "$FFFFFFFF" parses as 4294967295 and becomes -1 here, while the decimal "4294967295" fails
    // the range check below.
    value = static_cast<int>(static_cast<std::uint32_t>(wide));
    return true;
  }
  if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(wide);
  return true;
}

int StrToInt(std::string_view text) {
  int value = 0;
  if (!TryStrToInt(text, value))
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  return value;
}

// The fallback covers both malformed text and numbers outside the range of int.
int StrToIntDef(std::string_view text, int fallback) noexcept {
  int value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Folds as UpperCase does, but character by character, so nothing is allocated.
bool SameText(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string StringReplace(std::string_view text, std::string_view pattern,
                          std::string_view replacement, TReplaceFlags flags) {
  if (pattern.empty()) return std::string(text);
  // Searching a folded copy keeps positions: folding maps each byte to one byte.
  const bool ignoreCase = flags.Contains(rfIgnoreCase);
  const std::string foldedText = ignoreCase ? UpperCase(text) : std::string();
  const std::string foldedPattern = ignoreCase ? UpperCase(pattern) : std::string();
  const std::string_view haystack = ignoreCase ? std::string_view(foldedText) : text;
  const std::string_view needle = ignoreCase ? std::string_view(foldedPattern) : pattern;
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  // Matches are found in the haystack, but output is copied from the original text, which keeps
  // its case. Replacing "x" by "--" in "aXbx" with both flags hits 1 and 3 and gives "a--b--";
  // inserted text is never searched.
  for (std::size_t hit; (hit = haystack.find(needle, pos)) != std::string_view::npos;) {
    out.append(text.substr(pos, hit - pos));
    out.append(replacement);
    pos = hit + pattern.size();
    if (!flags.Contains(rfReplaceAll)) break;
  }
  out.append(text.substr(pos));
  return out;
}
