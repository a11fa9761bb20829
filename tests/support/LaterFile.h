#pragma once
// A file of the user's own put at a name once the file system's clock gives
// it a later birth time than an earlier file's (births are stamped with a
// coarse clock, so a file made at once may share the earlier one's): the
// later file a test shows is told from the earlier one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileIdentity.h"
#include "tests/support/WaitFor.h"

namespace testsupport {

// Replaces whatever is at path with a new file holding bytes, born after
// earlier (whose birth time is known); fails saying what it awaited.
inline ::testing::AssertionResult PutLaterFile(const std::string& path, const std::string& bytes,
                                               const platform::FileIdentity& earlier) {
    return WaitFor("a file born after " + path + " was", [&] {
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary) << bytes;
        platform::FileIdentity later;
        return platform::GetFileIdentity(path, later) && later.bornNs != earlier.bornNs;
    });
}

} // namespace testsupport
