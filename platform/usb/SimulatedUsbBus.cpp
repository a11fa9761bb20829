/*
 * Runs a software USB bus as a backend. A process-wide map ties each location to a simulated
 * device, beside an optional factory. ListInterfacePaths may first build a device from
 * FENNO_SIMULATED_LOGGER through the factory, then lists the present devices that carry logger
 * ids. Open resolves a path's location in the map, checks presence, ids and the held flag, and
 * returns a SimulatedHandle that forwards transfers while the device stays present. The static
 * SimulatedUsbBus calls change the same state under the same mutex.
 */
#include "platform/usb/SimulatedUsbBus.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

#include "platform/WinErrors.h"
#include "platform/usb/UsbDriverRequest.h"

namespace platform {

namespace {

// factoryValueUsed holds the variable value last passed to the factory, so that value is not
// offered again even when the factory returned null. DetachAll and SetFactory reset it.
struct BusState {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ISimulatedUsbDevice>> devices;
    SimulatedDeviceFactory factory;
    std::optional<std::string> factoryValueUsed;
};

BusState& Bus() {
    static BusState state;
    return state;
}

// An open handle on a simulated device: transfers go to the device as long as
// it stays plugged in.
class SimulatedHandle : public IUsbDevice {
public:
    // The shared pointer keeps the device alive after DetachAll drops it from the map; the handle
    // still forwards to it.
    explicit SimulatedHandle(std::shared_ptr<ISimulatedUsbDevice> device) : m_device(std::move(device)) {}

    // An absent device returns false and leaves out unchanged.
    bool ReadDescriptors(std::vector<std::uint8_t>& out) override {
        if (!m_device->IsPresent()) return false;
        out = m_device->Descriptors();
        return true;
    }
    UsbResult ControlOut(const std::uint8_t setup[8], const std::uint8_t* data, std::uint32_t length,
                         std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        *transferred = 0;
        // transferred is zeroed first, so NoDevice always reports 0 bytes.
        if (!m_device->IsPresent()) return UsbResult::NoDevice;
        return m_device->ControlOut(setup, data, length, transferred, timeoutMs);
    }
    UsbResult BulkIn(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t length,
                     std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        *transferred = 0;
        if (!m_device->IsPresent()) return UsbResult::NoDevice;
        return m_device->BulkIn(endpoint, data, length, transferred, timeoutMs);
    }
    UsbResult BulkOut(std::uint8_t endpoint, const std::uint8_t* data, std::uint32_t length,
                      std::uint32_t* transferred, std::uint32_t timeoutMs) override {
        *transferred = 0;
        if (!m_device->IsPresent()) return UsbResult::NoDevice;
        return m_device->BulkOut(endpoint, data, length, transferred, timeoutMs);
    }

private:
    std::shared_ptr<ISimulatedUsbDevice> m_device;
};

class SimulatedBackend : public IUsbBackend {
public:
    bool ListInterfacePaths(const std::string& guidText, std::vector<std::string>& paths) override {
        paths.clear();
        auto& bus = Bus();
        std::lock_guard<std::mutex> lock(bus.mutex);
        const char* value = std::getenv("FENNO_SIMULATED_LOGGER");
        // For example, with value "a", an empty bus and a factory set, the factory is asked once.
        // If it returned null, later scans with "a" skip it, and changing the value to "b" asks
        // again.
        if (bus.devices.empty() && bus.factory && value && bus.factoryValueUsed != std::string(value)) {
            bus.factoryValueUsed = std::string(value);
            if (auto device = bus.factory(value)) bus.devices["sim-1"] = std::move(device);
        }
        // Iteration follows map order, so paths come in location order. Absent devices are skipped
        // but stay attached.
        for (auto& [location, device] : bus.devices) {
            if (!device->IsPresent() || !IsLoggerDeviceId(device->VendorId(), device->ProductId())) continue;
            paths.push_back(MakeInterfacePath(device->VendorId(), device->ProductId(), location, guidText));
        }
        return true;
    }

    // The lock covers only the lookup; the device checks below run outside it. The id check
    // rejects a path whose location now holds a device with other ids.
    std::unique_ptr<IUsbDevice> Open(const std::string& path, DWORD* error) override {
        std::uint16_t vid = 0, pid = 0;
        std::string location;
        *error = ERROR_FILE_NOT_FOUND;
        if (!ParseInterfacePath(path, &vid, &pid, &location)) return nullptr;
        std::shared_ptr<ISimulatedUsbDevice> device;
        {
            auto& bus = Bus();
            std::lock_guard<std::mutex> lock(bus.mutex);
            auto it = bus.devices.find(location);
            if (it == bus.devices.end()) return nullptr;
            device = it->second;
        }
        // An absent or mismatched device keeps ERROR_FILE_NOT_FOUND.
        if (!device->IsPresent() || device->VendorId() != vid || device->ProductId() != pid) return nullptr;
        if (device->IsHeldByAnotherProgram()) {
            *error = ERROR_NOACCESS;
            return nullptr;
        }
        *error = ERROR_SUCCESS;
        return std::make_unique<SimulatedHandle>(std::move(device));
    }
};

} // namespace

// A null device is ignored. An existing device at the location is replaced.
void SimulatedUsbBus::Attach(std::shared_ptr<ISimulatedUsbDevice> device, const std::string& location) {
    if (!device) return;
    auto& bus = Bus();
    std::lock_guard<std::mutex> lock(bus.mutex);
    bus.devices[location] = std::move(device);
}

// Also forgets the factory value, so the next scan with an unchanged variable asks the factory
// again.
void SimulatedUsbBus::DetachAll() {
    auto& bus = Bus();
    std::lock_guard<std::mutex> lock(bus.mutex);
    bus.devices.clear();
    bus.factoryValueUsed.reset();
}

// Returns a copy; the devices themselves are shared, not copied.
std::vector<std::pair<std::string, std::shared_ptr<ISimulatedUsbDevice>>> SimulatedUsbBus::Devices() {
    auto& bus = Bus();
    std::lock_guard<std::mutex> lock(bus.mutex);
    return {bus.devices.begin(), bus.devices.end()};
}

void SimulatedUsbBus::SetFactory(SimulatedDeviceFactory factory) {
    auto& bus = Bus();
    std::lock_guard<std::mutex> lock(bus.mutex);
    bus.factory = std::move(factory);
    bus.factoryValueUsed.reset();
}

// An empty function makes the factory test in ListInterfacePaths false, so no device is built.
void SimulatedUsbBus::ClearFactory() {
    SetFactory(nullptr);
}

// The single process-wide simulated backend.
IUsbBackend& SimulatedUsbBus::Backend() {
    static SimulatedBackend backend;
    return backend;
}

} // namespace platform
