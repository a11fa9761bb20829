#pragma once
// The sample buffers of an opened run: vectors whose new elements are left
// uninitialised (resize does not zero them), since the readers and the
// conversion write every element they hand out. Explicit values (assign with
// a value, a fill) still initialise as usual.
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"

namespace trelvo {

template <class T> class tagZOZ_NOINIT_ALLOCATOR : public std::allocator<T> {
public:
    using value_type = T;
    template <class U> struct rebind {
        using other = tagZOZ_NOINIT_ALLOCATOR<U>;
    };
    tagZOZ_NOINIT_ALLOCATOR() noexcept = default;
    template <class U> tagZOZ_NOINIT_ALLOCATOR(const tagZOZ_NOINIT_ALLOCATOR<U>&) noexcept {}

    // Default construction leaves a trivial element as the memory holds it.
    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T, class U>
bool operator==(const tagZOZ_NOINIT_ALLOCATOR<T>&, const tagZOZ_NOINIT_ALLOCATOR<U>&) noexcept {
    return true;
}

// Raw sample words, converted values, and the bytes read from a run file.
using ZozWordBuffer = std::vector<WORD, tagZOZ_NOINIT_ALLOCATOR<WORD>>;
using ZozFloatBuffer = std::vector<float, tagZOZ_NOINIT_ALLOCATOR<float>>;
using ZozByteBuffer = std::vector<BYTE, tagZOZ_NOINIT_ALLOCATOR<BYTE>>;

} // namespace trelvo
