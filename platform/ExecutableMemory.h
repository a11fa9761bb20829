#pragma once
// Machine code made at run time: written while the pages are writable, then
// made executable and read-only (never both writable and executable). Where
// the system refuses executable pages, Create returns null and the caller
// keeps its portable way.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

class ExecutableCode {
public:
    // The code bytes in pages of their own; null when they cannot be mapped
    // or made executable (or when bytes is empty).
    static std::unique_ptr<ExecutableCode> Create(std::span<const std::uint8_t> bytes);
    ~ExecutableCode();
    ExecutableCode(const ExecutableCode&) = delete;
    ExecutableCode& operator=(const ExecutableCode&) = delete;

    // The code's first byte as a function of the type the code was made for.
    template <class Fn> Fn* Entry() const { return reinterpret_cast<Fn*>(m_code); }
    std::size_t Size() const { return m_size; }

private:
    ExecutableCode(std::uint8_t* code, std::size_t size) : m_code(code), m_size(size) {}
    std::uint8_t* m_code;
    std::size_t m_size; // mapped bytes (whole pages)
};

} // namespace platform
