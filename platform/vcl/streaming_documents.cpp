/*
 * Keeps, for a form read in a design session, which file node each component and collection item
 * came from. Component records sit in a map that Keeper prunes on removal notices; item records
 * lie in a deque, with a hash table of item addresses giving each one's place. A bulk load uses
 * Append and then Index; single changes use Set, Take and Move. A place is an index into the
 * deque, so records and table entries must change together.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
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
  Items.Clear();
  ItemHashes.clear();
}

// Items lie at least a cache line apart: the bits above the low ones, multiplied in.
std::size_t ItemRecords::Home(const TPersistent* item) const noexcept {
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item));
  // The top bits pick the entry; 16 entries go with a shift of 60. Address 0x30 gives 3, and the
  // product's top four bits make its home entry 13. A shift of 64 would be undefined, so callers
  // must rule out an empty table first.
  return static_cast<std::size_t>(((bits >> 4) * 0x9E3779B97F4A7C15ull) >> FShift);
}

std::size_t ItemRecords::EntryOf(const TPersistent* item) const noexcept {
  if (FTable.empty() || !item) return FTable.size();
  const std::size_t mask = FTable.size() - 1;
  // Ends because the table is at most half full; a free entry proves the item absent, as Unlink
  // closes the gaps it makes.
  for (std::size_t i = Home(item);; i = (i + 1) & mask) {
    if (FTable[i].Item == item) return i;
    if (!FTable[i].Item) return FTable.size();
  }
}

const ItemRecord* ItemRecords::Find(const TPersistent* item) const noexcept {
  const std::size_t e = EntryOf(item);
  return e == FTable.size() ? nullptr : &FRecords[FTable[e].Place].second;
}

const ItemRecord* ItemRecords::Find(const TPersistent* item, std::size_t& next) const noexcept {
  if (item && next < FRecords.size() && FRecords[next].first == item)
    return &FRecords[next++].second;
  const std::size_t e = EntryOf(item);
  if (e == FTable.size()) return nullptr;
  next = FTable[e].Place + 1;
  return &FRecords[FTable[e].Place].second;
}

void ItemRecords::Append(const TPersistent* item, ItemRecord record) {
  if (item) FRecords.emplace_back(item, std::move(record));
}

void ItemRecords::Index() {
  std::size_t size = 16;
  unsigned shift = 60;
  // For 20 records the size goes 16, 32, 64 and the shift 60, 59, 58, leaving 6 bits for 64
  // entries.
  while (size < 2 * FRecords.size()) {
    size *= 2;
    --shift;
  }
  FTable.assign(size, Entry{});
  FShift = shift;
  const std::size_t mask = size - 1;
  // The entries of records a few ahead asked for early: their places are all over the table.
  constexpr std::size_t kAhead = 16;
  bool again = false;
  for (std::size_t place = 0; place < FRecords.size(); ++place) {
    if (place + kAhead < FRecords.size())
      __builtin_prefetch(&FTable[Home(FRecords[place + kAhead].first)], 1);
    const TPersistent* item = FRecords[place].first;
    std::size_t i = Home(item);
    while (FTable[i].Item && FTable[i].Item != item) i = (i + 1) & mask;
    if (FTable[i].Item == item) {
      FRecords[FTable[i].Place].first = nullptr;  // replaced by this later one
      again = true;
    }
    FTable[i] = {item, place};
  }
  if (!again) return;
  // Erasing changes the places, so the table is built again; the items are unique by then, so the
  // second pass is the last.
  std::erase_if(FRecords, [](const auto& r) { return r.first == nullptr; });
  Index();
}

void ItemRecords::Grow(std::size_t count) {
  std::size_t size = 16;
  unsigned shift = 60;
  while (size < 2 * count) {
    size *= 2;
    --shift;
  }
  if (size <= FTable.size()) return;
  FTable.assign(size, Entry{});
  FShift = shift;
  const std::size_t mask = size - 1;
  for (std::size_t place = 0; place < FRecords.size(); ++place) {
    std::size_t i = Home(FRecords[place].first);
    while (FTable[i].Item) i = (i + 1) & mask;
    FTable[i] = {FRecords[place].first, place};
  }
}

void ItemRecords::Set(const TPersistent* item, ItemRecord record) {
  if (!item) return;
  if (const std::size_t e = EntryOf(item); e != FTable.size()) {
    FRecords[FTable[e].Place].second = std::move(record);
    return;
  }
  // Done before probing, since growing gives items new homes. With 8 records and 16 entries, 18
  // exceeds 16 and Grow(17) makes 64.
  if (2 * (FRecords.size() + 1) > FTable.size())
    Grow(std::max<std::size_t>(8, 2 * FRecords.size() + 1));
  const std::size_t mask = FTable.size() - 1;
  std::size_t i = Home(item);
  while (FTable[i].Item) i = (i + 1) & mask;
  FTable[i] = {item, FRecords.size()};
  FRecords.emplace_back(item, std::move(record));
}

std::optional<ItemRecord> ItemRecords::Take(const TPersistent* item) {
  const std::size_t e = EntryOf(item);
  if (e == FTable.size()) return std::nullopt;
  const std::size_t place = FTable[e].Place;
  std::optional<ItemRecord> taken(std::move(FRecords[place].second));
  // The last record takes the place of the one taken out.
  if (place + 1 != FRecords.size()) {
    FRecords[place] = std::move(FRecords.back());
    // The moved record's entry must follow it: taking place 1 of 5 puts the record from place 4 at
    // 1.
    FTable[EntryOf(FRecords[place].first)].Place = place;
  }
  FRecords.pop_back();
  Unlink(e);
  return taken;
}

ItemRecord* ItemRecords::Move(const TPersistent* item, const TPersistent* to) {
  if (!to || EntryOf(item) == FTable.size()) return nullptr;
  if (item != to) Take(to);  // a record left at to's address by an item freed before
  // Looked up only now, because Take may have shifted entries and moved the item's own record.
  const std::size_t e = EntryOf(item);
  const std::size_t place = FTable[e].Place;
  Unlink(e);
  const std::size_t mask = FTable.size() - 1;
  std::size_t i = Home(to);
  while (FTable[i].Item) i = (i + 1) & mask;
  FTable[i] = {to, place};
  FRecords[place].first = to;
  return &FRecords[place].second;
}

void ItemRecords::Unlink(std::size_t e) {
  // The entries after the freed one that could have stood in it move back (linear probing
  // without markers of deleted entries).
  const std::size_t mask = FTable.size() - 1;
  FTable[e] = Entry{};
  for (std::size_t i = (e + 1) & mask; FTable[i].Item; i = (i + 1) & mask) {
    const std::size_t home = Home(FTable[i].Item);
    // The entry at i may move to e when its home is not within (e, i] going round.
    const bool between = e < i ? (home > e && home <= i) : (home > e || home <= i);
    // In 16 entries with e at 14 and i at 1, an item with home 15 stays, as its search does not
    // pass 14; one with home 14 moves, or its search would stop at the freed entry.
    if (between) continue;
    FTable[e] = FTable[i];
    FTable[i] = Entry{};
    e = i;
  }
}

void ItemRecords::Clear() noexcept {
  FRecords.clear();
  FTable.clear();
  FShift = 64;
}

Document::~Document() {
  if (Watch) {
    // Cut off first, so that notices during its destruction do not reach this document.
    Watch->Forget();
    TObject::Free(Watch);
  }
}

}  // namespace form_streaming

using form_streaming::Document;

TFormDocument::TFormDocument() noexcept = default;
TFormDocument::~TFormDocument() = default;
// The Document stays at its heap address when its owner is moved, so the Keeper's pointer to it
// remains good.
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
