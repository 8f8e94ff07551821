/*
 * Reads form text in one forward pass and fills the tree with objects, properties and values. The
 * parser looks at one token ahead and takes it when it fits; it recurses for child objects, lists
 * and collections, under a shared depth limit. Names and source slices in the tree are views into
 * the text, while decoded strings and binary data are views into the tree's arena, so the text and
 * the arena must stay in place as long as the tree is used. The lexer also notes in the tree
 * whether quoted strings held raw UTF-8 or other raw bytes. Errors are raised through the
 * ErrorContext with a line and column.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "rtl/sysutils.h"
#include "streaming_internal.h"

// The text of a form file: the lexer and the parser that builds the syntax tree.

namespace form_streaming {

// Picks the length from the size of cp and checks nothing, so the caller must pass a valid code
// point; ReadString refuses surrogates and values above 0x10FFFF first. Example: 0x20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {

// Entry i is the code point of byte 0x80 + i. A 0 marks a byte without a character of its own,
// which CodePageChar and CodePageByte both map to the same value.
constexpr std::uint16_t kCodePageHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// The five bytes the code page leaves out stand for the control characters of their value,
// as Windows reads them.
std::uint32_t CodePageChar(unsigned char b) noexcept {
  // Outside 0x80 to 0x9F the byte and its code point are the same number, so the table needs just
  // 32 entries.
  if (b < 0x80 || b >= 0xA0) return b;
  return kCodePageHigh[b - 0x80] ? kCodePageHigh[b - 0x80] : b;
}

// The reverse of CodePageChar from 0x80 up: 0x20AC gives 0x80, 0xE9 gives 0xE9. The result 0 means
// that there is no such byte, and values below 0x80 end there too, so a caller has to handle ASCII
// itself.
unsigned char CodePageByte(std::uint32_t cp) noexcept {
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<unsigned char>(cp);
  if (cp >= 0x80 && cp < 0xA0 && kCodePageHigh[cp - 0x80] == 0)
    return static_cast<unsigned char>(cp);
  for (unsigned i = 0; i < 32; ++i)
    if (kCodePageHigh[i] != 0 && kCodePageHigh[i] == cp)
      return static_cast<unsigned char>(0x80 + i);
  return 0;
}

// Packs UTF-8 into one byte per character when each character is at most 0xFF: C3 A9 becomes E9,
// from (3 << 6) | 0x29.
std::string WideText(std::string_view s) {
  // Most text is ASCII, which is its own text: found a word at a time.
  std::size_t ascii = 0;
  for (; ascii + 8 <= s.size(); ascii += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + ascii, 8);
    // The mask picks the top bit of all eight bytes, so one test finds a non-ASCII byte among
    // them; the byte loop after this one then finds exactly where it is and covers the last few
    // bytes.
    if (w & 0x8080808080808080ull) break;
  }
  while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
  if (ascii == s.size()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  out.append(s.substr(0, ascii));
  for (std::size_t i = ascii; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < s.size() &&
               (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) {
      out.push_back(static_cast<char>(((c & 0x03) << 6) | (s[i + 1] & 0x3F)));
      ++i;
    } else {
      // A character above 0xFF or a broken sequence gives the input back whole and drops what was
      // converted, so the result does not mix the two forms.
      return std::string(s);
    }
  }
  return out;
}

// Takes each byte as a code point, undoing what WideText packed: E9 becomes C3 A9 again. The
// result can be up to twice as long as the input.
std::string WideTextAsUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) AppendUtf8(out, static_cast<unsigned char>(ch));
  return out;
}

namespace {

enum class Tok : std::uint8_t { End, Ident, Integer, Float, String, Binary, Symbol };

// Int, Float, Str and Sym mean something just for the matching Kind; Next clears them for each
// token. Start and Stop are byte offsets, Stop being one past the last byte.
struct Token {
  Tok Kind = Tok::End;
  char Sym = 0;
  Place At;
  std::size_t Start = 0;  // the token's text in the source
  std::size_t Stop = 0;
  std::int64_t Int = 0;
  double Float = 0;
  std::string_view Str;  // identifier, decoded string or binary bytes
};

// What the lexer's loops ask of a character, one table lookup each.
enum : std::uint8_t { kBlank = 1, kAlpha = 2, kDigit = 4, kInIdent = 8, kEndsRun = 16 };
constexpr auto kCharClass = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : {' ', '\t', '\r', '\f', '\v'}) t[c] = kBlank;  // '\n' counts lines
  for (int c = 'a'; c <= 'z'; ++c) t[c] = kAlpha | kInIdent;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = kAlpha | kInIdent;
  t['_'] = kAlpha | kInIdent;
  for (int c = '0'; c <= '9'; ++c) t[c] = kDigit | kInIdent;
  // With the dot counted in, a dotted name such as Font.Name comes out as a single identifier
  // token.
  t['.'] = kInIdent;
  // Has to be or-ed in after the assignments above: '\r' is a blank between tokens and also ends a
  // quoted run, and a plain assignment would lose the first meaning.
  for (unsigned char c : {'\'', '\n', '\r'}) t[c] |= kEndsRun;  // of a quoted run
  return t;
}();
inline std::uint8_t ClassOf(char c) noexcept {
  // Without the cast, a byte from 0x80 up could be a negative index where char is signed.
  return kCharClass[static_cast<unsigned char>(c)];
}

bool IsAlpha(char c) noexcept {
  return (ClassOf(c) & kAlpha) != 0;
}
bool IsDigit(char c) noexcept {
  return (ClassOf(c) & kDigit) != 0;
}
int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "'TEXT' is not a valid number", put together by appending: GCC 12 at -O3 misreads the
// operator+ chain of a literal and a temporary string as an overlapping copy (-Wrestrict).
std::string NotANumber(std::string_view text) {
  std::string message = "'";
  message.append(text);
  message.append("' is not a valid number");
  return message;
}

// Holds exactly one token read ahead. FPos stands just behind that token, and FLine and FLineStart
// belong to FPos.
class Lexer {
 public:
  Lexer(std::string_view text, Tree& tree, const ErrorContext& errors)
      : FText(text), FTree(tree), FErrors(errors) {
    // The first token is read here, so Peek works at once, and bad text at the very start already
    // fails during construction.
    Next();
  }

  // The reference is to the one token that Take overwrites: copy what is still needed before
  // calling Take.
  const Token& Peek() const noexcept { return FTok; }
  // Returns a copy because Next refills FTok. An error in the following token therefore shows up
  // while the current one is being taken.
  Token Take() {
    Token t = FTok;
    Next();
    return t;
  }
  std::string_view Slice(std::size_t start, std::size_t stop) const {
    return FText.substr(start, stop - start);
  }
  std::size_t Size() const noexcept { return FText.size(); }
  // Works just for views into the source text, such as identifiers and Text slices; a decoded
  // string lives in the arena and has no offset here.
  std::size_t Offset(std::string_view inText) const noexcept {
    return static_cast<std::size_t>(inText.data() - FText.data());
  }
  // The text from start to stop and the blanks after it when they end the line (or the
  // file); empty when something else follows on the line.
  std::string_view ToLineEnd(std::size_t start, std::size_t stop) const noexcept {
    std::size_t pos = stop;
    while (pos < FText.size() && (FText[pos] == ' ' || FText[pos] == '\t')) ++pos;
    if (pos < FText.size() && FText[pos] != '\r' && FText[pos] != '\n') return {};
    return FText.substr(start, pos - start);
  }
  // Reports at the token now peeked, not at the last one taken.
  [[noreturn]] void Fail(const std::string& what) const { FErrors.Fail(FTok.At, what); }
  [[noreturn]] void Expected(const std::string& what) const {
    Fail(what + " expected but " + Describe(FTok) + " found");
  }

  static std::string Describe(const Token& t) {
    switch (t.Kind) {
      case Tok::End:
        return "end of file";
      case Tok::Ident:
        return "'" + std::string(t.Str) + "'";
      case Tok::Integer:
      case Tok::Float:
        return "number";
      case Tok::String:
        return "string";
      case Tok::Binary:
        return "binary data";
      case Tok::Symbol:
        break;
    }
    const auto c = static_cast<unsigned char>(t.Sym);
    // Control characters and bytes outside ASCII are shown by number, so the message stays
    // printable: byte 0xC3 reads as character #195.
    if (c < 32 || c >= 127) return "character #" + IntToStr(c);
    return std::string("'") + t.Sym + "'";
  }

 private:
  // Columns start at 1 and count bytes, so a tab or one byte of a UTF-8 character counts as one.
  Place Here() const noexcept { return {FLine, static_cast<int>(FPos - FLineStart) + 1}; }

  // The scanning loops work on a local position and store it once: the members would be
  // written back at every character otherwise.
  void SkipBlanks() {
    std::size_t pos = FPos;
    const std::size_t size = FText.size();
    const char* text = FText.data();
    while (pos < size) {
      const char c = text[pos];
      if (c == ' ') {
        ++pos;
        // Lines are indented: their blanks four at a time.
        while (pos + 4 <= size) {
          std::uint32_t w;
          std::memcpy(&w, text + pos, 4);
          // All four bytes are equal, so the comparison holds in either byte order.
          if (w != 0x20202020u) break;
          pos += 4;
        }
      } else if (ClassOf(c) & kBlank) {
        ++pos;
      } else if (c == '\n') {
        ++FLine;
        FLineStart = ++pos;
      } else {
        break;
      }
    }
    FPos = pos;
  }

  // The first character selects the scanner, and each scanner leaves FPos just behind its token,
  // from where Stop is taken. At the end of the text further calls keep giving End.
  void Next() {
    SkipBlanks();
    FTok.Kind = Tok::End;
    FTok.Sym = 0;
    FTok.Int = 0;
    FTok.Float = 0;
    FTok.Str = {};
    FTok.At = Here();
    FTok.Start = FPos;
    if (FPos >= FText.size()) {
      FTok.Stop = FPos;
      return;
    }
    const char c = FText[FPos];
    if (IsAlpha(c)) {
      std::size_t pos = FPos + 1;
      const std::size_t size = FText.size();
      while (pos < size && (ClassOf(FText[pos]) & kInIdent)) ++pos;
      FPos = pos;
      FTok.Kind = Tok::Ident;
      FTok.Str = FText.substr(FTok.Start, FPos - FTok.Start);
    } else if (IsDigit(c) || c == '$' ||
               ((c == '-' || c == '+') && FPos + 1 < FText.size() &&
                (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
      // A sign belongs to a number when a digit or $ follows directly. Otherwise '+' becomes a
      // symbol, which ParseValue needs to join strings.
      ReadNumber();
    } else if (c == '\'' || c == '#') {
      FTok.Kind = Tok::String;
      ReadString();
    } else if (c == '{') {
      FTok.Kind = Tok::Binary;
      ReadBinary();
    } else {
      FTok.Kind = Tok::Symbol;
      FTok.Sym = c;
      ++FPos;
    }
    FTok.Stop = FPos;
  }

  void ReadNumber() {
    const std::size_t start = FPos;
    bool negative = false;
    // Next has made sure that something follows the sign, so reading the character after it stays
    // within the text.
    if (FText[FPos] == '-' || FText[FPos] == '+') negative = FText[FPos++] == '-';
    if (FText[FPos] == '$') {
      const std::size_t digits = ++FPos;
      while (FPos < FText.size() && HexValue(FText[FPos]) >= 0) ++FPos;
      // The digits go into a signed 64-bit value before the sign is applied: -$10 gives -16, and
      // anything above $7FFFFFFFFFFFFFFF is refused as out of range.
      std::int64_t v = 0;
      const auto [end, ec] = std::from_chars(FText.data() + digits, FText.data() + FPos, v, 16);
      if (digits == FPos || ec != std::errc() || end != FText.data() + FPos ||
          (IsAlpha(FPeekChar()) || IsDigit(FPeekChar())))
        Fail(NotANumber(FText.substr(start, FPos - start)));
      FTok.Kind = Tok::Integer;
      FTok.Int = negative ? -v : v;
      return;
    }
    while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    bool isFloat = false;
    // The dot is taken just when a digit follows, so a number cannot end in a bare dot.
    if (FPos + 1 < FText.size() && FText[FPos] == '.' && IsDigit(FText[FPos + 1])) {
      isFloat = true;
      ++FPos;
      while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      // Looks ahead with p and moves FPos when the exponent has a digit. In 1e the letter stays
      // unread, and the check below for a letter directly after the number refuses it.
      std::size_t p = FPos + 1;
      if (p < FText.size() && (FText[p] == '+' || FText[p] == '-')) ++p;
      if (p < FText.size() && IsDigit(FText[p])) {
        isFloat = true;
        FPos = p;
        while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
      }
    }
    // Marks the end before the type letter, since from_chars must consume everything up to here:
    // 1.5s is converted from 1.5. An integer takes no such letter, so 5s is refused.
    const std::size_t numberEnd = FPos;
    // A float may carry its type: s(ingle), c(urrency), d(ate).
    if (isFloat && FPos < FText.size() &&
        (FText[FPos] == 's' || FText[FPos] == 'c' || FText[FPos] == 'd'))
      ++FPos;
    const std::string_view text = FText.substr(start, FPos - start);
    if (IsAlpha(FPeekChar()) || IsDigit(FPeekChar()))
      Fail(NotANumber(FText.substr(start, FPos - start + 1)));
    // from_chars accepts a leading minus but not a plus, so a plus is stepped over.
    const char* first = FText.data() + start + (FText[start] == '+' ? 1 : 0);
    const char* last = FText.data() + numberEnd;
    if (isFloat) {
      double v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      if (ec != std::errc() || end != last)
        Fail("'" + std::string(text) + "' is not a valid number");
      FTok.Kind = Tok::Float;
      FTok.Float = v;
    } else {
      std::int64_t v = 0;
      const auto [end, ec] = std::from_chars(first, last, v);
      if (ec != std::errc() || end != last)
        Fail("'" + std::string(text) + "' is not a valid number");
      FTok.Kind = Tok::Integer;
      FTok.Int = v;
    }
  }
  char FPeekChar() const noexcept { return FPos < FText.size() ? FText[FPos] : '\0'; }

  // A string is quoted runs ('it''s') and character codes (#13) written next to each other.
  // A single plain quoted run is a view into the source; anything else is decoded into the
  // tree's arena.
  void ReadString() {
    std::string* decoded = nullptr;
    std::string_view plain;
    bool first = true;
    // Moves from the view to an arena string, starting with the run already seen, so that nothing
    // is lost; later calls do nothing. In 'ab'#13'cd' the code #13 triggers it with ab, and the
    // rest is appended.
    auto materialise = [&]() {
      if (!decoded) {
        // Views to earlier strings are kept in tokens and values, so the arena must not move its
        // strings when it grows.
        decoded = &FTree.Arena.emplace_back(plain);
      }
    };
    while (FPos < FText.size()) {
      const char c = FText[FPos];
      if (c == '\'') {
        const std::size_t start = ++FPos;
        bool escaped = false;
        std::size_t runEnd = 0;
        std::size_t pos = FPos;
        // Collects the bits of all bytes in the run, so one test of the top bit afterwards tells
        // whether the UTF-8 check is needed at all.
        unsigned char high = 0;
        const char* text = FText.data();
        const std::size_t size = FText.size();
        for (;;) {
          while (pos < size && !(ClassOf(text[pos]) & kEndsRun))
            high |= static_cast<unsigned char>(text[pos++]);
          if (pos >= FText.size() || FText[pos] == '\n' || FText[pos] == '\r') {
            // Stored first so that Here gives the place where the line broke off rather than the
            // opening quote.
            FPos = pos;
            FErrors.Fail(Here(), "unterminated string");
          }
          if (FText[pos] == '\'') {
            if (pos + 1 < FText.size() && FText[pos + 1] == '\'') {
              // Both quotes stay in the run for now; the flag tells the copying below to drop the
              // second of each pair.
              escaped = true;
              pos += 2;
              continue;
            }
            runEnd = pos++;
            break;
          }
          high |= static_cast<unsigned char>(FText[pos]);
          ++pos;
        }
        FPos = pos;
        const std::string_view run = FText.substr(start, runEnd - start);
        // Raw bytes that are not UTF-8 are a code page's: read as its characters.
        bool codePage = false;
        if (high & 0x80) {
          // The tree remembers which kind of raw text it met, even when CodesAreBytes then keeps
          // the bytes as they stand.
          codePage = !IsUtf8(run);
          (codePage ? FTree.RawBytes : FTree.RawUtf8) = true;
          codePage = codePage && !FTree.CodesAreBytes;
        }
        if (codePage) {
          materialise();
          for (std::size_t i = 0; i < run.size(); ++i) {
            const auto b = static_cast<unsigned char>(run[i]);
            const std::uint32_t cp = CodePageChar(b);
            if (b < 0x80)
              decoded->push_back(run[i]);
            else
              AppendUtf8(*decoded, cp);
            if (escaped && run[i] == '\'') ++i;
          }
        } else if (first && !escaped) {
          plain = run;
        } else {
          materialise();
          if (!escaped) {
            decoded->append(run);
          } else {
            // A single quote would have ended the run, so each quote here starts a pair: it''s is
            // copied as it's.
            for (std::size_t i = 0; i < run.size(); ++i) {
              decoded->push_back(run[i]);
              if (run[i] == '\'') ++i;
            }
          }
        }
      } else if (c == '#') {
        // Taken before moving on, so that both errors below point at the '#'.
        const Place at = Here();
        const std::size_t start = ++FPos;
        bool hex = false;
        if (FPos < FText.size() && FText[FPos] == '$') {
          hex = true;
          ++FPos;
        }
        const std::size_t digits = FPos;
        while (FPos < FText.size() && (hex ? HexValue(FText[FPos]) >= 0 : IsDigit(FText[FPos])))
          ++FPos;
        if (digits == FPos) FErrors.Fail(at, "character code expected after #");
        std::uint32_t code = 0;
        const auto [end, ec] =
            std::from_chars(FText.data() + digits, FText.data() + FPos, code, hex ? 16 : 10);
        // Refuses values that are not code points, surrogates included, before AppendUtf8 could
        // encode them.
        if (ec != std::errc() || end != FText.data() + FPos || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
          FErrors.Fail(at, "character code #" + std::string(FText.substr(start, FPos - start)) +
                               " is out of range");
        materialise();
        // A code is a code point; in the free Pascal IDE's files, one up to 255 is a byte.
        if (code < 0x80 || (FTree.CodesAreBytes && code <= 0xFF))
          decoded->push_back(static_cast<char>(code));
        else
          AppendUtf8(*decoded, code);
      } else {
        // Anything else ends the token, blanks included: pieces with a space between them are
        // separate strings.
        break;
      }
      first = false;
    }
    FTok.Str = decoded ? std::string_view(*decoded) : plain;
  }

  // Two hex digits make one byte, high holding the first of them or -1: 4 and then 1 give 0x41.
  // Because high outlives blanks and line breaks, a pair may be split across lines.
  void ReadBinary() {
    const Place at = Here();
    ++FPos;
    std::string& bytes = FTree.Arena.emplace_back();
    int high = -1;
    for (;;) {
      if (FPos >= FText.size()) FErrors.Fail(at, "'}' expected to close the binary data");
      const char c = FText[FPos];
      if (c == '}') {
        ++FPos;
        break;
      }
      if (c == '\n') {
        // SkipBlanks does not run inside the braces, so lines must be counted here too, or later
        // error places would be wrong.
        ++FLine;
        FLineStart = ++FPos;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r') {
        ++FPos;
        continue;
      }
      const int v = HexValue(c);
      if (v < 0) FErrors.Fail(Here(), "hex digit expected in binary data");
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<char>(high * 16 + v));
        high = -1;
      }
      ++FPos;
    }
    if (high >= 0) FErrors.Fail(at, "binary data with an odd number of hex digits");
    FTok.Str = bytes;
  }

  std::string_view FText;
  Tree& FTree;
  const ErrorContext& FErrors;
  std::size_t FPos = 0;
  std::size_t FLineStart = 0;
  int FLine = 1;
  Token FTok;
};

// Called for every token against the few keywords (lower-case letters): the length rules
// out most of them, and a letter matches its keyword's letter in either case when it is it
// with the case bit set.
bool IsWord(const Token& t, std::string_view word) {
  if (t.Kind != Tok::Ident || t.Str.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((static_cast<unsigned char>(t.Str[i]) | 0x20u) != static_cast<unsigned char>(word[i]))
      return false;
  return true;
}
bool IsSym(const Token& t, char s) {
  return t.Kind == Tok::Symbol && t.Sym == s;
}

// Each parse method starts with its first token peeked, not taken, and leaves the token behind its
// construct peeked. Code added here must keep to that.
class Parser {
 public:
  Parser(std::string_view text, Tree& tree, const ErrorContext& errors)
      : FLex(text, tree, errors), FTree(tree) {}

  void ParseFile(FObject& root) {
    const Token& t = FLex.Peek();
    if (!IsWord(t, "object") && !IsWord(t, "inherited") && !IsWord(t, "inline"))
      FLex.Expected("'object'");
    ParseObject(root, 0);
    if (FLex.Peek().Kind != Tok::End) FLex.Fail("text after the end of the form");
  }

 private:
  // Bounds the recursion, and so the stack. Objects, lists and collections count on one scale: a
  // list in a property of an object at depth 2 enters at 3.
  void Enter(int depth) const {
    if (depth > kMaxFormNesting)
      FLex.Fail("objects nested deeper than " + IntToStr(kMaxFormNesting) + " levels");
  }

  std::string_view ExpectIdent(const char* what) {
    if (FLex.Peek().Kind != Tok::Ident) FLex.Expected(what);
    return FLex.Take().Str;
  }
  void Expect(char s) {
    if (!IsSym(FLex.Peek(), s)) FLex.Expected(std::string("'") + s + "'");
    FLex.Take();
  }

  void ParseObject(FObject& obj, int depth) {
    Enter(depth);
    const Token head = FLex.Take();
    obj.At = head.At;
    obj.Kind = IsWord(head, "inherited") ? Head::Inherited
               : IsWord(head, "inline")  ? Head::Inline
                                         : Head::Object;
    const std::string_view first = ExpectIdent("component name");
    // The colon decides what the first identifier was: in Panel1: TPanel it is the name, alone it
    // is the class.
    if (IsSym(FLex.Peek(), ':')) {
      FLex.Take();
      obj.Name = first;
      obj.Class = ExpectIdent("class name");
    } else {
      obj.Class = first;  // an unnamed component
    }
    if (IsSym(FLex.Peek(), '[')) {
      // The slice begins right behind the class name, so it keeps the spacing: TButton [2] stores
      // " [2]". The number is checked for its kind but not stored as a value.
      const std::size_t start = FLex.Offset(obj.Class) + obj.Class.size();
      FLex.Take();
      if (FLex.Peek().Kind != Tok::Integer) FLex.Expected("child index");
      FLex.Take();
      if (!IsSym(FLex.Peek(), ']')) FLex.Expected("']'");
      obj.Index = FLex.Slice(start, FLex.Take().Stop);
    }
    for (;;) {
      const Token& t = FLex.Peek();
      if (t.Kind == Tok::End) FLex.Expected("'end'");
      if (IsWord(t, "end")) {
        FLex.Take();
        return;
      }
      if (IsWord(t, "object") || IsWord(t, "inherited") || IsWord(t, "inline")) {
        // The reference to the new child stays valid during the recursion, because that adds to
        // the child's own lists and not to this one.
        ParseObject(obj.Children.emplace_back(), depth + 1);
        continue;
      }
      ParseProperty(obj.Props.emplace_back(), depth);
    }
  }

  void ParseProperty(FProp& prop, int depth) {
    prop.At = FLex.Peek().At;
    if (FLex.Peek().Kind != Tok::Ident) FLex.Expected("property name");
    // A copy, because name.Stop is still needed after the value has been read.
    const Token name = FLex.Take();
    prop.Name = name.Str;
    Expect('=');
    ParseValue(prop.Value, depth);
    const std::string_view text = prop.Value.Text;
    // Covers everything from behind the name to the end of the value, spacing included: for
    // Caption = 'Hi' it is " = 'Hi'".
    prop.Tail = FLex.Slice(name.Stop, FLex.Offset(text) + text.size());
    if (prop.Value.Kind == VKind::Collection) {
      std::string_view& open = prop.Value.Parts().Open;
      // ParseValue set Open from the '<' on; here it is widened back to the name, giving " = <".
      // An empty Open means that more stood on that line, and it stays empty.
      if (!open.empty()) open = FLex.Slice(name.Stop, FLex.Offset(open) + open.size());
    }
  }

  void ParseValue(FValue& v, int depth) {
    const Token& t = FLex.Peek();
    v.At = t.At;
    // t refers to the lexer's own token, so its offsets are saved before the first Take replaces
    // it.
    const std::size_t start = t.Start;
    std::size_t stop = t.Stop;
    switch (t.Kind) {
      case Tok::End:
        FLex.Expected("property value");
      case Tok::Ident:
        v.Kind = VKind::Ident;
        v.Str = FLex.Take().Str;
        break;
      case Tok::Integer:
        v.Kind = VKind::Integer;
        v.Int = FLex.Take().Int;
        break;
      case Tok::Float:
        v.Kind = VKind::Float;
        v.Float = FLex.Take().Float;
        break;
      case Tok::Binary:
        v.Kind = VKind::Binary;
        v.Str = FLex.Take().Str;
        break;
      case Tok::String: {
        v.Kind = VKind::String;
        Token s = FLex.Take();
        v.Str = s.Str;
        std::string* joined = nullptr;
        while (IsSym(FLex.Peek(), '+')) {
          FLex.Take();
          if (FLex.Peek().Kind != Tok::String) FLex.Expected("string after '+'");
          const Token more = FLex.Take();
          // Made when a second piece turns up, so a lone string costs no arena entry. Str is
          // pointed at the result after the loop, as appending may move its characters.
          if (!joined) joined = &FTree.Arena.emplace_back(v.Str);
          joined->append(more.Str);
          stop = more.Stop;
        }
        if (joined) v.Str = *joined;
        v.Text = FLex.Slice(start, stop);
        return;
      }
      case Tok::Symbol:
        if (t.Sym == '[') {
          v.Kind = VKind::Set;
          std::vector<FValue>& elements = v.Parts().Elements;
          FLex.Take();
          if (!IsSym(FLex.Peek(), ']')) {
            for (;;) {
              const Token& m = FLex.Peek();
              if (m.Kind != Tok::Ident && m.Kind != Tok::Integer) FLex.Expected("set member");
              FValue& e = elements.emplace_back();
              e.At = m.At;
              e.Kind = m.Kind == Tok::Ident ? VKind::Ident : VKind::Integer;
              e.Text = FLex.Slice(m.Start, m.Stop);
              e.Str = m.Str;
              e.Int = m.Int;
              FLex.Take();
              // Without a comma the set must close. After a comma a member is required, so [a,] is
              // refused.
              if (!IsSym(FLex.Peek(), ',')) break;
              FLex.Take();
            }
          }
          if (!IsSym(FLex.Peek(), ']')) FLex.Expected("']'");
          stop = FLex.Take().Stop;
          break;
        }
        if (t.Sym == '(') {
          Enter(depth + 1);
          v.Kind = VKind::List;
          std::vector<FValue>& elements = v.Parts().Elements;
          // Elements stand side by side without separators. If the text ends before ')',
          // ParseValue fails on the End token, so the loop cannot run on.
          FLex.Take();
          while (!IsSym(FLex.Peek(), ')')) ParseValue(elements.emplace_back(), depth + 1);
          stop = FLex.Take().Stop;
          break;
        }
        if (t.Sym == '<') {
          Enter(depth + 1);
          v.Kind = VKind::Collection;
          FParts& parts = v.Parts();
          const Token lt = FLex.Take();
          parts.Open = FLex.ToLineEnd(lt.Start, lt.Stop);
          // Items of one collection mostly have the same properties: room for as many as
          // the item before had, so a list is not grown one property at a time.
          std::size_t shape = 0;
          std::size_t lastEnd = 0;
          std::vector<FItem>& items = parts.Items;
          const std::size_t first = FLex.Peek().Start;
          while (!IsSym(FLex.Peek(), '>')) {
            if (!IsWord(FLex.Peek(), "item")) FLex.Expected("'item'");
            // Checked just when the next item would force the list to grow, and before item is
            // bound, since growing moves the items.
            if (items.size() == items.capacity() && items.size() >= kFewItems)
              ReserveItems(items, first);
            FItem& item = items.emplace_back();
            const Token head = FLex.Take();
            item.At = head.At;
            item.Head = FLex.ToLineEnd(head.Start, head.Stop);
            item.Props.reserve(shape);
            while (!IsWord(FLex.Peek(), "end")) {
              if (FLex.Peek().Kind == Tok::End) FLex.Expected("'end'");
              ParseProperty(item.Props.emplace_back(), depth + 1);
            }
            shape = item.Props.size();
            const Token end = FLex.Take();
            // Empty for a last item written as end>, because '>' follows on the line; Close below
            // then holds that text.
            item.End = FLex.ToLineEnd(end.Start, end.Stop);
            lastEnd = end.Start;
          }
          // Gives room back when more than a quarter of the items plus 64 lies unused: 100 items
          // keep a capacity of up to 189.
          if (items.capacity() > items.size() + items.size() / 4 + kFewItems) items.shrink_to_fit();
          const Token gt = FLex.Take();
          stop = gt.Stop;
          if (!items.empty()) parts.Close = FLex.ToLineEnd(lastEnd, gt.Stop);
          break;
        }
        FLex.Expected("property value");
    }
    v.Text = FLex.Slice(start, stop);
  }

  // A long collection is most of its file: room for as many more items, of the length of
  // those read so far, as the rest of the text holds, rather than doubling many times over
  // (what is left over is given back at its end).
  static constexpr std::size_t kFewItems = 64;
  // items must not be empty, as its size is a divisor. Example: 64 items in 6400 bytes give each =
  // 101; with 10100 bytes left, more = 101, so room is made for 165. At least half the current
  // size is added, so a low estimate does not cause constant regrowth.
  void ReserveItems(std::vector<FItem>& items, std::size_t first) const {
    const std::size_t at = FLex.Peek().Start;
    const std::size_t each = (at - first) / items.size() + 1;
    const std::size_t more = (FLex.Size() - at) / each + 1;
    items.reserve(items.size() + std::max(more, items.size() / 2));
  }

  Lexer FLex;
  Tree& FTree;
};

}  // namespace

// Set tree.CodesAreBytes before the call, since string decoding reads it from the first token on.
// When text is tree.Source, that string must not change afterwards. On an error the root may be
// left partly filled.
void ParseFormText(std::string_view text, Tree& tree, const ErrorContext& errors) {
  Parser(text, tree, errors).ParseFile(tree.Root);
}

}  // namespace form_streaming
