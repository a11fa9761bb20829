#pragma once
// Loggers on an emulated kernel USB bus. A umockdev testbed holds the sysfs
// entries libusb enumerates (through libudev) and answers the usbdevfs
// requests on /dev/bus/usb/BBB/DDD in code: capabilities, claiming, URB
// submit, discard and reap. What a device answers comes from a
// platform::ISimulatedUsbDevice (the simulated logger), so the libusb backend
// and everything above it run unchanged.
//
// The process must run with umockdev's preload library (LD_PRELOAD), and the
// testbed must exist before libusb is first used: libusb watches the bus from
// its first initialisation on.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/usb/SimulatedUsbBus.h"

namespace usbfsmock {

// What one plugged device has seen on its usbdevfs node.
struct UsbfsCounts {
    int opens = 0;  // file handles opened on the node
    int claims = 0; // interface claims (granted or refused)
    int controlUrbs = 0;
    int bulkUrbs = 0;
    int discarded = 0; // URBs cancelled by the host (time-outs)
};

class UsbfsTestbed {
public:
    UsbfsTestbed();
    ~UsbfsTestbed();
    UsbfsTestbed(const UsbfsTestbed&) = delete;
    UsbfsTestbed& operator=(const UsbfsTestbed&) = delete;

    // Whether umockdev's preload library is active in this process.
    static bool PreloadActive();

    // Plugs a device in at "<bus>-<port>" with the next free device number:
    // sysfs attributes (ids, numbers, speed, descriptors), the device node and
    // its request handler; the arrival is announced with an "add" event.
    // Gives the sysfs path.
    std::string Plug(std::shared_ptr<platform::ISimulatedUsbDevice> device, int bus, int port);
    // Pulls a device out: every request on its node fails with ENODEV (URBs in
    // flight complete with ESHUTDOWN), a "remove" event is sent and its sysfs
    // entry removed.
    void Unplug(const std::string& sysPath);

    UsbfsCounts Counts(const std::string& sysPath) const;
    // The device node of a plugged device, "/dev/bus/usb/001/002".
    std::string DeviceNode(const std::string& sysPath) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace usbfsmock
