#pragma once
// Test fixture: a simulated logger on the simulated USB bus, the platform clock
// replaced by a manual one and message boxes scripted. The transport's module
// state is closed before and after every test.
#include <gtest/gtest.h>

#include <memory>

#include "download/link/UsbTransport.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/TempDir.h"
#include "tools/imagegen/LoggerMemory.h"
#include "tools/imagegen/Session.h"
#include "tools/simlogger/SimulatedLogger.h"

class SimulatedLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SimulatedUsbBus::DetachAll();
        scarvon::CloseLoggerDevice();
        scarvon::GetUsbLinkState().busy = 0;
    }
    void TearDown() override {
        scarvon::CloseLoggerDevice();
        scarvon::GetUsbLinkState().busy = 0;
        platform::SimulatedUsbBus::DetachAll();
    }

    std::shared_ptr<simlogger::SimulatedLogger> Attach(const imagegen::SessionDescription& session) {
        logger = std::make_shared<simlogger::SimulatedLogger>(imagegen::BuildLoggerMemory(session));
        platform::SimulatedUsbBus::Attach(logger);
        return logger;
    }
    std::shared_ptr<simlogger::SimulatedLogger> Attach(int model) {
        return Attach(imagegen::DefaultSession(model));
    }

    testsupport::ScopedEnv env{"FENNO_SIMULATED_LOGGER", ""};
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    platform::ScriptedMessageBoxes boxes;
    platform::ScopedMessageBoxHandler scopedBoxes{boxes};
    std::shared_ptr<simlogger::SimulatedLogger> logger;
};
