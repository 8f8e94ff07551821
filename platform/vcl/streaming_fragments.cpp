#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "streaming_internal.h"
#include "vcl/streaming.h"

// One component of a form as form text, and that text read back into the form: what a
// design session's undo history and clipboard hold.

using namespace form_streaming;

TComponentFragment WriteComponentFragment(TComponent* root, TComponent* component,
                                          const TFormDocument& document) {
  if (!root || !component || component->Owner() != root)
    throw EWriteError("No component of the form to write");
  TComponentFragment out;
  out.Text = WriteFragmentTree(root, TFormDocumentAccess::Of(document), component, out.Places);
  return out;
}

void ReadComponentFragment(const TComponentFragment& fragment, TComponent* root, TComponent* parent,
                           const TReadOptions& options, TFormDocument& document) {
  if (!root) throw EReadError("No component to read the fragment into");
  const ErrorContext errors{options.FileName};
  auto tree = std::make_shared<Tree>();
  // The records made of it view the text: the tree holds its own copy.
  tree->Source.assign(fragment.Text);
  Document* doc = TFormDocumentAccess::Of(document).get();
  if (doc && doc->File) tree->LineEnd = doc->File->LineEnd;
  ParseFormText(tree->Source, *tree, errors);
  ReadFragmentTree(tree, root, parent ? parent : root, options, errors, doc, fragment.Places,
                   fragment.AtEnd);
}

void MoveItemRecord(TFormDocument& document, const TPersistent* item, TPersistent* to,
                    TPersistent* collection) {
  Document* doc = TFormDocumentAccess::Of(document).get();
  if (!doc || !item || !to) return;
  if (ItemRecord* record = doc->Items.Move(item, to)) record->Collection = collection;
}
