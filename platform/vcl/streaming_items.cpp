#include "vcl/streaming_items.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sysutils.h"
#include "rtl/typinfo.h"
#include "streaming_internal.h"
#include "vcl/streaming.h"

// Items of a collection as collection item text, both ways, and block moves of items.

using namespace form_streaming;

namespace {

const TCollectionAccess& AccessOf(TPersistent* collection) {
  const TCollectionAccess* access =
      collection ? CollectionAccessOf(collection->ClassType()) : nullptr;
  if (!access)
    throw EListError(std::string("Not a collection: ") +
                     (collection ? collection->ClassName() : std::string("nil")));
  return *access;
}

// Turns [first, last) so that the item at middle comes first, by exchanges alone (at most
// last - first of them).
void Rotate(const TCollectionAccess& access, TPersistent* collection, int first, int middle,
            int last) {
  if (first == middle || middle == last) return;
  int next = middle;
  while (first != next) {
    access.Exchange(collection, first++, next++);
    if (next == last)
      next = middle;
    else if (first == middle)
      middle = next;
  }
}

std::string_view TrimmedLine(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsWord(std::string_view line, std::string_view word) {
  return line.size() == word.size() && SameText(line, word);
}

// Refuses text that is not a run of `item ... end` blocks, in one line naming what is not.
void CheckItemText(std::string_view text, const std::string& name) {
  const std::string what = name.empty() ? std::string("not collection item text: ")
                                        : name + ": not collection item text: ";
  int depth = 0;
  int blocks = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimmedLine(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    if (IsWord(line, "item")) {
      ++depth;
    } else if (IsWord(line, "end") || IsWord(line, "end>")) {
      if (depth == 0) throw EReadError(what + "'end' outside any item");
      if (--depth == 0) ++blocks;
    } else if (depth == 0) {
      std::string shown(line.substr(0, 40));
      if (line.size() > 40) shown += "...";
      throw EReadError(what + "'" + shown + "' outside any item");
    }
  }
  if (depth != 0) throw EReadError(what + "an item without its 'end'");
  if (blocks == 0) throw EReadError(what + "it holds no item");
}

// The name path of an object of the form, as messages name it: Thing1.Items[2],
// LumoListview1.Groups[0].Items. A collection is named by the property that publishes it on
// the nearest object up its owners that does; an item by its index.
std::string NamePath(TPersistent* p, int depth = 0) {
  if (!p || depth > kMaxFormNesting) return {};
  if (ObjectAs<TComponent>(p)) return p->GetNamePath();
  TPersistent* up = TPersistentAccess::GetOwner(p);
  if (const TCollectionAccess* access = up ? CollectionAccessOf(up->ClassType()) : nullptr) {
    const int count = access->Count(up);
    for (int i = 0; i < count; ++i)
      if (access->Item(up, i) == p) return NamePath(up, depth + 1) + "[" + IntToStr(i) + "]";
  }
  if (CollectionAccessOf(p->ClassType())) {
    if (auto* made = ObjectAs<TUnknownCollection>(p))
      return NamePath(up, depth + 1) + "." + made->PropertyName();
    for (TPersistent* holder = up; holder; holder = TPersistentAccess::GetOwner(holder))
      for (PPropInfo prop : GetPropList(holder->ClassType()))
        if (prop->PropType && prop->PropType->Kind == tkClass && prop->GetObj &&
            prop->GetObj(holder) == p)
          return NamePath(holder, depth + 1) + "." + prop->Name;
  }
  return up ? NamePath(up, depth + 1) : p->ClassName();
}

}  // namespace

std::vector<int> MoveCollectionItems(TPersistent* collection, std::span<const int> indexes,
                                     int step) {
  const TCollectionAccess& access = AccessOf(collection);
  if (step != -1 && step != 1) throw EListError("Items move one place up or down");
  const int count = access.Count(collection);
  std::vector<int> picked(indexes.begin(), indexes.end());
  std::sort(picked.begin(), picked.end());
  for (std::size_t i = 0; i < picked.size(); ++i)
    if (picked[i] < 0 || picked[i] >= count || (i > 0 && picked[i] == picked[i - 1]))
      throw EListError("List index out of bounds (" + IntToStr(picked[i]) + ")");
  if (!access.Exchange) return picked;
  // Runs of neighbours, [first, last] each; a run moves past the one item beside it.
  std::vector<std::pair<int, int>> runs;
  for (int i : picked)
    if (!runs.empty() && runs.back().second + 1 == i)
      runs.back().second = i;
    else
      runs.emplace_back(i, i);
  std::vector<int> out;
  out.reserve(picked.size());
  for (const auto& [first, last] : runs) {
    const bool blocked = step < 0 ? first == 0 : last == count - 1;
    if (blocked) {
      for (int i = first; i <= last; ++i) out.push_back(i);
      continue;
    }
    if (step < 0)
      Rotate(access, collection, first - 1, first, last + 1);
    else
      Rotate(access, collection, first, last + 1, last + 2);
    for (int i = first; i <= last; ++i) out.push_back(i + step);
  }
  return out;
}

std::string WriteCollectionItems(TComponent* root, TPersistent* collection,
                                 std::span<const int> indexes, const TFormDocument& document) {
  if (!root) throw EWriteError("No form to write the items of");
  AccessOf(collection);
  int indent = 0;
  const std::string text =
      WriteItemsTree(root, TFormDocumentAccess::Of(document), collection, indexes, indent);
  // Moved to the left edge: as many blanks off each line as the items' own lines have.
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    std::size_t skip = 0;
    while (skip < static_cast<std::size_t>(indent) && pos + skip < end && text[pos + skip] == ' ')
      ++skip;
    out.append(text, pos + skip, end - pos - skip);
    pos = end;
  }
  return out;
}

std::vector<int> ReadCollectionItems(std::string_view text, TComponent* root,
                                     TPersistent* collection, int at, const TReadOptions& options,
                                     TFormDocument& document) {
  if (!root) throw EReadError("No form to read the items into");
  const TCollectionAccess& access = AccessOf(collection);
  const int count = access.Count(collection);
  if (at < 0 || at > count) throw EListError("List index out of bounds (" + IntToStr(at) + ")");
  CheckItemText(text, options.FileName);
  if (!access.Delete) throw EReadError("Items cannot be added to a " + collection->ClassName());
  // The text as it will sit in the file: inside a collection property of an object, its
  // lines as far in as the collection's items are (so values spread over several lines are
  // written back in line with them).
  Document* doc = TFormDocumentAccess::Of(document).get();
  int indent = 0;
  const std::vector<int> none;
  WriteItemsTree(root, doc, collection, none, indent);
  std::string_view body = text;
  const std::size_t last = body.find_last_not_of(" \t\r\n");
  if (last != std::string_view::npos && body[last] == '>') body = body.substr(0, last);
  auto tree = std::make_shared<Tree>();
  const std::string eol = doc && doc->File ? doc->File->LineEnd : std::string("\r\n");
  tree->LineEnd = eol;
  if (doc && doc->File) tree->CodesAreBytes = doc->File->CodesAreBytes;
  std::string& source = tree->Source;
  source = "object Items: TPersistent";
  source += eol;
  source += "  Items = <";
  source += eol;
  // Each line ends as the form's lines do, whatever the text's own ends are.
  const std::string blanks(static_cast<std::size_t>(indent), ' ');
  for (std::size_t pos = 0; pos < body.size();) {
    std::size_t end = body.find('\n', pos);
    if (end == std::string_view::npos) end = body.size();
    std::string_view line = body.substr(pos, end - pos);
    if (line.ends_with('\r')) line.remove_suffix(1);
    source += blanks;
    source += line;
    source += eol;
    pos = end + 1;
  }
  source += blanks;
  source += ">";
  source += eol;
  source += "end";
  source += eol;
  ErrorContext errors{options.FileName, 2, indent};
  ParseFormText(tree->Source, *tree, errors);
  FValue& items = tree->Root.Props.front().Value;
  std::vector<TPersistent*> made;
  try {
    ReadItemsTree(tree, items, root, collection, NamePath(collection), at, options, errors, doc,
                  made);
  } catch (...) {
    // The new items are the last ones: freed again, the last first.
    for (std::size_t i = made.size(); i > 0; --i) {
      const int n = access.Count(collection);
      if (n > 0 && access.Item(collection, n - 1) == made[i - 1]) access.Delete(collection, n - 1);
    }
    throw;
  }
  const int added = static_cast<int>(made.size());
  if (access.Exchange) Rotate(access, collection, at, count, count + added);
  std::vector<int> out;
  for (int i = 0; i < added; ++i) out.push_back(access.Exchange ? at + i : count + i);
  return out;
}
