#include "qfUnits/qfHugePages.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace qfHugePages {

namespace {

thread_local int t_wholePages = 0;

// The blocks given out, with their sizes. Only a pointer on a 2 MB boundary can be one, and
// while none is out, nothing is looked up: other blocks are freed as before at no cost.
std::atomic<int> g_outstanding{0};

std::mutex& blocksLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::pair<void*, std::size_t>>& blocks() {
    // Never destroyed: blocks may be given back while the program's statics are taken down.
    static auto* list = new std::vector<std::pair<void*, std::size_t>>;
    return *list;
}

} // namespace

WholePages::WholePages() {
    ++t_wholePages;
}

WholePages::~WholePages() {
    --t_wholePages;
}

bool wholePagesWanted() {
    return t_wholePages > 0;
}

void* takeWhole(std::size_t size) {
    if (size == 0 || size > SIZE_MAX / 2)
        return nullptr;
    const std::size_t whole = (size + kHugePage - 1) & ~(kHugePage - 1);
    // Mapped with a page's slack on either side, then cut to the 2 MB boundaries.
    const std::size_t mapped = whole + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (from > start)
        ::munmap(raw, from - start);
    if (const std::uintptr_t tail = start + mapped - (from + whole); tail > 0)
        ::munmap(reinterpret_cast<void*>(from + whole), tail);
    void* block = reinterpret_cast<void*>(from);
    ::madvise(block, whole, MADV_HUGEPAGE);
    try {
        std::lock_guard<std::mutex> hold(blocksLock());
        blocks().emplace_back(block, whole);
    } catch (...) {
        ::munmap(block, whole);
        return nullptr;
    }
    g_outstanding.fetch_add(1, std::memory_order_release);
    return block;
}

bool giveBackWhole(void* block) noexcept {
    if (!block || (reinterpret_cast<std::uintptr_t>(block) & (kHugePage - 1)) != 0 ||
        g_outstanding.load(std::memory_order_acquire) == 0)
        return false;
    std::size_t size = 0;
    {
        std::lock_guard<std::mutex> hold(blocksLock());
        auto& list = blocks();
        const auto it =
            std::find_if(list.begin(), list.end(), [block](const auto& b) { return b.first == block; });
        if (it == list.end())
            return false;
        size = it->second;
        *it = list.back();
        list.pop_back();
    }
    g_outstanding.fetch_sub(1, std::memory_order_release);
    ::munmap(block, size);
    return true;
}

} // namespace qfHugePages
