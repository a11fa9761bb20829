#include "platform/LargeBuffer.h"

#include <sys/mman.h>

namespace platform {

void* AllocateLarge(std::size_t size) {
    if (size == 0) size = 1;
    if (size < kLargeBlockSize) return ::operator new(size);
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
