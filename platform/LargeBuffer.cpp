#include "platform/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

namespace {

// Blocks of several huge pages are mapped on a huge-page boundary and asked
// to be backed by huge pages: one fault (and one zeroing) per 2 MiB instead
// of one per 4 KiB, which dominates filling a fresh block of tens of
// megabytes. Where the system gives none, the pages are ordinary ones.
void* MapHugeAligned(std::size_t size) {
    const std::size_t span = size + kHugePageSize;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePageSize - 1) & ~(std::uintptr_t{kHugePageSize} - 1);
    const std::size_t head = aligned - start;
    const std::size_t used = (size + kPageSize - 1) & ~(kPageSize - 1);
    if (head) ::munmap(raw, head);
    if (span - head > used) ::munmap(reinterpret_cast<void*>(aligned + used), span - head - used);
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    ::madvise(p, used, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    if (::madvise(p, used, MADV_POPULATE_WRITE) == 0) return p;
#endif
    // Without the populate request the pages arrive on first write.
    return p;
}

} // namespace

void* AllocateLarge(std::size_t size) {
    if (size == 0) size = 1;
    if (size < kLargeBlockSize) return ::operator new(size);
    if (size >= 2 * kHugePageSize) {
        if (void* p = MapHugeAligned(size)) return p;
        throw std::bad_alloc();
    }
    void* p =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
}

void FreeLarge(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size == 0) size = 1;
    if (size < kLargeBlockSize) {
        ::operator delete(p);
        return;
    }
    ::munmap(p, size);
}

} // namespace platform
