// The two form-unit templates, the default-list tables and the file objects that fill the
// templates.
#include <array>
#include <cstddef>
#include <string_view>

#include "rtl/sysutils.h"
#include "wizard/CVCommonWizardHelpers.h"

constinit const char* const DELPHI_USES_UNITS[8] = {"Windows",  "Messages", "SysUtils", "Classes",
                                                    "Controls", "Forms",    "Dialogs",  "Graphics"};
constinit const char* const BUIDLER_INCLUDE[1] = {"vcl.h"};

namespace {

// One template line: Lead blanks, the text, then blanks up to Width.
struct TemplateLine {
  std::size_t Lead;
  std::string_view Text;
  std::size_t Width;
};

constexpr std::string_view kRule =
    "//----------------------------------------------------------------";

constexpr TemplateLine kDelphiLines[] = {
    {0, "unit %ModuleIdent;", 66},
    {0, "", 66},
    {0, "interface", 66},
    {0, "", 66},
    {0, "", 66},
    {0, "uses", 66},
    {2, "%IncludeList", 66},
    {0, "", 66},
    {0, "type", 66},
    {2, "T%FormIdent= class(T%AncestorIdent)", 66},
    {2, "private", 66},
    {4, "{ Private declarations }", 66},
    {2, "public", 66},
    {4, "{ Public declarations }", 66},
    {2, "end;", 66},
    {0, "", 66},
    {0, "var", 66},
    {2, "%FormIdent: T%FormIdent;", 66},
    {0, "", 66},
    {0, "implementation", 66},
    {0, "", 65},
    {0, "{$R *.dfm}", 66},
    {0, "", 66},
    {0, "", 66},
    {0, "end.", 66},
};

constexpr TemplateLine kBuilderLines[] = {
    {0, kRule, 66},
    {0, "%IncludeList", 66},
    {0, "#pragma hdrstop", 66},
    {0, "", 66},
    {0, "#include \"%ModuleIdent.h\"", 66},
    {0, kRule, 66},
    {0, "#pragma package(smart_init)", 66},
    {0, "#pragma resource \"*.dfm\"", 66},
    {0, "T%FormIdent *%FormIdent;", 66},
    {0, kRule, 66},
    {0, "__fastcall T%FormIdent::T%FormIdent(TComponent* Owner)", 66},
    {4, ": T%AncestorIdent(Owner)", 66},
    {0, "{", 66},
    {0, "}", 66},
    {0, kRule, 66},
};

template <std::size_t N>
constexpr std::size_t TemplateSize(const TemplateLine (&lines)[N]) {
  std::size_t size = 2 * (N - 1);  // CR LF between lines, none after the last
  for (const TemplateLine& line : lines) {
    if (line.Lead + line.Text.size() > line.Width) throw "template line wider than its width";
    size += line.Width;
  }
  return size;
}

template <std::size_t Size, std::size_t N>
constexpr std::array<char, Size> BuildTemplate(const TemplateLine (&lines)[N]) {
  std::array<char, Size> out{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) {
      out[at++] = '\r';
      out[at++] = '\n';
    }
    const TemplateLine& line = lines[i];
    std::size_t column = 0;
    for (; column < line.Lead; ++column) out[at++] = ' ';
    for (char c : line.Text) {
      out[at++] = c;
      ++column;
    }
    for (; column < line.Width; ++column) out[at++] = ' ';
  }
  return out;
}

constexpr std::size_t kDelphiSize = TemplateSize(kDelphiLines);
constexpr std::size_t kBuilderSize = TemplateSize(kBuilderLines);
static_assert(kDelphiSize == 1697);
static_assert(kBuilderSize == 1018);

constinit const std::array<char, kDelphiSize> kDelphiTemplate =
    BuildTemplate<kDelphiSize>(kDelphiLines);
constinit const std::array<char, kBuilderSize> kBuilderTemplate =
    BuildTemplate<kBuilderSize>(kBuilderLines);

constexpr std::string_view kCRLF = "\r\n";

// The uses clause of a Delphi unit. The first entry continues the template's line, which
// already holds two blanks before the placeholder; every later one brings its own.
std::string DelphiList(const TStrings& list) {
  std::string text;
  const int n = list.Count();
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += "  ";
    text += list[i];
    text += i == n - 1 ? ";" : ",";
    text += kCRLF;
  }
  return text;
}

std::string BuilderList(const TStrings& list) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    text += "#include \"";
    text += list[i];
    text += "\"";
    text += kCRLF;
  }
  return text;
}

}  // namespace

IMPLEMENT_CLASS(TCommonOTAFile);
TCommonOTAFile::~TCommonOTAFile() = default;

IMPLEMENT_CLASS(TCommonOTAFileForm);
TCommonOTAFileForm::~TCommonOTAFileForm() = default;

std::string TCommonOTAFileForm::GetSource() {
  const bool delphi = IsDelphiPersonality();
  const TReplaceFlags flags{rfReplaceAll, rfIgnoreCase};
  std::string text = delphi ? std::string(kDelphiTemplate.data(), kDelphiTemplate.size())
                            : std::string(kBuilderTemplate.data(), kBuilderTemplate.size());
  // Each step works on the result of the one before, so an identifier holding a later
  // placeholder is altered by the later steps; the list goes in last and is never searched.
  text = StringReplace(text, "%FormIdent", FFormIdent, flags);
  text = StringReplace(text, "%AncestorIdent", FAncestorIdent, flags);
  text = StringReplace(text, "%ModuleIdent", FModuleIdent, flags);
  std::string list;
  if (FIncludeList) list = delphi ? DelphiList(*FIncludeList) : BuilderList(*FIncludeList);
  return StringReplace(text, "%IncludeList", list, flags);
}
