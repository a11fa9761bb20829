// Opening a run file writes the math-channel files into the program folder:
// every test of this program gets a private program folder for its run
// (tests that need their own still set FENNO_PROGRAM_FOLDER themselves).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "tests/support/TempDir.h"

namespace {

class PrivateProgramFolder : public ::testing::Environment {
public:
    void SetUp() override {
        if (std::getenv("FENNO_PROGRAM_FOLDER")) return;
        m_dir = std::make_unique<testsupport::TempDir>();
        m_env = std::make_unique<testsupport::ScopedEnv>("FENNO_PROGRAM_FOLDER", m_dir->Path().c_str());
    }
    void TearDown() override {
        m_env.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
    std::unique_ptr<testsupport::ScopedEnv> m_env;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PrivateProgramFolder);

} // namespace
