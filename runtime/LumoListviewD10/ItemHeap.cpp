#include "LumoListviewD10/ItemHeap.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ITEM_HEAP_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ITEM_HEAP_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ITEM_HEAP_POISON(p, n) ((void)(p), (void)(n))
#define ITEM_HEAP_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace lumo_detail {
namespace {

// A block is aligned to its size, so the block of a slot is found by masking its address.
constexpr std::size_t kBlockBytes = kItemBlockBytes;
constexpr std::size_t kGranule = 16;
// Larger items come from the ordinary heap.
constexpr std::size_t kLargestSlot = 512;
constexpr std::size_t kSizeClasses = kLargestSlot / kGranule;
constexpr std::size_t kMaxSlots = kBlockBytes / kGranule;
constexpr std::size_t kWords = kMaxSlots / 64;

struct Block {
  std::uint32_t SlotSize;
  std::uint32_t Slots;
  std::uint32_t Used;
  // No word before it has a free slot.
  std::uint32_t FirstFreeWord;
  // Its place in its size class's table.
  std::uint32_t Index;
  // log2 of SlotSize when that is a power of two (items and groups: 64), else 0: the slot of
  // an address is then found by a shift instead of a division.
  std::uint32_t SlotShift;
  // A set bit is a free slot.
  std::uint64_t Free[kWords];
};
constexpr std::size_t kHeaderBytes = (sizeof(Block) + 63) / 64 * 64;

std::byte* SlotsOf(Block* b) noexcept {
  return reinterpret_cast<std::byte*>(b) + kHeaderBytes;
}

struct SizeClass {
  // Blocks in the order they were made; a released block leaves a null entry that the
  // next new block fills.
  Block** Blocks;
  std::uint32_t Count;
  std::uint32_t Capacity;
  // No entry before it has room (a null entry counts as room).
  std::uint32_t FirstWithRoom;
  std::uint32_t Live;
};

// Plain data, constant-initialized: nothing runs when the package is loaded or unloaded,
// and the last block to go releases the table.
constinit SizeClass gClasses[kSizeClasses] = {};

Block* NewBlock(std::size_t slotSize, std::uint32_t index) {
  void* memory = std::aligned_alloc(kBlockBytes, kBlockBytes);
  if (!memory) throw std::bad_alloc();
  auto* b = static_cast<Block*>(memory);
  b->SlotSize = static_cast<std::uint32_t>(slotSize);
  b->Slots = static_cast<std::uint32_t>((kBlockBytes - kHeaderBytes) / slotSize);
  b->Used = 0;
  b->FirstFreeWord = 0;
  b->Index = index;
  b->SlotShift =
      std::has_single_bit(slotSize) ? static_cast<std::uint32_t>(std::countr_zero(slotSize)) : 0;
  std::memset(b->Free, 0, sizeof b->Free);
  for (std::uint32_t s = 0; s < b->Slots; ++s) b->Free[s / 64] |= std::uint64_t{1} << (s % 64);
  ITEM_HEAP_POISON(SlotsOf(b), kBlockBytes - kHeaderBytes);
  return b;
}

// An entry for a new block: the first null one, else a new one at the end.
std::uint32_t FreeEntry(SizeClass& c) {
  for (std::uint32_t i = c.FirstWithRoom; i < c.Count; ++i)
    if (!c.Blocks[i]) return i;
  if (c.Count == c.Capacity) {
    const std::uint32_t capacity = c.Capacity ? 2 * c.Capacity : 16;
    auto** table = static_cast<Block**>(std::realloc(c.Blocks, capacity * sizeof(Block*)));
    if (!table) throw std::bad_alloc();
    c.Blocks = table;
    c.Capacity = capacity;
  }
  c.Blocks[c.Count] = nullptr;
  return c.Count++;
}

void* TakeSlot(Block* b) noexcept {
  std::uint32_t w = b->FirstFreeWord;
  while (b->Free[w] == 0) ++w;
  const int bit = std::countr_zero(b->Free[w]);
  b->Free[w] &= b->Free[w] - 1;
  b->FirstFreeWord = w;
  ++b->Used;
  std::byte* slot =
      SlotsOf(b) + (std::size_t{w} * 64 + static_cast<std::size_t>(bit)) * b->SlotSize;
  ITEM_HEAP_UNPOISON(slot, b->SlotSize);
  return slot;
}

}  // namespace

void* AllocateItem(std::size_t size) {
  if (size == 0) size = 1;
  if (size > kLargestSlot) return ::operator new(size);
  const std::size_t cls = (size - 1) / kGranule;
  SizeClass& c = gClasses[cls];
  for (std::uint32_t i = c.FirstWithRoom; i < c.Count; ++i) {
    Block* b = c.Blocks[i];
    if (!b) break;
    if (b->Used < b->Slots) {
      c.FirstWithRoom = i;
      return TakeSlot(b);
    }
  }
  const std::uint32_t entry = FreeEntry(c);
  Block* b = NewBlock((cls + 1) * kGranule, entry);
  c.Blocks[entry] = b;
  ++c.Live;
  c.FirstWithRoom = entry;
  return TakeSlot(b);
}

void FreeItem(void* item, std::size_t size) noexcept {
  if (!item) return;
  if (size == 0) size = 1;
  if (size > kLargestSlot) {
    ::operator delete(item, size);
    return;
  }
  SizeClass& c = gClasses[(size - 1) / kGranule];
  auto* b = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(item) & ~(kBlockBytes - 1));
  const auto offset = static_cast<std::size_t>(static_cast<std::byte*>(item) - SlotsOf(b));
  const std::size_t s = b->SlotShift ? offset >> b->SlotShift : offset / b->SlotSize;
  const std::uint64_t mask = std::uint64_t{1} << (s % 64);
  // A slot given back twice, or one this heap never handed out, is corrupt memory.
  if (s * b->SlotSize != offset || s >= b->Slots || (b->Free[s / 64] & mask)) std::abort();
  b->Free[s / 64] |= mask;
  ITEM_HEAP_POISON(item, b->SlotSize);
  const auto w = static_cast<std::uint32_t>(s / 64);
  if (w < b->FirstFreeWord) b->FirstFreeWord = w;
  if (b->Index < c.FirstWithRoom) c.FirstWithRoom = b->Index;
  if (--b->Used > 0) return;
  c.Blocks[b->Index] = nullptr;
  ITEM_HEAP_UNPOISON(SlotsOf(b), kBlockBytes - kHeaderBytes);
  std::free(b);
  if (--c.Live > 0) return;
  std::free(c.Blocks);
  c = SizeClass{};
}

}  // namespace lumo_detail
