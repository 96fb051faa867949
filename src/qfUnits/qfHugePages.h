#pragma once
#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

namespace qfHugePages {

// The size of a transparent huge page.
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

// Blocks of this size and more are offered 2 MB pages.
constexpr std::size_t kLargeBlock = std::size_t(8) << 20;

// A large block is filled page by page, at a page fault per 4 KB: a block of kLargeBlock bytes or more
// is offered 2 MB pages (the system's "madvise" setting for transparent huge pages), only whole 2 MB
// pages inside it. Smaller blocks are left alone; an advice refused changes nothing.
inline void offer(void* block, std::size_t size) {
    if (!block || size < kLargeBlock)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = (start + size) & ~(kHugePage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Many blocks of a few MB that are zero-filled as soon as they are made (the documents a text is
// split into to be coloured on several threads) cost a page fault per 4 KB; their own 2 MB pages
// (see offer) would cover little of them. While a WholePages lives on a thread, the program's
// operator new lays the blocks of kWholeBlock bytes and more made there out on whole 2 MB pages,
// mapped for them alone: given back, they go back to the system at once, whichever thread made or
// frees them (a worker thread's heap keeps what is freed in it).
constexpr std::size_t kWholeBlock = std::size_t(1) << 20;

class WholePages {
public:
    WholePages();
    ~WholePages();
    WholePages(const WholePages&) = delete;
    WholePages& operator=(const WholePages&) = delete;
};

// Whether a WholePages lives on the calling thread.
bool wholePagesWanted();

// A block of at least `size` bytes on whole 2 MB pages, or nullptr when the system has no room.
void* takeWhole(std::size_t size);

// Gives a block of takeWhole back and returns true; returns false for any other pointer.
bool giveBackWhole(void* block) noexcept;

} // namespace qfHugePages
