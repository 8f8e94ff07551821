// The storage of collection items (internal to the package). Items are kept in blocks of
// equal slots, one set of blocks per slot size, and a new item takes the free slot with the
// lowest place: items made one after another lie side by side in ascending order, also
// after deletions have left holes, so a walk over a collection reads memory in one
// direction. Main thread only, as every collection operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumo_detail {

// Items live in blocks of this size, each aligned to it, whose header comes first.
inline constexpr std::size_t kItemBlockBytes = std::size_t{64} * 1024;

// Memory for an item of `size` bytes; std::bad_alloc when none is left.
void* AllocateItem(std::size_t size);
// Gives back what AllocateItem(size) returned; a block whose last item goes is released.
void FreeItem(void* item, std::size_t size) noexcept;
// Asks early for what FreeItem(item) will read: the item and its block's header. Any
// address may be given (a prefetch never faults), also one not from this heap.
inline void PrefetchForFree(const void* item) noexcept {
#if defined(__GNUC__)
  constexpr std::uintptr_t kBlockMask = ~std::uintptr_t{kItemBlockBytes - 1};
  __builtin_prefetch(item);
  __builtin_prefetch(
      reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(item) & kBlockMask));
#else
  (void)item;
#endif
}

}  // namespace lumo_detail
