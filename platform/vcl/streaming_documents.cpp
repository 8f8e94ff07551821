#include <memory>
#include <unordered_map>

#include "streaming_internal.h"

// The records a design session keeps of the file it read.

namespace form_streaming {

std::unordered_map<const TComponent*, std::unique_ptr<Document>>& Documents() {
  static std::unordered_map<const TComponent*, std::unique_ptr<Document>> docs;
  return docs;
}

Document* DocumentOf(const TComponent* root) {
  auto it = Documents().find(root);
  return it == Documents().end() ? nullptr : it->second.get();
}

void Keeper::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove || !FDoc) return;
  if (component == FDoc->Root) {
    Document* doc = FDoc;
    FDoc = nullptr;
    Documents().erase(doc->Root);  // frees this keeper too; nothing of it is used after
    return;
  }
  FDoc->Objects.erase(component);
}

Document::~Document() {
  if (Watch) {
    Watch->Forget();
    TObject::Free(Watch);
  }
}

}  // namespace form_streaming
