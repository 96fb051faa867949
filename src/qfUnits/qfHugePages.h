#pragma once
#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

namespace qfHugePages {

// Blocks of this size and more are offered 2 MB pages.
constexpr std::size_t kLargeBlock = std::size_t(8) << 20;

// A large block is filled page by page, at a page fault per 4 KB: a block of kLargeBlock bytes or more
// is offered 2 MB pages (the system's "madvise" setting for transparent huge pages), only whole 2 MB
// pages inside it. Smaller blocks are left alone; an advice refused changes nothing.
inline void offer(void* block, std::size_t size) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (!block || size < kLargeBlock)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (start + size) & ~(kHugePage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

} // namespace qfHugePages
