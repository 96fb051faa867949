// The editor keeps a document's text and its colour bytes in two blocks as large as the text, and
// fills both as soon as a file is loaded. Made of 4 KB pages, a 50 MB file costs some 28,000 page
// faults for them, more time than reading the file. Blocks of 8 MB and more are therefore offered
// 2 MB pages (the system's "madvise" setting for transparent huge pages); smaller ones, and the way
// memory is taken and given back (malloc and free, as the standard library does), stay as they are.
#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kLargeBlock = std::size_t(8) << 20;

void* allocate(std::size_t n) {
    if (n == 0)
        n = 1;
    for (;;) {
        if (void* p = std::malloc(n)) {
            if (n >= kLargeBlock) {
                // Only whole 2 MB pages inside the block; an advice refused changes nothing.
                const auto start = reinterpret_cast<std::uintptr_t>(p);
                const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
                const std::uintptr_t to = (start + n) & ~(kHugePage - 1);
                if (to > from)
                    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
            }
            return p;
        }
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

// The standard library's delete operators free() what these return.
void* operator new(std::size_t n) {
    return allocate(n);
}
void* operator new[](std::size_t n) {
    return allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
