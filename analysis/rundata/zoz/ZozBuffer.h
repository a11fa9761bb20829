#pragma once
// The sample buffers of an opened run and the bytes read from a run file:
// large blocks whose new elements are left uninitialised (resize does not
// zero them), since the readers and the conversion write every element they
// hand out. Explicit values (assign with a value, a fill) still initialise.
#include <vector>

#include "platform/LargeBuffer.h"
#include "platform/WinTypes.h"

namespace trelvo {

using ZozWordBuffer = std::vector<WORD, platform::LargeAllocator<WORD>>;
using ZozFloatBuffer = std::vector<float, platform::LargeAllocator<float>>;
using ZozByteBuffer = std::vector<BYTE, platform::LargeAllocator<BYTE>>;

} // namespace trelvo
