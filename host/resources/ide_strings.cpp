/*
 * Answers resource-string requests from a fixed table keyed by language and identifier, with the
 * constructor putting the lookup in place and the destructor handing back what it replaced.
 */
#include "resources/ide_strings.h"

#include <algorithm>
#include <stdexcept>

namespace host {

namespace {

struct StringEntry {
  const char* Language;
  const char* Identifier;
  const char* Text;
};

// The IDE's string tables. The English one matches the platform's built-in texts.
constexpr StringEntry kStrings[] = {
    {"en", "sInputCategoryName", "Input"},
    {"de", "sInputCategoryName", "Eingabe"},
    {"fr", "sInputCategoryName", "Saisie"},
};

}  // namespace

IdeStrings::IdeStrings(std::string language) : FLanguage(std::move(language)) {
  const auto known = Languages();
  // Checked before the hook is set, because a throwing constructor never gets its destructor run
  // to restore it.
  if (std::find(known.begin(), known.end(), FLanguage) == known.end())
    throw std::invalid_argument("the IDE has no resources in the language '" + FLanguage + "'");
  // The lambda holds this object's address, so the object must stay in place while hooked.
  FPrevious = SetResourceStringHook([this](std::string_view id) { return Find(id); });
}

IdeStrings::~IdeStrings() {
  // Overlapping instances must be destroyed in reverse order, or a stale hook returns.
  SetResourceStringHook(std::move(FPrevious));
}

std::optional<std::string> IdeStrings::Find(std::string_view identifier) const {
  for (const auto& e : kStrings)
    if (FLanguage == e.Language && identifier == e.Identifier) return e.Text;
  return std::nullopt;
}

// Keeps first-seen table order, here en, de, fr, so an English row must stay first.
std::vector<std::string> IdeStrings::Languages() {
  std::vector<std::string> out;
  for (const auto& e : kStrings)
    if (std::find(out.begin(), out.end(), e.Language) == out.end()) out.emplace_back(e.Language);
  return out;
}

}  // namespace host
