#include <memory>
#include <string>

#include "streaming_internal.h"
#include "vcl/streaming.h"

// The records a design session keeps of the file it read.

namespace form_streaming {

void Keeper::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove || !FDoc) return;
  if (component == FDoc->Root) {
    FDoc->Forget();
    return;
  }
  FDoc->Objects.erase(component);
}

void Document::Forget() noexcept {
  Root = nullptr;
  FileClass.clear();
  Objects.clear();
  Items.clear();
  ItemHashes.clear();
}

Document::~Document() {
  if (Watch) {
    Watch->Forget();
    TObject::Free(Watch);
  }
}

}  // namespace form_streaming

using form_streaming::Document;

TFormDocument::TFormDocument() noexcept = default;
TFormDocument::~TFormDocument() = default;
TFormDocument::TFormDocument(TFormDocument&& other) noexcept = default;
TFormDocument& TFormDocument::operator=(TFormDocument&& other) noexcept = default;

TComponent* TFormDocument::Root() const noexcept {
  return FDoc ? FDoc->Root : nullptr;
}

std::string TFormDocument::FileClassName() const {
  return FDoc ? FDoc->FileClass : std::string();
}

void TFormDocument::Clear() noexcept {
  FDoc.reset();
}
