/*
 * Gives new test-database records their time, read in seconds from platform::Clock.
 */
#include "suite/TestsDatabaseRows.h"

#include "platform/Clock.h"

namespace trelvo {

std::int64_t TestsDbNow() {
    return platform::Clock().NowSeconds();
}

} // namespace trelvo
