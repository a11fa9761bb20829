#pragma once
// Little-endian field access at explicit byte offsets: the one byte-order
// helper for every binary format of the suite (run files, memory images,
// logger answers, USB request records, spreadsheet files). The pointer forms
// leave bounds to the caller; the span forms check them and report a field
// that does not fit (reads give 0, writes do nothing and return false).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::le {

inline std::uint8_t U8(const unsigned char* p, std::size_t off) {
    return p[off];
}
inline std::uint16_t U16(const unsigned char* p, std::size_t off) {
    return static_cast<std::uint16_t>(p[off] | (p[off + 1] << 8));
}
// Three-byte fields (logger addresses): the value in the low 24 bits.
inline std::uint32_t U24(const unsigned char* p, std::size_t off) {
    return static_cast<std::uint32_t>(p[off]) | (static_cast<std::uint32_t>(p[off + 1]) << 8) |
           (static_cast<std::uint32_t>(p[off + 2]) << 16);
}
inline std::uint32_t U32(const unsigned char* p, std::size_t off) {
    return static_cast<std::uint32_t>(p[off]) | (static_cast<std::uint32_t>(p[off + 1]) << 8) |
           (static_cast<std::uint32_t>(p[off + 2]) << 16) | (static_cast<std::uint32_t>(p[off + 3]) << 24);
}
inline std::uint64_t U64(const unsigned char* p, std::size_t off) {
    return static_cast<std::uint64_t>(U32(p, off)) | (static_cast<std::uint64_t>(U32(p, off + 4)) << 32);
}
inline std::int8_t I8(const unsigned char* p, std::size_t off) {
    return static_cast<std::int8_t>(p[off]);
}
inline std::int16_t I16(const unsigned char* p, std::size_t off) {
    return static_cast<std::int16_t>(U16(p, off));
}
inline std::int32_t I32(const unsigned char* p, std::size_t off) {
    return static_cast<std::int32_t>(U32(p, off));
}
inline std::int64_t I64(const unsigned char* p, std::size_t off) {
    return static_cast<std::int64_t>(U64(p, off));
}
inline float F32(const unsigned char* p, std::size_t off) {
    return std::bit_cast<float>(U32(p, off));
}

inline void PutU8(unsigned char* p, std::size_t off, std::uint8_t v) {
    p[off] = v;
}
inline void PutU16(unsigned char* p, std::size_t off, std::uint16_t v) {
    p[off] = static_cast<unsigned char>(v);
    p[off + 1] = static_cast<unsigned char>(v >> 8);
}
inline void PutU24(unsigned char* p, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 3; ++i)
        p[off + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutU32(unsigned char* p, std::size_t off, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[off + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutU64(unsigned char* p, std::size_t off, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[off + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutI8(unsigned char* p, std::size_t off, std::int8_t v) {
    p[off] = static_cast<unsigned char>(v);
}
inline void PutI16(unsigned char* p, std::size_t off, std::int16_t v) {
    PutU16(p, off, static_cast<std::uint16_t>(v));
}
inline void PutI32(unsigned char* p, std::size_t off, std::int32_t v) {
    PutU32(p, off, static_cast<std::uint32_t>(v));
}
inline void PutI64(unsigned char* p, std::size_t off, std::int64_t v) {
    PutU64(p, off, static_cast<std::uint64_t>(v));
}
inline void PutF32(unsigned char* p, std::size_t off, float v) {
    PutU32(p, off, std::bit_cast<std::uint32_t>(v));
}


// Whether a field of `width` bytes at `off` lies inside a buffer of `size` bytes.
constexpr bool Fits(std::size_t size, std::size_t off, std::size_t width) {
    return off <= size && width <= size - off;
}

#define FENNO_LE_SPAN_READ(Name, Type, Width)                                                                          \
    inline Type Name(std::span<const unsigned char> s, std::size_t off) {                                              \
        return Fits(s.size(), off, Width) ? Name(s.data(), off) : Type{};                                               \
    }
FENNO_LE_SPAN_READ(U8, std::uint8_t, 1)
FENNO_LE_SPAN_READ(U16, std::uint16_t, 2)
FENNO_LE_SPAN_READ(U24, std::uint32_t, 3)
FENNO_LE_SPAN_READ(U32, std::uint32_t, 4)
FENNO_LE_SPAN_READ(U64, std::uint64_t, 8)
FENNO_LE_SPAN_READ(I8, std::int8_t, 1)
FENNO_LE_SPAN_READ(I16, std::int16_t, 2)
FENNO_LE_SPAN_READ(I32, std::int32_t, 4)
FENNO_LE_SPAN_READ(I64, std::int64_t, 8)
FENNO_LE_SPAN_READ(F32, float, 4)
#undef FENNO_LE_SPAN_READ

#define FENNO_LE_SPAN_WRITE(Name, Type, Width)                                                                         \
    inline bool Name(std::span<unsigned char> s, std::size_t off, Type v) {                                            \
        if (!Fits(s.size(), off, Width)) return false;                                                                 \
        Name(s.data(), off, v);                                                                                        \
        return true;                                                                                                   \
    }
FENNO_LE_SPAN_WRITE(PutU8, std::uint8_t, 1)
FENNO_LE_SPAN_WRITE(PutU16, std::uint16_t, 2)
FENNO_LE_SPAN_WRITE(PutU24, std::uint32_t, 3)
FENNO_LE_SPAN_WRITE(PutU32, std::uint32_t, 4)
FENNO_LE_SPAN_WRITE(PutU64, std::uint64_t, 8)
FENNO_LE_SPAN_WRITE(PutI8, std::int8_t, 1)
FENNO_LE_SPAN_WRITE(PutI16, std::int16_t, 2)
FENNO_LE_SPAN_WRITE(PutI32, std::int32_t, 4)
FENNO_LE_SPAN_WRITE(PutI64, std::int64_t, 8)
FENNO_LE_SPAN_WRITE(PutF32, float, 4)
#undef FENNO_LE_SPAN_WRITE

} // namespace platform::le

// Big-endian three-byte fields (the size a logger's identification record
// gives, high byte first): the value in the low 24 bits.
namespace platform::be {

inline std::uint32_t U24(const unsigned char* p, std::size_t off) {
    return static_cast<std::uint32_t>(p[off]) << 16 | static_cast<std::uint32_t>(p[off + 1]) << 8 | p[off + 2];
}

} // namespace platform::be
