#pragma once
// A simulated device that stops answering at one bulk read until the test
// releases it, as a stalled cable does; every other transfer is the inner
// device's. The read is the n-th one, or the first after a vendor command of
// a given type and sub-command. Header only, for test programs.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/usb/SimulatedUsbBus.h"
#include "tests/support/WaitFor.h"

namespace testsupport {

class StallingUsbDevice : public platform::ForwardingUsbDevice {
public:
    // Stalls the stallAtRead-th bulk read (counted from 1).
    StallingUsbDevice(std::shared_ptr<platform::ISimulatedUsbDevice> inner, int stallAtRead)
        : ForwardingUsbDevice(std::move(inner)), m_stallAt(stallAtRead) {}
    // Stalls the first bulk read after the vendor command type / subCommand.
    static std::shared_ptr<StallingUsbDevice>
    AfterCommand(std::shared_ptr<platform::ISimulatedUsbDevice> inner, std::uint8_t type,
                 std::uint8_t subCommand) {
        auto device = std::make_shared<StallingUsbDevice>(std::move(inner), -1);
        device->m_commandType = type;
        device->m_commandSub = subCommand;
        return device;
    }

    platform::UsbResult ControlOut(const std::uint8_t setup[8], const std::uint8_t* data,
                                   std::uint32_t length, std::uint32_t* transferred,
                                   std::uint32_t timeoutMs) override {
        if (m_commandType >= 0 && length > 0 && data && setup[1] == m_commandType &&
            data[0] == m_commandSub) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_commandSeen = true;
        }
        return ForwardingUsbDevice::ControlOut(setup, data, length, transferred, timeoutMs);
    }
    platform::UsbResult BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                               std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_stalled && (++m_reads == m_stallAt || m_commandSeen)) {
            m_stalled = true;
            m_changed.notify_all();
            // Held until the test releases it, or past the wait's bound should the test not.
            m_changed.wait_for(lock, kWaitBound, [&] { return m_released; });
        }
        lock.unlock();
        return ForwardingUsbDevice::BulkIn(endpoint, data, length, transferred, timeoutMs);
    }
    bool WaitStalled() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kWaitBound, [&] { return m_stalled; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    int m_reads = 0, m_stallAt;
    int m_commandType = -1;
    std::uint8_t m_commandSub = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_commandSeen = false, m_stalled = false, m_released = false;
};

} // namespace testsupport
