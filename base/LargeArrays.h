#pragma once
// Big arrays that are filled once, such as a year of log values or a graph's points. On
// some machines the system's fault for every 4 KB page first written costs more than
// reading the log itself; these ask for large (2 MB) pages, or for all pages at once.

#include <cstddef>
#include <new>
#include <vector>

inline constexpr std::size_t LargePage = std::size_t(2) << 20;

// Storage for a block that is about to be written whole (its exact size known): large
// pages where the block covers them, the rest made present in one go. Harmless where the
// system offers neither.
void prepareForFilling(const void* data, std::size_t bytes);

template <typename Container> void prepareForFilling(const Container& c) {
    prepareForFilling(c.data(), std::size_t(c.capacity()) * sizeof(*c.data()));
}

// Blocks of a large page or more are aligned to large pages and marked for them; pages are
// still only taken when first written, so a generous reserve costs nothing.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* p, std::size_t bytes);

template <typename T> struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <typename U> LargePageAllocator(const LargePageAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { freeLarge(p, n * sizeof(T)); }
    template <typename U> bool operator==(const LargePageAllocator<U>&) const { return true; }
};

// A column of log values or times.
using LogValues = std::vector<double, LargePageAllocator<double>>;
