/*
 * Finds, by a collection's class, the set of functions through which streaming counts, fetches,
 * adds and clears its items. TCollection and its descendants share one fixed set; other classes
 * use what was registered for them or for an ancestor. Each thread caches its last lookup together
 * with a generation number, and changes to the registry raise that number under the lock, so a
 * cached pointer that may be stale is looked up again.
 */
#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "rtl/collections.h"
#include "streaming_internal.h"
#include "vcl/streaming.h"

// Collections a form file fills with <item ... end>: how to reach their items.

using namespace form_streaming;

namespace {

// Bumped whenever a collection access or binary property is registered or dropped.
std::atomic<std::size_t> gStreamingGeneration{1};

struct TCollectionEntry {
  TClass Class;
  TCollectionAccess Access;
};
std::vector<TCollectionEntry>& CollectionAccesses() {
  static std::vector<TCollectionEntry> list;
  return list;
}

TCollection* AsPlatformCollection(TPersistent* c) {
  return ObjectAs<TCollection>(c);
}
const TCollectionAccess kPlatformCollection{
    [](TPersistent* c) { return AsPlatformCollection(c)->Count(); },
    [](TPersistent* c, int i) -> TPersistent* { return AsPlatformCollection(c)->Items(i); },
    [](TPersistent* c) -> TPersistent* { return AsPlatformCollection(c)->Add(); },
    [](TPersistent* c) { AsPlatformCollection(c)->Clear(); },
    [](TPersistent* c) -> TClass { return AsPlatformCollection(c)->ItemClass().get(); },
    nullptr,
    nullptr,
    [](TPersistent* c, int a, int b) {
      // Two moves: b's item to a's place, then a's item (one further down now) to b's.
      TCollection* items = AsPlatformCollection(c);
      // Without this the second move below would shift a different item: with a and b both 1 it
      // would take the item at 2.
      if (a == b) return;
      if (a > b) std::swap(a, b);
      // With items A B C D, a 1 and b 3: D moves to 1, giving A D B C, then B, now at 2, moves to
      // 3, giving A D C B.
      items->Items(b)->SetIndex(a);
      items->Items(a + 1)->SetIndex(b);
    },
    [](TPersistent* c, int i) { AsPlatformCollection(c)->Delete(i); },
};

const TCollectionAccess* FindCollectionAccess(TClass cls) {
  if (!cls) return nullptr;
  if (cls->InheritsFrom(ClassOf<TCollection>())) return &kPlatformCollection;
  std::lock_guard lock(gClassLock);
  // Registration order decides: the first entry whose class is cls or an ancestor of it is taken.
  for (const TCollectionEntry& e : CollectionAccesses())
    if (cls->InheritsFrom(e.Class)) return &e.Access;
  return nullptr;
}

}  // namespace

namespace form_streaming {

// The access of the collection class last asked for, to spare the lock on every item.
const TCollectionAccess* CollectionAccessOf(TClass cls) {
  thread_local TClass lastClass = nullptr;
  thread_local const TCollectionAccess* lastAccess = nullptr;
  thread_local std::size_t lastGeneration = 0;
  // Read before the lookup: a change made in between leaves the older number stored, so the next
  // call looks up again.
  const std::size_t generation = gStreamingGeneration.load(std::memory_order_acquire);
  if (cls != lastClass || generation != lastGeneration) {
    lastAccess = FindCollectionAccess(cls);
    lastClass = cls;
    lastGeneration = generation;
  }
  return lastAccess;
}

void StreamingChanged() noexcept {
  ++gStreamingGeneration;
}

void DropModuleStreaming(HINSTANCE module) noexcept {
  StreamingChanged();
  auto& accesses = CollectionAccesses();
  accesses.erase(
      std::remove_if(accesses.begin(), accesses.end(),
                     [&](const TCollectionEntry& e) { return e.Class->Module == module; }),
      accesses.end());
  DropModuleBinaries(module);
}

}  // namespace form_streaming

void RegisterCollectionAccess(TClass collectionClass, const TCollectionAccess& access) {
  if (!collectionClass) return;
  std::lock_guard lock(gClassLock);
  // Raised before the list changes but under the lock: a thread that searches the list again on
  // seeing the new number waits until the change is done.
  StreamingChanged();
  for (TCollectionEntry& e : CollectionAccesses())
    if (e.Class == collectionClass) {
      e.Access = access;
      return;
    }
  CollectionAccesses().push_back({collectionClass, access});
}

void UnRegisterCollectionAccess(TClass collectionClass) noexcept {
  std::lock_guard lock(gClassLock);
  StreamingChanged();
  auto& list = CollectionAccesses();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const TCollectionEntry& e) { return e.Class == collectionClass; }),
             list.end());
}
