// The storage of collection items (internal to the package). Items are kept in blocks of
// equal slots, one set of blocks per slot size, and a new item takes the free slot with the
// lowest place: items made one after another lie side by side in ascending order, also
// after deletions have left holes, so a walk over a collection reads memory in one
// direction. Main thread only, as every collection operation.
#pragma once

#include <cstddef>

namespace lumo_detail {

// Memory for an item of `size` bytes; std::bad_alloc when none is left.
void* AllocateItem(std::size_t size);
// Gives back what AllocateItem(size) returned; a block whose last item goes is released.
void FreeItem(void* item, std::size_t size) noexcept;

}  // namespace lumo_detail
