#include "platform/LargeBuffer.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <mutex>

namespace platform {

namespace {

// Mapped size of a block of huge pages: the size rounded up to a class of
// a quarter step between powers of two, so that a freed block can serve the
// next request of about the same size (the next run of the same kind).
std::size_t HugeClassSize(std::size_t size) {
    std::size_t power = kHugePageSize;
    while (power * 2 < size)
        power *= 2;
    const std::size_t step = power / 4;
    return (size + step - 1) / step * step;
}

// Freed blocks kept for the next requests of their class: their pages are
// present already, so reusing one costs neither faults nor the system's
// zeroing of fresh pages. The first kResidentKeptBytes of kept blocks keep
// their pages as they are: pages handed back lazily cost a trap on their
// next first write on virtualised hosts, which the next run of the same size
// would pay on every page. Blocks kept beyond that are handed back lazily
// (the system may take their pages under memory pressure; then they come
// back zeroed). At most kKeptBlocks blocks and kKeptBytes bytes are kept:
// enough for every large buffer of an opened run (samples, values, GPS
// records, track, distances) and of a download.
constexpr std::size_t kKeptBlocks = 16;
constexpr std::size_t kKeptBytes = std::size_t{2} << 30;
constexpr std::size_t kResidentKeptBytes = std::size_t{1} << 30;

struct KeptBlock {
    void* p = nullptr;
    std::size_t size = 0;
};

struct KeptBlocks {
    std::mutex lock;
    std::array<KeptBlock, kKeptBlocks> blocks{};
    std::size_t bytes = 0;
};

KeptBlocks& Kept() {
    static KeptBlocks* kept = new KeptBlocks(); // lives as long as the process
    return *kept;
}

void* TakeKept(std::size_t classSize) {
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    for (KeptBlock& b : kept.blocks)
        if (b.p && b.size == classSize) {
            void* p = b.p;
            b = KeptBlock();
            kept.bytes -= classSize;
            return p;
        }
    return nullptr;
}

bool Keep(void* p, std::size_t classSize) {
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.bytes + classSize > kKeptBytes) return false;
    for (KeptBlock& b : kept.blocks)
        if (!b.p) {
#ifdef MADV_FREE
            if (kept.bytes + classSize > kResidentKeptBytes) ::madvise(p, classSize, MADV_FREE);
#endif
            b = KeptBlock{p, classSize};
            kept.bytes += classSize;
            return true;
        }
    return false;
}

// Blocks of several huge pages are mapped on a huge-page boundary and asked
// to be backed by huge pages: one fault (and one zeroing) per 2 MiB instead
// of one per 4 KiB, which dominates filling a fresh block of tens of
// megabytes. Where the system gives none, the pages are ordinary ones.
void* MapHugeAligned(std::size_t classSize, std::size_t size) {
    const std::size_t span = classSize + kHugePageSize;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePageSize - 1) & ~(std::uintptr_t{kHugePageSize} - 1);
    const std::size_t head = aligned - start;
    if (head) ::munmap(raw, head);
    if (span - head > classSize) ::munmap(reinterpret_cast<void*>(aligned + classSize), span - head - classSize);
    void* p = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Only the huge pages the request fills whole: the one it ends in would
    // be made whole too, up to 2 MiB of memory nobody asked for.
    const std::size_t whole = size / kHugePageSize * kHugePageSize;
    if (whole > 0) ::madvise(p, whole, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // Only the asked part is made present; the rest of the class stays
    // address space until a later request of the class uses it.
    ::madvise(p, (size + kPageSize - 1) & ~(kPageSize - 1), MADV_POPULATE_WRITE);
#endif
    return p;
}

} // namespace

void* AllocateLarge(std::size_t size) {
    if (size == 0) size = 1;
    if (size < kLargeBlockSize) return ::operator new(size);
    const std::size_t classSize = HugeClassSize(size);
    if (void* p = TakeKept(classSize)) return p;
    if (void* p = MapHugeAligned(classSize, size)) return p;
    throw std::bad_alloc();
}

void FreeLarge(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size == 0) size = 1;
    if (size < kLargeBlockSize) {
        ::operator delete(p);
        return;
    }
    const std::size_t classSize = HugeClassSize(size);
    if (!Keep(p, classSize)) ::munmap(p, classSize);
}

void ReleaseKeptLargeBlocks() noexcept {
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> guard(kept.lock);
    for (KeptBlock& b : kept.blocks)
        if (b.p) {
            ::munmap(b.p, b.size);
            b = KeptBlock();
        }
    kept.bytes = 0;
}

} // namespace platform
