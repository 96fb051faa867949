// The editor keeps a document's text and its colour bytes in two blocks as large as the text, and
// fills both as soon as a file is loaded. Made of 4 KB pages, a 50 MB file costs some 28,000 page
// faults for them, more time than reading the file. Blocks of 8 MB and more are therefore offered
// 2 MB pages (the system's "madvise" setting for transparent huge pages); smaller ones, and the way
// memory is taken and given back (malloc and free, as the standard library does), stay as they are.
#include "qfUnits/qfHugePages.h"

#include <cstdlib>
#include <new>

namespace {

void* allocate(std::size_t n) {
    if (n == 0)
        n = 1;
    for (;;) {
        if (void* p = std::malloc(n)) {
            qfHugePages::offer(p, n);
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
