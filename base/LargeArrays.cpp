#include "base/LargeArrays.h"

#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
void adviseLargePages(std::uintptr_t first, std::uintptr_t last) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)first;
    (void)last;
#endif
}
} // namespace

void prepareForFilling(const void* data, std::size_t bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Only whole large pages inside the block can be large; the ends stay small.
    adviseLargePages((begin + LargePage - 1) & ~(LargePage - 1),
                     (begin + bytes) & ~(LargePage - 1));
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // The madvise range must start on a page; older systems refuse the request, harmlessly.
    const std::uintptr_t page = begin & ~std::uintptr_t(4095);
    if (bytes >= LargePage)
        ::madvise(reinterpret_cast<void*>(page), begin + bytes - page, MADV_POPULATE_WRITE);
#endif
}

void* allocateLarge(std::size_t bytes) {
    if (bytes < LargePage) return ::operator new(bytes);
    const std::size_t rounded = (bytes + LargePage - 1) & ~(LargePage - 1);
    void* p = std::aligned_alloc(LargePage, rounded);
    if (!p) throw std::bad_alloc();
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    adviseLargePages(begin, begin + rounded);
    return p;
}

void freeLarge(void* p, std::size_t bytes) {
    if (bytes < LargePage)
        ::operator delete(p);
    else
        std::free(p);
}
