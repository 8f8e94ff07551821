#include <string>
#include <utility>
#include <vector>

#include "streaming_internal.h"
#include "vcl/streaming.h"

// Stand-ins: what a design session makes of an object whose class the host does not know.

using form_streaming::FObject;
using form_streaming::FProp;

IMPLEMENT_CLASS(TUnknownComponent);

TUnknownComponent::TUnknownComponent() : TWinControl(nullptr) {}
TUnknownComponent::~TUnknownComponent() = default;

std::vector<std::pair<std::string, std::string>> TUnknownComponent::PropertyTexts() const {
  std::vector<std::pair<std::string, std::string>> out;
  if (const FObject* node = TUnknownAccess::Node(this))
    for (const FProp& p : node->Props) out.emplace_back(p.Name, p.Value.Text);
  return out;
}
