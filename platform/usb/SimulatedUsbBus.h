#pragma once
// The simulated USB bus used when FENNO_SIMULATED_LOGGER is set: devices that
// answer in software are attached to it, and the device-I/O functions find and
// open them exactly like real ones. The platform knows nothing of what a device
// answers; the simulated logger (tools/simlogger) implements the interface and
// registers a factory that builds one from the variable's value.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/usb/UsbDevice.h"

namespace platform {

class ISimulatedUsbDevice {
public:
    virtual ~ISimulatedUsbDevice() = default;
    virtual std::uint16_t VendorId() const = 0;
    virtual std::uint16_t ProductId() const = 0;
    // Plugged in: an absent device is not listed and its transfers fail.
    virtual bool IsPresent() const = 0;
    // Held by another program: opening it fails with ERROR_NOACCESS.
    virtual bool IsHeldByAnotherProgram() const = 0;
    virtual std::vector<std::uint8_t> Descriptors() = 0;
    virtual UsbResult ControlOut(const std::uint8_t setup[8], const std::uint8_t* data, std::uint32_t length,
                                 std::uint32_t* transferred, std::uint32_t timeoutMs) = 0;
    virtual UsbResult BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                             std::uint32_t* transferred, std::uint32_t timeoutMs) = 0;
    // A device that takes no bulk writes stalls them.
    virtual UsbResult BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::uint32_t length,
                              std::uint32_t* transferred, std::uint32_t timeoutMs) {
        (void)endpoint;
        (void)data;
        (void)length;
        (void)timeoutMs;
        *transferred = 0;
        return UsbResult::Failed;
    }
};

// A device that passes every call on to another; a test derives from it to
// change one transfer of a simulated device and keep all the others.
class ForwardingUsbDevice : public ISimulatedUsbDevice {
public:
    explicit ForwardingUsbDevice(std::shared_ptr<ISimulatedUsbDevice> inner) : m_inner(std::move(inner)) {}
    std::uint16_t VendorId() const override { return m_inner->VendorId(); }
    std::uint16_t ProductId() const override { return m_inner->ProductId(); }
    bool IsPresent() const override { return m_inner->IsPresent(); }
    bool IsHeldByAnotherProgram() const override { return m_inner->IsHeldByAnotherProgram(); }
    std::vector<std::uint8_t> Descriptors() override { return m_inner->Descriptors(); }
    UsbResult ControlOut(const std::uint8_t setup[8], const std::uint8_t* data, std::uint32_t length,
                         std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        return m_inner->ControlOut(setup, data, length, transferred, timeoutMs);
    }
    UsbResult BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length, std::uint32_t* transferred,
                     std::uint32_t timeoutMs) override {
        return m_inner->BulkIn(endpoint, data, length, transferred, timeoutMs);
    }
    UsbResult BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::uint32_t length,
                      std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        return m_inner->BulkOut(endpoint, data, length, transferred, timeoutMs);
    }

private:
    std::shared_ptr<ISimulatedUsbDevice> m_inner;
};

using SimulatedDeviceFactory = std::function<std::shared_ptr<ISimulatedUsbDevice>(const std::string& value)>;

// Process-wide bus; every call is thread-safe.
class SimulatedUsbBus {
public:
    // Attaches a device at a location such as "sim-1"; a device already attached
    // at that location is replaced.
    static void Attach(std::shared_ptr<ISimulatedUsbDevice> device, const std::string& location = "sim-1");
    static void DetachAll();
    // The devices attached now (present or not), in location order.
    static std::vector<std::pair<std::string, std::shared_ptr<ISimulatedUsbDevice>>> Devices();

    // A factory that builds a device from the value of FENNO_SIMULATED_LOGGER.
    // When the bus is empty at a discovery and the variable is set, the factory
    // is asked once per distinct value and its device attached at "sim-1".
    static void SetFactory(SimulatedDeviceFactory factory);
    static void ClearFactory();

    static IUsbBackend& Backend();
};

} // namespace platform
