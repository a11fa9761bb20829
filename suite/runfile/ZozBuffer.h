#pragma once
// The sample buffers of an opened run and the bytes read from a run file:
// large blocks whose new elements are left uninitialised (resize does not
// zero them), since the readers and the conversion write every element they
// hand out. Explicit values (assign with a value, a fill) still initialise.
// ZozVector holds the other large arrays of a run (GPS records, track): they
// come from the same blocks, kept from one run to the next, so opening a run
// after another takes no fresh pages (records with member initialisers are
// still initialised).
#include <vector>

#include "platform/LargeBuffer.h"
#include "platform/WinTypes.h"

namespace trelvo {

using ZozWordBuffer = std::vector<WORD, platform::LargeAllocator<WORD>>;
using ZozFloatBuffer = std::vector<float, platform::LargeAllocator<float>>;
using ZozByteBuffer = std::vector<BYTE, platform::LargeAllocator<BYTE>>;
template <class T> using ZozVector = std::vector<T, platform::LargeAllocator<T>>;

} // namespace trelvo
