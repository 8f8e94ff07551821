// String conversions and replacement of the run-time library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/system.h"

PLATFORM_API std::string IntToStr(std::int64_t value);
// Decimal text with optional blanks before it, an optional sign, or hexadecimal with a
// leading "$" or "0x"; the value must fit a 32-bit integer. Otherwise EConvertError
// "'<text>' is not a valid integer value".
PLATFORM_API int StrToInt(std::string_view text);
PLATFORM_API bool TryStrToInt(std::string_view text, int& value) noexcept;
// The same grammar over the 64-bit range.
PLATFORM_API bool TryStrToInt64(std::string_view text, std::int64_t& value) noexcept;
PLATFORM_API int StrToIntDef(std::string_view text, int fallback) noexcept;

enum class TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = TSet<TReplaceFlag>;
inline constexpr TReplaceFlag rfReplaceAll = TReplaceFlag::rfReplaceAll;
inline constexpr TReplaceFlag rfIgnoreCase = TReplaceFlag::rfIgnoreCase;

// Replaces the first (or, with rfReplaceAll, every) occurrence of pattern in text; with
// rfIgnoreCase the pattern matches in any letter case. Replacements are not searched again.
PLATFORM_API std::string StringReplace(std::string_view text, std::string_view pattern,
                                       std::string_view replacement, TReplaceFlags flags);

PLATFORM_API std::string UpperCase(std::string_view text);
PLATFORM_API bool SameText(std::string_view a, std::string_view b) noexcept;
