// The editor keeps a document's text and its colour bytes in two blocks as large as the text, and
// fills both as soon as a file is loaded. Made of 4 KB pages, a 50 MB file costs some 28,000 page
// faults for them, more time than reading the file. Blocks of 8 MB and more are therefore offered
// 2 MB pages (the system's "madvise" setting for transparent huge pages); smaller ones, and the way
// memory is taken and given back (malloc and free, as the standard library does), stay as they are.
// Only where a thread asks for it (qfHugePages::WholePages) are blocks of 1 MB and more mapped on
// whole 2 MB pages of their own.
#include "qfUnits/qfHugePages.h"

#include <cstdlib>
#include <new>

namespace {

void* allocate(std::size_t n) {
    if (n == 0)
        n = 1;
    if (n >= qfHugePages::kWholeBlock && qfHugePages::wholePagesWanted())
        if (void* p = qfHugePages::takeWhole(n))
            return p;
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

void release(void* p) noexcept {
    if (!qfHugePages::giveBackWhole(p))
        std::free(p);
}

} // namespace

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

// What these return is freed here: most of it by free(), the blocks on whole pages by their own way.
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
