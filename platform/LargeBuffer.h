#pragma once
// Buffers of many megabytes (memory images, sample areas) whose contents are
// written before they are read. Large blocks are mapped with their pages
// made present in one step, which is far cheaper than taking a fault on
// every page as it is first written (the largest on huge pages, see
// kHugePageSize); small ones come from the heap. New
// elements are left uninitialised.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace platform {

// Blocks from this size on are mapped; smaller ones come from operator new.
constexpr std::size_t kLargeBlockSize = 1u << 18;
// Mapped blocks start on a huge-page boundary and are backed by huge pages
// where the system has them (the whole huge pages they span). Freed, a few of
// them are kept (their pages resident up to a bound, given back lazily
// beyond it) for the next request of about the same size, which then needs no
// fresh pages; a kept block holds what was last written into it, or zeros
// when the system took its pages back.
constexpr std::size_t kHugePageSize = 2u << 20;
constexpr std::size_t kPageSize = 4096;

// size bytes of memory (never null: std::bad_alloc when none is left).
void* AllocateLarge(std::size_t size);
void FreeLarge(void* p, std::size_t size) noexcept;
// Unmaps the kept blocks now.
void ReleaseKeptLargeBlocks() noexcept;

template <class T> struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateLarge(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U> bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

} // namespace platform
