/*
 * Copies the code bytes into fresh anonymous pages mapped read-write, then switches them to read
 * and execute with mprotect, so the pages are never writable and executable at the same time. The
 * ExecutableCode object owns the mapping and unmaps it when it is destroyed.
 */
#include "platform/ExecutableMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace platform {

std::unique_ptr<ExecutableCode> ExecutableCode::Create(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return nullptr;
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096u;
    // Keeps the round-up below from overflowing. With 4096-byte pages, 5000 bytes map 8192.
    if (bytes.size() > static_cast<std::size_t>(-1) - pageSize) return nullptr;
    const std::size_t size = (bytes.size() + pageSize - 1) / pageSize * pageSize;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    auto* code = static_cast<std::uint8_t*>(p);
    std::memcpy(code, bytes.data(), bytes.size());
    // The rest of the last page stays zero (never reached).
    if (::mprotect(p, size, PROT_READ | PROT_EXEC) != 0) {
        ::munmap(p, size);
        return nullptr;
    }
    return std::unique_ptr<ExecutableCode>(new ExecutableCode(code, size));
}

ExecutableCode::~ExecutableCode() {
    ::munmap(m_code, m_size);
}

} // namespace platform
