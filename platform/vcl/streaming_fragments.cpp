#include <memory>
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

struct TItemBlocksAccess {
  static form_streaming::ItemBlocksData& Own(TItemBlocks& b) {
    if (!b.FData)
      b.FData = std::make_shared<ItemBlocksData>();
    else if (b.FData.use_count() > 1)
      b.FData = std::make_shared<ItemBlocksData>(*b.FData);
    return *b.FData;
  }
  static const form_streaming::ItemBlocksData* Of(const TItemBlocks& b) { return b.FData.get(); }
};

TItemBlocks::TItemBlocks() = default;
TItemBlocks::~TItemBlocks() = default;
TItemBlocks::TItemBlocks(const TItemBlocks&) = default;
TItemBlocks& TItemBlocks::operator=(const TItemBlocks&) = default;
TItemBlocks::TItemBlocks(TItemBlocks&&) noexcept = default;
TItemBlocks& TItemBlocks::operator=(TItemBlocks&&) noexcept = default;

std::size_t TItemBlocks::Count() const noexcept {
  return FData ? FData->Ends.size() : 0;
}

std::size_t TItemBlocks::Bytes() const noexcept {
  if (!FData) return 0;
  return FData->Text.capacity() + FData->Ends.capacity() * sizeof(std::size_t) +
         FData->Records.capacity() * sizeof(std::optional<ItemRecord>) +
         FData->RecordEnds.capacity() * sizeof(std::size_t);
}

std::string_view TItemBlocks::Text(std::size_t i) const {
  const std::size_t begin = i == 0 ? 0 : FData->Ends.at(i - 1);
  return std::string_view(FData->Text).substr(begin, FData->Ends.at(i) - begin);
}

TItemBlocks TItemBlocks::Pick(const std::vector<std::size_t>& indexes) const {
  TItemBlocks out;
  if (indexes.empty()) return out;
  ItemBlocksData& to = TItemBlocksAccess::Own(out);
  to.Ends.reserve(indexes.size());
  to.RecordEnds.reserve(indexes.size());
  for (std::size_t i : indexes) {
    to.Text += Text(i);
    to.Ends.push_back(to.Text.size());
    const std::size_t first = i == 0 ? 0 : FData->RecordEnds.at(i - 1);
    to.Records.insert(to.Records.end(), FData->Records.begin() + static_cast<std::ptrdiff_t>(first),
                      FData->Records.begin() + static_cast<std::ptrdiff_t>(FData->RecordEnds[i]));
    to.RecordEnds.push_back(to.Records.size());
  }
  to.Text.shrink_to_fit();
  to.Records.shrink_to_fit();
  return out;
}

TItemBlockWriter::TItemBlockWriter(TComponent* root, const TFormDocument& document)
    : FWriter(std::make_unique<ItemWriter>(root, TFormDocumentAccess::Of(document))) {}

TItemBlockWriter::~TItemBlockWriter() = default;

void TItemBlockWriter::Append(TPersistent* collection, TPersistent* item, TItemBlocks& blocks) {
  if (!collection || !item) throw EWriteError("No collection item to write");
  FWriter->Append(collection, item, TItemBlocksAccess::Own(blocks));
}

std::vector<TPersistent*> ReadItemBlocks(const TItemBlocks& blocks, TPersistent* collection,
                                         TComponent* root, const TReadOptions& options,
                                         TFormDocument& document) {
  if (!root) throw EReadError("No component to read the items into");
  const ItemBlocksData* data = TItemBlocksAccess::Of(blocks);
  if (!data || data->Ends.empty()) return {};
  const ErrorContext errors{options.FileName};
  auto tree = std::make_shared<Tree>();
  Document* doc = TFormDocumentAccess::Of(document).get();
  if (doc && doc->File) tree->LineEnd = doc->File->LineEnd;
  // The blocks as the items of a collection property of an object of their own.
  tree->Source.reserve(data->Text.size() + 64);
  tree->Source += "object Items: TItems";
  tree->Source += tree->LineEnd;
  tree->Source += "Items = <";
  tree->Source += tree->LineEnd;
  tree->Source += data->Text;
  tree->Source += ">";
  tree->Source += tree->LineEnd;
  tree->Source += "end";
  tree->Source += tree->LineEnd;
  ParseFormText(tree->Source, *tree, errors);
  std::vector<TPersistent*> made;
  ReadItemTree(tree, root, collection, options, errors, doc, data->Records, made);
  return made;
}
